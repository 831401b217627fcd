"""The pixel rules of the incremental blender in numpy float32, checked against the
results the kernels wrote. One pixel per line: mode, layer and level data types (0 8-bit,
1 16-bit, 2 float), weight factor, layer RGBA, level RGBA before, mask, weight before,
transition, level RGBA after, weight after, winner."""
import sys

import numpy as np

f32 = np.float32
SCALE = {0: f32(1) / f32(255), 1: f32(1) / f32(65535), 2: f32(1)}
FULL = {0: 255, 1: 65535}


def normalised(samples, kind):
    return samples.astype(f32) * SCALE[kind]


def stored(values, kind):
    values = values.astype(f32)
    if kind == 2:
        return values
    # Saturating, ties to even.
    return np.rint(np.clip(values, f32(0), f32(1)) * f32(FULL[kind]))


def model(row):
    mode, layer_kind, level_kind = int(row[0]), int(row[1]), int(row[2])
    factor = f32(row[3])
    layer_raw, level_raw = row[4:8], row[8:12]
    mask, weight, transition = f32(row[12]), f32(row[13]), f32(row[14])
    layer = normalised(layer_raw, layer_kind)
    level = normalised(level_raw, level_kind)
    out = level_raw.astype(f32).copy()
    winner = f32(0)
    same = layer_kind == level_kind

    def take_colour():
        out[:3] = layer_raw[:3] if same else stored(layer[:3], level_kind)

    def raise_alpha():
        if layer[3] > level[3]:
            out[3] = layer_raw[3] if same else stored(layer[3:4], level_kind)[0]

    if mode in (0, 1):
        g = f32(layer[3] * mask) * factor
        if mode == 0:
            if weight <= g:
                take_colour()
                weight = g
        else:
            s = f32(weight + g)
            mixed = (g * layer[:3] + weight * level[:3]) / s if s != 0 else np.zeros(3, f32)
            out[:3] = stored(mixed.astype(f32), level_kind)
            weight = s
        raise_alpha()
    elif mode == 2:
        e = f32(mask * factor)
        if weight < e:
            weight, winner = e, f32(1)
    else:
        t = f32((transition if level[3] != 0 else f32(1)) * layer[3])
        if t != 0:
            if t >= 1:
                take_colour()
            else:
                out[:3] = stored(t * layer[:3] + (f32(1) - t) * level[:3], level_kind)
            raise_alpha()
    return out, weight, winner


def main():
    rows = np.loadtxt(sys.argv[1], dtype=np.float64, ndmin=2)
    failures = 0
    for number, row in enumerate(rows):
        out, weight, winner = model(row)
        got = row[15:19].astype(f32)
        close = np.allclose(got, out, rtol=2e-7, atol=0) if int(row[2]) == 2 else np.array_equal(got, out)
        if not close or f32(row[19]) != weight or f32(row[20]) != winner:
            failures += 1
            if failures <= 10:
                print(f"line {number + 1}: mode {int(row[0])} formats {int(row[1])}/{int(row[2])}: "
                      f"got {got} weight {row[19]} winner {row[20]}, model {out} {weight} {winner}")
    print(f"{len(rows)} pixels, {failures} disagreements")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
