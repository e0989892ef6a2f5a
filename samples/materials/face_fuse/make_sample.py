#!/usr/bin/python3
"""Draws the face-fuse sample: a painted portrait of an astronaut on the Moon (the
reference face inside an open helmet, a space suit, the Earth and stars behind), its face
mask and its face-point file. Everything is computed with numpy (the drawing helpers of
scripts/gen_samples_art.py), so a run gives the same bytes. Run with /usr/bin/python3 from
any folder and commit the files; print the skin mean for "MaterialSkinMean" with --skin."""
import os
import re
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, '..', '..', '..'))
sys.path.insert(0, os.path.join(ROOT, 'scripts'))
from gen_samples_art import Canvas, blur, cover, lerp, sd_ellipse, sd_segment, write_png  # noqa: E402

WIDTH, HEIGHT = 540, 720
SCALE, TX, TY = 0.34, 100.0, 70.0  # reference frame (1000 x 1500) to portrait pixels


def reference_dense_face():
    text = open(os.path.join(ROOT, 'src', 'face', 'FaceReferenceData.cpp')).read()
    block = text[text.index('RefDenseFace77['):]
    rows = re.findall(r'\{([-0-9.]+)f, ([-0-9.]+)f\}', block)[:171]
    return np.array([[float(x) * 1000.0 * SCALE + TX, float(y) * 1500.0 * SCALE + TY] for x, y in rows])


def sd_polygon(polygon, xs, ys):
    """Signed distance to a closed polygon (negative inside), any shape."""
    inside = np.zeros(xs.shape, dtype=bool)
    dist = np.full(xs.shape, 1e9)
    n = len(polygon)
    for i in range(n):
        (x1, y1), (x2, y2) = polygon[i - 1], polygon[i]
        crosses = (y1 > ys) != (y2 > ys)
        with np.errstate(divide='ignore', invalid='ignore'):
            cx = x1 + (ys - y1) * (x2 - x1) / (y2 - y1)
        inside ^= crosses & (xs < cx)
        dist = np.minimum(dist, sd_segment(xs, ys, x1, y1, x2, y2, 0.0))
    return np.where(inside, -dist, dist)


def hull(points):
    pts = sorted(map(tuple, points))

    def cross(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])
    lower, upper = [], []
    for p in pts:
        while len(lower) >= 2 and cross(lower[-2], lower[-1], p) <= 0:
            lower.pop()
        lower.append(p)
    for p in reversed(pts):
        while len(upper) >= 2 and cross(upper[-2], upper[-1], p) <= 0:
            upper.pop()
        upper.append(p)
    return lower[:-1] + upper[:-1]


def scenery(c, rng):
    """Night sky with stars, the Earth with clouds, the grey lunar ground with craters."""
    x, y = c.x, c.y
    sky = lerp((0.02, 0.03, 0.10), (0.10, 0.07, 0.22), np.clip(y / HEIGHT, 0, 1))
    c.paint(sky, np.ones((HEIGHT, WIDTH)))
    stars = np.zeros((HEIGHT, WIDTH))
    for _ in range(170):
        sx, sy, r = rng.uniform(0, WIDTH), rng.uniform(0, HEIGHT * 0.75), rng.uniform(0.5, 1.6)
        stars = np.maximum(stars, cover(np.hypot(x - sx, y - sy) - r, 1.0) * rng.uniform(0.4, 1.0))
    c.paint((1.0, 0.97, 0.90), stars)
    # The Earth, lit from the left, with soft clouds and a thin blue halo.
    ex, ey, er = 450.0, 92.0, 52.0
    d = np.hypot(x - ex, y - ey)
    c.paint((0.35, 0.60, 1.0), np.exp(-np.maximum(d - er, 0) ** 2 / (2 * 7.0 ** 2)) * (d > er) * 0.6)
    lx, ly = (x - ex) / er, (y - ey) / er
    light = np.clip(0.35 - 0.75 * lx - 0.35 * ly + 0.2 * np.sqrt(np.clip(1 - lx ** 2 - ly ** 2, 0, 1)), 0.05, 1.0)
    land = (np.sin(lx * 7.0 + 1.3) * np.cos(ly * 5.0 - 0.4) + 0.6 * np.sin(lx * 13.0 - ly * 9.0)) > 0.55
    base = np.where(land[..., None], np.array([0.30, 0.55, 0.25]), np.array([0.12, 0.32, 0.75]))
    cloud = np.clip(np.sin(lx * 11.0 + ly * 3.0) * np.sin(ly * 17.0 - lx * 2.0) * 1.8 - 0.6, 0, 1)
    base = base * (1 - cloud[..., None]) + cloud[..., None] * 0.95
    c.paint(np.clip(base * light[..., None], 0, 1), cover(d - er, 1.2))
    # Lunar ground: a low horizon, grey regolith lit from the left, a few craters.
    horizon = 520 + 14 * np.sin(x / 90.0) + 6 * np.sin(x / 23.0 + 1.0)
    ground = lerp((0.50, 0.49, 0.48), (0.28, 0.27, 0.28), np.clip((y - 520) / 200.0, 0, 1))
    ground = ground * (0.85 + 0.15 * np.clip(1 - x / WIDTH, 0, 1))[..., None]
    c.paint(ground, cover(horizon - y, 1.2))
    for cx, cy, rx in ((70, 600, 42), (480, 640, 56), (300, 560, 20), (140, 690, 30)):
        rim = sd_ellipse(x, y, cx, cy, rx, rx * 0.28)
        c.paint((0.20, 0.19, 0.20), cover(rim, 1.2) * 0.7)
        c.paint((0.66, 0.64, 0.62), cover(np.abs(sd_ellipse(x, y, cx + 2, cy + 2, rx, rx * 0.28)) - 1.5, 1.2) * 0.6)


def suit(c, d):
    """The space suit: shoulders, the neck ring, the helmet shell round the head (open in
    front, so the face shows) and the visor raised above it."""
    x, y = c.x, c.y
    face = d[80:108]
    fx = float(np.mean(face[:, 0]))
    top, chin = float(face[:, 1].min()), float(face[:, 1].max())
    # Shoulders and chest, with folds and a mission patch.
    body = sd_ellipse(x, y, fx, HEIGHT + 90, 275, 345, power=2.4)
    shade = np.clip(0.95 - 0.35 * np.abs(x - fx) / 260.0 - 0.15 * (y - 560) / 160.0, 0.45, 1.0)
    c.paint((0, 0, 0), blur(cover(body), 8) * 0.4)
    c.paint(np.stack([shade * 0.93, shade * 0.93, shade * 0.95], -1), cover(body, 1.2))
    for k in (-1, 1):
        fold = sd_segment(x, y, fx + k * 150, 600, fx + k * 190, HEIGHT, 3.0)
        c.paint((0.55, 0.56, 0.60), blur(cover(fold), 3) * 0.5 * cover(body))
    patch = np.hypot(x - (fx + 120), y - 660) - 22
    c.paint((0.12, 0.25, 0.60), cover(patch, 1.2))
    c.paint((0.95, 0.80, 0.25), cover(np.abs(patch + 6) - 1.6, 1.0))
    c.paint((0.80, 0.20, 0.20), cover(sd_segment(x, y, fx + 104, 668, fx + 136, 650, 2.0), 1.0))
    # The helmet shell: a white ring round the head with a dark inner lining, sitting on
    # a blue-grey metal collar.
    hcx, hcy = fx, (top + chin) / 2.0 + 8
    hrx, hry = (face[:, 0].max() - face[:, 0].min()) / 2.0 + 50, (chin - top) / 2.0 + 52
    collar = sd_ellipse(x, y, hcx, hcy + hry - 6, hrx * 0.85, 30)
    c.paint(lerp((0.62, 0.68, 0.80), (0.28, 0.32, 0.42), np.clip((y - (hcy + hry - 36)) / 64.0, 0, 1)),
            cover(collar, 1.2))
    outer = sd_ellipse(x, y, hcx, hcy, hrx, hry)
    inner = sd_ellipse(x, y, hcx, hcy + 6, hrx - 20, hry - 20)
    c.paint((0, 0, 0), blur(cover(outer), 10) * 0.45)
    lit = np.clip(1.0 - 0.5 * ((x - hcx + 0.4 * hrx) ** 2 + (y - hcy + 0.5 * hry) ** 2) / (hrx * hry * 1.6), 0.55, 1.0)
    c.paint(np.stack([lit, lit, lit * 1.02], -1).clip(0, 1), cover(outer, 1.2))
    c.paint(lerp((0.10, 0.10, 0.13), (0.22, 0.22, 0.26), np.clip((y - hcy + hry) / (2 * hry), 0, 1)),
            cover(inner, 1.2))
    # The raised gold visor over the top of the helmet.
    visor = np.maximum(sd_ellipse(x, y, hcx, hcy, hrx + 3, hry + 3), y - (hcy - hry * 0.62))
    c.paint(lerp((1.0, 0.86, 0.45), (0.60, 0.40, 0.10), np.clip((y - (hcy - hry)) / (0.4 * hry), 0, 1)), cover(visor, 1.2))
    c.paint((1.0, 1.0, 1.0), cover(sd_ellipse(x, y, hcx - 0.35 * hrx, hcy - 0.86 * hry, 0.25 * hrx, 5), 3.0) * 0.6 * cover(visor))
    return hcx, hcy, hrx, hry, inner


def head(c, d, inner):
    """The face of the reference face, shaded, with hair under a cap, eyes, brows, nose and
    lips; everything clipped to the helmet's opening."""
    x, y = c.x, c.y
    clip = cover(inner, 1.2)
    face = hull(d[80:108])
    fd = sd_polygon(face, x, y)
    fx, fy = float(d[48][0]), float(d[48][1])
    # Neck.
    neck = sd_ellipse(x, y, fx, d[98][1] + 40, 62, 70)
    c.paint((0.70, 0.52, 0.42), cover(neck, 1.2) * clip)
    # Skin: warm, lighter in the middle, shaded toward the outline and under the chin.
    r = np.clip(-fd / 60.0, 0, 1)
    skin = lerp((0.72, 0.53, 0.43), (0.93, 0.76, 0.65), r ** 0.6)
    skin = skin * (1.0 - 0.08 * np.clip((x - fx) / 120.0, 0, 1))[..., None]  # light from the left
    c.paint(skin, cover(fd, 1.2) * clip)
    # Cheeks.
    for k in (114, 134):
        c.paint((0.90, 0.45, 0.42), np.exp(-((x - d[k][0]) ** 2 + (y - d[k][1]) ** 2) / (2 * 22.0 ** 2)) * 0.25 * clip)
    # Hair: dark brown over the skull, its hairline waving over the forehead.
    brows_top = float(d[20:40, 1].min())
    fw = float(d[80:108, 0].max() - d[80:108, 0].min())
    skull = sd_ellipse(x, y, fx, brows_top - 10, fw / 2 + 6, 0.55 * fw)
    hair = np.maximum(skull, y - (brows_top - 22 + 8 * np.cos((x - fx) / 30.0)))
    c.paint((0, 0, 0), blur(cover(hair), 3) * 0.35 * clip * (fd < 0))
    c.paint(lerp((0.34, 0.22, 0.14), (0.16, 0.10, 0.07), np.clip((y - brows_top + 120) / 110.0, 0, 1)),
            cover(hair, 1.2) * clip)
    # Eyes: white, iris, pupil, a glint; the upper lid drawn darker.
    for ring, centre in ((list(range(0, 6)) + [9, 8, 7, 6], 169), (list(range(10, 16)) + [19, 18, 17, 16], 170)):
        eye = sd_polygon(d[ring], x, y)
        ex, ey = d[centre]
        c.paint((0.95, 0.93, 0.90), cover(eye, 0.8))
        iris = np.hypot(x - ex, y - ey)
        c.paint(lerp((0.35, 0.52, 0.62), (0.16, 0.26, 0.34), np.clip(iris / 7.0, 0, 1)), cover(iris - 7.0, 0.8) * cover(eye, 0.8))
        c.paint((0.05, 0.05, 0.06), cover(iris - 3.0, 0.8) * cover(eye, 0.8))
        c.paint((1.0, 1.0, 1.0), cover(np.hypot(x - ex + 2, y - ey + 2) - 1.4, 0.8))
        c.paint((0.25, 0.15, 0.12), cover(np.abs(eye) - 1.1, 0.8) * (y < ey))
    # Brows.
    for lo in (20, 30):
        c.paint((0.28, 0.18, 0.12), cover(sd_polygon(d[lo:lo + 10], x, y), 1.0) * 0.9)
    # Nose: a soft shadow along the side and under the tip, nostrils.
    c.paint((0.55, 0.36, 0.30), np.exp(-((x - d[47][0] - 2) ** 2 / 30.0 + (y - d[47][1]) ** 2 / 60.0)) * 0.35)
    c.paint((0.55, 0.36, 0.30), np.exp(-((x - fx) ** 2 / 180.0 + (y - d[49][1] + 2) ** 2 / 12.0)) * 0.35)
    for k in (44, 47):
        c.paint((0.35, 0.20, 0.18), cover(sd_ellipse(x, y, (d[k][0] + fx) / 2, d[49][1] - 4, 4.5, 2.5), 1.0) * 0.7)
    # Lips: rose, the upper lip darker, a highlight on the lower one.
    lips = sd_polygon(d[list(range(50, 59)) + list(range(79, 72, -1))], x, y)
    upper = sd_polygon(d[list(range(50, 59)) + list(range(72, 65, -1))], x, y)
    c.paint((0.78, 0.40, 0.42), cover(lips, 1.0))
    c.paint((0.62, 0.28, 0.32), cover(upper, 1.0))
    c.paint((0.40, 0.16, 0.18), cover(np.abs(sd_polygon(d[list(range(59, 66)) + [58] + list(range(72, 65, -1)) + [50]], x, y)) - 0.8, 0.8))
    c.paint((1.0, 0.85, 0.85), cover(sd_ellipse(x, y, fx - 6, d[76][1] - 8, 10, 2.5), 2.0) * 0.45)
    return fd


def main():
    d = reference_dense_face()
    rng = np.random.default_rng(11)
    c = Canvas(WIDTH, HEIGHT)
    scenery(c, rng)
    _, _, _, _, inner = suit(c, d)
    fd = head(c, d, inner)
    image = np.dstack([np.clip(c.rgb, 0, 1), np.ones((HEIGHT, WIDTH))])
    # Mask: the face inside its outline, its edge feathered over 12 pixels inwards.
    mask = np.clip(-fd / 12.0, 0.0, 1.0)
    res = os.path.join(HERE, 'res')
    os.makedirs(res, exist_ok=True)
    write_png(os.path.join(res, 'portrait.png'), image)
    write_png(os.path.join(res, 'portrait_mask.png'), np.dstack([mask, mask, mask, np.ones_like(mask)]))
    with open(os.path.join(res, 'portrait_points.txt'), 'w') as out:
        for i, (px, py) in enumerate(d):
            out.write('%.6f,%.6f,%s' % (px / WIDTH, py / HEIGHT, '\n' if i % 4 == 3 else ''))
        out.write('\n')
    if '--skin' in sys.argv:
        skin = image[..., :3][mask > 0.99]
        print('MaterialSkinMean %d, %d, %d' % tuple(np.round(np.median(skin, axis=0) * 255)))


if __name__ == '__main__':
    main()
