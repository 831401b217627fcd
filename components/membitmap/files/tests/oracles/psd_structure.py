"""Walks a Photoshop PSD or PSB file and prints what it holds as JSON.

Every length, pad, row-count table and PackBits run is checked against the bytes
that are really there; the first disagreement ends the walk with exit code 1 and
a message naming the offset. Channel data is reported decoded (hex of the
SHA-1 and the first bytes), so a raw and a PackBits file of the same images
give the same channels.

Usage: psd_structure.py FILE [EXPRESSION]
With an expression, prints its value as JSON instead, evaluated with w bound
to the walk's result (for example "[l['channel_ids'] for l in w['layers']]").
"""

import hashlib

from file_walk import Bad, run

HDR_TONING = bytes.fromhex(
    "0000004A68647274000000033F000000"
    "00000002000000080044006500660061"
    "0075006C007400000002000200000000"
    "00FF00FF010100000000000000004180"
    "00000000000100000000" "3F800000")


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def take(self, n):
        if n < 0 or self.pos + n > len(self.data):
            raise Bad("%d bytes wanted at offset %d, file has %d" % (n, self.pos, len(self.data)))
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def u(self, n):
        return int.from_bytes(self.take(n), "big")

    def s(self, n):
        return int.from_bytes(self.take(n), "big", signed=True)


UNPACKED = {}


def unpack_bits(packed, wanted, where):
    """The decoded row and its digest."""
    key = (packed, wanted)
    if key not in UNPACKED:
        row = unpack_row(packed, wanted, where)
        UNPACKED[key] = (row, hashlib.sha1(row).digest())
    return UNPACKED[key]


def unpack_row(packed, wanted, where):
    out = bytearray()
    i = 0
    while i < len(packed):
        h = packed[i]
        i += 1
        if h < 128:
            n = h + 1
            if i + n > len(packed):
                raise Bad("literal run beyond its row at %s" % where)
            out += packed[i:i + n]
            i += n
        elif h > 128:
            if i >= len(packed):
                raise Bad("repeat run beyond its row at %s" % where)
            out += bytes([packed[i]]) * (257 - h)
            i += 1
    if len(out) != wanted:
        raise Bad("row decodes to %d bytes, %d expected at %s" % (len(out), wanted, where))
    return bytes(out)


class Channel:
    """The decoded rows of one channel, kept as a digest of their digests: a 30000 x 30000
    canvas fits no list, and equal packed rows are decoded and hashed once."""

    def __init__(self):
        self.sha1 = hashlib.sha1()
        self.head = b""
        self.size = 0

    def add(self, row, digest=None):
        self.sha1.update(digest or hashlib.sha1(row).digest())
        if len(self.head) < 16:
            self.head += row[:16 - len(self.head)]
        self.size += len(row)

    def describe(self, compression):
        return {"sha1": self.sha1.hexdigest(), "head": self.head.hex(), "size": self.size,
                "compression": compression}


class Psd:
    def __init__(self, data):
        self.r = Reader(data)
        self.out = {}

    def walk(self):
        r = self.r
        if r.take(4) != b"8BPS":
            raise Bad("signature")
        version = r.u(2)
        if version not in (1, 2):
            raise Bad("version %d" % version)
        self.large = version == 2
        if r.take(6) != bytes(6):
            raise Bad("reserved header bytes")
        self.channels = r.u(2)
        self.height = r.u(4)
        self.width = r.u(4)
        self.depth = r.u(2)
        mode = r.u(2)
        self.out.update(version=version, channels=self.channels, height=self.height, width=self.width,
                        depth=self.depth, mode=mode)
        self.sample = self.depth // 8
        self.colour_mode_data()
        self.resources()
        self.layer_and_mask()
        self.out["composite"] = self.channel_block(self.channels, self.width, self.height, "composite")
        if r.pos != len(r.data):
            raise Bad("%d bytes after the composite image" % (len(r.data) - r.pos))
        self.out["size"] = len(r.data)
        return self.out

    def length(self):
        return self.r.u(8 if self.large else 4)

    def colour_mode_data(self):
        start = self.r.pos
        n = self.r.u(4)
        block = self.r.take(n)
        if self.depth == 32 and self.r.data[start:self.r.pos] != HDR_TONING:
            raise Bad("the 78-byte HDR toning block differs")
        if self.depth != 32 and n != 0:
            raise Bad("colour mode data of %d bytes" % n)
        self.out["colour_mode_data"] = block.hex()

    def resources(self):
        r = self.r
        n = r.u(4)
        end = r.pos + n
        resources = {}
        while r.pos < end:
            if r.take(4) != b"8BIM":
                raise Bad("resource signature at %d" % (r.pos - 4))
            rid = r.u(2)
            name_length = r.u(1)
            r.take(name_length + (1 - name_length % 2))
            size = r.u(4)
            resources[str(rid)] = r.take(size).hex()
            if size % 2:
                if r.take(1) != b"\0":
                    raise Bad("resource pad byte")
        if r.pos != end:
            raise Bad("resources overrun their section")
        self.out["resources"] = resources

    def layer_and_mask(self):
        r = self.r
        n = self.length()
        end = r.pos + n
        self.out["layer_and_mask_length"] = n
        self.out["layers"] = []
        if n == 0:
            return
        info_start = r.pos
        info = self.length()
        if info:
            self.layer_info_content(info)
            if r.u(4) != 0:
                raise Bad("global layer mask")
        else:
            if r.u(4) != 0:
                raise Bad("global layer mask")
            if r.take(8) != b"8BIMLr16":
                raise Bad("8BIMLr16 block expected after an empty layer info at %d" % info_start)
            self.out["lr16"] = True
            self.layer_info_content(self.length())
            if r.take(2) != b"\0\0":
                raise Bad("two trailing zero bytes expected")
        if r.pos != end:
            raise Bad("layer and mask section ends at %d, its length says %d" % (r.pos, end))

    def layer_info_content(self, n):
        r = self.r
        if n % 2:
            raise Bad("odd layer info length %d" % n)
        start = r.pos
        count = r.s(2)
        records = []
        for _ in range(abs(count)):
            top, left, bottom, right = r.s(4), r.s(4), r.s(4), r.s(4)
            channels = []
            for _ in range(r.u(2)):
                channels.append((r.s(2), self.length()))
            if r.take(8) != b"8BIMnorm":
                raise Bad("blend mode")
            opacity, clipping, flags, filler = r.take(4)
            extra = r.u(4)
            extra_end = r.pos + extra
            mask_length = r.u(4)
            mask = None
            if mask_length:
                if mask_length != 20:
                    raise Bad("mask data length %d" % mask_length)
                mask = [r.s(4), r.s(4), r.s(4), r.s(4)]
                r.take(4)
            if r.u(4) != 0:
                raise Bad("blending ranges")
            name_start = r.pos
            name_length = r.u(1)
            name = r.take(name_length)
            padded = 1 + name_length
            pad = (-padded) % 4
            if r.take(pad) != bytes(pad):
                raise Bad("name padding")
            if r.pos != extra_end:
                raise Bad("extra data length %d disagrees with its content" % extra)
            records.append(dict(top=top, left=left, bottom=bottom, right=right, channels=channels, mask=mask,
                                opacity=opacity, name_hex=name.hex(), name=name.decode("cp936", "replace"),
                                name_field=r.data[name_start:r.pos].hex()))
        for index, record in enumerate(records):
            width = record["right"] - record["left"]
            height = record["bottom"] - record["top"]
            decoded = {}
            for cid, length in record["channels"]:
                begin = r.pos
                decoded[str(cid)] = self.channel_block(1, width, height, "layer %d channel %d" % (index, cid))[0]
                used = r.pos - begin
                if used % 2:
                    if r.take(1) != b"\0":
                        raise Bad("channel pad byte")
                    used += 1
                if used != length:
                    raise Bad("layer %d channel %d: length %d, data %d" % (index, cid, length, used))
            record["channel_ids"] = [cid for cid, _ in record["channels"]]
            record["channel_lengths"] = [length for _, length in record["channels"]]
            record["channel_data"] = decoded
            del record["channels"]
        if r.pos - start not in (n, n - 1):
            raise Bad("layer info content %d bytes, length %d" % (r.pos - start, n))
        if r.pos - start == n - 1 and r.take(1) != b"\0":
            raise Bad("layer info pad byte")
        self.out["layers"] = records

    def channel_block(self, channels, width, height, where):
        r = self.r
        compression = r.u(2)
        row_bytes = width * self.sample
        result = []
        if compression == 0:
            for c in range(channels):
                channel = Channel()
                for y in range(height):
                    channel.add(r.take(row_bytes))
                result.append(channel.describe(compression))
        elif compression == 1:
            entry = 4 if self.large else 2
            counts = [r.u(entry) for _ in range(channels * height)]
            for c in range(channels):
                channel = Channel()
                for y in range(height):
                    channel.add(*unpack_bits(r.take(counts[c * height + y]), row_bytes, "%s row %d" % (where, y)))
                result.append(channel.describe(compression))
        else:
            raise Bad("compression %d at %s" % (compression, where))
        return result


run(lambda data: Psd(data).walk())
