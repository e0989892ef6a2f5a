#!/usr/bin/python3
"""Draws the flat images of the game materials: the face-dance test copy in
tests/data/materials/ and the puzzle sample in samples/materials/.

Run from anywhere with /usr/bin/python3 (numpy); writes below each folder's res/ flat,
opaque 8 x 8 pictures, so a test can predict every pixel (the face_dance sample itself is
drawn by scripts/gen_samples_art.py):

  face_dance/res/full.png          red (255, 0, 0): the filled part of the progress bar
  face_dance/res/slider.png        blue (0, 0, 255): the progress bar's slider
  face_dance/res/mouth.png         orange (255, 128, 0): icon of face action 10 (mouth open)
  face_dance/res/eye.png           green (0, 200, 0): icon of face action 2 (first eye closed)
  face_dance/res/p100.png, p150.png, p200.png, miss.png
                                   grey levels 100, 150, 200 and black: judged labels
  face_puzzle/res/board.png        dark grey (40, 40, 40): the board behind the tiles
  face_dance/res/digits.png        96 x 16 glyph atlas, 1 row of 12 cells of 8 x 16 for
                                   "0123456789,x": white 3 x 5 pixel-font glyphs scaled by
                                   2 (alpha 255 on the strokes, 0 elsewhere)

and the engine's own game picture below resources/:

  Games/progress_background.png    dark grey (64, 64, 64): the track of the face-dance
                                   progress bar, under its fill and slider

Keep the pictures in step with tests/parts/rules/RulesGLTest.cpp and RulePartsGLTest.cpp.
"""
import os
import struct
import zlib

import numpy as np

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples", "materials")
FLAT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "materials")
RESOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")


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


def flat(colour, size=8):
    img = np.zeros((size, size, 4), np.uint8)
    img[:, :, :3] = colour
    img[:, :, 3] = 255
    return img


# 3 x 5 pixel font, rows top to bottom.
FONT = {
    "0": ["111", "101", "101", "101", "111"], "1": ["010", "110", "010", "010", "111"],
    "2": ["111", "001", "111", "100", "111"], "3": ["111", "001", "111", "001", "111"],
    "4": ["101", "101", "111", "001", "001"], "5": ["111", "100", "111", "001", "111"],
    "6": ["111", "100", "111", "101", "111"], "7": ["111", "001", "001", "001", "001"],
    "8": ["111", "101", "111", "101", "111"], "9": ["111", "101", "111", "001", "111"],
    ",": ["000", "000", "000", "010", "100"], "x": ["000", "101", "010", "101", "000"],
}


def digits_atlas():
    chars = "0123456789,x"
    img = np.zeros((16, 8 * len(chars), 4), np.uint8)
    for i, c in enumerate(chars):
        for r, row in enumerate(FONT[c]):
            for col, bit in enumerate(row):
                if bit == "1":
                    y, x = 3 + 2 * r, 8 * i + 1 + 2 * col
                    img[y:y + 2, x:x + 2] = (255, 255, 255, 255)
    return img


def main():
    write_png(os.path.join(FLAT, "face_dance/res/digits.png"), digits_atlas())
    pictures = {
        "face_dance/res/full.png": (255, 0, 0),
        "face_dance/res/slider.png": (0, 0, 255),
        "face_dance/res/mouth.png": (255, 128, 0),
        "face_dance/res/eye.png": (0, 200, 0),
        "face_dance/res/p100.png": (100, 100, 100),
        "face_dance/res/p150.png": (150, 150, 150),
        "face_dance/res/p200.png": (200, 200, 200),
        "face_dance/res/miss.png": (0, 0, 0),
        "face_puzzle/res/board.png": (40, 40, 40),
    }
    for name, colour in pictures.items():
        write_png(os.path.join(FLAT if name.startswith("face_dance") else ROOT, name), flat(colour))
    write_png(os.path.join(RESOURCES, "Games/progress_background.png"), flat((64, 64, 64)))


if __name__ == "__main__":
    main()
