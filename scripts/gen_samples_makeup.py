#!/usr/bin/python3
"""Draws the flat images of the makeup and filter test materials in tests/data/materials/
(the showcase samples in samples/materials/ are drawn by gen_samples_art.py).

Run from anywhere with /usr/bin/python3 (numpy); writes below each folder's res/:

  look_filter/res/lut4x4.png         64 x 64 4x4 lookup map of the grade
                                     (r, g, b) -> (1 - b, r, g): tile n (blue level n of
                                     0..15) at tile column n % 4, tile row n / 4; inside a
                                     tile the column is the red and the row the green level
  figure_background/res/stripes.png  100 x 50 opaque vertical stripes: columns 0..32 red,
                                     33..66 green, 67..99 blue

The background_blur material names no image. Keep the pictures in step with
tests/parts/makeup/MakeupSamplesGLTest.cpp.
"""
import os
import struct
import zlib

import numpy as np

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "materials")

STRIPES = [(0, 33, (255, 0, 0)), (33, 67, (0, 255, 0)), (67, 100, (0, 0, 255))]


def write_png(path, rgba):
    """Writes an H x W x 4 uint8 array as an RGBA PNG."""
    h, w, _ = rgba.shape
    raw = b"".join(b"\x00" + rgba[y].tobytes() for y in range(h))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def lookup_map():
    img = np.zeros((64, 64, 4), np.uint8)
    for n in range(16):
        tx, ty = (n % 4) * 16, (n // 4) * 16
        for g in range(16):
            for r in range(16):
                rgb = (1.0 - n / 15.0, r / 15.0, g / 15.0)
                img[ty + g, tx + r, :3] = [int(round(v * 255.0)) for v in rgb]
                img[ty + g, tx + r, 3] = 255
    return img


def stripes():
    img = np.zeros((50, 100, 4), np.uint8)
    for x0, x1, rgb in STRIPES:
        img[:, x0:x1, :3] = rgb
    img[:, :, 3] = 255
    return img


def main():
    write_png(os.path.join(ROOT, "look_filter", "res", "lut4x4.png"), lookup_map())
    write_png(os.path.join(ROOT, "figure_background", "res", "stripes.png"), stripes())


if __name__ == "__main__":
    main()
