#!/usr/bin/python3
"""Renders the alignment scenes: views of wide pictures with known geometry.

Each scene is a folder of JPEG shots rendered by nona from one source picture laid out as an
equirectangular canvas, with a truth.txt in the rowA example's form (yaw, pitch, roll, field
of view and exposure factor of every shot) and reference.jpg, the canvas the shots look at.
A scene is a row (2 to 12 shots over part of the circle) or, every third scene, a ring (6 to 12
shots closing the full circle); three scenes in turn share a source, so rows and rings both meet
every picture. The field of view 30 to 90 degrees, overlap 20 to 50 %, a common pitch and small
per-shot pitch, yaw and roll offsets, exposure steps, vignetting and JPEG quality are drawn
from a random generator started at the series and the scene's number, so a series always
gives the same scenes. scenes.txt, written last, lists the scenes; a folder without it is
incomplete.

Usage: make_scenes.py OUTPUT_FOLDER [--series N] [--count N] [--scene N] [--shot-width PIXELS]
"""

import argparse
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile

import numpy
from PIL import Image

# Pictures of Debian's mate-backgrounds and xplanet-images packages (scripts/install-deps.sh).
SOURCES = [
    "/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg",
    "/usr/share/backgrounds/mate/nature/Dune.jpg",
    "/usr/share/backgrounds/mate/nature/RainDrops.jpg",
    "/usr/share/backgrounds/mate/nature/GreenMeadow.jpg",
    "/usr/share/backgrounds/mate/nature/Storm.jpg",
    "/usr/share/xplanet/images/earth.jpg",
]
SHOT_ASPECT = 3 / 4
# The canvas keeps at most this many pixels per degree (fewer where the picture has fewer), and
# the shots sample it as finely as it holds, so that they are as sharp as a camera's.
CANVAS_PIXELS_PER_DEGREE = 16
SHOT_OVERSAMPLING = 1.0


def rotation(yaw, pitch, roll):
    """The orientation matrix of the project's images: X(-roll) Y(-pitch) Z(yaw), row vectors."""

    def x(a):
        c, s = math.cos(a), math.sin(a)
        return [[1, 0, 0], [0, c, s], [0, -s, c]]

    def y(a):
        c, s = math.cos(a), math.sin(a)
        return [[c, 0, -s], [0, 1, 0], [s, 0, c]]

    def z(a):
        c, s = math.cos(a), math.sin(a)
        return [[c, s, 0], [-s, c, 0], [0, 0, 1]]

    def mul(a, b):
        return [[sum(a[i][k] * b[k][j] for k in range(3)) for j in range(3)] for i in range(3)]

    return mul(mul(x(math.radians(-roll)), y(math.radians(-pitch))), z(math.radians(yaw)))


def angles(m):
    """Yaw, pitch and roll (degrees) of an orientation matrix made by rotation()."""
    pitch = math.degrees(math.asin(max(-1.0, min(1.0, m[0][2]))))
    yaw = math.degrees(math.atan2(m[0][1], m[0][0]))
    roll = math.degrees(math.atan2(-m[1][2], m[2][2]))
    return yaw, pitch, roll


def inverse_angles(yaw, pitch, roll):
    """The orientation that undoes (yaw, pitch, roll): the source's, when the shot is the view."""
    m = rotation(yaw, pitch, roll)
    return angles([[m[j][i] for j in range(3)] for i in range(3)])


def draw_scene(number, series):
    """The scene's geometry and photometry, drawn from its own generator."""
    rng = random.Random(series * 7919 + number)
    ring = number % 3 == 2
    if ring:
        count = rng.randint(6, 12)
        step = 360 / count
        low = max(30.0, step / 0.8)
        high = min(90.0, step / 0.5)
        fov = rng.uniform(low, high) if low < high else low
    else:
        count = rng.randint(2, 12)
        fov = rng.uniform(30, 90)
        overlap = rng.uniform(0.2, 0.5)
        step = fov * (1 - overlap)
        # A row stays a row: short of closing the circle.
        while count > 2 and step * (count - 1) + fov > 330:
            count -= 1
    base_pitch = rng.uniform(-15, 15)
    tilted = rng.random() < 0.5
    shots = []
    for i in range(count):
        yaw = -step * (count - 1) / 2 + step * i if not ring else -180 + step * (i + 0.5)
        if i > 0:
            yaw += rng.uniform(-2, 2)
        pitch = base_pitch + rng.uniform(-3, 3)
        roll = rng.uniform(-5, 5) if tilted else 0.0
        shots.append([round(yaw, 3), round(pitch, 3), round(roll, 3)])
    ev_step = rng.choice([0.0, 1 / 3, 2 / 3])
    exposures = [1.0] + [round(2 ** (ev_step * rng.choice([-1, 0, 1])), 4) for _ in range(count - 1)]
    return {
        "ring": ring,
        "fov": round(fov, 3),
        "shots": shots,
        "exposures": exposures,
        "vignetting": rng.choice([0.0, 0.0, 0.15, 0.3]),
        "quality": rng.randint(70, 95),
        # Three scenes in turn share a source, so that rows and rings both meet every picture.
        "source": SOURCES[number // 3 % len(SOURCES)],
    }


def canvas_degrees(scene):
    """Width and height in degrees of the equirectangular canvas the shots look at."""
    if scene["ring"]:
        return 360.0, 180.0
    fov = scene["fov"]
    vfov = math.degrees(2 * math.atan(math.tan(math.radians(fov / 2)) * SHOT_ASPECT))
    # The diagonal bounds what a rolled shot sees in either direction.
    diagonal = math.degrees(2 * math.atan(math.tan(math.radians(fov / 2)) * math.hypot(1, SHOT_ASPECT)))
    yaws = [shot[0] for shot in scene["shots"]]
    width = min(360.0, max(yaws) - min(yaws) + diagonal + 20)
    height = min(180.0, 2 * max(abs(shot[1]) for shot in scene["shots"]) + max(vfov, diagonal) + 20)
    return width, height


def make_canvas(scene, folder):
    """The source picture stretched to the canvas, written as the scene's reference.jpg."""
    width, height = canvas_degrees(scene)
    picture = Image.open(scene["source"]).convert("RGB")
    density = min(CANVAS_PIXELS_PER_DEGREE, picture.width / width, picture.height / height)
    pixels = (round(width * density), round(height * density))
    canvas = picture.resize(pixels, Image.LANCZOS)
    path = os.path.join(folder, "reference.jpg")
    canvas.save(path, quality=95)
    return path, width, height, pixels, density


def render_shot(nona, canvas, canvas_fov, canvas_size, fov, size, orientation, work, name):
    """nona's rectilinear view of the canvas at orientation, as an RGB image."""
    yaw, pitch, roll = inverse_angles(*orientation)
    script = os.path.join(work, name + ".pto")
    with open(script, "w", encoding="utf-8") as out:
        out.write(f'p f0 w{size[0]} h{size[1]} v{fov!r} n"TIFF"\n')
        out.write("m i2\n")
        out.write(f"i f4 w{canvas_size[0]} h{canvas_size[1]} v{canvas_fov!r} y{yaw!r} p{pitch!r} r{roll!r} "
                  f'n"{canvas}"\n')
    prefix = os.path.join(work, name)
    # nona's worker threads round some pixels differently from run to run; one thread renders the
    # same shot every time, so that a series always gives the same scenes.
    subprocess.run([nona, "-o", prefix, script], check=True, stdout=subprocess.DEVNULL,
                   env={**os.environ, "OMP_NUM_THREADS": "1"})
    with Image.open(prefix + ".tif") as rendered:
        return rendered.convert("RGB")


def photometry(image, exposure, vignetting):
    """Stored values times the exposure factor and a radial fall-off, as the truth describes."""
    width, height = image.size
    y, x = numpy.mgrid[0:height, 0:width]
    radius_squared = ((x - (width - 1) / 2) ** 2 + (y - (height - 1) / 2) ** 2) / ((width * width + height * height) / 4)
    factor = exposure * (1 - vignetting * radius_squared)
    values = numpy.asarray(image, dtype=numpy.float64) * factor[:, :, None]
    return Image.fromarray(numpy.clip(numpy.floor(values + 0.5), 0, 255).astype(numpy.uint8), "RGB")


def exif_for(fov, index):
    """Camera data as a 36 mm camera records it: the focal length is rounded to millimetres."""
    focal35 = round(18 / math.tan(math.radians(fov / 2)))
    exif = Image.Exif()
    exif[0x010F] = "TestCam"
    exif[0x0110] = "TC-1"
    details = exif.get_ifd(0x8769)
    details[0x920A] = float(focal35)
    details[0xA405] = focal35
    details[0x9003] = f"2026:01:01 12:00:{index:02d}"
    return exif


def write_scene(nona, scene, folder, work, shot_width=None):
    os.makedirs(folder, exist_ok=True)
    canvas, canvas_width, canvas_height, canvas_size, density = make_canvas(scene, folder)
    width = shot_width or 16 * round(min(1024, max(480, scene["fov"] * density * SHOT_OVERSAMPLING)) / 16)
    size = (width, round(width * SHOT_ASPECT))
    lines = []
    for i, (orientation, exposure) in enumerate(zip(scene["shots"], scene["exposures"])):
        name = f"IMG_{100 + i}.jpg"
        shot = render_shot(nona, canvas, canvas_width, canvas_size, scene["fov"], size, orientation, work, f"shot{i}")
        if exposure != 1.0 or scene["vignetting"]:
            shot = photometry(shot, exposure, scene["vignetting"])
        shot.save(os.path.join(folder, name), quality=scene["quality"], exif=exif_for(scene["fov"], i))
        yaw, pitch, roll = orientation
        lines.append(f"{name} yaw={yaw:g} pitch={pitch:g} roll={roll:g} hfov={scene['fov']:g} "
                     f"exposure_factor={exposure:.4f}")
    kind = "ring" if scene["ring"] else "row"
    lines.append(f"reference.jpg: equirectangular, {canvas_width:g} deg wide, {canvas_height:g} deg high, "
                 f"{canvas_size[0]}x{canvas_size[1]}, centre at yaw 0 pitch 0; {kind}, "
                 f"vignetting {scene['vignetting']:g}, JPEG quality {scene['quality']}, "
                 f"source {os.path.basename(scene['source'])}")
    with open(os.path.join(folder, "truth.txt"), "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    return kind


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("output")
    parser.add_argument("--series", type=int, default=1)
    parser.add_argument("--count", type=int, default=30)
    parser.add_argument("--scene", type=int, help="render only this scene of the series")
    parser.add_argument("--shot-width", type=int, help="shots this many pixels wide (else as sharp as the canvas)")
    arguments = parser.parse_args()
    if arguments.count < 1:
        parser.error(f"--count {arguments.count}: a series has at least one scene")
    if arguments.scene is not None and not 0 <= arguments.scene < arguments.count:
        parser.error(f"--scene {arguments.scene}: the series' scenes are numbered 0 to {arguments.count - 1}")
    if arguments.shot_width is not None and arguments.shot_width < 1:
        parser.error(f"--shot-width {arguments.shot_width}: a shot is at least one pixel wide")
    # nona reads the canvas relative to its script, which lies elsewhere.
    output = os.path.abspath(arguments.output)
    nona = shutil.which("nona")
    missing = [path for path in SOURCES if not os.path.exists(path)]
    if nona is None or missing:
        sys.exit("missing: " + " ".join((["nona"] if nona is None else []) + missing) +
                 " (scripts/install-deps.sh installs them)")
    index = os.path.join(output, "scenes.txt")
    if os.path.exists(index):
        os.remove(index)
    entries = []
    with tempfile.TemporaryDirectory() as work:
        for number in range(arguments.count) if arguments.scene is None else [arguments.scene]:
            scene = draw_scene(number, arguments.series)
            name = f"scene{number:02d}"
            kind = write_scene(nona, scene, os.path.join(output, name), work, arguments.shot_width)
            entries.append(f"{name} {kind} {len(scene['shots'])}")
            print(f"{name}: {kind} of {len(scene['shots'])} shots, hfov {scene['fov']:g}", flush=True)
    with open(index, "w", encoding="utf-8") as out:
        out.write(f"series {arguments.series}\n" + "\n".join(entries) + "\n")


if __name__ == "__main__":
    main()
