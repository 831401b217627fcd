"""Reads every layer's user mask of a Photoshop file with psd-tools and prints
them as JSON: per layer the mask's rectangle and its samples in hex (8 bits),
or null for a layer without a user mask.

Usage: psd_masks.py FILE
"""

import json
import sys

from psd_tools import PSDImage


def main():
    psd = PSDImage.open(sys.argv[1])
    masks = []
    for layer in psd:
        mask = layer.mask
        if mask is None:
            masks.append(None)
            continue
        image = mask.topil(real=False)
        masks.append({"bbox": list(mask.bbox), "samples": image.convert("L").tobytes().hex()})
    print(json.dumps(masks, separators=(",", ":")))


main()
