"""The pyramid reduce against OpenCV's pyrDown: arguments are the raw float32 source
(height x width), the raw float32 reduced level (its origin at (-1, -1)), and the sizes.
In the interior the level's pixel (x, y) of the level grid equals pyrDown's (x, y); the
bitmaps are one pixel apart because the level starts at -1."""
import sys

import cv2
import numpy as np


def main():
    source_path, reduced_path = sys.argv[1], sys.argv[2]
    width, height, reduced_width, reduced_height = (int(v) for v in sys.argv[3:7])
    source = np.fromfile(source_path, dtype=np.float32).reshape(height, width)
    ours = np.fromfile(reduced_path, dtype=np.float32).reshape(reduced_height, reduced_width)
    theirs = cv2.pyrDown(source)
    # Away from the borders, where both fill in missing pixels differently.
    inner = theirs[2:-2, 2:-2]
    mine = ours[3:3 + inner.shape[0], 3:3 + inner.shape[1]]
    worst = float(np.max(np.abs(mine - inner)))
    print(f"largest difference {worst}")
    return 0 if worst <= 1e-5 else 1


if __name__ == "__main__":
    sys.exit(main())
