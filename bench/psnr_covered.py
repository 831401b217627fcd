#!/usr/bin/python3
"""PSNR of a rowA panorama against examples/rowA/reference.jpg where the shots cover it.

A third argument names another image to compare with instead (another blend of the same
shots, say); it is read at the panorama's size like the reference.

The panorama is equirectangular, 100 degrees wide, centred at yaw 0 and pitch 0, of any
size. Which pixels the shots cover follows from truth.txt (rectilinear shots of 1200 x 900
pixels); covered areas lose a 2-pixel margin so that edge pixels of the warp do not count.
Prints two numbers: the PSNR (dB) over every covered pixel, and over the pixels that only
the shots of exposure factor 1.00 cover (where no exposure correction is needed).

usage: psnr_covered.py PANORAMA ROWA_FOLDER [REFERENCE]
"""
import math
import subprocess
import sys

import numpy as np

SHOT_WIDTH = 1200
SHOT_HEIGHT = 900
PANORAMA_HFOV = 100.0
MARGIN = 2


def read_rgba(path, size=None):
    """The image as an H x W x 4 float array of 0..255, through ImageMagick."""
    command = ["convert", path]
    if size:
        command += ["-resize", "%dx%d!" % size]
    command += ["-depth", "8", "rgba:-"]
    width, height = size or identify(path)
    data = subprocess.run(command, check=True, capture_output=True).stdout
    return np.frombuffer(data, np.uint8).reshape(height, width, 4).astype(np.float64)


def identify(path):
    out = subprocess.run(["identify", "-format", "%w %h", path], check=True, capture_output=True).stdout
    width, height = out.decode().split()
    return int(width), int(height)


def read_truth(folder):
    shots = []
    with open(folder + "/truth.txt") as truth:
        for line in truth:
            words = line.split()
            if not words or not words[0].startswith("IMG_"):
                continue
            values = dict(word.split("=") for word in words[1:])
            shots.append((float(values["yaw"]), float(values["pitch"]), float(values["hfov"]),
                          float(values["exposure_factor"])))
    return shots


def covered_by(shot, width, height):
    """Which panorama pixels the rectilinear shot sees (pitch and roll of the truth are 0)."""
    yaw, pitch, hfov, _ = shot
    if pitch != 0:
        raise ValueError("only level shots are handled")
    degrees_per_pixel = PANORAMA_HFOV / width
    lon = np.radians((np.arange(width) + 0.5 - width / 2) * degrees_per_pixel - yaw)
    lat = np.radians((height / 2 - np.arange(height) - 0.5) * degrees_per_pixel)
    lon, lat = np.meshgrid(lon, lat)
    x = np.cos(lat) * np.sin(lon)
    y = np.sin(lat)
    z = np.cos(lat) * np.cos(lon)
    focal = (SHOT_WIDTH / 2) / math.tan(math.radians(hfov / 2))
    with np.errstate(divide="ignore", invalid="ignore"):
        u = focal * x / z
        v = focal * y / z
    return (z > 0) & (np.abs(u) < SHOT_WIDTH / 2) & (np.abs(v) < SHOT_HEIGHT / 2)


def erode(mask, steps):
    for _ in range(steps):
        inner = mask.copy()
        inner[1:, :] &= mask[:-1, :]
        inner[:-1, :] &= mask[1:, :]
        inner[:, 1:] &= mask[:, :-1]
        inner[:, :-1] &= mask[:, 1:]
        inner[0, :] = inner[-1, :] = False
        inner[:, 0] = inner[:, -1] = False
        mask = inner
    return mask


def psnr(a, b, mask):
    if not mask.any():
        return float("nan")
    difference = a[mask][:, :3] - b[mask][:, :3]
    mse = np.mean(difference * difference)
    return float("inf") if mse == 0 else 10 * math.log10(255.0 * 255.0 / mse)


def main():
    panorama_path, folder = sys.argv[1], sys.argv[2]
    panorama = read_rgba(panorama_path)
    height, width = panorama.shape[:2]
    reference_path = sys.argv[3] if len(sys.argv) > 3 else folder + "/reference.jpg"
    reference = read_rgba(reference_path, (width, height))
    shots = read_truth(folder)
    masks = [covered_by(shot, width, height) for shot in shots]
    covered = erode(np.logical_or.reduce(masks), MARGIN)
    unit = np.logical_or.reduce([m for m, s in zip(masks, shots) if s[3] == 1.0])
    others = np.logical_or.reduce([m for m, s in zip(masks, shots) if s[3] != 1.0])
    only_unit = erode(unit & ~others, MARGIN)
    print("%.3f %.3f" % (psnr(panorama, reference, covered), psnr(panorama, reference, only_unit)))


if __name__ == "__main__":
    main()
