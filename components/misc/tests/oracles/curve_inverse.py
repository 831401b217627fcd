"""Inverse of sampled curves by numpy.interp, the reference for TorxCurve::SetInverseOf.

Usage: curve_inverse.py FOLDER. Every FOLDER/case*.in holds int32 target count followed by
float32 source samples; the expected float64 inverse is written to the same name with .out.
"""
import pathlib
import sys

import numpy as np


def inverse(source, count):
    n = len(source)
    s = source.astype(np.float64)
    xs = np.arange(n, dtype=np.float64) / (n - 1)
    # y is accumulated step by step, as the curve does it, not computed as j / (count - 1).
    ys = np.zeros(count)
    step = 1.0 / (count - 1)
    for j in range(1, count):
        ys[j] = ys[j - 1] + step
    result = np.interp(ys, s, xs)
    beyond = ys > s[-1]
    slope = (xs[-1] - xs[-2]) / (s[-1] - s[-2])
    result[beyond] = xs[-2] + (ys[beyond] - s[-2]) * slope
    return result


def main():
    for case in sorted(pathlib.Path(sys.argv[1]).glob("case*.in")):
        raw = case.read_bytes()
        count = int(np.frombuffer(raw[:4], dtype=np.int32)[0])
        source = np.frombuffer(raw[4:], dtype=np.float32)
        inverse(source, count).astype(np.float64).tofile(case.with_suffix(".out"))


if __name__ == "__main__":
    main()
