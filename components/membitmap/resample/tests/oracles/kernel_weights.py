#!/usr/bin/python3
"""The interpolation kernels' weights and weight tables in numpy float64.

Run as a program, prints every table entry of kinds 2 to 7, with and without clamping, as
"kind clamp index float32-bits integer": the weight at the square root of a running double
sum of 1/250, rounded to float32, and that weight x 127 rounded to float32 and then to the
nearest integer, ties to even.
"""
import numpy as np

TABLE_SIZE = 250


def keys(r, a):
    t = abs(2.0 * r)
    if t < 1.0:
        return (a + 2.0) * t * t * t - (a + 3.0) * t * t + 1.0
    if t < 2.0:
        return a * t * t * t - 5.0 * a * t * t + 8.0 * a * t - 4.0 * a
    return 0.0


def weight(kind, r):
    if r >= 1.0:
        return 0.0
    if kind <= 4:
        return float(np.sinc(kind * r) * np.sinc(r))
    return keys(r, {5: 0.0, 6: -0.25, 7: -0.75}[kind])


def weights(kind, clamp):
    """The table's weights in float64, before any rounding."""
    entries, x = [], 0.0
    for _ in range(TABLE_SIZE):
        w = weight(kind, np.sqrt(x))
        entries.append(0.0 if clamp and w < 0.0 else w)
        x += 1.0 / TABLE_SIZE
    return entries


def float_table(kind, clamp=False):
    return np.array([float(np.float32(w)) for w in weights(kind, clamp)])


def integer_table(kind, clamp=False):
    """The weights x 127 rounded to float32, then to the nearest integer, ties to even."""
    return np.array([int(np.rint(np.float32(w * 127.0))) for w in weights(kind, clamp)])


if __name__ == "__main__":
    for kind in range(2, 8):
        for clamp in (0, 1):
            integers = integer_table(kind, clamp)
            for i, w in enumerate(weights(kind, clamp)):
                print(kind, clamp, i, np.float32(w).view(np.uint32), integers[i])
