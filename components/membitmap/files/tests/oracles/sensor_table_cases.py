#!/usr/bin/python3
"""Prints the sensor diagonals that the camera table must give, read independently from lensfun's XML.

Usage: sensor_table_cases.py FOLDER (the lens database's version_1 folder)

Every camera with a crop factor c > 0 gives sqrt(1872) / c under its names as the XML writes
them (maker and model without a lang attribute, trimmed; an "HP PhotoSmart " model without a
" (Vdd.dd)" suffix) and under both names in ASCII upper case; when two cameras share a key the
later one (files by name, cameras in document order) wins. 1000 names that no camera has give
-1. One case per line: make, model and the diagonal, separated by tabs.
"""
import glob
import hashlib
import math
import sys
import xml.etree.ElementTree as ET

WHITE = " \t\n\v\f\r"


def plain_text(camera, name):
    for child in camera.findall(name):
        if "lang" not in child.attrib:
            return child.text or ""
    return ""


def normal_model(model):
    if model.startswith("HP PhotoSmart ") and len(model) >= 9:
        tail = model[-9:]
        if tail[0] == " " and tail[1] == "(" and tail[2] == "V" and tail[5] == "." and tail[8] == ")":
            model = model[:-9]
    return model.strip(WHITE)


def ascii_upper(text):
    return "".join(chr(ord(c) - 32) if "a" <= c <= "z" else c for c in text)


def key(make, model):
    return hashlib.md5((make + "^" + model + "wq7pkta").encode("utf-8")).hexdigest()


def main():
    by_key = {}
    names = []
    for path in sorted(glob.glob(sys.argv[1] + "/*.xml")):
        for camera in ET.parse(path).getroot().findall("camera"):
            try:
                crop = float(plain_text(camera, "cropfactor").strip(WHITE))
            except ValueError:
                continue
            if not crop > 0:
                continue
            make = plain_text(camera, "maker").strip(WHITE)
            model = normal_model(plain_text(camera, "model"))
            diagonal = math.sqrt(1872.0) / crop
            for pair in ((make, model), (ascii_upper(make), ascii_upper(model))):
                by_key[key(*pair)] = diagonal
                names.append(pair)
    for make, model in names:
        print("%s\t%s\t%.17g" % (make, model, by_key[key(make, model)]))
    for i in range(1000):
        make, model = "Orvex Unknown %d" % i, "Model %d" % (i * 7919)
        print("%s\t%s\t%.17g" % (make, model, by_key.get(key(make, model), -1.0)))


if __name__ == "__main__":
    main()
