#!/usr/bin/python3
"""Recomputes every 8-bit Laplacian line value in numpy float32.

Usage: laplacian_check.py DUMP

The dump holds two lines of 65536 bytes: the difference line of A = i >> 8, B = i & 255,
then the sum line of L = i >> 8 over the same B. The curve constants follow from the knee
u = float32(255 * 0.3700000047683716), each formed in double and rounded once; the colour is
m + C(A - B), or B + E(L - m), with C(x) = max(t x - c2, min(t x + c2, x)) and
E(x) = min(v x - c1, max(v x + c1, x)), clamped to 0..255 and rounded half to even.
"""
import sys

import numpy as np

F = np.float32


def constants(S):
    u = float(F(S * 0.3700000047683716))
    t = (S * 0.5 - u) / (S - u)
    v = (S - u) / (S * 0.5 - u)
    return F(t), F(u - u * t), F(v), F(u - u * v)


def store(values):
    return np.rint(np.clip(values, F(0), F(255))).astype(np.uint8)


def main():
    data = np.fromfile(sys.argv[1], dtype=np.uint8)
    index = np.arange(65536)
    a = (index >> 8).astype(F)
    b = (index & 255).astype(F)
    t, c2, v, c1 = constants(255.0)
    m = F(F(127.0 / 255.0) * F(255))
    x = a - b
    difference = store(m + np.maximum(t * x - c2, np.minimum(t * x + c2, x)))
    x = a - m
    total = store(b + np.minimum(v * x - c1, np.maximum(v * x + c1, x)))
    failed = False
    for name, expected, got in (("difference", difference, data[:65536]), ("sum", total, data[65536:])):
        wrong = np.nonzero(expected != got)[0]
        if wrong.size:
            i = wrong[0]
            print(f"{name}: {wrong.size} values differ, first A {i >> 8} B {i & 255}: {got[i]} not {expected[i]}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
