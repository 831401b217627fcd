# The image records libpano13 is given for windows of bitmaps, computed independently. On
# standard input, cases one after the other: eleven int32 (width height channels type(0 8-bit,
# 1 16-bit, 2 float) x y window_width window_height record_channels record_bits(8 or 16)
# byte_count) and the bitmap's rows; on standard output, per case an int32 byte count and the
# record's rows (alpha first).
import struct
import sys

import numpy as np


def record_of(width, height, channels, kind, x, y, ww, wh, rch, rbits, data):
    dtype = {0: np.uint8, 1: np.uint16, 2: np.float32}[kind]
    src = np.frombuffer(data, dtype=dtype).reshape(height, width, channels)

    if kind == 0:
        v = src.astype(np.int64)
        out = v if rbits == 8 else v * 257
    elif kind == 1:
        v = src.astype(np.int64)
        out = (v - v // 256 + 128) >> 8 if rbits == 8 else v
    else:
        full = 255 if rbits == 8 else 65535
        f = np.nan_to_num(src.astype(np.float64), nan=0.0, posinf=2.0, neginf=-1.0)
        out = np.where(f <= 0, 0, np.where(f >= 1, full, np.rint(f * full))).astype(np.int64)

    colour = out[:, :, :3] if channels >= 3 else np.repeat(out[:, :, :1], 3, axis=2)
    if rch == 4:
        if channels % 2 == 0:
            alpha = out[:, :, channels - 1:channels]
        else:
            alpha = np.full((height, width, 1), 255 if rbits == 8 else 65535, dtype=np.int64)
        pixels = np.concatenate([alpha, colour], axis=2)
    else:
        pixels = colour

    record = np.zeros((wh, ww, rch), dtype=np.int64)
    for r in range(wh):
        sy = y + r
        if not 0 <= sy < height:
            continue
        for c in range(ww):
            sx = x + c
            if 0 <= sx < width:
                record[r, c] = pixels[sy, sx]
    return record.astype(np.uint8 if rbits == 8 else np.uint16).tobytes()


stream = sys.stdin.buffer
while True:
    header = stream.read(44)
    if len(header) < 44:
        break
    fields = struct.unpack("<11i", header)
    record = record_of(*fields[:10], stream.read(fields[10]))
    sys.stdout.buffer.write(struct.pack("<i", len(record)) + record)
