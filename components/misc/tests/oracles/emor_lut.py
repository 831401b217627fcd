"""Sampled EMoR response curves by numpy, the reference for TvkEmorResponse::BuildLut.

Usage: emor_lut.py DATA OUTPUT COUNT C1 C2 ... where DATA is emor.txt or invemor.txt.
Writes COUNT float64 samples of mean + sum c_j basis_j at x = float32(i / (COUNT - 1)),
interpolated linearly on the 1024-point grid, to OUTPUT.
"""
import sys

import numpy as np


def main():
    data, output, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    coefficients = np.array([float(c) for c in sys.argv[4:]][:25])
    rows = np.loadtxt(data, comments="#", dtype=np.float32).astype(np.float64)
    curve = rows[0] + coefficients @ rows[1:1 + len(coefficients)]
    grid = np.arange(1024, dtype=np.float64) / 1023.0
    x = (np.arange(count, dtype=np.float32) / np.float32(count - 1)).astype(np.float64)
    # numpy.interp on i / 1023 and the curve's own t * 1023 differ by rounding only.
    np.interp(x, grid, curve).tofile(output)


if __name__ == "__main__":
    main()
