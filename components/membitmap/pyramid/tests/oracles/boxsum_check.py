#!/usr/bin/python3
"""Recomputes running box sums with scipy and requires equality.

Usage: boxsum_check.py DUMP

Each record: w, a, c0, n, S (int32), the initial accumulator (4 float32), a source pixels
and n output pixels (4 float32 each). Output k is the initial accumulator plus the sum of the
w pixels centred on c0 + k: without wrap the row is zero outside 0..a-1; with wrap (S > 0) the
row is taken modulo S, zero-padded (or cut) to S pixels.
"""
import struct
import sys

import numpy as np
from scipy import ndimage


def expected(w, a, c0, n, S, initial, row):
    positions = c0 + np.arange(n)
    if S > 0:
        turn = np.zeros((S, 4))
        count = min(a, S)
        turn[:count] = row[:count]
        sums = ndimage.uniform_filter1d(turn, size=w, axis=0, mode="wrap") * w
        return np.rint(sums[positions % S]) + initial
    low = min(0, c0) - w
    high = max(a, c0 + n) + w
    line = np.zeros((high - low, 4))
    line[-low:-low + a] = row
    sums = ndimage.uniform_filter1d(line, size=w, axis=0, mode="constant", cval=0.0) * w
    return np.rint(sums[positions - low]) + initial


def main():
    with open(sys.argv[1], "rb") as dump:
        data = dump.read()
    offset = checked = failures = 0
    while offset < len(data):
        w, a, c0, n, S = struct.unpack_from("<5i", data, offset)
        offset += 20
        initial = np.frombuffer(data, "<f4", 4, offset).astype(np.float64)
        offset += 16
        row = np.frombuffer(data, "<f4", 4 * a, offset).reshape(a, 4).astype(np.float64)
        offset += 16 * a
        got = np.frombuffer(data, "<f4", 4 * n, offset).reshape(n, 4).astype(np.float64)
        offset += 16 * n
        want = expected(w, a, c0, n, S, initial, row)
        checked += 1
        if not np.array_equal(want, got):
            failures += 1
            index = np.argwhere(want != got)[0]
            print(f"w {w}, a {a}, c0 {c0}, n {n}, S {S}: output {index[0]} channel {index[1]}: "
                  f"scipy {want[tuple(index)]}, ours {got[tuple(index)]}")
    print(f"{checked} box sums checked, {failures} disagree")
    return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
