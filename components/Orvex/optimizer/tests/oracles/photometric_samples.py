"""Photometric samples from a known camera model, for the optimizer's recovery tests.

Usage: photometric_samples.py INVEMOR OUTPUT COUNT
Five images with exposures of -2 to +2 stops, white balance, flare and the falloff
1 - 0.3 rho^2 - 0.1 rho^4 see random scene colours; pixel values follow the response curve
whose inverse form has the five default EMoR coefficients. OUTPUT gets one line per sample:
the observation count, then image r2 red green blue for each observation.
"""
import sys

import numpy as np

COEFFICIENTS = [3.441228, -0.551975, 0.294423, -0.095632, 0.072139]
EXPOSURE = 2.0 ** np.array([-2.0, -1.0, 0.0, 1.0, 2.0])
RED = np.array([1.1, 0.9, 1.05, 0.95, 1.0])
BLUE = np.array([0.92, 1.08, 1.0, 0.97, 1.03])
FLARE = np.array([0.0, 0.01, 0.02, 0.005, 0.015])


def main():
    rows = np.loadtxt(sys.argv[1], comments="#", dtype=np.float32).astype(np.float64)
    inverse_curve = rows[0] + np.array(COEFFICIENTS) @ rows[1:6]
    grid = np.arange(1024) / 1023.0
    count = int(sys.argv[3])
    rng = np.random.default_rng(2026)
    lines = []
    while len(lines) < count:
        brightness = 2.0 ** rng.uniform(-5.0, 1.0)
        scene = brightness * (1.0 + 0.3 * rng.uniform(-1.0, 1.0, 3))
        images = rng.choice(5, size=rng.integers(2, 4), replace=False)
        observations = []
        for i in images:
            r2 = rng.uniform(0.0, 1.0)
            falloff = 1.0 - 0.3 * r2 - 0.1 * r2 * r2
            balance = np.array([RED[i], 1.0 / (RED[i] * BLUE[i]), BLUE[i]])
            linear = EXPOSURE[i] * falloff * balance * (scene + FLARE[i])
            if linear.max() >= 1.0:
                continue
            pixel = np.interp(linear, inverse_curve, grid).astype(np.float32)
            if 0.03 < pixel.max() < 0.994:
                observations.append(f"{i} {r2!r} {pixel[0]!r} {pixel[1]!r} {pixel[2]!r}")
        if len(observations) >= 2:
            lines.append(f"{len(observations)} " + " ".join(observations))
    with open(sys.argv[2], "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
