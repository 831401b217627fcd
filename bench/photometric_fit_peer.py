"""The peer of the photometric fit benchmark: scipy's Levenberg-Marquardt on the same samples
and the same plain residuals (exposures free, the true response curve fixed).

Usage: photometric_fit_peer.py INVEMOR SAMPLES. Prints the best of three fit times in seconds.
"""
import sys
import time

import numpy as np
from scipy.optimize import least_squares

COEFFICIENTS = [3.441228, -0.551975, 0.294423, -0.095632, 0.072139]


def main():
    rows = np.loadtxt(sys.argv[1], comments="#", dtype=np.float32).astype(np.float64)
    linearise = np.maximum.accumulate(rows[0] + np.array(COEFFICIENTS) @ rows[1:6])
    grid = np.arange(1024) / 1023.0
    pairs = []
    for line in open(sys.argv[2], encoding="utf-8"):
        fields = line.split()
        observations = [fields[1 + 5 * k:6 + 5 * k] for k in range(int(fields[0]))]
        ref = min(observations, key=lambda o: abs(max(map(float, o[2:5])) - 0.6))
        for o in observations:
            if o is not ref:
                pairs.append([float(ref[0]), float(o[0])] + [float(v) for v in ref[2:5] + o[2:5]])
    pairs = np.array(pairs)
    a, b = pairs[:, 0].astype(int), pairs[:, 1].astype(int)
    va, vb = pairs[:, 2:5], pairs[:, 5:8]
    linear_b = np.interp(vb, grid, linearise)

    def residuals(log_exposure):
        e = np.exp(log_exposure)
        predicted = np.clip((e[a] / e[b])[:, None] * linear_b, 0.0, 1.0)
        return (np.interp(predicted, linearise, grid) - va).ravel()

    best = 1e30
    for _ in range(3):
        start = time.perf_counter()
        least_squares(residuals, np.zeros(5), method="lm")
        best = min(best, time.perf_counter() - start)
    print(best)


if __name__ == "__main__":
    main()
