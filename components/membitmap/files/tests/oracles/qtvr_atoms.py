"""Walks a QuickTime VR cubic movie and prints what it holds as JSON.

Checks the atom tree and its order, every fixed atom size, that children fill
their parents exactly, the sample tables against the media data (offsets
rising inside "mdat", sizes adding up to it, every video sample a whole JPEG
from FF D8 to FF D9) and the face records of "cufa" against a numpy model.
The first disagreement ends the walk with exit code 1 and a message.

Usage: qtvr_atoms.py FILE [EXPRESSION]
With an expression, prints its value as JSON instead, evaluated with w bound
to the walk's result.
"""

import hashlib
import json
import struct

from file_walk import Bad, run

import numpy as np

CONTAINERS = {b"moov", b"trak", b"edts", b"tref", b"mdia", b"minf", b"gmhd", b"dinf", b"stbl", b"udta"}

# The tree the writer must produce, in file order.
def expected_track(track):
    header = ["tkhd"] + (["load"] if track == 2 else []) + ["edts", ["elst"]]
    header += [] if track == 3 else ["tref", ["pano" if track == 1 else "imgt"]]
    media_header = ["vmhd"] if track == 3 else ["gmhd", ["gmin"]]
    minf = media_header + ["hdlr", "dinf", ["dref"], "stbl", ["stsd", "stts", "stsc", "stsz", "stco"]]
    return header + ["mdia", ["mdhd", "hdlr", "minf", minf]]


EXPECTED_TREE = ["moov", ["mvhd"] + sum([["trak", expected_track(t)] for t in (1, 2, 3)], []) +
                 ["udta", ["\u00a9swr", "ctyp"]], "mdat"]

FIXED_SIZES = {"mvhd": 108, "tkhd": 92, "edts": 36, "elst": 28, "tref": 20, "pano": 12, "imgt": 12, "mdhd": 32,
               "gmhd": 32, "gmin": 24, "vmhd": 20, "dinf": 36, "dref": 28, "stts": 24, "stsc": 28, "load": 24,
               "ctyp": 12}


def name(kind):
    return kind.decode("latin-1")


def atoms(data, start, end, path):
    """The atoms in data[start:end] as [name, offset, size, children]."""
    result = []
    pos = start
    while pos < end:
        if pos + 8 > end:
            raise Bad("atom header beyond its parent in %s at %d" % (path, pos))
        size, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if size < 8 or pos + size > end:
            raise Bad("atom %r of size %d at %d leaves its parent %s" % (kind, size, pos, path))
        children = atoms(data, pos + 8, pos + size, path + "/" + name(kind)) if kind in CONTAINERS else None
        result.append([name(kind), pos, size, children])
        pos += size
    return result


def shape(tree):
    out = []
    for kind, _, _, children in tree:
        out.append(kind)
        if children is not None:
            out.append(shape(children))
    return out


def find(tree, kind):
    return [atom for atom in tree if atom[0] == kind]


def container_atoms(data, start, end, count=None):
    """QuickTime atom-container atoms: [type, id, size, children, content offset]."""
    result = []
    pos = start
    while pos < end and (count is None or len(result) < count):
        size, kind, atom_id, reserved, child_count, reserved2 = struct.unpack(">I4sIHHI", data[pos:pos + 20])
        if size < 20 or pos + size > end:
            raise Bad("container atom %r of size %d leaves its parent" % (kind, size))
        children = container_atoms(data, pos + 20, pos + size, child_count) if child_count else []
        if child_count and sum(c[2] for c in children) != size - 20:
            raise Bad("children of container atom %r do not fill it" % kind)
        result.append([name(kind), atom_id, size, children, pos + 20])
        pos += size
    if count is not None and len(result) != count:
        raise Bad("%d container atoms, %d announced" % (len(result), count))
    return result


def atom_container(data, start, end):
    if data[start:start + 12] != bytes(12):
        raise Bad("atom container header at %d" % start)
    found = container_atoms(data, start + 12, end)
    if sum(a[2] for a in found) != end - start - 12:
        raise Bad("atom container at %d not filled by its atoms" % start)
    return found


def container_shape(found):
    return [[kind, atom_id, size, container_shape(children)] for kind, atom_id, size, children, _ in found]


def face_records(n):
    faces = [((0, 1, 0), 0), ((0, 1, 0), -90), ((0, 1, 0), -180), ((0, 1, 0), -270), ((1, 0, 0), 90),
             ((1, 0, 0), -90)]
    f32 = np.float32
    records = []
    for axis, angle in faces:
        half = f32(angle) * np.pi / 360.0
        s, c = np.sin(half), np.cos(half)
        s = f32(0) if abs(s) < 1e-8 else f32(s)
        c = f32(0) if abs(c) < 1e-8 else f32(c)
        x, y, z = (f32(v) for v in axis)
        u = f32(1) / np.sqrt(x * x + y * y + z * z, dtype=f32)
        k = np.sqrt(f32(n), dtype=f32)
        for row in range(n - 1, -1, -1):
            for column in range(n):
                records.append([k * c, k * s * u * x, k * s * u * y, k * s * u * z,
                                f32(2 * column - n + 1) * f32(n) / f32(n), f32(2 * row - n + 1), f32(1), f32(0)])
    return np.array(records, dtype=">f4")


class Movie:
    def __init__(self, data):
        self.data = data
        self.out = {}

    def u32(self, pos):
        return struct.unpack(">I", self.data[pos:pos + 4])[0]

    def walk(self):
        data = self.data
        tree = atoms(data, 0, len(data), "")
        self.out["tree"] = shape(tree)
        if self.out["tree"] != EXPECTED_TREE:
            raise Bad("atom tree %s" % json.dumps(self.out["tree"]))
        self.check_sizes(tree)
        moov, mdat = tree[0], tree[1]
        self.out["mdat"] = {"offset": mdat[1], "size": mdat[2]}
        tracks = find(moov[3], "trak")
        self.out["tracks"] = [self.track(t, index + 1, mdat) for index, t in enumerate(tracks)]
        self.check_media(mdat)
        self.user_data(find(moov[3], "udta")[0])
        mvhd = find(moov[3], "mvhd")[0]
        self.out["creation_time"] = self.u32(mvhd[1] + 12)
        self.out["mvhd"] = data[mvhd[1]:mvhd[1] + mvhd[2]].hex()
        return self.out

    def check_sizes(self, tree):
        for kind, pos, size, children in tree:
            if kind in FIXED_SIZES and size != FIXED_SIZES[kind]:
                raise Bad("%s is %d bytes, %d expected" % (kind, size, FIXED_SIZES[kind]))
            if kind == "hdlr" and size != 33 + self.data[pos + 32]:
                raise Bad("hdlr of %d bytes for a name of %d" % (size, self.data[pos + 32]))
            if children:
                self.check_sizes(children)

    def track(self, trak, number, mdat):
        data = self.data
        mdia = find(trak[3], "mdia")[0]
        minf = find(mdia[3], "minf")[0]
        stbl = find(minf[3], "stbl")[0]
        handler = find(mdia[3], "hdlr")[0]
        tkhd = find(trak[3], "tkhd")[0]
        stsd, stts, stsc, stsz, stco = (find(stbl[3], k)[0] for k in ("stsd", "stts", "stsc", "stsz", "stco"))
        count = self.u32(stco[1] + 12)
        if stco[2] != 16 + 4 * count:
            raise Bad("stco of track %d: %d bytes for %d offsets" % (number, stco[2], count))
        offsets = [self.u32(stco[1] + 16 + 4 * i) for i in range(count)]
        uniform = self.u32(stsz[1] + 12)
        sizes_count = self.u32(stsz[1] + 16)
        if uniform:
            if stsz[2] != 20:
                raise Bad("stsz of track %d" % number)
            sizes = [uniform] * sizes_count
        else:
            if stsz[2] != 20 + 4 * sizes_count:
                raise Bad("stsz of track %d: %d bytes for %d sizes" % (number, stsz[2], sizes_count))
            sizes = [self.u32(stsz[1] + 20 + 4 * i) for i in range(sizes_count)]
        if len(sizes) != count or self.u32(stts[1] + 16) != count:
            raise Bad("track %d: %d offsets, %d sizes" % (number, count, len(sizes)))
        entry_size = self.u32(stsd[1] + 16)
        entry = data[stsd[1] + 16:stsd[1] + 16 + entry_size]
        if stsd[2] != 16 + entry_size:
            raise Bad("stsd of track %d" % number)
        result = {"id": self.u32(tkhd[1] + 20), "tkhd_flags": self.u32(tkhd[1] + 8),
                  "width": self.u32(tkhd[1] + 84), "height": self.u32(tkhd[1] + 88),
                  "handler": data[handler[1] + 33:handler[1] + handler[2]].decode("latin-1"),
                  "handler_types": data[handler[1] + 12:handler[1] + 24].decode("latin-1"),
                  "stsd_entry_size": entry_size, "stsd_format": entry[4:8].hex(), "stsz_size": stsz[2],
                  "stco_size": stco[2], "offsets": offsets, "sizes": sizes,
                  "md5": [hashlib.md5(data[o:o + s]).hexdigest() for o, s in zip(offsets, sizes)]}
        if number == 1:
            if entry_size != 16 + 332:
                raise Bad("QTVR sample description of %d bytes" % entry_size)
            result["world"] = container_shape(atom_container(data, stsd[1] + 32, stsd[1] + 16 + entry_size))
        if number == 3:
            result["jpeg_description"] = entry.hex()
        return result

    def check_media(self, mdat):
        begin, end = mdat[1] + 8, mdat[1] + mdat[2]
        placed = []
        for track in self.out["tracks"]:
            placed += list(zip(track["offsets"], track["sizes"]))
        previous = begin
        for offset, size in placed:
            if offset < previous or offset + size > end:
                raise Bad("sample at %d (%d bytes) out of order or outside mdat" % (offset, size))
            previous = offset + size
        if sum(size for _, size in placed) != mdat[2] - 8:
            raise Bad("samples add up to %d, mdat holds %d" % (sum(s for _, s in placed), mdat[2] - 8))
        for offset, size in zip(self.out["tracks"][2]["offsets"], self.out["tracks"][2]["sizes"]):
            sample = self.data[offset:offset + size]
            if sample[:2] != b"\xff\xd8" or sample[-2:] != b"\xff\xd9":
                raise Bad("video sample at %d is no whole JPEG" % offset)
        node = self.out["tracks"][0]
        self.out["node_sample"] = container_shape(
            atom_container(self.data, node["offsets"][0], node["offsets"][0] + node["sizes"][0]))
        if self.out["node_sample"] != [["sean", 1, 68, [["ndhd", 1, 48, []]]]]:
            raise Bad("node sample %s" % json.dumps(self.out["node_sample"]))
        self.panorama_sample(self.out["tracks"][1])

    def panorama_sample(self, track):
        start = track["offsets"][0]
        found = atom_container(self.data, start, start + track["sizes"][0])
        self.out["panorama_sample"] = container_shape(found)
        samples = len(self.out["tracks"][2]["sizes"])
        expected = [["sean", 1, 20 + 104 + 56 + 20 + 32 * samples,
                     [["pdat", 1, 104, []], ["cuvw", 1, 56, []], ["cufa", 1, 20 + 32 * samples, []]]]]
        if self.out["panorama_sample"] != expected:
            raise Bad("panorama sample %s" % json.dumps(self.out["panorama_sample"]))
        parts = {kind: (size, pos) for kind, _, size, _, pos in found[0][3]}
        size, pos = parts["pdat"]
        self.out["pdat"] = self.data[pos:pos + size - 20].hex()
        size, pos = parts["cuvw"]
        self.out["cuvw"] = [float(v) for v in np.frombuffer(self.data[pos:pos + 36], dtype=">f4")]
        size, pos = parts["cufa"]
        records = np.frombuffer(self.data[pos:pos + size - 20], dtype=">f4").reshape(-1, 8)
        n = int(round((len(records) / 6) ** 0.5))
        if 6 * n * n != len(records) or records.tobytes() != face_records(n).tobytes():
            raise Bad("cufa disagrees with the face model for n = %d" % n)
        self.out["cufa"] = records.astype(float).tolist()

    def user_data(self, udta):
        item = udta[3][0]
        length = struct.unpack(">H", self.data[item[1] + 8:item[1] + 10])[0]
        if item[2] != 12 + length:
            raise Bad("software item of %d bytes for a text of %d" % (item[2], length))
        self.out["software"] = self.data[item[1] + 12:item[1] + 12 + length].decode("latin-1")
        ctyp = udta[3][1]
        self.out["controller"] = self.data[ctyp[1] + 8:ctyp[1] + 12].decode("latin-1")


run(lambda data: Movie(data).walk())
