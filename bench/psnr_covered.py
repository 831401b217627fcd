#!/usr/bin/python3
"""PSNR of a rowA panorama against examples/rowA/reference.jpg where the shots cover it.

A third argument names another image to compare with instead (another blend of the same
shots, say); it is read at the panorama's size like the reference.

The panorama is equirectangular, 100 degrees wide, centred at yaw 0 and pitch 0, of any
size. Which pixels the shots cover follows from truth.txt (rectilinear shots of 1200 x 900
pixels); covered areas lose a 2-pixel margin so that edge pixels of the warp do not count.
Prints two numbers: the PSNR (dB) over every covered pixel, and over the pixels that only
the shots of exposure factor 1.00 cover (where no exposure correction is needed).

Images are read with PIL, TIFF files of 16-bit samples with libtiff: scripts/install-deps.sh
--run installs both with numpy, so that the main job measures on a machine without the tests'
tools. TIFF samples other than unsigned integers are refused, the reason in the error's last
line. The 8-bit values and the reduction of the reference are ImageMagick's, with which the
earlier figures were measured.

usage: psnr_covered.py PANORAMA ROWA_FOLDER [REFERENCE]
"""
import ctypes
import ctypes.util
import math
import sys

import numpy as np
from PIL import Image

SHOT_WIDTH = 1200
SHOT_HEIGHT = 900
PANORAMA_HFOV = 100.0
MARGIN = 2
LANCZOS_LOBES = 3
TIFF_IMAGE_WIDTH = 256
TIFF_IMAGE_LENGTH = 257
TIFF_BITS_PER_SAMPLE = 258
TIFF_SAMPLES_PER_PIXEL = 277
TIFF_EXTRA_SAMPLES = 338
TIFF_SAMPLE_FORMAT = 339
TIFF_ASSOCIATED_ALPHA = 1
TIFF_UNSIGNED_INTEGER = 1


def read_rgba(path, size=None):
    """The image as an H x W x 4 float array of 0..255, brought to size (width, height) when given."""
    with Image.open(path) as image:
        if image.format == "TIFF":
            refuse_signed_or_floating_samples(image, path)
        if image.format == "TIFF" and max(image.tag_v2.get(TIFF_BITS_PER_SAMPLE, (8,))) == 16:
            associated = image.tag_v2.get(TIFF_EXTRA_SAMPLES) == (TIFF_ASSOCIATED_ALPHA,)
            samples = eight_bit_rgba(read_tiff_samples(path), associated)
        else:
            samples = np.asarray(image.convert("RGBA"), np.float64)
    if size and size != (samples.shape[1], samples.shape[0]):
        samples = resized(samples, *size)
    return samples


def refuse_signed_or_floating_samples(image, path):
    """Both readers would take other samples as unsigned integers (libtiff) or clip them (PIL)."""
    formats = image.tag_v2.get(TIFF_SAMPLE_FORMAT, (TIFF_UNSIGNED_INTEGER,))
    for sample_format in formats if isinstance(formats, tuple) else (formats,):
        if sample_format != TIFF_UNSIGNED_INTEGER:
            raise ValueError("%s holds TIFF samples of SampleFormat %d; only unsigned integers (SampleFormat 1) "
                             "are read" % (path, sample_format))


# PIL keeps only the high byte of a 16-bit sample, where the earlier measurements took the
# sample's whole 257ths (ImageMagick's 8-bit value); such TIFF files are read through libtiff.
def read_tiff_samples(path):
    """A strip-organised TIFF file's samples as stored (H x W x samples), of any compression."""
    # By its name: the file's version differs between systems.
    name = ctypes.util.find_library("tiff")
    if not name:
        raise OSError("libtiff is missing: 16-bit TIFF files are read through it")
    libtiff = ctypes.CDLL(name)
    libtiff.TIFFOpen.restype = ctypes.c_void_p
    libtiff.TIFFOpen.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    libtiff.TIFFScanlineSize.restype = ctypes.c_ssize_t
    libtiff.TIFFScanlineSize.argtypes = [ctypes.c_void_p]
    libtiff.TIFFReadScanline.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint32, ctypes.c_uint16]
    libtiff.TIFFClose.argtypes = [ctypes.c_void_p]
    tiff = libtiff.TIFFOpen(path.encode(), b"r")
    if not tiff:
        raise OSError("libtiff cannot open " + path)
    try:
        fields = []
        for tag, kind in ((TIFF_IMAGE_WIDTH, ctypes.c_uint32), (TIFF_IMAGE_LENGTH, ctypes.c_uint32),
                          (TIFF_SAMPLES_PER_PIXEL, ctypes.c_uint16)):
            value = kind()
            libtiff.TIFFGetFieldDefaulted(ctypes.c_void_p(tiff), ctypes.c_uint32(tag), ctypes.byref(value))
            fields.append(value.value)
        width, height, channels = fields
        line = ctypes.create_string_buffer(libtiff.TIFFScanlineSize(tiff))
        rows = []
        for row in range(height):
            if libtiff.TIFFReadScanline(tiff, line, row, 0) < 0:
                raise OSError("libtiff cannot read row %d of %s" % (row, path))
            rows.append(line.raw)
    finally:
        libtiff.TIFFClose(tiff)
    return np.frombuffer(b"".join(rows), np.uint16).reshape(height, width, channels)


def eight_bit_rgba(samples, associated):
    """16-bit samples (grey or colour, with or without alpha) as 8-bit RGBA floats, the colour
    freed from associated alpha as ImageMagick frees it, in 16 bits."""
    samples = samples.astype(np.float64)
    colours = 1 if samples.shape[2] < 3 else 3
    colour = samples[:, :, :colours]
    alpha = samples[:, :, colours:colours + 1] if samples.shape[2] > colours else np.full(colour.shape[:2] + (1,), 65535.0)
    if associated:
        with np.errstate(divide="ignore", invalid="ignore"):
            colour = np.where(alpha > 0, np.floor(np.clip(colour * 65535.0 / alpha, 0, 65535.0) + 0.5), colour)
    rgba = np.concatenate([np.broadcast_to(colour, colour.shape[:2] + (3,)), alpha], axis=2)
    return np.floor(rgba / 257.0)


# The earlier measurements scaled the reference with ImageMagick's -resize, whose figures the
# tests and the README quote; this resampling gives the same bytes: ImageMagick's filter (a
# Lanczos filter of three lobes where the area shrinks, a Mitchell cubic where it grows), widened
# along an axis that shrinks, one axis after the other in ImageMagick's order, each pass summed
# in the source's order and rounded to 16-bit samples, and 8-bit values taken as the 16-bit
# ones' whole 257ths.
def resized(samples, width, height):
    rows, columns = samples.shape[:2]
    sixteen = samples * 257.0
    kernel = MITCHELL if (width / columns) * (height / rows) > 1.0 else LANCZOS
    if width * (rows + height) > height * (columns + width):
        sixteen = resampled(sixteen, 1, columns, width, kernel)
        sixteen = resampled(sixteen, 0, rows, height, kernel)
    else:
        sixteen = resampled(sixteen, 0, rows, height, kernel)
        sixteen = resampled(sixteen, 1, columns, width, kernel)
    return np.floor(sixteen / 257.0)


def lanczos(offsets):
    return np.where(np.abs(offsets) < LANCZOS_LOBES, np.sinc(offsets) * np.sinc(offsets / LANCZOS_LOBES), 0.0)


def mitchell(offsets):
    """The Mitchell-Netravali cubic of B = C = 1/3."""
    x = np.abs(offsets)
    near = (7.0 * x**3 - 12.0 * x**2 + 16.0 / 3.0) / 6.0
    far = (-7.0 / 3.0 * x**3 + 12.0 * x**2 - 20.0 * x + 32.0 / 3.0) / 6.0
    return np.where(x < 1.0, near, np.where(x < 2.0, far, 0.0))


# A resampling kernel and the distance beyond which it is 0.
LANCZOS = (lanczos, float(LANCZOS_LOBES))
MITCHELL = (mitchell, 2.0)


def resampled(samples, axis, source, target, kernel):
    """The samples with the given axis resampled from source to target positions, in 16 bits."""
    lines = np.moveaxis(samples, axis, 0)
    indices, weights = taps(source, target, kernel)
    total = np.zeros((target,) + lines.shape[1:])
    for tap in range(indices.shape[1]):
        total += weights[:, tap, np.newaxis, np.newaxis] * lines[indices[:, tap]]
    return np.moveaxis(np.floor(np.clip(total, 0.0, 65535.0) + 0.5), 0, axis)


def taps(source, target, kernel):
    """For each target position the source positions it takes and their weights, which sum to 1;
    positions beyond a short window repeat its first with weight 0."""
    function, reach = kernel
    stretch = max(source / target, 1.0)
    support = reach * stretch
    count = int(2 * support) + 2
    indices = np.zeros((target, count), np.intp)
    weights = np.zeros((target, count))
    for x in range(target):
        centre = (x + 0.5) * source / target
        start = int(max(centre - support + 0.5, 0.0))
        stop = int(min(centre + support + 0.5, source))
        window = function((np.arange(start, stop) - centre + 0.5) / stretch)
        indices[x, :] = start
        indices[x, : stop - start] = np.arange(start, stop)
        weights[x, : stop - start] = window / window.sum()
    return indices, weights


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
