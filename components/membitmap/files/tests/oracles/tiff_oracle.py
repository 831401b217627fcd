"""TIFF oracle of the reader and writer tests: libtiff's tools and tifffile, run from one process.

make FOLDER          writes the start images with tifffile
decode FILE...       writes each file's pixels as decoded by tifffile to FILE.raw (little-endian, rows of pixels)
check FOLDER NAME... runs the checks of written files NAME.tif, copying each uncompressed first; one line each
"""
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

import numpy as np
import tifffile


def make(folder):
    generator = np.random.default_rng(7)
    y, x = np.mgrid[0:40, 0:50]
    images = {
        'rgb8': (generator.integers(0, 256, (37, 61, 3), dtype=np.uint8), {}),
        'grad16': (np.stack([x * 1300, y * 1600, (x + y) * 700], axis=-1).astype(np.uint16), {}),
        'grey8': (generator.integers(0, 256, (20, 33), dtype=np.uint8), {}),
        'rgba8': (generator.integers(0, 256, (30, 40, 4), dtype=np.uint8), {'extrasamples': ['unassalpha']}),
        'five': (generator.integers(0, 256, (9, 11, 5), dtype=np.uint8), {'extrasamples': [0, 0]}),
        'six': (generator.integers(0, 256, (9, 11, 6), dtype=np.uint8),
                {'extrasamples': ['unassalpha', 0, 0]}),
    }
    # libtiff's tiffcp cannot make planar files of wider samples.
    images['grad16planar'] = (images['grad16'][0], {'planarconfig': 'separate', 'rowsperstrip': 7})
    images['floatplanar'] = (generator.random((21, 19, 4), dtype=np.float32) * 1.5,
                             {'planarconfig': 'separate', 'extrasamples': ['unassalpha']})
    for name, (pixels, options) in images.items():
        photometric = 'minisblack' if pixels.ndim == 2 else 'rgb'
        if options.get('planarconfig') == 'separate':
            pixels = np.moveaxis(pixels, -1, 0)
        tifffile.imwrite(os.path.join(folder, name + '.tif'), pixels, photometric=photometric, **options)


def decode(paths):
    for path in paths:
        with tifffile.TiffFile(path) as tiff:
            page = tiff.pages[0]
            pixels = page.asarray()
            if page.planarconfig == 2 and pixels.ndim == 3:
                pixels = np.moveaxis(pixels, 0, -1)
        with open(path + '.raw', 'wb') as raw:
            raw.write(np.ascontiguousarray(pixels.astype(pixels.dtype.newbyteorder('<'))).tobytes())


def run(arguments):
    return subprocess.run(arguments, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def check(folder, names):
    """names: NAME or NAME=PLAIN, where PLAIN is our uncompressed file of the same image for tiffcmp."""
    pairs = [name.split('=') if '=' in name else (name, None) for name in names]
    paths = [os.path.join(folder, name + '.tif') for name, _ in pairs]
    # The two slow checkers run once over all files; they name the file in what they print.
    info = run(['tiffinfo', '-D'] + paths)
    if info.returncode != 0 or info.stderr:
        print('tiffinfo:', info.stderr.decode(errors='replace').strip()[:2000])
    identify = run(['identify', '-regard-warnings'] + paths)
    if identify.returncode != 0:
        print('identify:', identify.stderr.decode(errors='replace').strip()[:2000])
    plains = [path[:-4] + '.none.tif' for path in paths]
    with ThreadPoolExecutor(4) as pool:
        copied = list(pool.map(lambda pair: run(['tiffcp', '-c', 'none', pair[0], pair[1]]).returncode == 0,
                               zip(paths, plains)))
        dumps = list(pool.map(lambda path: run(['tiffdump', path]).stdout.decode(errors='replace'), paths))
        # Our compressed files, decoded by libtiff, hold the bytes of our uncompressed one.
        compares = list(pool.map(
            lambda pair: run(['tiffcmp', '-t', pair[0], os.path.join(folder, pair[1] + '.none.tif')])
            if pair[1] else None, zip(plains, [plain_name for _, plain_name in pairs])))
    decode([plain for plain, ok in zip(plains, copied) if ok])
    for (name, _), ok, dump, compare in zip(pairs, copied, dumps, compares):
        problems = [] if ok else ['tiffcp failed']
        numbers = {int(word[1:-1]) for word in dump.split() if word.startswith('(') and word[1:-1].isdigit()}
        tags = sorted(number for number in numbers if number >= 254)
        if compare is not None and (compare.stdout or compare.returncode != 0):
            problems.append('tiffcmp: ' + compare.stdout.decode(errors='replace').strip()[:200])
        print(name, 'tags=' + ','.join(map(str, tags)), '; '.join(problems) or 'ok')


if __name__ == '__main__':
    command, arguments = sys.argv[1], sys.argv[2:]
    if command == 'make':
        make(arguments[0])
    elif command == 'decode':
        decode(arguments)
    else:
        check(arguments[0], arguments[1:])
