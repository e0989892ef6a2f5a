#!/usr/bin/python3
"""Draws the pictures of the showcase sample materials in samples/materials/.

Everything is drawn here from signed distances with numpy: anti-aliased edges, gradients,
soft shadows and alpha edges, at sizes that stay sharp on a 1080p frame. Run with
/usr/bin/python3 (numpy; ffmpeg for the one JPEG) from anywhere and commit the files:

  face_sticker/res/glasses.png             920 x 320 sunglasses: black frame with a sheen,
                                           brown-tinted translucent lenses darker at the
                                           top, a highlight streak, a soft drop shadow
  cat_face/res/ears.png                    800 x 400 cat ears (fur gradient, pink inside)
  cat_face/res/nose.png                    160 x 120 pink nose, centred on the nose tip
  cat_face/res/whiskers.png                800 x 200 moustache and whiskers between the
                                           nose and the upper lip
  cat_face/res/blush.png                   210 x 106 a rose blush spot with three strokes
                                           (each drawn at one pixel a reference-face unit;
                                           the rectangles are NOSE_RECT and its neighbours)
  screen_frame_animation/res/anim/heart0.png
                                           2 rows of 4 frames of 192 x 192: a heart that
                                           hops, squashes on landing and sparkles
  trigger_chain/res/hint0.png              256 x 128 speech bubble with an open mouth: the
                                           "open your mouth" hint
  trigger_chain/res/mouth/mouth0.png       one row of four 240 x 140 frames: flames
                                           bursting from the mouth, flickering
  random_effect/res/fx_a0.png              one row of two 160 x 160 frames: a gold star,
                                           turning
  random_effect/res/fx_b0.png              one row of two 240 x 120 frames: a rain cloud
  random_effect/res/fx_c0.png              one row of two 120 x 240 frames: a balloon
                                           on a string, bobbing
  model3d_chain/res/idle/idle0.png         one row of two 128 x 128 frames: a gold medal
                                           with a star, a glint sweeping over it
  model3d_chain/res/burst/burst0.png       one row of four 128 x 128 frames: a growing burst
                                           of sparks (both with premultiplied colour, as
                                           the model is blended)
  look_filter/res/film.png                 64 x 64 4x4 lookup map of a film look (lifted
                                           teal shadows, warm highlights, gentle S-curve,
                                           a little less saturation); tile n (blue level
                                           n of 0..15) at column n % 4, row n / 4; inside
                                           a tile the column is red and the row green
  figure_background/res/sky.jpg            960 x 720 evening sky: gradient, sun glow,
                                           soft clouds and distant hills
  colour_filter/res/golden_hour.png        320 x 240 soft-light layer of a warm grade:
                                           golden top, warm middle, teal touch at the
                                           bottom, browner corners
  face_dance/res/mouth.png, eye.png        192 x 192 glossy emoji icons: a surprised face
                                           (mouth open), a content face with closed eyes
  face_dance/res/p100.png, p150.png, p200.png, miss.png
                                           192 x 192 judged labels: ribbons with one, two
                                           and three stars, a grey disc with a red cross
  face_dance/res/full.png                  512 x 48 progress fill, pink to orange to gold
  face_dance/res/slider.png                40 x 64 glowing capsule slider
  face_dance/res/digits.png                12 cells of 48 x 96 for "0123456789,x": round
                                           white strokes with a dark outline and a shadow

The flat-colour fixtures the tests predict pixel by pixel live under
tests/data/materials (scripts/gen_samples.py).
"""
import os
import struct
import subprocess
import tempfile
import zlib

import numpy as np

from gen_samples_rules import FONT

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples", "materials")


# --- files ---------------------------------------------------------------------------

def write_png(path, rgba):
    """Writes an H x W x 4 array (floats 0..1, straight alpha) as an RGBA PNG."""
    img = np.clip(np.round(rgba * 255.0), 0, 255).astype(np.uint8)
    h, w, _ = img.shape
    raw = b"".join(b"\x00" + img[y].tobytes() for y in range(h))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def write_jpeg(path, rgb, quality=4):
    """Writes an H x W x 3 array (0..1) as a JPEG through ffmpeg."""
    img = np.clip(np.round(rgb * 255.0), 0, 255).astype(np.uint8)
    h, w, _ = img.shape
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "%dx%d" % (w, h),
                    "-i", "-", "-frames:v", "1", "-q:v", str(quality), path], input=img.tobytes(), check=True)


# --- drawing -------------------------------------------------------------------------

class Canvas:
    """Premultiplied RGBA layers painted front over back."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.rgb = np.zeros((h, w, 3))
        self.a = np.zeros((h, w))
        self.y, self.x = np.mgrid[0:h, 0:w].astype(np.float64) + 0.5

    def paint(self, colour, alpha):
        """colour: (r, g, b) or an H x W x 3 array; alpha: H x W coverage times opacity."""
        colour = np.broadcast_to(np.asarray(colour, np.float64), (self.h, self.w, 3))
        self.rgb = colour * alpha[..., None] + self.rgb * (1.0 - alpha[..., None])
        self.a = alpha + self.a * (1.0 - alpha)

    def straight(self):
        out = np.zeros((self.h, self.w, 4))
        safe = np.maximum(self.a, 1e-6)[..., None]
        out[..., :3] = np.where(self.a[..., None] > 0, self.rgb / safe, 0.0)
        out[..., 3] = self.a
        return out


def cover(d, soft=1.0):
    """Coverage of a shape from its signed distance in pixels (negative inside)."""
    return np.clip(0.5 - d / soft, 0.0, 1.0)


def sd_ellipse(x, y, cx, cy, rx, ry, power=2.0):
    """Approximate signed distance to a superellipse (power 2: an ellipse)."""
    u, v = np.abs(x - cx) / rx, np.abs(y - cy) / ry
    k = (u ** power + v ** power) ** (1.0 / power)
    return (k - 1.0) * min(rx, ry)


def sd_segment(x, y, ax, ay, bx, by, r):
    px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
    t = np.clip((px * vx + py * vy) / (vx * vx + vy * vy), 0.0, 1.0)
    return np.hypot(px - vx * t, py - vy * t) - r


def sd_heart(x, y, cx, cy, s):
    """A heart about 1.1 s wide and tall, its middle at (cx, cy), point down."""
    u = np.abs(x - cx) / s
    v = (cy - y) / s + 0.55
    lobes = np.hypot(u - 0.25, v - 0.75) - np.sqrt(2.0) / 4.0
    m = 0.5 * np.maximum(u + v, 0.0)
    point = np.sqrt(np.minimum(u ** 2 + (v - 1.0) ** 2, (u - m) ** 2 + (v - m) ** 2)) * np.sign(u - v)
    return np.where(u + v > 1.0, lobes, point) * s


def blur(img, radius):
    """Separable Gaussian blur of a 2D array (sigma = radius / 2)."""
    sigma = max(radius / 2.0, 0.5)
    k = np.exp(-0.5 * (np.arange(-radius, radius + 1) / sigma) ** 2)
    k /= k.sum()
    pad = np.pad(img, radius, mode="edge")
    rows = np.apply_along_axis(lambda r: np.convolve(r, k, mode="valid"), 1, pad)
    return np.apply_along_axis(lambda c: np.convolve(c, k, mode="valid"), 0, rows)


def shifted(img, down, right=0):
    """img moved down and right, the uncovered edge left empty."""
    out = np.zeros_like(img)
    out[down:, right:] = img[:img.shape[0] - down, :img.shape[1] - right]
    return out


def lerp(a, b, t):
    a, b = np.asarray(a, np.float64), np.asarray(b, np.float64)
    return a + (b - a) * np.asarray(t)[..., None]


# --- pictures ------------------------------------------------------------------------

def sunglasses():
    w, h = 920, 320
    c = Canvas(w, h)
    x, y = c.x, c.y
    lenses = []
    for side in (-1, 1):
        cx = w / 2 + side * 215
        # Wayfarer-like lens: wider at the top, a superellipse leaning outwards.
        lean = (y - 150) * 0.10 * side
        lenses.append(sd_ellipse(x - lean, y, cx, 160, 180, 118, power=3.2))
    lens = np.minimum(*lenses)
    rim = lens - 16  # the frame: 16 px around each lens
    bridge = sd_segment(x, y, w / 2 - 70, 118, w / 2 + 70, 118, 13)
    temples = np.minimum(sd_segment(x, y, 14, 100, 70, 96, 12), sd_segment(x, y, w - 14, 100, w - 70, 96, 12))
    frame = np.minimum(np.minimum(rim, bridge), temples)

    # Soft drop shadow of the whole shape, down and to the right.
    shape = cover(np.minimum(frame, lens))
    shadow = blur(shifted(shape, 14, 6), 12) * 0.35
    c.paint((0.0, 0.0, 0.0), shadow)

    # Frame: near-black with a sheen along the top.
    sheen = np.clip(1.0 - (y - 40) / 160.0, 0.0, 1.0) ** 2
    c.paint(lerp((0.05, 0.04, 0.05), (0.33, 0.30, 0.32), sheen), cover(frame))
    # Lenses: brown tint, darker and more opaque at the top.
    t = np.clip((y - 50) / 220.0, 0.0, 1.0)
    tint = lerp((0.16, 0.09, 0.05), (0.45, 0.30, 0.20), t)
    c.paint(tint, cover(lens) * (0.90 - 0.35 * t))
    # A highlight streak across each lens and a thin inner bevel.
    streak = cover(np.abs((x - y * 0.9) % 430 - 120) - 18, 14.0) * cover(lens + 8, 6.0) * 0.30
    c.paint((1.0, 1.0, 1.0), streak)
    bevel = cover(np.abs(lens + 2) - 1.5) * np.clip((140 - y) / 80.0, 0.0, 1.0) * 0.5
    c.paint((0.85, 0.85, 0.9), bevel)
    return c.straight()


def sd_polygon(x, y, points):
    """Signed distance (inside negative) to a convex polygon, exact enough near its edges."""
    cx = sum(p[0] for p in points) / len(points)
    cy = sum(p[1] for p in points) / len(points)
    d = np.full(x.shape, -1e9)
    for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
        nx, ny = by - ay, ax - bx
        n = np.hypot(nx, ny)
        if (cx - ax) * nx + (cy - ay) * ny > 0:
            nx, ny = -nx, -ny
        d = np.maximum(d, ((x - ax) * nx + (y - ay) * ny) / n)
    return d


def cat_ears():
    w, h = 800, 400
    c = Canvas(w, h)
    x, y = c.x, c.y
    for side in (-1, 1):
        cx = w / 2 + side * 255
        # Rounded triangles leaning outwards: the ear and its pink inside.
        d = sd_polygon(x, y, [(cx - 115, 390), (cx + side * 45, 100), (cx + 115, 390)]) - 26
        inner = sd_polygon(x, y, [(cx - 62, 390), (cx + side * 34, 170), (cx + 62, 390)]) - 14
        shade = np.clip((y - 30) / 340.0, 0.0, 1.0)
        c.paint((0, 0, 0), shifted(blur(cover(d), 10), 8) * 0.3)
        c.paint(lerp((0.40, 0.30, 0.26), (0.17, 0.12, 0.10), shade), cover(d))
        c.paint(lerp((1.0, 0.74, 0.80), (0.86, 0.46, 0.56), shade), cover(inner, 3.0) * 0.95)
    # Fade the bottom so the ears rise out of the hair.
    fade = np.clip((h - y) / 60.0, 0.0, 1.0)
    c.a *= fade
    c.rgb *= fade[..., None]
    return c.straight()


# The cat face is laid out on the reference face (1000 x 1500 units, docs/face_reference.md;
# the material's rectangles are in these units and the pictures drawn at one pixel a unit):
# nose tip (500, 699) = dense point 48, below the nose (500, 738) = 49, top of the upper
# lip (500, 791) = 54, eye centres (373, 549) and (627, 549), cheekbones (297, 671) = 114
# and (703, 671) = 134. Each part is posed on the face like the ears (nose tip, temples,
# jaw) and then centred on its points ("LocateMethod" 14, "AlignCenterList"), so the
# rectangle's centre is the mean of those points on the reference face.
NOSE_RECT = (420, 639, 160, 120)        # nose.png, centred on the nose tip (48)
WHISKERS_RECT = (100, 664, 800, 200)    # whiskers.png: centred between 49 and 54
BLUSH_RECTS = ((192, 618, 210, 106), (598, 618, 210, 106))  # blush.png on 114 and 134


def cat_nose():
    """A pink cat nose, its shape symmetric about the picture's centre (the nose tip)."""
    w, h = NOSE_RECT[2], NOSE_RECT[3]
    c = Canvas(w, h)
    x, y = c.x, c.y
    cx, cy = w / 2, h / 2
    nose = sd_ellipse(x, y, cx, cy, 46, 31, power=2.6)
    c.paint((0, 0, 0), shifted(blur(cover(nose), 5), 4) * 0.25)
    c.paint(lerp((0.97, 0.60, 0.67), (0.72, 0.30, 0.40), np.clip((y - cy + 28) / 58.0, 0, 1)), cover(nose, 1.2))
    c.paint((0.55, 0.20, 0.28), cover(np.abs(nose + 2) - 1.2) * 0.6)
    c.paint((1.0, 1.0, 1.0), cover(sd_ellipse(x, y, cx - 12, cy - 13, 13, 6), 2.0) * 0.75)
    return c.straight()


def whiskers():
    """Moustache and whiskers: the curls fill the space between the nose and the upper
    lip, the whiskers fan out from beside them over the cheeks."""
    ox, oy, w, h = WHISKERS_RECT
    c = Canvas(w, h)
    x, y = c.x + ox, c.y + oy  # reference units
    lines = np.full((h, w), 1e9)
    for side in (-1, 1):
        for k, (root, end) in enumerate((((425, 748), (130, 712)), ((420, 764), (112, 766)),
                                         ((425, 780), (132, 826)))):
            ax, ay = 500 + side * (500 - root[0]), root[1]
            bx, by = 500 + side * (500 - end[0]), end[1]
            # A gentle droop: the middle of each whisker sags a little.
            t = np.clip(((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / ((bx - ax) ** 2 + (by - ay) ** 2), 0, 1)
            sag = 10.0 * np.sin(np.pi * t)
            lines = np.minimum(lines, sd_segment(x, y - sag, ax, ay, bx, by, 2.8 - 0.5 * t - 0.2 * k))
    c.paint((1.0, 1.0, 1.0), blur(cover(lines - 1.5), 2) * 0.35)  # a light halo, readable on dark skin
    c.paint((0.10, 0.08, 0.08), cover(lines) * 0.9)
    # Moustache: two rounded curls from below the nose to the upper lip, a dark line between.
    for side in (-1, 1):
        d = sd_ellipse(x, y, 500 + side * 43, 764, 45, 24, power=2.2)
        c.paint((0, 0, 0), shifted(blur(cover(d), 4), 3) * 0.25)
        c.paint(lerp((0.98, 0.96, 0.94), (0.82, 0.78, 0.76), np.clip((y - 742) / 46.0, 0, 1)), cover(d, 1.2))
        for dot in range(3):
            c.paint((0.25, 0.20, 0.20), cover(np.hypot(x - (500 + side * (28 + 15 * dot)), y - (760 + 5 * (dot % 2))) - 3.2))
    c.paint((0.45, 0.30, 0.30), cover(sd_segment(x, y, 500, 742, 500, 776, 1.6)))
    return c.straight()


def blush():
    """A soft rose spot with three short glossy strokes, the size of BLUSH_RECTS."""
    w, h = BLUSH_RECTS[0][2], BLUSH_RECTS[0][3]
    c = Canvas(w, h)
    r = np.hypot((c.x - w / 2) / (w / 2), (c.y - h / 2) / (h / 2))
    c.paint((0.95, 0.42, 0.50), np.clip(1.0 - r, 0.0, 1.0) ** 1.1 * 0.7)
    strokes = np.full((h, w), 1e9)
    for k in (-1, 0, 1):
        sx = w / 2 + 34 * k
        strokes = np.minimum(strokes, sd_segment(c.x, c.y, sx + 9, h / 2 - 15, sx - 9, h / 2 + 15, 2.6))
    c.paint((0.90, 0.30, 0.40), cover(strokes) * 0.55)
    return c.straight()


def heart_frames():
    cell, frames = 192, 8
    sheet = np.zeros((2 * cell, 4 * cell, 4))
    for i in range(frames):
        phase = i / frames
        hop = np.sin(np.pi * phase)                # 0 on the ground, 1 at the top
        squash = max(0.0, 1.0 - 3.0 * min(phase, 1.0 - phase) * 2.0)  # only near landing
        sx, sy = 1.0 + 0.16 * squash, 1.0 - 0.16 * squash
        c = Canvas(cell, cell)
        cy = 118 - 40 * hop + 10 * squash
        # Ground shadow shrinks as the heart rises.
        c.paint((0, 0, 0), cover(sd_ellipse(c.x, c.y, 96, 176, 50 - 18 * hop, 7), 5.0) * (0.35 - 0.2 * hop))
        hx = 96 + (c.x - 96) / sx
        hy = cy + (c.y - cy) / sy
        d = sd_heart(hx, hy, 96, cy, 92)
        shade = np.clip((c.y - (cy - 50)) / 110.0, 0.0, 1.0)
        c.paint(lerp((1.0, 0.38, 0.45), (0.78, 0.05, 0.20), shade), cover(d, 1.2))
        c.paint((1.0, 1.0, 1.0), cover(sd_ellipse(hx, hy, 70, cy - 22, 14, 9), 2.0) * 0.75)
        # Sparkles circling the heart.
        for k in range(3):
            ang = 2 * np.pi * (phase + k / 3.0)
            px, py = 96 + 78 * np.cos(ang), cy - 10 + 50 * np.sin(ang)
            size = 9 + 4 * np.sin(2 * np.pi * (phase * 2 + k / 3.0))
            star = np.minimum(sd_segment(c.x, c.y, px - size, py, px + size, py, 2.0),
                              sd_segment(c.x, c.y, px, py - size, px, py + size, 2.0))
            c.paint((1.0, 0.93, 0.55), cover(star))
        tile = c.straight()
        row, col = divmod(i, 4)
        sheet[row * cell:(row + 1) * cell, col * cell:(col + 1) * cell] = tile
    return sheet


def speech_bubble():
    w, h = 256, 128
    c = Canvas(w, h)
    x, y = c.x, c.y
    body = sd_ellipse(x, y, 136, 58, 112, 50, power=3.0)
    tail = sd_polygon(x, y, [(40, 80), (14, 122), (80, 96)])
    bubble = np.minimum(body, tail)
    c.paint((0, 0, 0), shifted(blur(cover(bubble), 6), 5, 3) * 0.35)
    c.paint((0.25, 0.30, 0.40), cover(bubble - 0.5))
    c.paint(lerp((1.0, 1.0, 1.0), (0.86, 0.92, 1.0), np.clip(y / h, 0, 1)), cover(bubble + 4))
    # An open mouth: red lips round a dark inside with a tongue.
    lips = sd_ellipse(x, y, 136, 58, 46, 30)
    inside = sd_ellipse(x, y, 136, 58, 34, 19)
    c.paint(lerp((0.95, 0.30, 0.38), (0.70, 0.10, 0.20), np.clip((y - 28) / 60.0, 0, 1)), cover(lips))
    c.paint((0.22, 0.04, 0.08), cover(inside))
    c.paint((0.96, 0.48, 0.55), cover(sd_ellipse(x, y, 136, 70, 20, 8)) * cover(inside))
    c.paint((1.0, 1.0, 1.0), cover(sd_ellipse(x, y, 122, 36, 10, 4), 2.0) * 0.8)
    return c.straight()


def flames():
    w, h, frames = 240, 140, 4
    sheet = np.zeros((h, w * frames, 4))
    rng = np.random.default_rng(3)
    for i in range(frames):
        c = Canvas(w, h)
        x, y = c.x, c.y
        for layer, (colour, scale) in enumerate((((1.0, 0.35, 0.05), 1.0), ((1.0, 0.65, 0.1), 0.72),
                                                 ((1.0, 0.95, 0.55), 0.45))):
            tongues = np.full((h, w), 1e9)
            for k in range(5):
                cx = w / 2 + (k - 2) * 34 * scale + rng.uniform(-6, 6)
                top = 14 + rng.uniform(0, 40) + (1 - scale) * 40 + 10 * ((i + k) % 2)
                # A teardrop: round at the bottom, pointed at the top.
                t = np.clip((y - top) / (h - 30 - top), 0.0, 1.0)
                half = (24 * scale) * np.sqrt(t) * (1.2 - 0.2 * t)
                tongues = np.minimum(tongues, np.where(y > top, np.abs(x - cx) - half, 1e3))
            base = sd_ellipse(x, y, w / 2, h - 34, 80 * scale, 26 * scale)
            c.paint(colour, cover(np.minimum(tongues, base), 2.0) * (0.9 if layer == 0 else 1.0))
        fade = np.clip((h - y) / 24.0, 0.0, 1.0)
        tile = c.straight()
        tile[..., 3] *= fade
        sheet[:, i * w:(i + 1) * w] = tile
    return sheet


def frame_row(w, h, count, draw):
    """One row of count frames of w x h: draw(canvas, i) paints frame i."""
    tiles = []
    for i in range(count):
        c = Canvas(w, h)
        draw(c, i)
        tiles.append(c.straight())
    return np.concatenate(tiles, axis=1)


def star_frames():
    def draw(c, i):
        angle = np.arctan2(c.y - 80, c.x - 80) + i * np.pi / 10
        radius = np.hypot(c.x - 80, c.y - 80)
        tip = 1.0 - np.abs(((5.0 * angle / (2.0 * np.pi)) % 1.0) * 2.0 - 1.0)  # 1 at the points
        star = radius - (30 + 40 * tip ** 1.3)
        c.paint((1.0, 0.85, 0.3), blur(cover(star - 10), 8) * 0.5)
        c.paint(lerp((1.0, 0.93, 0.45), (0.93, 0.62, 0.08), np.clip(radius / 70.0, 0, 1)), cover(star, 1.5))
        c.paint((1.0, 1.0, 1.0), cover(sd_ellipse(c.x, c.y, 70, 66, 8, 5), 2.0) * 0.7)
    return frame_row(160, 160, 2, draw)


def cloud_frames():
    def draw(c, i):
        x, y = c.x, c.y
        drops = np.full(x.shape, 1e9)
        for k in range(7):
            dx = 40 + k * 27
            dy = 78 + ((k * 13 + i * 20) % 36)
            drops = np.minimum(drops, sd_segment(x, y, dx, dy, dx - 4, dy + 10, 2.6))
        c.paint((0.45, 0.70, 1.0), cover(drops))
        puffs = np.minimum.reduce([sd_ellipse(x, y, 80, 52, 42, 30), sd_ellipse(x, y, 128, 40, 48, 36),
                                   sd_ellipse(x, y, 170, 54, 40, 28), sd_ellipse(x, y, 124, 64, 80, 18)])
        c.paint(lerp((0.98, 0.98, 1.0), (0.70, 0.74, 0.82), np.clip((y - 10) / 70.0, 0, 1)), cover(puffs, 1.5))
    return frame_row(240, 120, 2, draw)


def balloon_frames():
    def draw(c, i):
        x, y = c.x, c.y
        cy = 70 + 8 * i
        string = np.abs(x - (60 + 6 * np.sin((y - cy) / 18.0 + i))) - 1.2
        c.paint((0.35, 0.35, 0.35), cover(string) * (y > cy + 50) * (y < c.h - 6))
        body = sd_ellipse(x, y, 60, cy, 46, 56)
        knot = sd_polygon(x, y, [(54, cy + 60), (66, cy + 60), (60, cy + 52)])
        colour = lerp((1.0, 0.45, 0.55), (0.80, 0.10, 0.30), np.clip(np.hypot(x - 42, y - cy + 24) / 90.0, 0, 1))
        c.paint(colour, cover(np.minimum(body, knot), 1.5))
        c.paint((1.0, 1.0, 1.0), cover(sd_ellipse(x, y, 42, cy - 26, 9, 15), 2.0) * 0.6)
    return frame_row(120, 240, 2, draw)


def premultiplied(rgba):
    """Colour times alpha: for models blended with ONE, ONE_MINUS_SRC_ALPHA."""
    out = rgba.copy()
    out[..., :3] *= out[..., 3:]
    return out


def star_distance(x, y, cx, cy, inner, outer, turn=0.0):
    angle = np.arctan2(y - cy, x - cx) + turn - np.pi / 2
    tip = 1.0 - np.abs(((5.0 * angle / (2.0 * np.pi)) % 1.0) * 2.0 - 1.0)  # 1 at the points
    return np.hypot(x - cx, y - cy) - (inner + (outer - inner) * tip ** 1.3)


def medal_frames():
    def draw(c, i):
        x, y = c.x, c.y
        disc = np.hypot(x - 64, y - 64) - 58
        c.paint(lerp((1.0, 0.88, 0.45), (0.78, 0.52, 0.10), np.clip((x + y - 30) / 200.0, 0, 1)), cover(disc, 1.5))
        c.paint((0.62, 0.40, 0.05), cover(np.abs(disc + 9) - 2.0))
        c.paint(lerp((1.0, 0.97, 0.80), (0.95, 0.70, 0.20), np.clip((y - 30) / 70.0, 0, 1)),
                cover(star_distance(x, y, 64, 66, 15, 36), 1.5))
        glint = np.abs((x + y) - (70 + 90 * i)) - 7
        c.paint((1.0, 1.0, 1.0), cover(glint, 4.0) * cover(disc + 3) * 0.55)
    return premultiplied(frame_row(128, 128, 2, draw))


def burst_frames():
    def draw(c, i):
        x, y = c.x, c.y
        grow = (i + 1) / 4.0
        c.paint((1.0, 0.55, 0.10), np.exp(-np.hypot(x - 64, y - 64) ** 2 / (2 * (18 + 22 * grow) ** 2)) * (1.0 - 0.6 * grow))
        c.paint((1.0, 0.80, 0.25), cover(star_distance(x, y, 64, 64, 14 + 10 * grow, 30 + 30 * grow, i * 0.3), 1.5)
                * (1.0 - 0.5 * grow))
        for k in range(8):
            a = 2 * np.pi * k / 8 + i * 0.2
            r0, r1 = 20 + 36 * grow, 30 + 30 * grow + 6
            spark = sd_segment(x, y, 64 + r0 * np.cos(a), 64 + r0 * np.sin(a), 64 + r1 * np.cos(a), 64 + r1 * np.sin(a), 3.0)
            c.paint((1.0, 0.95, 0.6), cover(spark))
    return premultiplied(frame_row(128, 128, 4, draw))


def film_lookup():
    img = np.zeros((64, 64, 4))
    levels = np.arange(16) / 15.0
    for n in range(16):
        tx, ty = (n % 4) * 16, (n // 4) * 16
        r, g = np.meshgrid(levels, levels)  # column red, row green
        b = np.full_like(r, levels[n])
        rgb = np.stack([r, g, b], axis=-1)
        luma = rgb @ np.array([0.299, 0.587, 0.114])
        rgb = luma[..., None] + (rgb - luma[..., None]) * 0.78           # a little less colour
        rgb = np.clip(rgb - 0.07 * np.sin(2 * np.pi * rgb), 0.0, 1.0)   # gentle S-curve
        shadows = (1.0 - luma) ** 1.5
        highlights = luma ** 1.5
        rgb = rgb + shadows[..., None] * np.array([-0.04, 0.08, 0.12])   # lifted teal shadows
        rgb = rgb + highlights[..., None] * np.array([0.12, 0.03, -0.10])  # warm highlights
        rgb = 0.05 + rgb * 0.92                                          # faded blacks
        img[ty:ty + 16, tx:tx + 16, :3] = np.clip(rgb, 0.0, 1.0)
        img[ty:ty + 16, tx:tx + 16, 3] = 1.0
    return img


def sky():
    w, h = 960, 720
    c = Canvas(w, h)
    x, y = c.x, c.y
    t = y / h
    rgb = lerp((0.16, 0.34, 0.70), (0.98, 0.72, 0.52), np.clip(t * 1.3 - 0.1, 0, 1) ** 1.4)
    sun = np.exp(-((x - 690) ** 2 + (y - 470) ** 2) / (2 * 120.0 ** 2))
    rgb = rgb + sun[..., None] * np.array([0.35, 0.25, 0.10])
    rgb = rgb * (1 - cover(np.hypot(x - 690, y - 470) - 46, 3.0)[..., None]) + \
        cover(np.hypot(x - 690, y - 470) - 46, 3.0)[..., None] * np.array([1.0, 0.95, 0.82])
    rng = np.random.default_rng(7)
    clouds = np.zeros((h, w))
    for _ in range(26):
        cx, cy = rng.uniform(-50, w + 50), rng.uniform(60, 430)
        rx, ry = rng.uniform(60, 170), rng.uniform(18, 40)
        clouds = np.maximum(clouds, np.clip(1.0 - ((x - cx) / rx) ** 2 - ((y - cy) / ry) ** 2, 0, 1))
    clouds = blur(clouds, 10) ** 0.8
    cloud_colour = lerp((1.0, 1.0, 1.0), (1.0, 0.80, 0.75), np.clip(t * 1.6, 0, 1))
    rgb = rgb * (1 - 0.8 * clouds[..., None]) + cloud_colour * 0.8 * clouds[..., None]
    for depth, base, colour in ((0, 560, (0.38, 0.33, 0.50)), (1, 610, (0.22, 0.20, 0.32))):
        ridge = base + 40 * np.sin(x / (140 - 30 * depth) + depth * 2) + 22 * np.sin(x / 53.0 + depth)
        hill = cover(ridge - y, 1.5)
        rgb = rgb * (1 - hill[..., None]) + np.asarray(colour) * hill[..., None]
    return np.clip(rgb, 0, 1)


def golden_hour():
    """A soft-light layer: golden at the top, warm in the middle, a cool teal touch at the
    bottom and darker, browner corners (a warm vintage grade)."""
    w, h = 320, 240
    c = Canvas(w, h)
    x, y = c.x, c.y
    t = y / h
    rgb = lerp((0.98, 0.74, 0.42), (0.80, 0.62, 0.46), np.clip(t * 1.6, 0, 1))
    rgb = lerp(rgb, (0.46, 0.56, 0.58), np.clip((t - 0.55) / 0.45, 0, 1) ** 1.5)
    r = np.hypot((x - w / 2) / (w / 2), (y - h / 2) / (h / 2)) / np.sqrt(2.0)
    corners = np.clip((r - 0.45) / 0.55, 0, 1) ** 1.6
    rgb = lerp(rgb, (0.30, 0.22, 0.16), corners * 0.8)
    c.paint(rgb, np.ones((h, w)))
    return c.straight()


def smiley(c, cx, cy, radius, face):
    """A glossy yellow ball with a soft shadow; face(c, cx, cy, radius) draws its features."""
    x, y = c.x, c.y
    ball = np.hypot(x - cx, y - cy) - radius
    c.paint((0.0, 0.0, 0.0), blur(shifted(cover(ball), int(radius * 0.08), int(radius * 0.04)), 8) * 0.35)
    light = np.clip(np.hypot(x - (cx - radius * 0.35), y - (cy - radius * 0.4)) / (radius * 1.7), 0, 1)
    c.paint(lerp((1.0, 0.93, 0.45), (0.95, 0.58, 0.08), light), cover(ball, 1.5))
    c.paint((0.75, 0.40, 0.02), cover(np.abs(ball + 2.5) - 2.5, 1.5) * 0.8)
    face(c, cx, cy, radius)
    gloss = sd_ellipse(x, y, cx - radius * 0.32, cy - radius * 0.55, radius * 0.42, radius * 0.2)
    c.paint((1.0, 1.0, 1.0), cover(gloss, 6.0) * 0.55)


def mouth_icon():
    """Face action "mouth open": a surprised face with a wide open mouth."""
    def face(c, cx, cy, r):
        x, y = c.x, c.y
        for side in (-1, 1):
            c.paint((0.25, 0.13, 0.05), cover(sd_ellipse(x, y, cx + side * r * 0.33, cy - r * 0.22, r * 0.11, r * 0.17), 1.5))
            c.paint((1.0, 1.0, 1.0), cover(np.hypot(x - cx - side * r * 0.33 + r * 0.03, y - cy + r * 0.3) - r * 0.04, 1.5))
        mouth = sd_ellipse(x, y, cx, cy + r * 0.38, r * 0.26, r * 0.3)
        c.paint((0.45, 0.08, 0.10), cover(mouth, 1.5))
        c.paint((0.95, 0.40, 0.45), cover(sd_ellipse(x, y, cx, cy + r * 0.56, r * 0.17, r * 0.1), 1.5) * cover(mouth, 1.5))
    c = Canvas(192, 192)
    smiley(c, 92, 92, 82, face)
    return c.straight()


def eye_icon():
    """Face action "eye closed": a content face with closed, smiling eyes and a wink of a tear."""
    def face(c, cx, cy, r):
        x, y = c.x, c.y
        for side in (-1, 1):
            ex, ey = cx + side * r * 0.35, cy - r * 0.1
            arc = np.abs(np.hypot(x - ex, y - ey + r * 0.12) - r * 0.2) - r * 0.045
            c.paint((0.25, 0.13, 0.05), cover(arc, 1.5) * (y < ey - r * 0.02))
            c.paint((1.0, 0.45, 0.45), cover(sd_ellipse(x, y, cx + side * r * 0.55, cy + r * 0.25, r * 0.15, r * 0.09), 6.0) * 0.5)
        smile = np.abs(np.hypot(x - cx, y - cy - r * 0.05) - r * 0.45) - r * 0.05
        c.paint((0.25, 0.13, 0.05), cover(smile, 1.5) * (y > cy + r * 0.25))
    c = Canvas(192, 192)
    smiley(c, 92, 92, 82, face)
    return c.straight()


def rating_badge(stars):
    """A judged label: a ribbon with stars (100, 150, 200 points); 0 stars: a grey miss cross."""
    w, h = 192, 192
    c = Canvas(w, h)
    x, y = c.x, c.y
    if stars == 0:
        ring = np.hypot(x - 94, y - 94) - 70
        c.paint((0.0, 0.0, 0.0), blur(shifted(cover(ring), 6, 3), 8) * 0.3)
        c.paint(lerp((0.75, 0.77, 0.80), (0.40, 0.42, 0.46), np.clip((y - 20) / 150.0, 0, 1)), cover(ring, 1.5))
        cross = np.minimum(sd_segment(x, y, 66, 66, 122, 122, 12), sd_segment(x, y, 122, 66, 66, 122, 12))
        c.paint((0.85, 0.20, 0.22), cover(cross, 1.5))
        return c.straight()
    ribbon = sd_ellipse(x, y, 96, 112, 88, 34, power=4.0)
    c.paint((0.0, 0.0, 0.0), blur(shifted(cover(ribbon), 6, 3), 8) * 0.3)
    colour = [(0.20, 0.60, 0.95), (0.55, 0.30, 0.90), (0.95, 0.25, 0.45)][stars - 1]
    c.paint(lerp(np.asarray(colour) * 1.25, np.asarray(colour) * 0.7, np.clip((y - 78) / 68.0, 0, 1)), cover(ribbon, 1.5))
    c.paint((1.0, 1.0, 1.0), cover(np.abs(ribbon + 6) - 1.5) * 0.6)
    spacing = 52
    for k in range(stars):
        sx = 96 + (k - (stars - 1) / 2.0) * spacing
        sy = 88 if stars == 3 and k == 1 else 100
        star = star_distance(x, y, sx, sy, 12, 30)
        c.paint((0.45, 0.25, 0.0), blur(shifted(cover(star), 3, 2), 4) * 0.5)
        c.paint(lerp((1.0, 0.97, 0.65), (0.95, 0.62, 0.08), np.clip((y - sy + 24) / 50.0, 0, 1)), cover(star, 1.5))
    return c.straight()


def progress_fill():
    """The filled part of the progress bar: pink to orange to gold, a glossy tube."""
    w, h = 512, 48
    c = Canvas(w, h)
    x, y = c.x, c.y
    along = lerp((1.0, 0.30, 0.55), (1.0, 0.62, 0.15), np.clip(x / (w * 0.6), 0, 1))
    along = lerp(along, (1.0, 0.88, 0.25), np.clip((x - w * 0.6) / (w * 0.4), 0, 1))
    shade = 0.75 + 0.35 * np.sin(np.clip(y / h, 0, 1) * np.pi) ** 0.7
    tube = np.abs(y - h / 2) - (h / 2 - 3)
    c.paint(np.clip(along * shade[..., None], 0, 1), cover(tube, 1.5))
    c.paint((1.0, 1.0, 1.0), cover(np.abs(y - h * 0.3) - 3, 3.0) * 0.45)
    return c.straight()


def progress_slider():
    """The progress bar's slider: a glowing white capsule."""
    w, h = 40, 64
    c = Canvas(w, h)
    x, y = c.x, c.y
    capsule = sd_segment(x, y, w / 2, 18, w / 2, h - 18, 12)
    c.paint((1.0, 0.95, 0.70), blur(cover(capsule - 4), 4) * 0.7)
    c.paint(lerp((1.0, 1.0, 1.0), (0.85, 0.80, 0.90), np.clip((y - 8) / 48.0, 0, 1)), cover(capsule, 1.5))
    c.paint((0.55, 0.40, 0.60), cover(np.abs(capsule + 1) - 1.2) * 0.8)
    return c.straight()




def score_digits():
    """12 cells of 48 x 96 for "0123456789,x": round white strokes through the cells of the
    3 x 5 pixel font of the flat atlas, a dark outline and a soft shadow, so the score reads
    over any picture."""
    chars = "0123456789,x"
    cw, ch = 48, 96
    tiles = []
    for char in chars:
        c = Canvas(cw, ch)
        x, y = c.x, c.y
        rows = FONT[char]
        on = {(r, k) for r, row in enumerate(rows) for k, bit in enumerate(row) if bit == "1"}
        step, ox, oy = 12.0, 12.0, 24.0

        def centre(r, k):
            return ox + k * step, oy + r * step
        d = np.full(x.shape, 1e9)
        for (r, k) in on:
            ax, ay = centre(r, k)
            d = np.minimum(d, np.hypot(x - ax, y - ay) - 4.5)
            for dr, dk in ((0, 1), (1, 0), (1, 1), (1, -1)):
                if (r + dr, k + dk) in on and (dr == 0 or dk == 0 or char in "x,"):
                    bx, by = centre(r + dr, k + dk)
                    d = np.minimum(d, sd_segment(x, y, ax, ay, bx, by, 4.5))
        c.paint((0.0, 0.0, 0.0), blur(shifted(cover(d - 3.5), 3, 2), 3) * 0.5)
        c.paint((0.20, 0.08, 0.25), cover(d - 3.0, 1.2))
        c.paint(lerp((1.0, 1.0, 1.0), (1.0, 0.85, 0.45), np.clip((y - 20) / 60.0, 0, 1)), cover(d, 1.2))
        tiles.append(c.straight())
    return np.concatenate(tiles, axis=1)


def main():
    write_png(os.path.join(ROOT, "face_sticker", "res", "glasses.png"), sunglasses())
    write_png(os.path.join(ROOT, "cat_face", "res", "ears.png"), cat_ears())
    write_png(os.path.join(ROOT, "cat_face", "res", "nose.png"), cat_nose())
    write_png(os.path.join(ROOT, "cat_face", "res", "whiskers.png"), whiskers())
    write_png(os.path.join(ROOT, "cat_face", "res", "blush.png"), blush())
    write_png(os.path.join(ROOT, "screen_frame_animation", "res", "anim", "heart0.png"), heart_frames())
    write_png(os.path.join(ROOT, "trigger_chain", "res", "hint0.png"), speech_bubble())
    write_png(os.path.join(ROOT, "trigger_chain", "res", "mouth", "mouth0.png"), flames())
    write_png(os.path.join(ROOT, "random_effect", "res", "fx_a0.png"), star_frames())
    write_png(os.path.join(ROOT, "random_effect", "res", "fx_b0.png"), cloud_frames())
    write_png(os.path.join(ROOT, "random_effect", "res", "fx_c0.png"), balloon_frames())
    write_png(os.path.join(ROOT, "model3d_chain", "res", "idle", "idle0.png"), medal_frames())
    write_png(os.path.join(ROOT, "model3d_chain", "res", "burst", "burst0.png"), burst_frames())
    write_png(os.path.join(ROOT, "look_filter", "res", "film.png"), film_lookup())
    write_jpeg(os.path.join(ROOT, "figure_background", "res", "sky.jpg"), sky())
    write_png(os.path.join(ROOT, "colour_filter", "res", "golden_hour.png"), golden_hour())
    dance = os.path.join(ROOT, "face_dance", "res")
    write_png(os.path.join(dance, "mouth.png"), mouth_icon())
    write_png(os.path.join(dance, "eye.png"), eye_icon())
    for stars, name in ((1, "p100.png"), (2, "p150.png"), (3, "p200.png"), (0, "miss.png")):
        write_png(os.path.join(dance, name), rating_badge(stars))
    write_png(os.path.join(dance, "full.png"), progress_fill())
    write_png(os.path.join(dance, "slider.png"), progress_slider())
    write_png(os.path.join(dance, "digits.png"), score_digits())


if __name__ == "__main__":
    main()
