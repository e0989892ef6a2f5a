#!/usr/bin/python3
"""Draws the face-fuse sample: a flat-colour portrait of the reference face, its mask and
its face-point file. Run with /usr/bin/python3 (numpy) from any folder; commit the files."""
import os
import re
import struct
import zlib

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, '..', '..', '..'))
WIDTH, HEIGHT = 360, 480
SCALE, TX, TY = 0.3, 30.0, -20.0  # reference frame (1000 x 1500) to portrait pixels


def reference_dense_face():
    text = open(os.path.join(ROOT, 'src', 'face', 'FaceReferenceData.cpp')).read()
    block = text[text.index('RefDenseFace77['):]
    rows = re.findall(r'\{([-0-9.]+)f, ([-0-9.]+)f\}', block)[:171]
    points = np.array([[float(x) * 1000.0 * SCALE + TX, float(y) * 1500.0 * SCALE + TY] for x, y in rows])
    return points


def inside(polygon, xs, ys):
    result = np.zeros(xs.shape, dtype=bool)
    n = len(polygon)
    for i in range(n):
        (x1, y1), (x2, y2) = polygon[i - 1], polygon[i]
        crosses = (y1 > ys) != (y2 > ys)
        with np.errstate(divide='ignore', invalid='ignore'):
            cx = x1 + (ys - y1) * (x2 - x1) / (y2 - y1)
        result ^= crosses & (xs < cx)
    return result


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


def write_png(path, rgba):
    height, width, _ = rgba.shape
    raw = b''.join(b'\x00' + rgba[y].tobytes() for y in range(height))
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff)
    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    open(path, 'wb').write(png)


def main():
    d = reference_dense_face()
    ys, xs = np.mgrid[0:HEIGHT, 0:WIDTH] + 0.5
    image = np.zeros((HEIGHT, WIDTH, 4), dtype=np.uint8)
    image[..., 0] = 70
    image[..., 1] = (90 + 80 * ys / HEIGHT).astype(np.uint8)
    image[..., 2] = 150
    image[..., 3] = 255
    face = hull(d[80:108])
    image[inside(face, xs, ys)] = (225, 180, 150, 255)
    features = [
        (list(range(0, 6)) + [9, 8, 7, 6], (60, 40, 30)),
        (list(range(10, 16)) + [19, 18, 17, 16], (60, 40, 30)),
        (list(range(20, 30)), (90, 60, 40)),  # brows run round in the dense layout
        (list(range(30, 40)), (90, 60, 40)),
        (list(range(50, 59)) + list(range(79, 72, -1)), (190, 60, 70)),
    ]
    for indices, colour in features:
        image[inside(d[indices], xs, ys)] = colour + (255,)
    # Mask: the face inside its outline, its edge feathered over 12 pixels.
    centre = d[48]
    mask = np.zeros((HEIGHT, WIDTH), dtype=np.float64)
    for step in range(12):
        shrink = 1.0 - 0.012 * step
        mask += inside([tuple(centre + (np.array(p) - centre) * shrink) for p in face], xs, ys)
    mask = (mask / 12.0 * 255.0).round().astype(np.uint8)
    mask_rgba = np.dstack([mask, mask, mask, np.full_like(mask, 255)])
    res = os.path.join(HERE, 'res')
    os.makedirs(res, exist_ok=True)
    write_png(os.path.join(res, 'portrait.png'), image)
    write_png(os.path.join(res, 'portrait_mask.png'), mask_rgba)
    with open(os.path.join(res, 'portrait_points.txt'), 'w') as out:
        for i, (x, y) in enumerate(d):
            out.write('%.6f,%.6f,%s' % (x / WIDTH, y / HEIGHT, '\n' if i % 4 == 3 else ''))
        out.write('\n')


if __name__ == '__main__':
    main()
