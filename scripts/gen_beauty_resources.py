#!/usr/bin/python3
"""Writes the look-up images, brush and default mask of the photo beautifier, the hair
dye and the live view into resources/.

    /usr/bin/python3 scripts/gen_beauty_resources.py [resource-root]

Colour grades are 512 x 512 RGB tables of 64 levels: the entry of the input levels
(r, g, b) (0..63) sits at column (b % 8) * 64 + r, row (b // 8) * 64 + g and holds the
graded colour of (r, g, b) * 255 / 63. Each grade below is a function of r, g, b in 0..1:

  BeautyResource/flash.png          flash fill: shadows lifted (gamma 0.8 on the value),
                                    a touch of cool light (blue + 2 %)
  BeautyResource/7+tone.png         tone: soft S curve (0.35 of smoothstep), warmth
                                    (red + 3 %, blue - 3 %)
  BeautyResource/skinBeautyTune1.png  rosy skin: red lifted (gamma 0.9), green - 2 %
  BeautyResource/skinBeautyTune2.png  fair skin: value lifted (gamma 0.85), saturation x 0.85
  BeautyResource/skinBeautyTune3.png  golden skin: red and green gamma 0.92, blue x 0.94
  BeautyResource/mouthzr.png        lips: saturation x 1.3 for red hues (weight falls to 0
                                    at 60 degrees from red), value x 0.97
  BeautyResource/LUT64.bmp          hair dye finish (24-bit BMP): saturation x 1.15,
                                    soft S curve (0.25 of smoothstep)

Curves and tables:

  BeautyResource/TeethWhiteLut.png  256 x 1 RGB: the teeth curve, the same as
                                    Overlay/TeethWhiteLut.png (scripts/gen_lipstick_resources.py)
  Overlay/PSOverlay.png             256 x 256 grey: overlay blend table, row u = base,
                                    column v = layer: 2 u v below u = 0.5, else
                                    1 - 2 (1 - u) (1 - v)

Soft shapes:

  EarserMask/3.jpg                  64 x 64 grey brush: 255 inside radius 0.5 of the half
                                    width, smoothstep down to 0 at radius 1
  BGSkyBox/mask_00000.png           400 x 712 RGBA default person mask (used while the live
                                    view has no segmentation): alpha holds a head ellipse and
                                    shoulders with 12-pixel soft edges, colour white

Every image is computed, so running the script again gives the same bytes. Commit them.
"""
import os
import struct
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_blend_resources import overlay, write_jpeg  # noqa: E402
from gen_lipstick_resources import teeth_curve, write_png  # noqa: E402


def smoothstep(x):
    x = np.clip(x, 0.0, 1.0)
    return x * x * (3 - 2 * x)


def identity_levels():
    """r, g, b (0..1) of every entry of a 512 x 512 table of 64 levels."""
    row, col = np.mgrid[0:512, 0:512]
    r = (col % 64) / 63.0
    g = (row % 64) / 63.0
    b = ((row // 64) * 8 + col // 64) / 63.0
    return r, g, b


def table(grade):
    r, g, b = identity_levels()
    out = np.stack(grade(r, g, b), axis=-1)
    return np.clip(np.round(out * 255), 0, 255).astype(np.uint8)


def hsv(r, g, b):
    v = np.maximum(np.maximum(r, g), b)
    c = v - np.minimum(np.minimum(r, g), b)
    s = np.where(v > 0, c / np.maximum(v, 1e-6), 0)
    safe = np.maximum(c, 1e-6)
    h = np.where(v == r, ((g - b) / safe) % 6, np.where(v == g, (b - r) / safe + 2, (r - g) / safe + 4))
    return np.where(c > 0, h * 60.0, 0.0), s, v


def rgb(h, s, v):
    c = v * s
    hp = (h % 360) / 60.0
    x = c * (1 - np.abs(hp % 2 - 1))
    zero = np.zeros_like(h)
    parts = [(c, x, zero), (x, c, zero), (zero, c, x), (zero, x, c), (x, zero, c), (c, zero, x)]
    r = np.zeros_like(h)
    g = np.zeros_like(h)
    b = np.zeros_like(h)
    for k, (pr, pg, pb) in enumerate(parts):
        sel = (hp >= k) & (hp < k + 1)
        r, g, b = np.where(sel, pr, r), np.where(sel, pg, g), np.where(sel, pb, b)
    m = v - c
    return r + m, g + m, b + m


def s_curve(x, amount):
    return x + amount * (smoothstep(x) - x)


def scale_saturation(r, g, b, factor):
    h, s, v = hsv(r, g, b)
    return rgb(h, np.clip(s * factor, 0, 1), v)


def flash(r, g, b):
    return r ** 0.8, g ** 0.8, np.clip(b ** 0.8 * 1.02, 0, 1)


def tone(r, g, b):
    return s_curve(r, 0.35) * 1.03, s_curve(g, 0.35), s_curve(b, 0.35) * 0.97


def rosy(r, g, b):
    return r ** 0.9, g * 0.98, b


def fair(r, g, b):
    r, g, b = scale_saturation(r, g, b, 0.85)
    return r ** 0.85, g ** 0.85, b ** 0.85


def golden(r, g, b):
    return r ** 0.92, g ** 0.92, b * 0.94


def lips(r, g, b):
    h, s, v = hsv(r, g, b)
    distance = np.minimum(h, 360 - h)
    weight = np.clip(1 - distance / 60.0, 0, 1)
    return rgb(h, np.clip(s * (1 + 0.3 * weight), 0, 1), v * 0.97)


def hair_finish(r, g, b):
    r, g, b = scale_saturation(r, g, b, 1.15)
    return s_curve(r, 0.25), s_curve(g, 0.25), s_curve(b, 0.25)


def overlay_table():
    return np.array([[int(np.floor(overlay(u / 255.0, v / 255.0) * 255 + 0.5)) for v in range(256)]
                     for u in range(256)], dtype=np.uint8)


def brush(size=64):
    y, x = np.mgrid[0:size, 0:size]
    radius = np.hypot(x - (size - 1) / 2, y - (size - 1) / 2) / (size / 2)
    return np.round(255 * (1 - smoothstep((radius - 0.5) / 0.5))).astype(np.uint8)


def person_mask(w=400, h=712, soft=12.0):
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    # Signed distance (pixels, negative inside) of the head ellipse and the shoulders.
    cx, cy, ax, ay = w / 2, h * 0.33, w * 0.22, h * 0.17
    head = (np.hypot((x - cx) / ax, (y - cy) / ay) - 1) * min(ax, ay)
    neck = np.maximum(np.abs(x - cx) - w * 0.1, np.abs(y - h * 0.53) - h * 0.05)
    top = h * 0.58
    half = w * 0.2 + (y - top) * 0.9
    shoulders = np.maximum(np.abs(x - cx) - half, top - y)
    inside = np.minimum(np.minimum(head, neck), shoulders)
    alpha = np.round(255 * (1 - smoothstep((inside + soft / 2) / soft))).astype(np.uint8)
    out = np.full((h, w, 4), 255, dtype=np.uint8)
    out[..., 3] = alpha
    return out


def write_bmp(path, pixels):
    """pixels: h x w x 3 uint8 RGB; a bottom-up 24-bit BMP."""
    h, w, _ = pixels.shape
    stride = (w * 3 + 3) & ~3
    body = b"".join(pixels[y][:, ::-1].tobytes() + b"\x00" * (stride - w * 3) for y in range(h - 1, -1, -1))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + body)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                               "resources")

    def target(name):
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        return path

    for name, grade in (("flash.png", flash), ("7+tone.png", tone), ("skinBeautyTune1.png", rosy),
                        ("skinBeautyTune2.png", fair), ("skinBeautyTune3.png", golden), ("mouthzr.png", lips)):
        write_png(target("BeautyResource/" + name), table(grade))
    write_bmp(target("BeautyResource/LUT64.bmp"), table(hair_finish))
    write_png(target("BeautyResource/TeethWhiteLut.png"), teeth_curve())
    write_png(target("Overlay/PSOverlay.png"), overlay_table())
    write_jpeg(target("EarserMask/3.jpg"), brush().tolist())
    write_png(target("BGSkyBox/mask_00000.png"), person_mask())


if __name__ == "__main__":
    main()
