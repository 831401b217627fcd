#!/usr/bin/python3
"""Checks corner descriptors of a dump against a float64 model of the disc steps.

Usage: descriptor_check.py DUMP

The dump holds, per disc: five int32 (bitmap size S, centre x, centre y, disc radius c,
verdict), four float64 (window radius, minimum contrast, orientation in degrees, sample
count m), m float64 x offsets, m float64 y offsets, S x S float32 pixels and m float32
values. The model must give the same verdict and, for accepted discs, the orientation
within 0.01 degrees and every value within 2e-4.
"""
import struct
import sys

import numpy as np


def describe(pixels, cx, cy, c, window, contrast, xs, ys):
    height, width = pixels.shape
    if cx - c < 0 or cx + c >= width or cy - c < 0 or cy + c >= height:
        return None
    rows, columns = [], []
    for dy in range(-c, c + 1):
        half = np.sqrt(float(c * c - dy * dy))
        first, last = int(np.trunc(cx - half + 0.5)), int(np.trunc(cx + half + 0.5))
        for x in range(first, last + 1):
            rows.append(cy + dy)
            columns.append(x)
    rows, columns = np.array(rows), np.array(columns)
    values = pixels[rows, columns].astype(np.float64)
    mean = values.mean()
    d = values - mean
    deviation = np.sqrt((d * d).sum() / len(d))
    if not mean * contrast <= np.abs(d).sum() / len(d):
        return None
    scale = np.abs(d).sum() * deviation
    if not scale > 0:
        return None
    mx = (d * (columns - cx)).sum() / scale
    my = (d * (rows - cy)).sum() / scale
    if np.hypot(mx, my) < 0.01:
        return None
    theta = np.arctan2(my, mx)
    samples = []
    for r, s in zip(xs, ys):
        sx = cx + r * np.cos(theta) - s * np.sin(theta)
        sy = cy + r * np.sin(theta) + s * np.cos(theta)
        x0, x1 = max(0, int(np.floor(sx - window))), min(width, int(np.floor(sx + window)) + 1)
        y0, y1 = max(0, int(np.floor(sy - window))), min(height, int(np.floor(sy + window)) + 1)
        gy, gx = np.mgrid[y0:y1, x0:x1]
        t = 1 - np.hypot(gx - sx, gy - sy) / window
        keep = t > 0
        weighted = (t[keep] * (pixels[y0:y1, x0:x1][keep] - mean)).sum()
        weights = t[keep].sum()
        samples.append(weighted / weights if weights > 0 else weighted)
    samples = np.array(samples)
    length = np.sqrt((samples * samples).sum())
    if length > 0.0001:
        samples = samples / length
    return np.degrees(theta), samples


def main():
    data = open(sys.argv[1], "rb").read()
    position, failures, discs, accepted = 0, 0, 0, 0
    while position < len(data):
        size, cx, cy, c, verdict = struct.unpack_from("<5i", data, position)
        position += 20
        window, contrast, orientation, count = struct.unpack_from("<4d", data, position)
        position += 32
        m = int(count)
        xs = np.frombuffer(data, "<f8", m, position)
        position += 8 * m
        ys = np.frombuffer(data, "<f8", m, position)
        position += 8 * m
        pixels = np.frombuffer(data, "<f4", size * size, position).reshape(size, size).astype(np.float64)
        position += 4 * size * size
        ours = np.frombuffer(data, "<f4", m, position).astype(np.float64)
        position += 4 * m
        model = describe(pixels, cx, cy, c, window, contrast, xs, ys)
        discs += 1
        if (model is not None) != bool(verdict):
            print(f"disc {discs}: verdict {verdict}, model {model is not None}")
            failures += 1
            continue
        if model is None:
            continue
        accepted += 1
        turn = (orientation - model[0] + 180) % 360 - 180
        worst = np.abs(ours - model[1]).max()
        if abs(turn) > 0.01 or worst > 2e-4:
            print(f"disc {discs}: orientation {orientation} vs {model[0]}, largest value difference {worst}")
            failures += 1
    if accepted == 0 or accepted == discs:
        print(f"the dump needs accepted and refused discs ({accepted} of {discs} accepted)")
        failures += 1
    sys.exit(1 if failures else 0)


main()
