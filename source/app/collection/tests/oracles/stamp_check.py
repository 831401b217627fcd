"""Recomputes the bitmap collection's stamps from their written rules and compares them
with the values the C++ code wrote beside each case. Usage: stamp_check.py cases.json"""
import json
import struct
import sys


def build_table():
    table = []
    for i in range(256):
        c = i << 24
        for _ in range(8):
            c = ((c << 1) ^ 0x741B8CD7) if c & 0x80000000 else (c << 1)
            c &= 0xFFFFFFFF
        table.append(int.from_bytes(c.to_bytes(4, "big"), "little"))
    return table


TABLE = build_table()


def add_word(c, w):
    for _ in range(4):
        c = TABLE[c & 0xFF] ^ (c >> 8)
    return (c ^ w) & 0xFFFFFFFF


def add_bytes(c, data):
    whole = len(data) - len(data) % 4
    for i in range(0, whole, 4):
        c = add_word(c, int.from_bytes(data[i:i + 4], "little"))
    if whole < len(data):
        c = add_word(c, int.from_bytes(data[whole:], "big"))
    return c


def add_int(c, v):
    return add_bytes(c, struct.pack("<i", v))


def add_double(c, v):
    return add_bytes(c, struct.pack("<d", v))


def add_doubles(c, values):
    c = add_int(c, len(values))
    for v in values:
        c = add_double(c, v)
    return c


def add_string(c, text):
    units = text.encode("utf-16-le")
    return add_bytes(add_int(c, len(units) // 2), units)


def source(case):
    c = add_bytes(add_string(0x00009911, case["name"]), struct.pack("<q", case["time"]))
    return add_word(c, case["generation"]) if case["generation"] else c


def box(case, word):
    return add_int(add_int(add_word(case["from"], word), case["width"]), case["height"])


def panorama(v):
    c = 0
    for x in (v["hfov"], v["vfov"]):
        c = add_double(c, x)
    c = add_int(c, v["projection"])
    c = add_double(add_double(c, v["compressionX"]), v["compressionY"])
    c = add_word(add_doubles(c, v["cameraCurve"]), 1388202)
    c = add_word(add_doubles(c, v["vignetting"]), 0x06833EAA)
    c = add_double(add_double(c, v["wbBlue"]), v["wbRed"])
    return add_double(c, v["exposure"] + v["hdrOffset"])


def collection(case):
    c = add_int(add_int(case["from"], case["width"]), case["height"])
    if not case["uncropped"]:
        for x in case["crop"]:
            c = add_double(c, x)
    return c


def image(case):
    v = case["image"]
    c = 0
    for x in (v["yaw"], v["pitch"], v["roll"], v["a"], v["b"], v["c"]):
        c = add_double(c, x)
    c = add_int(c, v["lensType"])
    for x in [v["hfov"], v["d"], v["e"], v["g"], v["t"]] + v["viewpoint"]:
        c = add_double(c, x)
    for x in v["crop"]:
        c = add_int(c, x)
    c = add_double(c, v["ev"])
    if case["exposureCorrection"] and not case["hdr"] and v["evKnown"]:
        c = add_double(c, v["ev"])
    else:
        c = add_bytes(c, bytes(8))
    for x in (v["wbBlue"], v["wbRed"], v["exposure"], v["flare"]):
        c = add_double(c, x)
    return c


RULES = {
    "word": lambda k: add_word(k["from"], k["word"]),
    "bytes": lambda k: add_bytes(k["from"], bytes(k["bytes"])),
    "string": lambda k: add_string(k["from"], k["text"]),
    "doubles": lambda k: add_doubles(k["from"], k["values"]),
    "source": source,
    "scaled": lambda k: box(k, 0x64297FAA),
    "thumbnail": lambda k: box(k, 0x25297FAA),
    "panorama": lambda k: panorama(k["panorama"]),
    "collection": collection,
    "image": image,
    "stored": lambda k: add_word(k["from"], k["scaled"]),
    "warped": lambda k: add_word(add_word(k["from"], k["scaled"]), k["image"]),
}


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        # "%.17g" writes the double -0.0 as "-0", which json would read as the integer 0.
        cases = json.load(f, parse_int=lambda text: -0.0 if text == "-0" else int(text))
    wrong = 0
    for number, case in enumerate(cases):
        expected = RULES[case["kind"]](case)
        if expected != case["value"]:
            wrong += 1
            print(f"case {number} ({case['kind']}): C++ {case['value']:#010x}, rule {expected:#010x}")
    print(f"{len(cases)} cases, {wrong} wrong")
    return 1 if wrong or not cases else 0


sys.exit(main())
