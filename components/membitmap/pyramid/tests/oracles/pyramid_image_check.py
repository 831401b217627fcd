#!/usr/bin/python3
"""Compares a whole-image pyramid reduce and expand with OpenCV's pyrDown and pyrUp.

Usage: pyramid_image_check.py DUMP

The dump: width, height, first coarse row, coarse rows, first coarse column, coarse columns
(int32), then the opaque RGB float32 image, our coarse level (its row r and column c being
coarse row first + r and column first + c) and our fine level of twice the image's size. Away
from the borders, where OpenCV reflects the image and we weigh missing pixels out, both must
equal OpenCV's results within 1e-5.
"""
import struct
import sys

import cv2
import numpy as np


def main():
    data = open(sys.argv[1], "rb").read()
    width, height, first_row, rows, first_column, columns = struct.unpack_from("<6i", data, 0)
    values = np.frombuffer(data, "<f4", offset=24)
    image = values[: 3 * width * height].reshape(height, width, 3)
    coarse = values[3 * width * height : 3 * width * height + 3 * rows * columns].reshape(rows, columns, 3)
    fine = values[3 * width * height + 3 * rows * columns :].reshape(2 * height, 2 * width, 3)
    cv2.setNumThreads(1)
    down = cv2.pyrDown(image)
    up = cv2.pyrUp(image)
    failed = False
    # Coarse pixels whose five taps lie inside the image in both directions.
    inner = down[1 : (height - 3) // 2 + 1, 1 : (width - 3) // 2 + 1]
    ours = coarse[1 - first_row : 1 - first_row + inner.shape[0], 1 - first_column : 1 - first_column + inner.shape[1]]
    if not np.allclose(ours, inner, rtol=0, atol=1e-5):
        print("reduce differs from cv2.pyrDown by up to", np.abs(ours - inner).max())
        failed = True
    # Fine pixels whose taps lie inside the image.
    inner_up = up[2 : 2 * height - 2, 2 : 2 * width - 2]
    ours_up = fine[2 : 2 * height - 2, 2 : 2 * width - 2]
    if not np.allclose(ours_up, inner_up, rtol=0, atol=1e-5):
        print("expand differs from cv2.pyrUp by up to", np.abs(ours_up - inner_up).max())
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
