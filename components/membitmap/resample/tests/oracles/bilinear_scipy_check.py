#!/usr/bin/python3
"""Checks bilinear fetches of a dump against scipy.ndimage.map_coordinates with order 1.

Usage: bilinear_scipy_check.py DUMP

The dump holds, per format, five int32 (channels, data type, width, height, count), the
pixel bytes, count (x, y) float32 positions and count result pixels in the same format.
Pixel centres lie at half-integers, so scipy samples at (y - 0.5, x - 0.5). Integer results
may differ by 1, float results by 1e-6.
"""
import struct
import sys

import numpy as np
from scipy import ndimage

DTYPES = {0: np.dtype("<u1"), 1: np.dtype("<u2"), 2: np.dtype("<f4")}


def main():
    data = open(sys.argv[1], "rb").read()
    position, failures = 0, 0
    while position < len(data):
        channels, data_type, width, height, count = struct.unpack_from("<5i", data, position)
        position += 20
        dtype = DTYPES[data_type]
        image = np.frombuffer(data, dtype, width * height * channels, position).reshape(height, width, channels)
        position += image.nbytes
        xy = np.frombuffer(data, "<f4", count * 2, position).reshape(count, 2).astype(np.float64)
        position += count * 2 * 4
        got = np.frombuffer(data, dtype, count * channels, position).reshape(count, channels).astype(np.float64)
        position += count * channels * dtype.itemsize
        coordinates = [xy[:, 1] - 0.5, xy[:, 0] - 0.5]
        want = np.stack([ndimage.map_coordinates(image[..., c].astype(np.float64), coordinates, order=1)
                         for c in range(channels)], axis=1)
        tolerance = 1e-6 if data_type == 2 else 1.0
        bad = ~(np.abs(got - want) <= tolerance)
        if bad.any():
            failures += 1
            at = int(np.argmax(bad.any(axis=1)))
            print(f"{channels}x{data_type} at {xy[at].tolist()}: {got[at].tolist()}, scipy {want[at].tolist()}")
    print(f"{failures} formats with differences")
    sys.exit(1 if failures else 0)


main()
