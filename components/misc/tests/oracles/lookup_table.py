"""numpy references for the lookup tables of doubles and the vignetting penalty.

Usage:
  lookup_table.py inverse FOLDER   every FOLDER/case*.in holds an int32 target count followed
                                   by float64 source samples; the float64 inverse goes to .out
  lookup_table.py penalty OUTPUT C1 C2 ...
                                   writes the largest rise of 1 + c1 x + c2 x^2 + ... between
                                   the radii i / 19 (x = radius^2), divided by 50, as float64
"""
import pathlib
import sys

import numpy as np

from curve_inverse import inverse


def invert_all(folder):
    for case in sorted(pathlib.Path(folder).glob("case*.in")):
        raw = case.read_bytes()
        count = int(np.frombuffer(raw[:4], dtype=np.int32)[0])
        source = np.frombuffer(raw[4:], dtype=np.float64)
        inverse(source, count).astype(np.float64).tofile(case.with_suffix(".out"))


def penalty(output, coefficients):
    x = (np.arange(20, dtype=np.float64) / 19.0) ** 2
    falloff = np.ones(20)
    for power, c in enumerate(coefficients, start=1):
        falloff += c * x ** power
    np.array([np.max(np.diff(falloff)) / 50.0]).tofile(output)


def main():
    if sys.argv[1] == "inverse":
        invert_all(sys.argv[2])
    else:
        penalty(sys.argv[2], [float(c) for c in sys.argv[3:]])


if __name__ == "__main__":
    main()
