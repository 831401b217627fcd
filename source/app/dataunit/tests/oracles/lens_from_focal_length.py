"""A project's lens from focal length and sensor diagonal by numpy, the reference for the
data unit's lens from camera data.

Usage: lens_from_focal_length.py INPUT OUTPUT. Every line of INPUT holds
  FOCAL FISHEYE DIAGONAL WIDTH HEIGHT
(WIDTH and HEIGHT of every image, 0 0 for a project without images); the same line of OUTPUT
holds "LENSTYPE HFOV MULTIPLIER X Y W H", the crop rectangle of the images (the whole image
when nothing is cropped; zeros without images), numbers as "%.17g".
"""
import sys

import numpy as np


def lens(f, fisheye, d, width, height):
    w, h = (width, height) if width > 0 else (640.0, 480.0)
    diagonal = np.hypot(w, h)
    multiplier = np.sqrt(1872.0) / d
    crop = [0.0, 0.0, width, height]
    if fisheye:
        u = (diagonal / d) * 4 * f * np.sin(np.radians(45))
        if u < diagonal:
            if width > 0:
                crop = [np.rint((width - u) / 2), np.rint((height - u) / 2), np.rint(u), np.rint(u)]
            return [2, 180.0, multiplier] + crop
        return [3, 229.1831180523293 * np.arcsin(w * np.sin(np.radians(45)) / u), multiplier] + crop
    sensor_width = (np.sqrt(1872.0) / multiplier) * w / diagonal
    return [0, np.degrees(2 * np.arctan(sensor_width / (2 * f))), multiplier] + crop


def main():
    with open(sys.argv[1]) as source, open(sys.argv[2], "w") as target:
        for line in source:
            f, fisheye, d, width, height = [float(v) for v in line.split()]
            target.write(" ".join("%.17g" % r for r in lens(f, fisheye != 0, d, width, height)) + "\n")


if __name__ == "__main__":
    main()
