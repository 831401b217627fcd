#!/usr/bin/python3
"""Checks row blur results against scipy.ndimage and an integer model of the 8-bit boxes.

Reads a JSON list of cases on standard input; each names its kind, the source row
(pixels x channels, normalised samples or 8-bit integers), its parameters and the
result the kernel gave:
- "wrap": explicit weights on a periodic row: correlate1d(mode='wrap') over the weight sum;
- "alpha": explicit weights on an RGBA row without wrap: colour is correlate1d of
  value x alpha over correlate1d of alpha, alpha is correlate1d of alpha over the weight
  present (capped at 1), missing positions counting as 0;
- "cascade": box passes of the logged widths on a periodic row: uniform_filter1d(mode='wrap')
  once per width, even widths centred one position to the right;
- "bytes": one 8-bit box: integer sums, (sum + weight / 2) / weight with alpha-weighted
  colour for RGBA, positions outside the row missing unless the row wraps.
Float results must agree within 1e-6, 8-bit results exactly.
"""
import json
import sys

import numpy as np
from scipy import ndimage


def correlate(row, weights, mode):
    return ndimage.correlate1d(row, weights, axis=0, mode=mode, cval=0.0)


def explicit_wrap(case):
    row = np.array(case["row"], np.float64)
    weights = np.array(case["weights"], np.float64)
    return correlate(row, weights, "wrap") / weights.sum()


def explicit_alpha(case):
    row = np.array(case["row"], np.float64)
    weights = np.array(case["weights"], np.float64)
    alpha = row[:, 3:4]
    present = correlate(np.ones_like(alpha), weights, "constant")
    covered = correlate(alpha, weights, "constant")
    out = np.empty_like(row)
    out[:, 0:3] = correlate(row[:, 0:3] * alpha, weights, "constant") / covered
    out[:, 3:4] = np.minimum(covered / present, 1.0)
    return out


def cascade(case):
    row = np.array(case["row"], np.float64)
    for width in case["widths"]:
        row = ndimage.uniform_filter1d(row, width, axis=0, mode="wrap", origin=-1 if width % 2 == 0 else 0)
    return row


def byte_box(case):
    row = np.array(case["row"], np.int64)
    count, channels = row.shape
    width, period = case["width"], case["period"]
    r = (width - 1) // 2
    out = np.zeros_like(row)
    for x in range(count):
        pixels = []
        for q in range(x - r, x - r + width):
            if 0 <= q < count:
                pixels.append(row[q])
            elif period >= count and 0 <= q + period < count:
                pixels.append(row[q + period])
            elif period >= count and 0 <= q - period < count:
                pixels.append(row[q - period])
        window = np.array(pixels, np.int64).reshape(-1, channels)
        if channels == 4:
            alpha = window[:, 3]
            weight = int(alpha.sum())
            if weight < 1:
                continue
            sums = (window[:, 0:3] * alpha[:, None]).sum(axis=0)
            out[x, 0:3] = (sums + weight // 2) // weight
            n = len(window)
            out[x, 3] = (weight + n // 2) // n
        else:
            weight = len(window)
            out[x] = (window.sum(axis=0) + weight // 2) // weight
    return out


CHECKS = {"wrap": explicit_wrap, "alpha": explicit_alpha, "cascade": cascade, "bytes": byte_box}

failures = 0
cases = json.load(sys.stdin)
for case in cases:
    expected = CHECKS[case["kind"]](case)
    result = np.array(case["result"], np.float64).reshape(expected.shape)
    tolerance = 0 if case["kind"] == "bytes" else 1e-6
    difference = np.abs(result - expected)
    if not np.all(difference <= tolerance):
        failures += 1
        where = np.unravel_index(np.argmax(difference), difference.shape)
        print(f"{case['name']}: at {where} got {result[where]}, expected {expected[where]}")
print(f"{len(cases)} cases, {failures} disagree")
sys.exit(1 if failures or not cases else 0)
