#!/usr/bin/python3
"""Recomputes bitmap rotations, copy conversions and block-average scaling of a dump with numpy.

Usage: bitmap_check.py DUMP

The dump starts with b"BITMAPS1" and holds records, each an int32 kind followed by its
fields (int32, little-endian) and the raw pixel bytes of the source and of the result:
  1 rotation:   angle, channels, data type, width, height; source; result
  2 conversion: source channels, source type, result channels, result type, count; source; result
  3 scaling:    channels, data type, width, height, block; source; result
Rotations must equal np.rot90 byte for byte; conversions must equal the copy rules computed
in float32 with np.rint (equal formats copy bytes); scaled pixels must be within one level of the block mean (colours
weighted by alpha), or 1e-5 for floats.
"""
import struct
import sys

import numpy as np

F = np.float32
DTYPES = {0: np.dtype("<u1"), 1: np.dtype("<u2"), 2: np.dtype("<f4")}
FULL = {0: F(255), 1: F(65535)}


class Reader:
    def __init__(self, data):
        self.data = data
        self.at = 0

    def ints(self, n):
        values = struct.unpack_from("<%di" % n, self.data, self.at)
        self.at += 4 * n
        return values

    def pixels(self, channels, data_type, count):
        dtype = DTYPES[data_type]
        size = channels * count * dtype.itemsize
        raw = self.data[self.at:self.at + size]
        self.at += size
        return np.frombuffer(raw, dtype).reshape(-1, channels)

    def done(self):
        return self.at >= len(self.data)


def check_rotation(reader):
    angle, channels, data_type, width, height = reader.ints(5)
    source = reader.pixels(channels, data_type, width * height).reshape(height, width, channels)
    turned = np.rot90(source, k={90: -1, 180: 2, 270: 1}[angle])
    result = reader.pixels(channels, data_type, width * height).reshape(turned.shape)
    if turned.tobytes() != result.tobytes():
        return ["rotation by %d of %dx%d, %d channels, type %d differs" % (angle, width, height, channels, data_type)]
    return []


def normalised(samples, data_type):
    if data_type == 2:
        return samples.astype(F)
    return samples.astype(F) * (F(1) / FULL[data_type])


def is_byte_colour(channels, data_type):
    return data_type == 0 and channels in (3, 4)


def clamp(values):
    values = np.where(values > 0, values, F(0))  # NaN fails the test and becomes 0
    return np.where(values < 1, values, F(1)).astype(F)


def store(values, data_type):
    if data_type == 2:
        return values.astype(F)
    return np.rint(values * FULL[data_type]).astype(DTYPES[data_type])


def convert(source, sc, st, dc, dt):
    count = source.shape[0]
    if (sc, st) == (dc, dt):
        return source  # equal formats copy bytes
    if is_byte_colour(sc, st) and is_byte_colour(dc, dt):
        result = np.zeros((count, 4), np.uint8)
        result[:, 3] = 255
        result[:, :sc] = source
        return result[:, :dc]
    if (dc, dt) == (1, 2) and is_byte_colour(sc, st):
        total = source[:, 0].astype(np.int32) + source[:, 1] + source[:, 2]
        return (total.astype(F) / F(765)).reshape(-1, 1)
    if (sc, st) == (1, 2) and is_byte_colour(dc, dt):
        with np.errstate(invalid="ignore", over="ignore"):
            t = source[:, 0] * F(255) + F(0.5)
            byte = np.where(t > 0, np.where(t >= 255, F(255), np.trunc(t)), F(0)).astype(np.uint8)
        result = np.repeat(byte.reshape(-1, 1), dc, axis=1)
        if dc == 4:
            result[:, 3] = 255
        return result
    values = normalised(source, st)
    with np.errstate(invalid="ignore", over="ignore"):
        red = values[:, 0]
        green = values[:, 1] if sc >= 3 else red
        blue = values[:, 2] if sc >= 3 else red
        alpha = values[:, sc - 1] if sc % 2 == 0 else np.ones(count, F)
        rgba = np.stack([red, green, blue, alpha], axis=1).astype(F)
        if dc % 2 == 1:
            flatten = rgba[:, 3] != 1
            rgba[flatten, 0:3] *= rgba[flatten, 3:4]
        if dt != 2:
            rgba = clamp(rgba)
        columns = [(rgba[:, 0] + rgba[:, 1] + rgba[:, 2]) / F(3)] if dc <= 2 else [rgba[:, 0], rgba[:, 1], rgba[:, 2]]
        if dc % 2 == 0:
            columns.append(rgba[:, 3])
        return store(np.stack(columns, axis=1).astype(F), dt)


def check_conversion(reader):
    sc, st, dc, dt, count = reader.ints(5)
    source = reader.pixels(sc, st, count)
    result = reader.pixels(dc, dt, count)
    expected = convert(source, sc, st, dc, dt)
    if dt == 2:
        same = (expected == result) | (np.isnan(expected) & np.isnan(result))
    else:
        same = expected == result
    if same.all():
        return []
    row = int(np.argwhere(~same)[0][0])
    return ["conversion %d/%d -> %d/%d pixel %d: source %s, expected %s, got %s"
            % (sc, st, dc, dt, row, source[row], expected[row], result[row])]


def check_scaling(reader):
    channels, data_type, width, height, block = reader.ints(5)
    source = normalised(reader.pixels(channels, data_type, width * height), data_type).astype(np.float64)
    source = source.reshape(height // block, block, width // block, block, channels)
    result = reader.pixels(channels, data_type, (width // block) * (height // block)).astype(np.float64)
    if channels % 2 == 0:
        alpha = source[..., channels - 1:]
        weight = alpha.sum(axis=(1, 3))
        colour = (source[..., :channels - 1] * alpha).sum(axis=(1, 3))
        colour = np.where(weight > 0, colour / np.where(weight > 0, weight, 1), 0)
        expected = np.concatenate([colour, weight / (block * block)], axis=-1)
    else:
        expected = source.mean(axis=(1, 3))
    expected = expected.reshape(-1, channels)
    if data_type == 2:
        worst = np.abs(expected - result).max()
        ok = worst <= 1e-5
    else:
        worst = np.abs(expected * float(FULL[data_type]) - result).max()
        ok = worst <= 1.0
    if ok:
        return []
    return ["scaling %dx%d by 1/%d, %d channels, type %d: largest difference %g"
            % (width, height, block, channels, data_type, worst)]


CHECKS = {1: check_rotation, 2: check_conversion, 3: check_scaling}


def main():
    with open(sys.argv[1], "rb") as dump:
        data = dump.read()
    if data[:8] != b"BITMAPS1":
        print("not a bitmap dump")
        return 1
    reader = Reader(data)
    reader.at = 8
    failures = []
    records = 0
    while not reader.done():
        (kind,) = reader.ints(1)
        failures += CHECKS[kind](reader)
        records += 1
    for failure in failures[:20]:
        print(failure)
    print("%d records, %d failures" % (records, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
