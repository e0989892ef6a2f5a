#!/usr/bin/python3
"""Writes the tiny flat-colour images of the test catalogue (4 x 4 RGBA PNG files)."""
import os
import struct
import zlib

IMAGES = {
    "foundation.png": (250, 220, 200, 255),
    "blush.png": (255, 255, 255, 255),
    "blush_edge.png": (255, 255, 255, 128),
    "lip0.png": (200, 0, 40, 255),
    "lip2.png": (160, 0, 80, 255),
    "brow.png": (255, 255, 255, 255),
    "beauty.png": (0, 255, 0, 255),
}


def png(width, height, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(b"\x00" + bytes(rgba) * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "Images")
os.makedirs(here, exist_ok=True)
for name, colour in IMAGES.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(png(4, 4, colour))
