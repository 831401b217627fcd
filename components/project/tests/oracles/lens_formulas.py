"""Lens formulas by numpy, the reference for the project's closed-form lens functions.

Usage: lens_formulas.py INPUT OUTPUT. Every line of INPUT holds a function name and its
arguments; the same line of OUTPUT holds the results as "%.17g" values:
  focal FISHEYE HFOV WIDTH           -> focal length in the units of width, or -1
  hfov FISHEYE FOCAL WIDTH           -> horizontal field of view in degrees, or -1
  sensor MULTIPLIER WIDTH HEIGHT     -> sensor width and height in mm
  ppd LINEAR HFOV WIDTH              -> pixels per degree at the centre (LINEAR 0: rectilinear)
"""
import sys

import numpy as np


def focal(fisheye, hfov, width):
    if width <= 0:
        return [-1.0]
    if fisheye:
        if 0 < hfov < 720:
            return [width / (4 * np.sin(np.radians(hfov) / 4))]
        return [-1.0]
    if 0 < hfov < 180:
        return [width / (2 * np.tan(np.radians(hfov) / 2))]
    return [-1.0]


def hfov(fisheye, f, width):
    if f <= 0 or width <= 0:
        return [-1.0]
    if fisheye:
        return [np.degrees(4 * np.arcsin(width / (4 * f)))] if width < 4 * f else [-1.0]
    return [np.degrees(2 * np.arctan(width / (2 * f)))]


def sensor(m, w, h):
    d = np.hypot(36.0, 24.0) / m
    diagonal = np.hypot(w, h)
    return [d * w / diagonal, d * h / diagonal]


def ppd(linear, hfov_degrees, width):
    half = np.radians(hfov_degrees) / 2
    extent = half if linear else np.tan(half)
    return [(width / 2) / extent * np.pi / 180]


FUNCTIONS = {"focal": focal, "hfov": hfov, "sensor": sensor, "ppd": ppd}


def main():
    with open(sys.argv[1]) as source, open(sys.argv[2], "w") as target:
        for line in source:
            name, *values = line.split()
            results = FUNCTIONS[name](*[float(v) for v in values])
            target.write(" ".join("%.17g" % r for r in results) + "\n")


if __name__ == "__main__":
    main()
