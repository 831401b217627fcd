#!/usr/bin/python3
"""Independent model of Seamweave's region filters, written with numpy.

usage: region_filters_model.py JOBS
JOBS is a text file with one job a line, its words separated by blanks:
  OP KIND WIDTH HEIGHT INPUT OUTPUT [ARGS...]
  OP reduce | expand OUT_W OUT_H WEIGHTED STEP [TARGET] | highpass RADIUS | lowpass RADIUS
  KIND u8 (4 bytes per pixel, or 3 for the box filters with KIND u8x3) or f32 (4 floats)
Pixels are raw rows in memory order, the fourth channel the alpha.
"""
import sys

import numpy as np


def load(path, kind, width, height):
    if kind == "f32":
        return np.fromfile(path, dtype=np.float32).reshape(height, width, 4)
    channels = 3 if kind == "u8x3" else 4
    return np.fromfile(path, dtype=np.uint8).reshape(height, width, channels)


def reduce8(img):
    h, w, _ = img.shape
    p = np.zeros(((h + 1) // 2 * 2, (w + 1) // 2 * 2, 4), dtype=np.int64)
    p[:h, :w] = img
    blocks = [p[0::2, 0::2], p[0::2, 1::2], p[1::2, 0::2], p[1::2, 1::2]]
    s = sum(b[..., 3] for b in blocks)
    out = np.zeros(s.shape + (4,), dtype=np.int64)
    full = s == 1020
    part = (s > 0) & ~full
    safe = np.where(s > 0, s, 1)
    m = (2 ** 24 + (safe + 1) // 2) // safe
    for c in range(3):
        plain = (sum(b[..., c] for b in blocks) + 2) // 4
        weighted = (m * sum(b[..., c] * b[..., 3] for b in blocks) + 2 ** 23) >> 24
        out[..., c] = np.where(full, plain, np.where(part, weighted, 0))
    out[..., 3] = np.where(full, 255, np.where(part, (s + 2) // 4, 0))
    return out.astype(np.uint8)


def reduce_f(img):
    h, w, _ = img.shape
    p = np.zeros(((h + 1) // 2 * 2, (w + 1) // 2 * 2, 4), dtype=np.float32)
    p[:h, :w] = img
    blocks = [p[0::2, 0::2], p[0::2, 1::2], p[1::2, 0::2], p[1::2, 1::2]]
    s = ((blocks[0][..., 3] + blocks[1][..., 3]) + blocks[2][..., 3]) + blocks[3][..., 3]
    out = np.zeros(s.shape + (4,), dtype=np.float32)
    ok = s > 0
    safe = np.where(ok, s, np.float32(1))
    for c in range(3):
        weighted = blocks[0][..., c] * blocks[0][..., 3]
        for b in blocks[1:]:
            weighted = weighted + b[..., c] * b[..., 3]
        out[..., c] = np.where(ok, weighted / safe, 0)
    out[..., 3] = np.where(ok, s * np.float32(0.25), 0)
    return out


def column_pairs(width, columns):
    """(p, q) per output pixel: p weighs 3, q weighs 1."""
    pairs = [(0, 0)]
    for j in range(1, columns):
        pairs += [(j - 1, j), (j, j - 1)]
    if width % 2 == 0:
        pairs.append((columns - 1, columns - 1))
    return pairs


def expand(src, width, height, weighted, is_float):
    sh, sw, _ = src.shape
    pairs = column_pairs(width, sw)
    f32 = np.float32
    out = np.zeros((height, width, 4), dtype=np.float32 if is_float else np.int64)
    s = src.astype(np.float32 if is_float else np.int64)
    for i in range(height):
        near = s[i // 2]
        far = s[min(max(i // 2 + 1 if i % 2 else i // 2 - 1, 0), sh - 1)]
        if not weighted:
            v = (f32(3) * near + far) if is_float else 3 * near + far
            for x, (p, q) in enumerate(pairs):
                single = p == q and (x == 0 or x == width - 1)
                if is_float:
                    out[i, x] = v[p] / f32(4) if single else (f32(3) * v[p] + v[q]) / f32(16)
                else:
                    out[i, x] = v[p] // 4 if single else (3 * v[p] + v[q]) // 16
            continue
        if is_float:
            P = f32(0.25) * far[:, 3:4] * far[:, :3] + f32(0.75) * near[:, 3:4] * near[:, :3]
            A = f32(0.25) * far[:, 3] + f32(0.75) * near[:, 3]
            for x, (p, q) in enumerate(pairs):
                a = f32(0.75) * A[p] + f32(0.25) * A[q]
                if a > f32(2.0 ** -16):
                    out[i, x, :3] = (f32(3) * P[p] + P[q]) * f32(0.25) / a
                    out[i, x, 3] = a
        else:
            P = 3 * near[:, :3] * near[:, 3:4] + far[:, :3] * far[:, 3:4]
            A = 3 * near[:, 3] + far[:, 3]
            for x, (p, q) in enumerate(pairs):
                t = 3 * A[p] + A[q]
                if t <= 0:
                    continue
                if t == 4080:
                    out[i, x, :3] = ((3 * P[p] + P[q]) * 4112 + 2 ** 23) >> 24
                    out[i, x, 3] = 255
                else:
                    r = (2 ** 24 + (t + 1) // 2) // t
                    out[i, x, :3] = (r * (3 * P[p] + P[q]) + 2 ** 23) >> 24
                    out[i, x, 3] = (t + 8) // 16
    return out


def combine(u, target, step, is_float):
    out = target.copy()
    opaque = target[..., 3] > 0
    for c in range(3):
        if is_float:
            f32 = np.float32
            value = f32(0.5) - u[..., c] + target[..., c] if step == 1 else u[..., c] - f32(0.5) + target[..., c]
        else:
            t = target[..., c].astype(np.int64)
            value = np.clip(t - u[..., c] + 127 if step == 1 else u[..., c] + t - 127, 0, 255)
        out[..., c] = np.where(opaque, value, target[..., c])
    return out


def box(img, radius, high):
    h, w, channels = img.shape
    x = img.astype(np.int64)
    counted = (x[..., 3] > 0) if channels == 4 else np.ones((h, w), dtype=bool)
    values = np.concatenate([x[..., :3] * counted[..., None], counted[..., None]], axis=2)
    table = np.zeros((h + 1, w + 1, 4), dtype=np.int64)
    table[1:, 1:] = values.cumsum(0).cumsum(1)
    ys = np.arange(h)
    xs = np.arange(w)
    y0 = np.clip(ys - radius, 0, h)[:, None]
    y1 = np.clip(ys + radius + 1, 0, h)[:, None]
    x0 = np.clip(xs - radius, 0, w)[None, :]
    x1 = np.clip(xs + radius + 1, 0, w)[None, :]
    sums = table[y1, x1] - table[y0, x1] - table[y1, x0] + table[y0, x0]
    n = sums[..., 3]
    out = x.copy()
    safe = np.where(n > 0, n, 1)
    for c in range(3):
        if high:
            num = x[..., c] * n - sums[..., c] + n // 2
            quotient = np.sign(num) * (np.abs(num) // safe)  # toward zero
            value = np.clip(quotient + 127, 0, 255)
        else:
            value = np.clip((sums[..., c] + n // 2) // safe, 0, 255)
        out[..., c] = np.where(n > 0, value, x[..., c])
    if channels == 4:
        blank = x[..., 3] == 0
        for c in range(3):
            out[..., c] = np.where(blank, 0, out[..., c])
    return out.astype(np.uint8)


def run(argv):
    op, kind, width, height, source, target_path = argv[1], argv[2], int(argv[3]), int(argv[4]), argv[5], argv[6]
    img = load(source, kind, width, height)
    is_float = kind == "f32"
    if op == "reduce":
        out = reduce_f(img) if is_float else reduce8(img)
    elif op == "expand":
        out_w, out_h, weighted, step = int(argv[7]), int(argv[8]), argv[9] == "1", int(argv[10])
        u = expand(img, out_w, out_h, weighted, is_float)
        if step:
            u = combine(u, load(argv[11], kind, out_w, out_h), step, is_float)
        out = u
    else:
        out = box(img, int(argv[7]), op == "highpass")
    out.astype(np.float32 if is_float else np.uint8).tofile(target_path)


def main(jobs):
    with open(jobs) as lines:
        for line in lines:
            run([None] + line.split())


if __name__ == "__main__":
    main(sys.argv[1])
