#!/usr/bin/python3
"""Recomputes the fetchers and kernel samplers of a dump with numpy and checks every result.

Usage: sampler_check.py DUMP ROUTE

ROUTE is sse2 or plain. The plain dump holds the kernel kinds only; there 8-bit sources
with three or four channels at radii below 15 sum raw bytes with the integer table (the
float weights x 127, rounded), exactly, and scale by the float32 1/255 afterwards when
normalising.

The dump holds the source images (format, size, pixel bytes), two lists of sample cases
(x, y, radius, distance scale as float32) and records of (source index, destination
format, kind, case list, result bytes). Window edges, scaled offsets (sequential float32
additions), squared distances and weight indices are single precision as in the samplers;
sums and quotients are float64. Integer results may differ by 1, float results by 1e-5
relative + 1e-7. The samplers sum in float32, so where negative lobes cancel most of a sum
the relative error is taken against the sum of the terms' magnitudes over the divisor.
"""
import struct
import sys

import numpy as np

from kernel_weights import TABLE_SIZE, float_table, integer_table

F = np.float32
INT_MIN = -2147483648
DTYPES = {0: np.dtype("<u1"), 1: np.dtype("<u2"), 2: np.dtype("<f4")}
FULL = {0: 255.0, 1: 65535.0, 2: 1.0}
SCALE = {0: float(F(1) / F(255)), 1: float(F(1) / F(65535)), 2: 1.0}


def round_to_int(value):
    """cvtss2si: nearest, ties to even; INT_MIN for NaN and values outside int."""
    value = float(value)
    if not (-2147483649.0 < value < 2147483648.0):
        return INT_MIN
    rounded = int(np.rint(value))
    return rounded if -2147483648 <= rounded <= 2147483647 else INT_MIN


class Source:
    def __init__(self, channels, data_type, width, height, raw):
        self.channels, self.data_type, self.width, self.height = channels, data_type, width, height
        samples = np.frombuffer(raw, DTYPES[data_type]).astype(np.float64).reshape(height, width, channels)
        self.samples = samples

    def pixels(self, normalise):
        """(height, width, 4) red, green, blue, alpha; grey repeated, full alpha where none."""
        s = self.samples
        if normalise and self.data_type != 2:
            s = (s.astype(F) * F(SCALE[self.data_type])).astype(np.float64)
        full = 1.0 if normalise or self.data_type == 2 else FULL[self.data_type]
        out = np.empty((self.height, self.width, 4))
        if self.channels <= 2:
            out[..., 0:3] = s[..., 0:1]
        else:
            out[..., 0:3] = s[..., 0:3]
        out[..., 3] = s[..., self.channels - 1] if self.channels % 2 == 0 else full
        return out

    def has_alpha(self):
        return self.channels % 2 == 0


def offsets(first_index, first_offset, step, end):
    """Scaled offsets of indices first_index .. end - 1 by sequential float32 additions."""
    count = end - first_index
    if count <= 0:
        return np.zeros(0, F)
    steps = np.full(count, step, F)
    steps[0] = first_offset
    return np.cumsum(steps, dtype=F)


def kernel_window(case, width, height):
    """Pixels of the window inside the image: (rows, columns, weight indices, nearest) or None."""
    x, y, radius, scale = (F(v) for v in case)
    with np.errstate(all="ignore"):
        x0, x1 = round_to_int(F(x - radius)), round_to_int(F(x + radius))
        y0, y1 = round_to_int(F(y - radius)), round_to_int(F(y + radius))
        if y0 >= height or y1 <= 0 or x0 >= width or x1 <= 0 or x0 >= x1:
            return None
        s = F(F(np.sqrt(TABLE_SIZE)) * scale)
        px, py = F(x - F(0.5)), F(y - F(0.5))
        nearest = (round_to_int(px), round_to_int(py))
        column_offsets = offsets(x0, F(F(F(x0) - px) * s), s, min(x1, width))
        row_offsets = offsets(y0, F(F(F(y0) - py) * s), s, min(y1, height))
        first_column, first_row = max(x0, 0), max(y0, 0)
        dx = column_offsets[first_column - x0:]
        dy = row_offsets[first_row - y0:]
        squared = (dx * dx)[None, :] + (dy * dy)[:, None]
        inside = squared < F(TABLE_SIZE - 0.5)
        rows, columns = np.nonzero(inside)
        indices = np.rint(squared[rows, columns]).astype(int)
    return rows + first_row, columns + first_column, indices, nearest


def kernel_sample(pixels, has_alpha, window, weights):
    """The working sample and the magnitude its float32 sums carry (sum of |terms| / |divisor|)."""
    if window is None:
        return np.zeros(8)
    rows, columns, indices, nearest = window
    p = pixels[rows, columns]
    c = weights[indices] * (p[:, 3] if has_alpha else 1.0)
    divisor = c.sum()
    alpha = 0.0
    at = (columns == nearest[0]) & (rows == nearest[1])
    if at.any():
        alpha = p[at][0, 3]
    if not divisor > 0:
        return np.zeros(8)
    out = (p * c[:, None]).sum(axis=0) / divisor
    out[3] = alpha
    magnitude = (np.abs(p) * np.abs(c)[:, None]).sum(axis=0) / divisor
    return np.concatenate([out, magnitude])


def nearest_sample(pixels, case):
    x, y = F(case[0]), F(case[1])
    with np.errstate(all="ignore"):
        ix, iy = round_to_int(F(x - F(0.5))), round_to_int(F(y - F(0.5)))
    height, width = pixels.shape[:2]
    if not (0 <= ix < width and 0 <= iy < height):
        return np.zeros(4)
    return pixels[iy, ix].copy()


def bilinear_sample(pixels, has_alpha, case):
    x, y = F(case[0]), F(case[1])
    height, width = pixels.shape[:2]
    with np.errstate(all="ignore"):
        px, py = F(x - F(0.5)), F(y - F(0.5))
        ix0, iy0 = round_to_int(F(px - F(0.5))), round_to_int(F(py - F(0.5)))
        if iy0 >= height or iy0 + 1 < 0 or ix0 >= width or ix0 + 1 < 0:
            return np.zeros(4)
        fx, fy = float(F(px - F(ix0))), float(F(py - F(iy0)))
        nearest = (round_to_int(px), round_to_int(py))
    total, weight_sum, alpha = np.zeros(4), 0.0, 0.0
    for r, wy in ((0, 1.0 - fy), (1, fy)):
        for c, wx in ((0, 1.0 - fx), (1, fx)):
            ix, iy = ix0 + c, iy0 + r
            if not (0 <= ix < width and 0 <= iy < height):
                continue
            p = pixels[iy, ix]
            w = wx * wy * (p[3] if has_alpha else 1.0)
            total += p * w
            weight_sum += w
            if (ix, iy) == nearest:
                alpha = p[3]
    if not weight_sum > 0:
        return np.zeros(4)
    out = total / weight_sum
    out[3] = alpha
    return out


def store(samples, channels, data_type, normalise):
    """Expected destination values (cases, channels) from working samples (cases, 4)."""
    v = np.where(samples > 0, samples, 0.0)
    if data_type != 2:
        if normalise:
            v = v * FULL[data_type]
        v = np.minimum(v, FULL[data_type])
    picks = {1: [0], 2: [0, 3], 3: [0, 1, 2], 4: [0, 1, 2, 3]}[channels]
    return v[:, picks]


def read(data):
    position = 0

    def take(fmt):
        nonlocal position
        values = struct.unpack_from(fmt, data, position)
        position += struct.calcsize(fmt)
        return values

    assert data[:8] == b"SAMPLER1"
    position = 8
    (source_count,) = take("<i")
    sources = []
    for _ in range(source_count):
        channels, data_type, width, height = take("<4i")
        size = channels * DTYPES[data_type].itemsize * width * height
        sources.append(Source(channels, data_type, width, height, data[position:position + size]))
        position += size
    case_lists = []
    for _ in range(2):
        (count,) = take("<i")
        case_lists.append(np.frombuffer(data, "<f4", count * 4, position).reshape(count, 4))
        position += count * 16
    records = []
    while position < len(data):
        source_index, channels, data_type, kind, case_list = take("<5i")
        count = len(case_lists[case_list]) * channels
        values = np.frombuffer(data, DTYPES[data_type], count, position).reshape(-1, channels)
        position += count * DTYPES[data_type].itemsize
        records.append((source_index, channels, data_type, kind, case_list, values))
    return sources, case_lists, records


def on_integer_path(source, case):
    return source.data_type == 0 and source.channels >= 3 and case[2] < F(15)


def integer_kernel_sample(source, window, table, normalise):
    """The plain integer path: raw bytes and alpha, integer weights, scaled once at the end."""
    sample = kernel_sample(source.pixels(False), source.has_alpha(), window, table)
    return sample * SCALE[0] if normalise else sample


def main():
    sources, case_lists, records = read(open(sys.argv[1], "rb").read())
    plain = sys.argv[2] == "plain"
    width, height = sources[0].width, sources[0].height
    tables = {kind: float_table(kind) for kind in range(2, 8)}
    integer_tables = {kind: integer_table(kind) for kind in range(2, 8)}
    windows = [[kernel_window(case, width, height) for case in cases] for cases in case_lists]
    working = {}

    def kernel_rows(source, kind, case_list, pixels, normalise):
        rows = []
        for case, window in zip(case_lists[case_list], windows[case_list]):
            if plain and on_integer_path(source, case):
                rows.append(integer_kernel_sample(source, window, integer_tables[kind], normalise))
            else:
                rows.append(kernel_sample(pixels, source.has_alpha(), window, tables[kind]))
        return rows

    def expected(source_index, kind, case_list, normalise):
        key = (source_index, kind, case_list, normalise)
        if key not in working:
            source = sources[source_index]
            pixels = source.pixels(normalise)
            cases = case_lists[case_list]
            if kind == 0:
                rows = [np.tile(nearest_sample(pixels, case), 2) for case in cases]
            elif kind == 1:
                rows = [np.tile(bilinear_sample(pixels, source.has_alpha(), case), 2) for case in cases]
            else:
                rows = kernel_rows(source, kind, case_list, pixels, normalise)
            working[key] = np.array(rows)
        return working[key]

    failures = 0
    for source_index, channels, data_type, kind, case_list, values in records:
        source = sources[source_index]
        normalise = source.data_type != data_type
        samples = expected(source_index, kind, case_list, normalise)
        want = store(samples[:, 0:4], channels, data_type, normalise)
        magnitude = np.abs(samples[:, 4:8])
        if normalise and data_type != 2:
            magnitude = magnitude * FULL[data_type]
        magnitude = store(magnitude, channels, 2, False)
        got = values.astype(np.float64)
        with np.errstate(invalid="ignore"):
            if data_type == 2:
                bad = ~(np.abs(got - want) <= 1e-5 * np.maximum(np.abs(want), magnitude) + 1e-7)
            else:
                bad = ~(np.abs(got - want) <= 1.0 + 1e-5 * magnitude)
        if bad.any():
            failures += 1
            at = int(np.argmax(bad.any(axis=1)))
            case = case_lists[case_list][at]
            print(f"source {source.channels}x{source.data_type} -> {channels}x{data_type} kind {kind}: "
                  f"case {case.tolist()} gave {got[at].tolist()}, numpy {want[at].tolist()}")
    print(f"{len(records)} records, {failures} with differences")
    sys.exit(1 if failures else 0)


main()
