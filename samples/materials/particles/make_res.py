#!/usr/bin/python3
"""Draws res/flakes.png for the particle sample: a 2 x 2 sprite sheet of soft discs
(white, pale blue, pale pink, pale yellow) on transparent ground, 32 x 32 cells.
Run with /usr/bin/python3 (numpy) and commit the PNG."""
import os
import struct
import zlib

import numpy as np


def write_png(path, rgba):
    h, w, _ = rgba.shape
    raw = b"".join(b"\x00" + rgba[y].tobytes() for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    cell = 32
    colours = [(255, 255, 255), (200, 225, 255), (255, 210, 230), (255, 245, 200)]
    sheet = np.zeros((2 * cell, 2 * cell, 4), dtype=np.uint8)
    yy, xx = np.mgrid[0:cell, 0:cell]
    r = np.hypot(xx + 0.5 - cell / 2, yy + 0.5 - cell / 2) / (cell / 2)
    alpha = np.clip(1.0 - r, 0.0, 1.0) ** 0.7
    for i, c in enumerate(colours):
        y0, x0 = (i // 2) * cell, (i % 2) * cell
        sheet[y0:y0 + cell, x0:x0 + cell, 0:3] = c
        sheet[y0:y0 + cell, x0:x0 + cell, 3] = (alpha * 255).astype(np.uint8)
    here = os.path.dirname(os.path.abspath(__file__))
    write_png(os.path.join(here, "res", "flakes.png"), sheet)


if __name__ == "__main__":
    main()
