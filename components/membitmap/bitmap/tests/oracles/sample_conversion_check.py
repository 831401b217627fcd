#!/usr/bin/python3
"""Recomputes every sample conversion of a dump with numpy float32 and requires equality.

Usage: sample_conversion_check.py DUMP

The dump holds records of (source type, destination type, count, source samples, results);
types are 0 8-bit, 1 16-bit, 2 float. Float to integer: NaN and values <= 0 give 0, values
>= 1 full scale, else v x full scale rounded to float32 and then to the nearest integer,
ties to even. 16-bit samples reach float through their 8-bit value.
"""
import struct
import sys

import numpy as np

F = np.float32
DTYPES = {0: np.dtype("<u1"), 1: np.dtype("<u2"), 2: np.dtype("<f4")}
K255 = F(1) / F(255)


def to8(values, source_type):
    if source_type == 0:
        return values.astype(np.uint8)
    if source_type == 1:
        v = values.astype(np.int64)
        return ((v - (v >> 8) + 128) >> 8).astype(np.uint8)
    return from_float(values, 255).astype(np.uint8)


def from_float(values, full):
    with np.errstate(invalid="ignore", over="ignore"):
        scaled = np.rint((values * F(full)).astype(F))
        result = np.where(values >= 1, full, scaled)
        return np.where(values > 0, result, 0)


def convert(values, source_type, destination_type):
    if source_type == destination_type:
        return values
    if destination_type == 0:
        return to8(values, source_type)
    if destination_type == 1:
        if source_type == 0:
            return values.astype(np.uint16) * np.uint16(257)
        return from_float(values, 65535).astype(np.uint16)
    eight = to8(values, source_type)
    return (eight.astype(np.float64) * np.float64(K255)).astype(F)


def main():
    data = open(sys.argv[1], "rb").read()
    position = 0
    failures = 0
    while position < len(data):
        source_type, destination_type, count = struct.unpack_from("<3i", data, position)
        position += 12
        source_bytes = count * DTYPES[source_type].itemsize
        values = np.frombuffer(data, DTYPES[source_type], count, position)
        position += source_bytes
        results = np.frombuffer(data, DTYPES[destination_type], count, position)
        position += count * DTYPES[destination_type].itemsize
        expected = convert(values, source_type, destination_type).astype(DTYPES[destination_type])
        differs = expected.view(np.uint8) != results.view(np.uint8)
        if differs.any():
            failures += 1
            at = int(np.argmax(differs.reshape(count, -1).any(axis=1)))
            print(f"{source_type}->{destination_type}: sample {values[at]!r} gave {results[at]!r}, "
                  f"numpy {expected[at]!r}")
    sys.exit(1 if failures else 0)


main()
