#!/usr/bin/python3
"""Recomputes the latitude-stretched filter as a cascade of scipy box filters.

Usage: stretched_filter_check.py DUMP

Each record: S, W, c0, n (int32), the stretch (float32), W source pixels and n results
(RGBA float32 each, straight alpha). The three pass widths follow from the factor 3 * stretch
in single precision. Pass 1 boxes the premultiplied source (zero beyond its W pixels, or, with
a wrap width S > 0, zero-padded or cut to one turn and taken modulo S) around c0 + k; later
passes box the previous n outputs in the same way around k. The sum is divided by the product
of the widths, the colour by alpha, and clamped to the source colour range and alpha to 0..1.

Running sums in single precision leave residues of about 1e-7 of the window's sum where a
window empties, and a colour divided by a small alpha magnifies them, so colour is compared
times alpha: colour * alpha and alpha agree within 1e-5, relative or absolute.
"""
import struct
import sys

import numpy as np
from scipy import ndimage

F = np.float32


def pass_widths(stretch):
    budget = F(F(3) * F(stretch)) * F(3)
    widths = []
    for left in (3, 2, 1):
        half = F(budget / F(2 * left)) - F(0.5)
        width = max(3, 2 * int(np.rint(half)) + 1)
        budget = F(budget - F(width))
        widths.append(width)
    return widths


def box(row, width, centre, count, turn):
    positions = centre + np.arange(count)
    if turn > 0:
        line = np.zeros((turn, 4))
        used = min(len(row), turn)
        line[:used] = row[:used]
        sums = ndimage.convolve1d(line, np.ones(width), axis=0, mode="wrap")
        return sums[positions % turn]
    low = min(0, centre) - width
    high = max(len(row), centre + count) + width
    line = np.zeros((high - low, 4))
    line[-low:-low + len(row)] = row
    sums = ndimage.convolve1d(line, np.ones(width), axis=0, mode="constant", cval=0.0)
    return sums[positions - low]


def expected(S, c0, n, stretch, row):
    premultiplied = row.copy()
    premultiplied[:, :3] *= row[:, 3:4]
    widths = pass_widths(stretch)
    current, centre = premultiplied, c0
    for width in widths:
        current = box(current, width, centre, n, S)
        centre = 0
    current /= np.prod(widths, dtype=np.float64)
    alpha = current[:, 3:4]
    with np.errstate(all="ignore"):
        colour = np.where(alpha > 0, current[:, :3] / alpha, 0.0)
    colour = np.clip(colour, row[:, :3].min(axis=0), row[:, :3].max(axis=0))
    return np.hstack([colour, np.clip(alpha, 0.0, 1.0)])


def main():
    with open(sys.argv[1], "rb") as dump:
        data = dump.read()
    offset = checked = failures = 0
    while offset < len(data):
        S, W, c0, n = struct.unpack_from("<4i", data, offset)
        (stretch,) = struct.unpack_from("<f", data, offset + 16)
        offset += 20
        row = np.frombuffer(data, "<f4", 4 * W, offset).reshape(W, 4).astype(np.float64)
        offset += 16 * W
        got = np.frombuffer(data, "<f4", 4 * n, offset).reshape(n, 4).astype(np.float64)
        offset += 16 * n
        want = expected(S, c0, n, stretch, row)
        checked += 1
        weighted_got = np.hstack([got[:, :3] * got[:, 3:4], got[:, 3:4]])
        weighted_want = np.hstack([want[:, :3] * want[:, 3:4], want[:, 3:4]])
        close = np.isclose(weighted_got, weighted_want, rtol=1e-5, atol=1e-5)
        if not close.all():
            failures += 1
            index = tuple(np.argwhere(~close)[0])
            print(f"S {S}, W {W}, c0 {c0}, n {n}, stretch {stretch}, widths {pass_widths(stretch)}: "
                  f"output {index[0]} channel {index[1]}: cascade {want[index]!r}, ours {got[index]!r}")
    print(f"{checked} filtered rows checked, {failures} disagree")
    return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
