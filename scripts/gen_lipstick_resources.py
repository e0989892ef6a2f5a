#!/usr/bin/python3
"""Writes the pictures of the lipstick and teeth passes into resources/.

resources/BeautyResource/:

  lip_gloss.png      232 x 69 grey: the gloss table. A soft horizontal highlight band
                     (brightest 230 a third of the way down, fading to 0 at the edges)
                     broken into a few streaks, so the gloss follows the lower lip.
  shimmer_pearl.png  600 x 600 RGB: sparse soft pearl sparkles (warm white) on black.
  shimmer_metal.png  600 x 600 RGB: denser, smaller metal glints (neutral white) on black.
resources/Overlay/:
  TeethWhiteLut.png  256 x 1 RGB: the teeth-whitening curve; entry i of channel k is what
                     the value i becomes: red and green i + 0.25 i (255 - i) / 255, blue
                     i + 0.45 i (255 - i) / 255 (blue rises more, so yellow fades).

Every picture is computed from a fixed seed: running the script again gives the same
bytes. Run it with /usr/bin/python3 (numpy) after a change and commit the PNG files.
"""
import os
import struct
import zlib

import numpy as np

RESOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
ROOT = os.path.join(RESOURCES, "BeautyResource")


def write_png(path, pixels):
    """pixels: uint8 array h x w (grey), h x w x 3 (RGB) or h x w x 4 (RGBA)."""
    h, w = pixels.shape[:2]
    colour = 0 if pixels.ndim == 2 else {3: 2, 4: 6}[pixels.shape[2]]
    raw = b"".join(b"\x00" + pixels[y].tobytes() for y in range(h))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, colour, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def gloss_table():
    w, h = 232, 69
    x = (np.arange(w) + 0.5) / w
    y = (np.arange(h) + 0.5) / h
    across = np.exp(-((x - 0.5) / 0.28) ** 2)            # fades towards the mouth corners
    down = np.exp(-((y - 0.33) / 0.16) ** 2)              # band a third of the way down
    streaks = 0.75 + 0.25 * np.cos(2 * np.pi * 5 * x)     # a few vertical streaks
    value = 230.0 * np.outer(down, across * streaks)
    return np.clip(np.round(value), 0, 255).astype(np.uint8)


def sparkles(count, radius, tint, seed):
    rng = np.random.default_rng(seed)
    size = 600
    image = np.zeros((size, size, 3), np.float64)
    yy, xx = np.mgrid[0:size, 0:size]
    for _ in range(count):
        cx, cy = rng.uniform(0, size, 2)
        r = radius * rng.uniform(0.6, 1.4)
        peak = rng.uniform(0.6, 1.0)
        x0, x1 = int(max(0, cx - 3 * r)), int(min(size, cx + 3 * r + 1))
        y0, y1 = int(max(0, cy - 3 * r)), int(min(size, cy + 3 * r + 1))
        d2 = (xx[y0:y1, x0:x1] - cx) ** 2 + (yy[y0:y1, x0:x1] - cy) ** 2
        spot = peak * np.exp(-d2 / (2 * r * r))
        for c in range(3):
            image[y0:y1, x0:x1, c] = np.maximum(image[y0:y1, x0:x1, c], spot * tint[c])
    return np.clip(np.round(image * 255), 0, 255).astype(np.uint8)


def teeth_curve():
    x = np.arange(256) / 255.0
    rg = x + 0.25 * x * (1 - x)
    b = x + 0.45 * x * (1 - x)
    curve = np.stack([rg, rg, b], axis=-1)[np.newaxis, :, :]
    return np.clip(np.round(curve * 255), 0, 255).astype(np.uint8)


def main():
    os.makedirs(ROOT, exist_ok=True)
    write_png(os.path.join(ROOT, "lip_gloss.png"), gloss_table())
    write_png(os.path.join(ROOT, "shimmer_pearl.png"), sparkles(260, 2.5, (1.0, 0.95, 0.88), 7))
    write_png(os.path.join(ROOT, "shimmer_metal.png"), sparkles(700, 1.5, (1.0, 1.0, 1.0), 11))
    write_png(os.path.join(RESOURCES, "Overlay", "TeethWhiteLut.png"), teeth_curve())


if __name__ == "__main__":
    main()
