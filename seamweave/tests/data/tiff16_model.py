# The 16-bit TIFF samples 0..65535 read as floats s x f (f = float32 nearest to 1/65535) and
# written back as trunc(v x 65535), the floats kept as float32 and the product taken in
# double precision. Prints both as raw bytes:
# 65536 float32 values, then 65536 uint16 values (little-endian).
import sys

import numpy as np

f = np.float32(1.0 / 65535.0)
samples = np.arange(65536, dtype=np.uint32).astype(np.float32)
floats = (samples * f).astype(np.float32)
back = np.clip(np.trunc(floats.astype(np.float64) * 65535.0), 0, 65535).astype("<u2")
sys.stdout.buffer.write(floats.astype("<f4").tobytes() + back.tobytes())
