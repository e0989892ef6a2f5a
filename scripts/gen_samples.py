#!/usr/bin/python3
"""Draws the flat-colour pictures of the test materials in tests/data/materials/.

A material folder holds its material.plist and, under res/, the files it names (the
material reader resolves resource paths against <folder>/res/ when no search roots are
given).

Every picture is flat colour (opaque or fully transparent), so tests can predict the
pixels a material puts on a frame. Run from anywhere; writes (below each folder's res/):

tests/data/materials/
  face_sticker/res/glasses.png                magenta frame around a clear inside, 115 x 40
  screen_frame_animation/res/anim/badge0.png  one row of four 48 x 48 frames: red, green,
                                              blue, yellow
  trigger_chain/res/hint0.png                 64 x 32 cyan hint (a one-frame sequence)
  trigger_chain/res/mouth/mouth0.png          one row of four 32 x 24 frames, orange shades
  random_effect/res/fx_a0.png, fx_b0.png, fx_c0.png
                                              one row of two 40 x 40 frames each, one hue
                                              a file
  colour_filter/res/white.png                 8 x 8 opaque white (the colour is "ORGBA")
"""
import os
import struct
import zlib

import numpy as np

FLAT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "materials")

# Frame colours the tests read back (keep in step with tests/parts/SampleMaterialsGLTest.cpp).
BADGE = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0)]
MOUTH = [(255, 128, 0), (255, 160, 0), (255, 192, 0), (255, 224, 0)]
RANDOM = {"fx_a0.png": [(200, 30, 30), (200, 30, 30)],
          "fx_b0.png": [(30, 200, 30), (30, 200, 30)],
          "fx_c0.png": [(30, 30, 200), (30, 30, 200)]}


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


def solid(w, h, rgb, alpha=255):
    img = np.zeros((h, w, 4), np.uint8)
    img[:, :, :3] = rgb
    img[:, :, 3] = alpha
    return img


def strip(tiles):
    return np.concatenate(tiles, axis=1)


def main():
    glasses = solid(115, 40, (255, 0, 255))
    glasses[10:30, 12:103] = 0  # transparent inside, a 10-12 pixel frame around it
    write_png(os.path.join(FLAT, "face_sticker", "res", "glasses.png"), glasses)

    write_png(os.path.join(FLAT, "screen_frame_animation", "res", "anim", "badge0.png"),
              strip([solid(48, 48, c) for c in BADGE]))

    write_png(os.path.join(FLAT, "colour_filter", "res", "white.png"), solid(8, 8, (255, 255, 255)))

    write_png(os.path.join(FLAT, "trigger_chain", "res", "hint0.png"), solid(64, 32, (0, 255, 255)))
    write_png(os.path.join(FLAT, "trigger_chain", "res", "mouth", "mouth0.png"),
              strip([solid(32, 24, c) for c in MOUTH]))

    for name, colours in RANDOM.items():
        write_png(os.path.join(FLAT, "random_effect", "res", name), strip([solid(40, 40, c) for c in colours]))


if __name__ == "__main__":
    main()
