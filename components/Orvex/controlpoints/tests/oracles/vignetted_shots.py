# The rowA shots with a known vignetting: each stored value times 1 - 0.3 rho^2 - 0.1 rho^4,
# rho being the distance of the pixel centre from the image centre over half the diagonal.
# Pixels where a channel reaches 0.99 (clipped, so their true value is unknown) become black.
# Written as 8-bit PNG files of the same names (.png) into the output folder.
# Usage: vignetted_shots.py <rowA folder> <output folder> <file>...
import os
import sys

import numpy as np
from PIL import Image


def falloff(width, height):
    ys, xs = np.mgrid[0:height, 0:width]
    dx = xs + 0.5 - width / 2.0
    dy = ys + 0.5 - height / 2.0
    rho2 = (dx * dx + dy * dy) / ((width * width + height * height) / 4.0)
    return 1 - 0.3 * rho2 - 0.1 * rho2 * rho2


def main():
    source, target = sys.argv[1], sys.argv[2]
    for name in sys.argv[3:]:
        values = np.asarray(Image.open(os.path.join(source, name)).convert("RGB"), dtype=np.float64) / 255.0
        height, width = values.shape[:2]
        result = values * falloff(width, height)[:, :, None]
        result[(values >= 0.99).any(axis=2)] = 0
        pixels = np.clip(np.rint(result * 255.0), 0, 255).astype(np.uint8)
        Image.fromarray(pixels, "RGB").save(os.path.join(target, os.path.splitext(name)[0] + ".png"))


main()
