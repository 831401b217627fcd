#!/usr/bin/python3
"""Recomputes the whole-bitmap operations of a dump in numpy float32 (scipy for distances).

Usage: bitmap_ops_check.py DUMP

The dump is a sequence of records: int32 kind, int32 n, n float64 parameters, int32 m, then
m bitmaps, each int32 data type (0 8-bit, 1 16-bit, 2 float), channels, width, height and
the packed pixels. Kinds, parameters and bitmaps:
  1 curve:       gamma, count (0: no table), factor, exponential first, logarithm last; source, result
  2 luminance:   weight 0, weight 1, weight 2; source, result
  3 arithmetic:  code, value; source, result
  4 corner:      none; source, result
  5 distance:    centre x, centre y, radius, squared; image, result (max 0.1 px from scipy's EDT)
  6 gamma table: gamma, count; one row of the count + 1 entries (exact)
  7 blur:        horizontal wrap, vertical wrap, passes (0: weights, n: n boxes), size, the weights of passes 0;
                 source, result (vertical pass then horizontal, colour without alpha; integer
                 results rounded after each pass as stored, within one level)
Floats must agree within 1e-6 (relative for large values), integers within one level.
"""
import struct
import sys

import numpy as np

F = np.float32
DTYPES = {0: np.dtype("<u1"), 1: np.dtype("<u2"), 2: np.dtype("<f4")}
SCALE = {0: F(1) / F(255), 1: F(1) / F(65535), 2: F(1)}
FULL = {0: F(255), 1: F(65535)}


class Bitmap:
    def __init__(self, data_type, channels, width, height, raw):
        self.data_type = data_type
        self.channels = channels
        self.pixels = np.frombuffer(raw, DTYPES[data_type]).reshape(height, width, channels)

    def colours(self):
        return self.channels - (1 if self.channels % 2 == 0 else 0)

    def has_alpha(self):
        return self.channels % 2 == 0

    def normalised(self):
        return self.pixels.astype(F) * SCALE[self.data_type]


def read_records(data):
    at = 0

    def take(fmt):
        nonlocal at
        values = struct.unpack_from(fmt, data, at)
        at += struct.calcsize(fmt)
        return values

    while at < len(data):
        kind, n = take("<2i")
        parameters = take("<%dd" % n)
        (m,) = take("<i")
        bitmaps = []
        for _ in range(m):
            data_type, channels, width, height = take("<4i")
            size = width * height * channels * DTYPES[data_type].itemsize
            bitmaps.append(Bitmap(data_type, channels, width, height, data[at:at + size]))
            at += size
        yield kind, parameters, bitmaps


def stored(result, values):
    """values rounded as the result's type stores them (integers saturate, NaN gives 0)."""
    if result.data_type == 2:
        return values.astype(F)
    clamped = np.nan_to_num(np.clip(values, F(0), F(1)), nan=0.0)
    return np.rint(clamped * FULL[result.data_type])


def compare(name, expected, actual, data_type):
    expected = np.asarray(expected, np.float64)
    actual = np.asarray(actual, np.float64)
    if data_type == 2:
        bad = ~np.isclose(actual, expected, rtol=1e-6, atol=1e-6, equal_nan=True)
    else:
        bad = np.abs(actual - expected) > 1
    if bad.any():
        where = np.argwhere(bad)[0]
        print("%s: %d samples differ, first at %s: %r, expected %r"
              % (name, bad.sum(), tuple(where), actual[tuple(where)], expected[tuple(where)]))
        return False
    return True


def gamma_table(gamma, count):
    step = 1.0 / (count - 1)
    positions = np.zeros(count)
    position = 0.0
    for i in range(count):
        positions[i] = position
        position += step
    # The power of the float32 values, correctly rounded (numpy's own float32 power may be one
    # unit in the last place off).
    table = np.power(positions.astype(F).astype(np.float64), np.float64(F(gamma))).astype(F)
    return np.append(table, F(1))


def check_curve(parameters, bitmaps):
    gamma, count, factor, exp_first, log_last = parameters
    source, result = bitmaps
    v = source.normalised()
    colours = min(source.colours(), result.colours())
    alpha = v[..., -1] if source.has_alpha() else np.ones(v.shape[:2], F)
    c = v[..., :colours]
    if exp_first:
        c = np.exp(c)
        c = np.where(c < F(1.1e-15), F(0), c)
    c = c * F(factor)
    if count >= 2 and gamma != 1.0:
        table = gamma_table(gamma, int(count))
        q = F(count - 1) * np.nan_to_num(np.clip(c, F(0), F(1)), nan=0.0)
        i = np.rint(q - F(0.5)).astype(np.int64)
        f = q - i.astype(F)
        c = (F(1) - f) * table[i] + f * table[i + 1]
    if source.has_alpha() and not result.has_alpha():
        c = c * alpha[..., None]
    if log_last:
        c = np.log(np.maximum(c, F(1e-15)))
    ok = True
    targets = range(result.colours()) if source.colours() == 1 else range(colours)
    for t in targets:
        ok &= compare("curve channel %d" % t, stored(result, c[..., 0 if source.colours() == 1 else t]),
                      result.pixels[..., t], result.data_type)
    if result.has_alpha():
        ok &= compare("curve alpha", stored(result, alpha), result.pixels[..., -1], result.data_type)
    return ok


def check_gamma_table(parameters, bitmaps):
    gamma, count = parameters
    entries = bitmaps[0].pixels.reshape(-1)
    expected = gamma_table(gamma, int(count))
    if not np.array_equal(entries, expected):
        where = np.argwhere(entries != expected)[0][0]
        print("gamma table entry %d: %r, expected %r" % (where, entries[where], expected[where]))
        return False
    return True


def check_luminance(parameters, bitmaps):
    source, result = bitmaps
    v = source.normalised().astype(np.float64)
    rgb = [v[..., c] for c in ((0, 1, 2) if source.channels >= 3 else (0, 0, 0))]
    total = (rgb[0] * parameters[0] + rgb[1] * parameters[1] + rgb[2] * parameters[2]).astype(F)
    return compare("luminance", stored(result, total), result.pixels[..., 0], result.data_type)


def check_arithmetic(parameters, bitmaps):
    code, value = parameters
    source, result = bitmaps
    s = source.pixels[..., :source.colours()]
    with np.errstate(invalid="ignore", over="ignore"):
        if code == 0:
            expected = (s.astype(np.float64) + value).astype(F)
        elif code == 1:
            expected = (s.astype(np.float64) * value).astype(F)
        elif code == 2:
            expected = s * s if value == 2.0 else np.power(s, F(value))
        elif code == 3:
            expected = np.where(s > value, F(value), s)
        else:
            expected = np.sqrt(s)
    return compare("arithmetic %d" % code, expected, result.pixels[..., :source.colours()], 2)


def check_distance(parameters, bitmaps):
    from scipy import ndimage
    centre_x, centre_y, radius, squared = parameters
    image, result = bitmaps
    height, width = image.pixels.shape[:2]
    inside = np.ones((height, width), bool)
    if image.has_alpha():
        inside &= image.normalised()[..., -1] >= F(0.5)
    if radius >= 0:
        y, x = np.mgrid[0:height, 0:width].astype(F)
        dx = x - F(centre_x)
        dy = y - F(centre_y)
        inside &= dx * dx + dy * dy < F(radius) * F(radius)
    # The virtual pixels beyond the border are outside as well.
    padded = np.pad(inside, 1, constant_values=False)
    expected = ndimage.distance_transform_edt(padded)[1:-1, 1:-1]
    actual = result.pixels[..., 0].astype(np.float64)
    if squared:
        actual = np.sqrt(actual)
    worst = np.abs(actual - expected).max() if actual.size else 0.0
    if worst > 0.1:
        where = np.unravel_index(np.argmax(np.abs(actual - expected)), actual.shape)
        print("distance map: %.4f px off at %s: %r, expected %r" % (worst, where, actual[where], expected[where]))
        return False
    return True


def filter_horizontal(image, k):
    out = np.zeros_like(image)
    if image.shape[1] >= 3:
        out[:, 1:-1] = F(k[0]) * image[:, :-2] + F(k[1]) * image[:, 1:-1] + F(k[2]) * image[:, 2:]
    return out


def filter_vertical(image, k, divisor):
    out = np.zeros_like(image)
    if image.shape[0] >= 3:
        total = F(k[0]) * image[:-2] + F(k[1]) * image[1:-1] + F(k[2]) * image[2:]
        out[1:-1] = total / F(divisor)
    return out


def check_corner(parameters, bitmaps):
    source, result = bitmaps
    s = source.pixels[..., 0]
    with np.errstate(invalid="ignore", divide="ignore"):
        ix = filter_vertical(filter_horizontal(s, (-1, 0, 1)), (1, 1, 1), 3)
        iy = filter_vertical(filter_horizontal(s, (1, 1, 1)), (-1, 0, 1), 3)
        smoothed = [filter_vertical(filter_horizontal(p, (1, 7, 1)), (1, 7, 1), 81)
                    for p in (ix * ix, iy * iy, ix * iy)]
        xx, yy, xy = smoothed
        total = xx + yy
        expected = np.where(total == 0, F(0), (xx * yy - xy * xy) / np.where(total == 0, F(1), total))
    return compare("corner response", expected, result.pixels[..., 0], 2)


def blur_pass(values, axis, wrap, passes, size, weights):
    from scipy import ndimage
    kernel = np.asarray(weights, np.float64) if passes == 0 else np.ones(int(size))
    if wrap:
        return ndimage.correlate1d(values, kernel / kernel.sum(), axis=axis, mode="wrap")
    # Positions beyond the border are missing: the weights present are renormalised.
    present = ndimage.correlate1d(np.ones_like(values), kernel, axis=axis, mode="constant")
    return ndimage.correlate1d(values, kernel, axis=axis, mode="constant") / present


def check_blur(parameters, bitmaps):
    horizontal_wrap, vertical_wrap, passes, size = parameters[:4]
    weights = parameters[4:]
    source, result = bitmaps
    values = source.normalised().astype(np.float64)
    for axis, wrap in ((0, vertical_wrap), (1, horizontal_wrap)):
        # A cascade of boxes of equal width: every box is a pass of its own, stored as such.
        for _ in range(max(int(passes), 1)):
            values = blur_pass(values, axis, wrap, passes, size, weights)
            if result.data_type != 2:
                values = stored(result, values) / FULL[result.data_type]
    expected = stored(result, values.astype(F)) if result.data_type != 2 else values
    if result.data_type == 2:
        bad = np.abs(result.pixels - expected) > 1e-5
        if bad.any():
            where = tuple(np.argwhere(bad)[0])
            print("blur: %d samples differ, first at %s: %r, expected %r"
                  % (bad.sum(), where, result.pixels[where], expected[where]))
            return False
        return True
    return compare("blur", expected, result.pixels, result.data_type)


CHECKS = {7: check_blur, 1: check_curve, 2: check_luminance, 3: check_arithmetic, 4: check_corner, 5: check_distance, 6: check_gamma_table}


def main():
    with open(sys.argv[1], "rb") as file:
        data = file.read()
    ok = True
    count = 0
    for kind, parameters, bitmaps in read_records(data):
        ok &= CHECKS[kind](parameters, bitmaps)
        count += 1
    print("%d records checked" % count)
    return 0 if ok and count > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
