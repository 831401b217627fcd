#!/usr/bin/python3
"""Recomputes HDR merges and tone mappings of a dump in numpy float32.

Usage: hdr_tone_check.py DUMP

The dump has the record layout of bitmap_ops_check.py. Kinds, parameters and bitmaps:
  8 HDR merge: logarithmic thresholds, curve count c (0: identity), c + 1 curve values, one
               exposure factor per input; the inputs, then the merged result
  9 tone map (linear source, input gamma 1):  scales n, scale mode, strength, gain, saturation, ceiling, output gamma,
               range parameter, mean luminance; the source, the n filtered luminance bitmaps
               (our own filter bank), then the result (range bitmap modelled here as well)
Merged values agree within 1e-6 relative, tone-mapped floats within 1e-5, integers within one level.
"""
import sys

import numpy as np

from bitmap_ops_check import F, FULL, compare, gamma_table, read_records


def response(curve, x):
    """The curve at x: interpolated in double, kept in single precision; x itself without a curve."""
    if curve is None:
        return F(x)
    count = len(curve) - 1
    position = np.float64(F(count - 1)) * x
    i = min(max(int(np.rint(position - 0.5)), 0), count - 1)
    f = position - i
    return F((1 - f) * np.float64(curve[i]) + f * np.float64(curve[i + 1]))


def tent(curve, factor, logarithmic):
    lo, mid, hi = (factor * np.float64(response(curve, x)) for x in (30 / 255, 140 / 255, 240 / 255))
    if logarithmic:
        lo, mid, hi = (np.log(max(t, 1e-10)) for t in (lo, mid, hi))
    with np.errstate(divide="ignore"):
        up = F(1 / (hi - mid)) if hi - mid != 0 else F(np.inf)
        down = F(1 / (mid - lo)) if mid - lo != 0 else F(np.inf)
    return (F(mid), up, down, hi - mid > 0 and np.isfinite(hi - mid), mid - lo > 0 and np.isfinite(mid - lo),
            F(factor), F(1 / factor))


def check_merge(parameters, bitmaps):
    logarithmic, count = bool(parameters[0]), int(parameters[1])
    curve = np.array(parameters[2:3 + count], F) if count >= 2 else None
    rest = 3 + count if count >= 2 else 2
    factors = parameters[rest:]
    inputs, result = bitmaps[:-1], bitmaps[-1]
    any_alpha = any(b.has_alpha() for b in inputs)
    height, width = inputs[0].pixels.shape[:2]
    # One weight per pixel from its largest colour; a black channel takes no part and stands in
    # only where every input is black.
    total = np.zeros((height, width, 3), F)
    colour = np.zeros((height, width, 3), F)
    max_alpha = np.zeros((height, width), F)
    has_fallback = np.zeros((height, width, 3), bool)
    fallback = np.zeros((height, width, 3), F)
    best_key = np.zeros((height, width, 3), F)
    fallback_alpha = np.zeros((height, width, 3), F)
    for bitmap, factor in zip(inputs, factors):
        mid, up, down, has_up, has_down, e, inverse = tent(curve, factor, logarithmic)
        values = bitmap.normalised()
        a = values[..., -1] if any_alpha and bitmap.has_alpha() else np.ones((height, width), F)
        max_alpha = np.maximum(max_alpha, a) if any_alpha else max_alpha
        v = values[..., :3] if bitmap.channels >= 3 else np.repeat(values[..., :1], 3, axis=2)
        a3 = np.repeat(a[..., None], 3, axis=2)
        j = v.max(axis=2)
        above = j > mid
        with np.errstate(invalid="ignore", over="ignore"):
            m = np.where(above, F(1) - (j - mid) * up if has_up else F(0),
                         F(1) - (mid - j) * down if has_down else F(0)).astype(F)
        held = v > 0
        weighted = (m > F(1e-10))[..., None] & held
        w = (a * m).astype(F)[..., None]
        total = np.where(weighted, total + w, total).astype(F)
        colour = np.where(weighted, colour + w * v, colour).astype(F)
        key = np.where(held, np.where(above, e, inverse)[..., None], F(0)).astype(F)
        replace = ~weighted & (~has_fallback | (best_key < key))
        has_fallback |= replace
        fallback = np.where(replace, v, fallback)
        best_key = np.where(replace, key * a3, best_key).astype(F)
        fallback_alpha = np.where(replace, a3, fallback_alpha)
    merged = total > F(1e-10)
    with np.errstate(invalid="ignore", divide="ignore"):
        out = np.where(merged, colour / total, np.where(has_fallback, fallback, 0))
    any_merged = merged.any(axis=2)
    stand_in_alpha = np.where(has_fallback, fallback_alpha, F(0)).max(axis=2)
    alpha = np.where(any_merged, max_alpha, stand_in_alpha)
    expected = np.dstack([out, alpha]) if any_alpha else out
    actual = result.pixels.astype(np.float64)
    bad = ~np.isclose(actual, expected.astype(np.float64), rtol=1e-6, atol=1e-7, equal_nan=True)
    if bad.any():
        where = tuple(np.argwhere(bad)[0])
        print("merge: %d samples differ, first at %s: %r, expected %r" % (bad.sum(), where, actual[where],
                                                                          expected[where]))
        return False
    return True


def limit_peaks(rows):
    for x in range(rows.shape[1] - 2):
        rows[:, x + 1] = np.minimum(rows[:, x + 1], np.maximum(rows[:, x], rows[:, x + 2]))
    return rows


def range_bitmap(filtered, threshold):
    n = len(filtered)
    shape = filtered[0].shape
    steps = [F(np.ldexp(threshold, i - (n - 2))) for i in range(n - 1)]
    value = np.full(shape, F(n - 1))
    done = np.zeros(shape, bool)
    reached = np.zeros(shape, F)
    for level in range(1, n):
        following = (reached + np.abs(filtered[level] - filtered[level - 1]) + steps[level - 1]).astype(F)
        hit = ~done & (following >= threshold)
        with np.errstate(invalid="ignore", divide="ignore"):
            here = F(1) if level == 1 else (F(level - 1) + (threshold - reached) / (following - reached)).astype(F)
        value = np.where(hit, here, value).astype(F)
        done |= hit
        reached = following
    return limit_peaks(value)


def lookup(table, v):
    v = np.clip(np.nan_to_num(v, nan=0.0), F(0), F(1)).astype(F)
    s = (v * F(len(table) - 2)).astype(F)
    i = np.rint(s - F(0.5)).astype(np.int64)
    f = (s - i.astype(F)).astype(F)
    return ((F(1) - f) * table[i] + f * table[i + 1]).astype(F)


def check_tone_map(parameters, bitmaps):
    n, mode, strength, gain, saturation, ceiling, output_gamma, range_parameter, mean = parameters
    n = int(n)
    source, filtered, result = bitmaps[0], [b.pixels[..., 0] for b in bitmaps[1:-1]], bitmaps[-1]
    if mode >= 0:
        a = min(int(np.floor(mode)), n - 1)
        a2 = min(a + 1, n - 1)
        b = F(0) if a == a2 else F(mode - a)
        adapted = ((F(1) - b) * filtered[a] + b * filtered[a2]).astype(F)
    else:
        threshold = F(F(10000.0 ** range_parameter * 0.01) * F(mean))
        r = np.clip(np.nan_to_num(range_bitmap(filtered, threshold), nan=0.0), 0, n - 1).astype(F)
        i = np.floor(r).astype(np.int64)
        f = (r - i.astype(F)).astype(F)
        stack = np.stack(filtered)
        rows, cols = np.indices(r.shape)
        adapted = ((F(1) - f) * stack[i, rows, cols] + f * stack[np.minimum(i + 1, n - 1), rows, cols]).astype(F)
    v = F(2.0 ** strength)
    half = F(v / F(2))
    x = F(F(F(2.0 ** gain) * F(1 / 3)) / F(half / F(half + F(1))))
    s = F(2.0 ** saturation)
    adapted = np.minimum(adapted, F(2.0 ** ceiling))
    z = (x * v / (v * adapted + F(1))).astype(F)
    g = source.normalised()
    colours = source.colours()
    mapped = (g[..., :colours] * z[..., None]).astype(F)
    total = np.zeros(z.shape, F)
    for c in range(colours):
        total = (total + mapped[..., c]).astype(F)
    if s != F(1):
        shift = ((F(1) - s) * (total / F(colours))).astype(F)
        mapped = (s * mapped + shift[..., None]).astype(F)
    if output_gamma != 1:
        mapped = lookup(gamma_table(1 / output_gamma, 500), mapped)
    out = np.dstack([mapped, g[..., colours:]]) if colours < source.channels else mapped
    if result.data_type == 2:
        expected = out
        actual = result.pixels
        bad = ~np.isclose(actual.astype(np.float64), expected.astype(np.float64), rtol=1e-5, atol=1e-5)
        if bad.any():
            where = tuple(np.argwhere(bad)[0])
            print("tone map: %d samples differ, first at %s: %r, expected %r"
                  % (bad.sum(), where, actual[where], expected[where]))
            return False
        return True
    expected = np.rint(np.clip(out, F(0), F(1)) * FULL[result.data_type])
    return compare("tone map", expected, result.pixels, result.data_type)


def main():
    with open(sys.argv[1], "rb") as file:
        data = file.read()
    checks = {8: check_merge, 9: check_tone_map}
    ok = True
    for index, (kind, parameters, bitmaps) in enumerate(read_records(data)):
        if not checks[kind](parameters, bitmaps):
            print("record %d (kind %d) disagrees" % (index, kind))
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
