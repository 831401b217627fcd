#!/usr/bin/python3
"""Recomputes a project image's photometric correction of an 8-bit RGB image from the
project's parameters alone.

Reads JSON on standard input: the camera curve coefficients, the vignetting coefficients,
the project's and the image's exposure values, the image size, the source pixels and the
corrected pixels of each route. The tables are built as the project builds them: the
response table samples the inverse-form EMoR curve (components/misc/data/emor/invemor.txt)
at 1024 points, its inverse table is found by walking it once, the vignetting table holds
1 / (1 + c1 r2 + c2 r2^2 + ...) at 200 squared radii. The multipliers are 2 to the power of
the exposure and balance values, the offset is minus the flare, the centre is the middle of
the image and the radius scale half its diagonal. Every result must lie within one step.
"""
import json
import math
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "components", "membitmap", "resample", "tests", "oracles"))
from photometric_check import look_up  # noqa: E402

F = np.float32


def with_guard(entries):
    return np.append(np.asarray(entries, F), F(1))


def response_table(coefficients):
    basis = np.loadtxt(os.path.join(ROOT, "components", "misc", "data", "emor", "invemor.txt"), comments="#")
    basis = basis.astype(F).astype(np.float64)
    used = coefficients[:25]
    curve = basis[0] + np.dot(np.asarray(used, np.float64), basis[1:len(used) + 1])
    table = np.empty(1024, F)
    for i in range(1024):
        x = float(F(i) / F(1023))
        if not x > 0:
            table[i] = 0
        elif x >= 1:
            table[i] = 1
        else:
            t = x * 1023
            lower = int(math.floor(t))
            upper = min(lower + 1, 1023)
            w = t - lower
            table[i] = F(curve[upper] * w + (1 - w) * curve[lower])
    return table


def inverse_table(source):
    count = len(source)
    step = 1.0 / (count - 1)
    result = np.empty(count, F)
    i, y = 0, 0.0
    for j in range(count):
        if j > 0:
            y += step
        while source[i] < y and i < count - 1:
            i += 1
        xi = i * step
        previous_value = float(source[i - 1]) if i > 0 else 0.0
        previous_x = (i - 1) * step if i > 0 else 0.0
        x = xi
        if previous_value < source[i]:
            t = max((y - previous_value) / (float(source[i]) - previous_value), 0.0)
            x = previous_x + t * (xi - previous_x)
        result[j] = F(x)
    return result


def vignetting_table(coefficients):
    table = np.empty(200, F)
    for i in range(200):
        r2 = i / 199
        falloff = 1 + sum(c * r2 ** (k + 1) for k, c in enumerate(coefficients))
        table[i] = F(1 / falloff) if falloff > 0.00001 else F(1)
    return table


def main():
    case = json.load(sys.stdin)
    width, height = case["width"], case["height"]
    response = with_guard(response_table(case["cameraCurve"]))
    inverse = with_guard(inverse_table(response[:-1]))
    vignetting = with_guard(vignetting_table(case["vignetting"]))
    red, blue, flare, exposure = case["imageExposure"]
    project_red, project_blue, project_exposure = case["projectExposure"]
    e = project_exposure + exposure
    multipliers = np.array([2 ** (e + red + project_red), 2 ** (e - red - blue - project_red - project_blue),
                            2 ** (e + blue + project_blue)], F)
    pixels = np.array(case["pixels"], F).reshape(height, width, 3) * (F(1) / F(255))
    colour = look_up(response, pixels, False) * multipliers
    ys, xs = np.mgrid[0:height, 0:width]
    radius = math.sqrt(width * width + height * height) * 0.5
    r2 = ((xs + 0.5 - width * 0.5) ** 2 + (ys + 0.5 - height * 0.5) ** 2) / (radius * radius)
    colour = colour * look_up(vignetting, r2.astype(F), False)[:, :, None]
    colour = look_up(inverse, colour - F(flare), False)
    expected = np.rint(np.minimum(np.maximum(colour, 0) * F(255), 255)).reshape(-1)
    failures = 0
    for route, result in case["results"].items():
        difference = np.abs(np.array(result, np.float64) - expected)
        if np.max(difference) > 1:
            failures += 1
            where = int(np.argmax(difference))
            print(f"{route}: sample {where} is {result[where]}, numpy gives {expected[where]}")
    print(f"{len(case['results'])} routes, {failures} disagree")
    sys.exit(1 if failures else 0)


main()
