#!/usr/bin/python3
"""Recomputes horizontal pyramid reduces and expands with scipy's 1-4-6-4-1 convolution.

Usage: pyramid_row_check.py DUMP

Each record: expand flag, x0, w, X0, n, F (int32), w source pixels and n results (RGBA
float32 each, straight alpha). The premultiplied source lies on a line of its level, zero
outside the row; with F > 0 the line is one turn of F pixels (indices from F on are never
read) and the convolution wraps. A reduce samples the convolved line at 2X - x0 and divides
alpha by 16; an expand convolves the row zero-stuffed to double width, samples fine column X
and divides alpha by 8. Colour is the sum over alpha, 0 where alpha is not above 0. Results
must agree within 1e-6, relative where above 1.
"""
import struct
import sys

import numpy as np
from scipy import ndimage

KERNEL = np.array([1.0, 4.0, 6.0, 4.0, 1.0])
MARGIN = 200


def convolved(line, wrap):
    return ndimage.convolve1d(line, KERNEL, axis=0, mode="wrap" if wrap else "constant", cval=0.0)


def expected(expand, x0, w, X0, n, F, source):
    premultiplied = np.concatenate([source[:, :3] * source[:, 3:], source[:, 3:]], axis=1)
    stride = 2 if expand else 1
    if F > 0:
        line = np.zeros((stride * F, 4))
        kept = min(w, F)
        line[0 : stride * kept : stride] = premultiplied[:kept]
        total = convolved(line, True)
        at = lambda position: total[position % (stride * F)]
    else:
        line = np.zeros((stride * (w + 2 * MARGIN), 4))
        line[stride * MARGIN : stride * (MARGIN + w) : stride] = premultiplied
        total = convolved(line, False)
        at = lambda position: total[position + stride * MARGIN] if 0 <= position + stride * MARGIN < len(total) else np.zeros(4)
    results = np.zeros((n, 4))
    for i in range(n):
        X = X0 + i
        S = at(X - 2 * x0) if expand else at(2 * X - x0)
        if S[3] > 0:
            results[i, :3] = S[:3] / S[3]
            results[i, 3] = S[3] / (8 if expand else 16)
    return results


def main():
    data = open(sys.argv[1], "rb").read()
    offset = 0
    failures = 0
    while offset < len(data):
        expand, x0, w, X0, n, F = struct.unpack_from("<6i", data, offset)
        offset += 24
        source = np.frombuffer(data, "<f4", 4 * w, offset).reshape(w, 4).astype(np.float64)
        offset += 16 * w
        got = np.frombuffer(data, "<f4", 4 * n, offset).reshape(n, 4).astype(np.float64)
        offset += 16 * n
        want = expected(expand, x0, w, X0, n, F, source)
        wrong = np.abs(got - want) > 1e-6 * np.maximum(1.0, np.abs(want))
        if wrong.any():
            i = np.argwhere(wrong)[0]
            failures += 1
            print(f"{'expand' if expand else 'reduce'} x0 {x0} w {w} X0 {X0} n {n} F {F}: output {i[0]} "
                  f"channel {i[1]} is {got[i[0], i[1]]!r}, scipy {want[i[0], i[1]]!r}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
