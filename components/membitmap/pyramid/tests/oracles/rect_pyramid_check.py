"""The 2 x 2 pair rule of the source pyramid, recomputed with numpy for dumped levels.

The dump holds cases of: int32 width, height, channels, data type (0 8-bit, 1 16-bit,
2 float), the level's pixels, then the reduced level's pixels. Exits 1 on a difference.
"""
import sys

import numpy as np

TYPES = {0: np.uint8, 1: np.uint16, 2: np.float32}


def pair(p, q, alpha, integer):
    if integer:
        average = ((p.astype(np.uint32) + q.astype(np.uint32)) >> 1).astype(p.dtype)
    else:
        average = (np.float32(0.5) * (p + q)).astype(np.float32)
    if not alpha:
        return average
    a1 = p[..., -1:].astype(np.float32)
    a2 = q[..., -1:].astype(np.float32)
    total = a1 + a2
    weighted = a1 * p[..., :-1].astype(np.float32) + a2 * q[..., :-1].astype(np.float32)
    with np.errstate(divide="ignore", invalid="ignore"):
        colour = np.where(total > 0, weighted / np.where(total > 0, total, np.float32(1)), weighted)
    halved = np.float32(0.5) * total
    mixed = np.concatenate([colour, halved], axis=-1).astype(np.float32)
    if integer:
        mixed = np.rint(mixed).astype(p.dtype)
    equal = p[..., -1:] == q[..., -1:]
    return np.where(equal, average, mixed)


def reduce_level(src, alpha, integer):
    h, w, c = src.shape
    if w % 2:
        partner = np.zeros_like(src[:, -1:]) if alpha else src[:, -1:]
        src = np.concatenate([src, partner], axis=1)
    rows = pair(src[:, 0::2], src[:, 1::2], alpha, integer)
    if h % 2:
        partner = np.zeros_like(rows[-1:]) if alpha else rows[-1:]
        rows = np.concatenate([rows, partner], axis=0)
    return pair(rows[0::2], rows[1::2], alpha, integer)


def main():
    data = open(sys.argv[1], "rb").read()
    at = 0
    failures = 0
    while at < len(data):
        w, h, c, t = np.frombuffer(data, np.int32, 4, at)
        at += 16
        dtype = TYPES[int(t)]
        count = int(w) * int(h) * int(c)
        src = np.frombuffer(data, dtype, count, at).reshape(h, w, c)
        at += count * np.dtype(dtype).itemsize
        W, H = (w - 1) // 2 + 1, (h - 1) // 2 + 1
        count = int(W) * int(H) * int(c)
        got = np.frombuffer(data, dtype, count, at).reshape(H, W, c)
        at += count * np.dtype(dtype).itemsize
        expected = reduce_level(src, c % 2 == 0, t != 2)
        same = (got.view(np.uint8) == expected.astype(dtype).view(np.uint8)).all()
        if not same:
            failures += 1
            where = np.argwhere(got != expected)[:5]
            print(f"{w}x{h} c{c} t{t}: differs at {where.tolist()}")
    sys.exit(1 if failures else 0)


main()
