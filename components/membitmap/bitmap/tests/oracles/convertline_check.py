#!/usr/bin/python3
"""Recomputes every ConvertLine result of a dump in single precision and requires equality.

Usage: convertline_check.py DUMP

The dump holds the route its results came from (0 plain, 1 SSE2) and records of
(source format, destination format, options, pixel count, source bytes, result bytes).
Both routes share the expand rules; the reduce rules differ as the routes do:
SSE2 divides by alpha to unpremultiply, clamps integer destinations before flattening
over black, and flattens only for 0 < alpha < 1 (zero pixel for alpha <= 0 or NaN);
the plain route multiplies by the single-precision reciprocal and flattens whenever
alpha is not exactly 1, with the unclamped colour and alpha.
"""
import struct
import sys

import numpy as np

F = np.float32
OPAQUE = F(0.999995)
EXPAND_SCALE = {0: F(1) / F(255), 1: F(1) / F(65535)}
REDUCE_SCALE = {0: F(255), 1: F(65535)}
DTYPES = {0: np.dtype("<u1"), 1: np.dtype("<u2"), 2: np.dtype("<f4")}
ROUTES = {0: "plain", 1: "SSE2"}


def expand(raw, channels, data_type, premultiply):
    samples = np.frombuffer(raw, DTYPES[data_type]).reshape(-1, channels)
    if data_type != 2:
        samples = samples.astype(F) * EXPAND_SCALE[data_type]
    pixels = np.empty((samples.shape[0], 4), F)
    pixels[:, 0:3] = samples[:, [0]] if channels <= 2 else samples[:, 0:3]
    pixels[:, 3] = samples[:, channels - 1] if channels % 2 == 0 else F(1)
    if premultiply:
        alpha = pixels[:, 3].copy()
        translucent = ~(alpha >= OPAQUE)
        positive = translucent & (alpha > 0)
        pixels[positive, 0:3] *= alpha[positive, None]
        pixels[translucent & ~positive] = 0  # alpha <= 0 or NaN
    return pixels


def clamp(values):
    values = np.where(values > 0, values, F(0))  # NaN becomes 0
    return np.where(values < 1, values, F(1)).astype(F)


def reduce(pixels, channels, data_type, unpremultiply, route):
    pixels = pixels.copy()
    alpha = pixels[:, 3].copy()
    has_alpha = channels % 2 == 0
    integer = data_type != 2
    if has_alpha and unpremultiply:
        chosen = (alpha > 0) & (alpha < OPAQUE)
        if route == "SSE2":
            pixels[chosen, 0:3] = pixels[chosen, 0:3] / alpha[chosen, None]
        else:
            pixels[chosen, 0:3] = pixels[chosen, 0:3] * (F(1) / alpha[chosen])[:, None]
    elif not has_alpha and not unpremultiply:
        if route == "SSE2":
            if integer:
                pixels = clamp(pixels)
            alpha = pixels[:, 3].copy()
            keep = alpha >= 1
            positive = ~keep & (alpha > 0)
            pixels[positive, 0:3] *= alpha[positive, None]
            pixels[~keep & ~positive] = 0
        else:
            chosen = alpha != F(1)
            pixels[chosen, 0:3] *= alpha[chosen, None]
    selected = {1: [0], 2: [0, 3], 3: [0, 1, 2], 4: [0, 1, 2, 3]}[channels]
    values = pixels[:, selected]
    if integer:
        values = np.rint(clamp(values) * REDUCE_SCALE[data_type])
        return values.astype(DTYPES[data_type]).reshape(-1)
    return values.astype(F).reshape(-1)


def expected_result(record, route):
    src_channels, src_type, dst_channels, dst_type, premultiply, unpremultiply, source = record
    if src_channels % 2 != 0:
        premultiply = False
    elif premultiply and unpremultiply:
        premultiply = unpremultiply = False
    if (src_channels, src_type) == (dst_channels, dst_type) and not premultiply and not unpremultiply:
        return np.frombuffer(source, DTYPES[dst_type])
    pixels = expand(source, src_channels, src_type, premultiply)
    return reduce(pixels, dst_channels, dst_type, unpremultiply, route)


def same(expected, actual, data_type):
    if data_type != 2:
        return expected == actual
    both_nan = np.isnan(expected) & np.isnan(actual)
    return both_nan | (expected.view("<u4") == actual.view("<u4"))


def records(data):
    offset = 0
    while offset < len(data):
        fields = struct.unpack_from("<7i", data, offset)
        offset += 28
        src_channels, src_type, dst_channels, dst_type, premultiply, unpremultiply, count = fields
        src_size = count * src_channels * DTYPES[src_type].itemsize
        dst_size = count * dst_channels * DTYPES[dst_type].itemsize
        source = data[offset:offset + src_size]
        result = data[offset + src_size:offset + src_size + dst_size]
        offset += src_size + dst_size
        yield (src_channels, src_type, dst_channels, dst_type, bool(premultiply), bool(unpremultiply),
               source), result


def main():
    with open(sys.argv[1], "rb") as dump:
        data = dump.read()
    magic, route_code = struct.unpack_from("<8si", data, 0)
    if magic != b"CVTLINE1":
        print("not a line-conversion dump")
        return 2
    route = ROUTES[route_code]
    checked = failures = 0
    with np.errstate(all="ignore"):
        for record, result in records(data[12:]):
            dst_type = record[3]
            expected = expected_result(record, route)
            actual = np.frombuffer(result, DTYPES[dst_type])
            agree = same(expected, actual, dst_type)
            checked += 1
            if not agree.all():
                failures += 1
                if failures <= 10:
                    index = int(np.flatnonzero(~agree)[0])
                    print(f"{route} {record[:6]}: sample {index}: expected {expected[index]!r}, "
                          f"got {actual[index]!r}")
    print(f"{route}: {checked} conversions checked, {failures} disagree")
    return 1 if failures or checked == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
