# Writes a small PNG of a chosen colour type and bit depth with the standard library only:
# make_png.py path colour_type bit_depth (2 RGB, 0 grey, 3 palette). Pixels vary per row.
import struct
import sys
import zlib

path, colour_type, depth = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
width, height = 5, 3
channels = {0: 1, 2: 3, 3: 1}[colour_type]
sample_bytes = depth // 8


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


rows = b""
for y in range(height):
    rows += b"\0"
    for x in range(width):
        for c in range(channels):
            value = (y * 80 + x * 20 + c * 7) % 256 if colour_type != 3 else (x + y) % 4
            rows += value.to_bytes(1, "big") * sample_bytes
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0))
if colour_type == 3:
    png += chunk(b"PLTE", bytes([10, 20, 30, 40, 50, 60, 70, 80, 90, 200, 210, 220]))
png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(path, "wb").write(png)
