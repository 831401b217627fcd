#!/usr/bin/python3
"""Recomputes every photometric line correction of a dump in single precision.

Usage: photometric_check.py DUMP

The dump holds the route its results came from (0 plain, 1 SSE2) and records of
(source and destination format, lookup mode, pixel count, table sizes, multipliers,
offset, squared vertical distance, step, centre x, the three tables with their guard
entries, source bytes, result bytes). Per pixel: the response table (pixel to linear),
the multipliers, the vignetting factor read at the squared radius, the offset and the
inverse response table, then negatives and NaN to 0 and the store. Integer samples are
normalised only when a response table or the offset is present or the data types
differ. The plain route advances the horizontal distance by one addition per pixel, the
SSE2 route starts from a distance formed in double precision and adds four steps per
group of four columns. Integers must agree within one step, floats within 1e-6
(relative above 1).
"""
import struct
import sys

import numpy as np

F = np.float32
DTYPES = {0: np.dtype("<u1"), 1: np.dtype("<u2"), 2: np.dtype("<f4")}
FULL = {0: F(255), 1: F(65535), 2: F(1)}
ROUTES = {0: "plain", 1: "SSE2"}


def look_up(table, values, nearest):
    """The table read at values of 0..1 (NaN as 0), interpolated or at the nearest entry."""
    scale = F(len(table) - 2)
    v = np.where(values > 0, values, F(0)).astype(F)
    v = np.where(v < 1, v, F(1)).astype(F)
    s = (v * scale).astype(F)
    if nearest:
        return table[np.rint(s).astype(np.int64)]
    i = np.rint(s - F(0.5)).astype(np.int64)
    f = (s - i.astype(F)).astype(F)
    return ((F(1) - f) * table[i] + f * table[i + 1]).astype(F)


def distances(count, step, centre_x, route):
    """The horizontal distance of every column as the route forms it."""
    if count == 0:
        return np.zeros(0, F)
    if route == "plain":
        terms = np.full(count, step, F)
        terms[0] = (F(0.5) - centre_x) * step
        return np.add.accumulate(terms, dtype=F)
    dx0 = F((0.5 - float(centre_x)) * float(step))
    first = np.array([dx0 + F(k) * step for k in range(4)], F)
    groups = (count + 3) // 4
    terms = np.tile(np.full(4, F(4) * step, F), (groups, 1))
    terms[0] = first
    return np.add.accumulate(terms, axis=0, dtype=F).reshape(-1)[:count]


def correct(raw, count, src, dst, nearest, tables, multipliers, offset, dy2, step, centre_x, route):
    src_channels, src_type = src
    dst_channels, dst_type = dst
    response, vignetting, inverse = tables
    normalise = len(response) > 1 or len(inverse) > 1 or offset != 0 or src_type != dst_type
    samples = np.frombuffer(raw, DTYPES[src_type]).reshape(count, src_channels).astype(F)
    if normalise and src_type != 2:
        samples = (samples * (F(1) / FULL[src_type])).astype(F)
    pixels = np.zeros((count, 4), F)
    pixels[:, 0:3] = samples[:, [0]] if src_channels <= 2 else samples[:, 0:3]
    if src_channels % 2 == 0:
        pixels[:, 3] = samples[:, src_channels - 1]
    colour = pixels[:, 0:3]
    if len(response) > 2:
        colour = look_up(response, colour, nearest)
    if np.any(multipliers != 1) or np.any(np.isnan(multipliers)):
        colour = (colour * multipliers).astype(F)
    if len(vignetting) > 1:
        dx = distances(count, step, centre_x, route)
        r2 = (dx * dx + dy2).astype(F)
        colour = (colour * look_up(vignetting, r2, nearest)[:, None]).astype(F)
    if offset != 0 or np.isnan(offset):
        colour = (colour + offset).astype(F)
    if len(inverse) > 2:
        colour = look_up(inverse, colour, nearest)
    pixels[:, 0:3] = colour
    pixels = np.where(pixels > 0, pixels, F(0)).astype(F)
    stored = pixels[:, [0, 3]] if dst_channels == 2 else pixels[:, 0:dst_channels]
    if dst_type == 2:
        return stored
    if normalise:
        stored = (stored * FULL[dst_type]).astype(F)
    return np.rint(np.minimum(stored, FULL[dst_type]))


def read(data, at, fmt):
    size = struct.calcsize(fmt)
    return struct.unpack_from(fmt, data, at), at + size


def main():
    data = open(sys.argv[1], "rb").read()
    if data[:8] != b"PHOTLIN1":
        sys.exit("not a photometric dump")
    (route_code,), at = read(data, 8, "<i")
    route = ROUTES[route_code]
    records = failures = 0
    while at < len(data):
        (sc, st, dc, dt, nearest, count, nr, nv, ni), at = read(data, at, "<9i")
        (red, green, blue, offset, dy2, step, centre_x), at = read(data, at, "<7f")
        tables = []
        for n in (nr, nv, ni):
            # A table of n entries is stored with its guard entry.
            entries = n + 1 if n > 0 else 0
            tables.append(np.frombuffer(data, "<f4", entries, at).astype(F))
            at += 4 * entries
        src_bytes = count * sc * DTYPES[st].itemsize
        dst_bytes = count * dc * DTYPES[dt].itemsize
        raw = data[at:at + src_bytes]
        at += src_bytes
        result = np.frombuffer(data, DTYPES[dt], count * dc, at).astype(np.float64).reshape(count, dc)
        at += dst_bytes
        multipliers = np.array([red, green, blue], F)
        expected = correct(raw, count, (sc, st), (dc, dt), nearest, tables, multipliers, F(offset), F(dy2),
                           F(step), F(centre_x), route).astype(np.float64)
        if dt == 2:
            both_inf = np.isinf(expected) & (expected == result)
            close = np.abs(result - expected) <= 1e-6 * np.maximum(1, np.abs(expected))
            bad = ~(both_inf | close)
        else:
            bad = np.abs(result - expected) > 1
        records += 1
        if np.any(bad):
            failures += 1
            where = np.argwhere(bad)[0]
            print(f"{route}: {sc}x{st} -> {dc}x{dt}, nearest {nearest}, tables {nr}/{nv}/{ni}, pixel {where[0]}:"
                  f" got {result[tuple(where)]}, expected {expected[tuple(where)]}")
    print(f"{records} records, {failures} disagree")
    sys.exit(1 if failures or records == 0 else 0)


if __name__ == "__main__":
    main()
