#!/usr/bin/env python3
"""Generates the particle editor's default sky box into resources/BGSkyBox/Default/ and the
picture a new emitter starts with, resources/Particles/dot.png.

    python3 scripts/gen_skybox.py [resource-root]

Six greyscale JPEG faces of 256 x 256 (right, left, top, bottom, front, back), written by
the JPEG writer of gen_blend_resources.py: a sky that is light at the zenith and darker
towards the nadir, with a grid every 32 pixels so that turning the camera shows. Every
pixel follows from the formulas below, so no picture of anyone else is shipped.
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_blend_resources import write_jpeg  # noqa: E402

SIZE = 256
FACES = ("right", "left", "top", "bottom", "front", "back")


def face_rows(name):
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            if name == "top":
                value = 230
            elif name == "bottom":
                value = 60
            else:
                value = 230 - (170 * y) // (SIZE - 1)  # row 0 is the top of a side face
            if x % 32 == 0 or y % 32 == 0:
                value -= 40
            row.append(max(0, min(255, value)))
        rows.append(row)
    return rows


DOT_SIZE = 32


def dot_rgba():
    """A white disc of 32 x 32 whose alpha falls from 255 at the centre to 0 at the rim
    (1 - r^2, squared), so that overlapping particles stay soft."""
    pixels = bytearray()
    for y in range(DOT_SIZE):
        pixels += b"\x00"  # PNG filter: none
        for x in range(DOT_SIZE):
            dx = (x + 0.5 - DOT_SIZE / 2) / (DOT_SIZE / 2)
            dy = (y + 0.5 - DOT_SIZE / 2) / (DOT_SIZE / 2)
            falloff = max(0.0, 1.0 - (dx * dx + dy * dy))
            pixels += bytes((255, 255, 255, int(round(255 * falloff * falloff))))
    return bytes(pixels)


def write_png_rgba(path, width, height, raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                              "resources")
    folder = os.path.join(root, "BGSkyBox", "Default")
    os.makedirs(folder, exist_ok=True)
    for name in FACES:
        write_jpeg(os.path.join(folder, name + ".jpg"), face_rows(name))
    particles = os.path.join(root, "Particles")
    os.makedirs(particles, exist_ok=True)
    write_png_rgba(os.path.join(particles, "dot.png"), DOT_SIZE, DOT_SIZE, dot_rgba())


if __name__ == "__main__":
    main()
