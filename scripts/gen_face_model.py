#!/usr/bin/python3
"""Writes the fitted face model (src/nuvik/FaceModelData.cpp) and its texture-layout
picture (docs/face_model_uv.png).

The model is the canonical face geometry of MediaPipe Face Mesh (Apache-2.0, see
docs/third_party_notices.md): 468 vertices with texture coordinates and 898 triangles,
the same face scripts/gen_face_reference.py builds the reference tables from.

Written for the fitter (nuvik::MorphableModel):
  * vertices: x, y, z in centimetres in the camera's axes (x right, y down, z away from
    the viewer; the source has y up and z toward the viewer) and u, v of the texture
    (v = 0 at the top row of the material image);
  * triangles: wound counter-clockwise on the screen for a face seen from the front
    (positive (b - a) x (c - a) in pixel coordinates with y down), so a draw with
    back-face culling keeps the visible side;
  * the 106 points of the face contour that the live part builds from the 77 tracked
    landmarks (the layout of docs/face_points_106.png) as points of the model, with a
    weight each: a contour point that is a copy of a tracked landmark is that
    landmark's point (the MeshToLandmarks77 terms of gen_face_reference.py taken in
    3D), weight 1; the others (interpolated or extrapolated) weight 0;
  * the still-image detector's 106 landmarks as points of the model (the
    MeshToLandmarks106 terms taken in 3D), all trusted;
  * a checksum (FNV-1a, 32 bits) over the vertex floats and the indices, which the
    fitter checks when it loads the model.

Usage: gen_face_model.py PACKED_ASSETS_DATA [OUTPUT_CPP [OUTPUT_PNG]]
PACKED_ASSETS_DATA is package/face_mesh_solution_packed_assets.data of
`npm pack @mediapipe/face_mesh@0.4.1657299874`.
"""
import os
import struct
import sys
import zlib

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_face_reference as ref  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")

# Contour points that are copies of tracked landmarks (contour point: landmark of the
# 77-point layout), read off BuildFaceContour (src/face/FaceContour.cpp); every other
# contour point is interpolated or extrapolated from them.
CONTOUR_COPIES = {
    0: 26, 5: 27, 10: 28, 16: 29, 22: 30, 27: 31, 32: 32,           # jaw
    33: 0, 35: 1, 38: 2, 40: 3, 44: 10, 46: 9, 48: 12, 50: 11,      # brows
    51: 4, 53: 5, 55: 6, 57: 7, 59: 8, 61: 15, 63: 14, 65: 13, 67: 16, 69: 17,  # eyes
    74: 21, 77: 18, 80: 19, 83: 20,                                 # nose
    86: 22, 87: 33, 88: 34, 89: 23, 90: 35, 91: 36, 92: 24, 94: 37, 95: 25, 96: 38,
    98: 22, 99: 39, 100: 40, 101: 41, 102: 24, 103: 42, 104: 43, 105: 44,  # lips
}


def load_model(path):
    data = open(path, "rb").read()[ref.GEOMETRY_RANGE[0]:ref.GEOMETRY_RANGE[1]]
    if len(data) != ref.GEOMETRY_RANGE[1] - ref.GEOMETRY_RANGE[0]:
        sys.exit("%s: file too short for the canonical geometry" % path)
    meshes = [v for f, t, v in ref._fields(data) if f == 1 and t == 2]
    if not meshes:
        sys.exit("%s: no canonical mesh in the geometry metadata" % path)
    floats, indices = [], []
    for f, t, v in ref._fields(meshes[0]):
        if f == 3 and t == 5:
            floats.append(struct.unpack("<f", v)[0])
        elif f == 3 and t == 2:
            floats.extend(struct.unpack("<%df" % (len(v) // 4), v))
        elif f == 4 and t == 0:
            indices.append(v)
        elif f == 4 and t == 2:
            i = 0
            while i < len(v):
                r, i = ref._varint(v, i)
                indices.append(r)
    if len(floats) != 468 * 5 or len(indices) != 898 * 3:
        sys.exit("%s: expected 468 vertices and 898 triangles, found %d floats and %d indices"
                 % (path, len(floats), len(indices)))
    v = np.array(floats, dtype=np.float32).reshape(468, 5)
    v[:, 1] = -v[:, 1]
    v[:, 2] = -v[:, 2]
    tris = np.array(indices, dtype=np.int64).reshape(898, 3)
    x, y = v[:, 0].astype(np.float64), v[:, 1].astype(np.float64)
    a = ((x[tris[:, 1]] - x[tris[:, 0]]) * (y[tris[:, 2]] - y[tris[:, 0]])
         - (x[tris[:, 2]] - x[tris[:, 0]]) * (y[tris[:, 1]] - y[tris[:, 0]]))
    if (a < 0).sum() > (a > 0).sum():
        tris = tris[:, [0, 2, 1]]
    return v, tris


def model_points(v, table):
    out = np.zeros((len(table), 3))
    for k, terms in enumerate(table):
        for vert, w in terms:
            out[k] += w * v[vert, :3].astype(np.float64)
    return out.astype(np.float32)


def contour_points(v, path):
    """The contour's points on the model and their weights, and the still-image
    detector's 106 landmarks on the model."""
    mesh2d = ref.load_canonical_mesh(path)
    t77, t106 = ref.table77(mesh2d), ref.table106(mesh2d)
    table = [t77[CONTOUR_COPIES[k]] if k in CONTOUR_COPIES else t106[k] for k in range(106)]
    weights = [1.0 if k in CONTOUR_COPIES else 0.0 for k in range(106)]
    return model_points(v, table), weights, model_points(v, t106)


def fnv1a(data, h=0x811C9DC5):
    for b in data:
        h = ((h ^ b) * 0x01000193) & 0xFFFFFFFF
    return h


def g9(x):
    s = "%.9g" % float(x)
    if "e" not in s and "." not in s:
        s += ".0"
    return s + "f"


def write_cpp(v, tris, contour, weights, landmarks, out):
    checksum = fnv1a(v.astype("<f4").tobytes() + tris.astype("<u2").tobytes())
    lines = [
        "// Generated by scripts/gen_face_model.py from the canonical face geometry of",
        "// MediaPipe Face Mesh (Apache-2.0; see docs/third_party_notices.md). Do not edit.",
        '#include "nuvik/FaceModelData.h"',
        "",
        "namespace nuvik {",
        "namespace {",
        "",
        "// x, y, z (cm; x right, y down, z away from the viewer), u, v.",
        "const float kVertices[%d * 5] = {" % len(v),
    ]
    for i, row in enumerate(v):
        lines.append("    %s,  // %d" % (", ".join(g9(c) for c in row), i))
    lines += ["};", "", "const uint16_t kTriangles[%d * 3] = {" % len(tris)]
    for i, t in enumerate(tris):
        lines.append("    %d, %d, %d,  // %d" % (t[0], t[1], t[2], i))
    lines += ["};", "", "// The 106 contour points on the model (x, y, z).",
              "const float kContour[106 * 3] = {"]
    for i, p in enumerate(contour):
        lines.append("    %s,  // %d" % (", ".join(g9(c) for c in p), i))
    lines += ["};", "", "// The still-image detector's 106 landmarks on the model (x, y, z).",
              "const float kLandmarks[106 * 3] = {"]
    for i, p in enumerate(landmarks):
        lines.append("    %s,  // %d" % (", ".join(g9(c) for c in p), i))
    lines += ["};", "", "const float kContourWeights[106] = {"]
    for i in range(0, 106, 16):
        lines.append("    " + ", ".join(g9(w) for w in weights[i:i + 16]) + ",")
    lines += ["};", "", "}  // namespace", "",
              "const FaceModelData& CanonicalFaceModelData() {",
              "    static const FaceModelData data{%d, kVertices, %d, kTriangles, 106, kContour,"
              % (len(v), len(tris)),
              "                                    kContourWeights, kLandmarks, 0x%08Xu};" % checksum,
              "    return data;", "}", "", "}  // namespace nuvik", ""]
    with open(out, "w") as f:
        f.write("\n".join(lines))


# ---------------------------------------------------------------- layout picture
def write_png(path, rgb):
    h, w, _ = rgb.shape
    raw = b"".join(b"\x00" + rgb[y].tobytes() for y in range(h))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def draw_line(img, p, q, colour, width=1):
    n = int(max(abs(q[0] - p[0]), abs(q[1] - p[1]))) + 1
    for t in np.linspace(0.0, 1.0, n + 1):
        x = p[0] + (q[0] - p[0]) * t
        y = p[1] + (q[1] - p[1]) * t
        x0, y0 = int(round(x)) - width // 2, int(round(y)) - width // 2
        img[max(y0, 0):max(y0 + width, 0), max(x0, 0):max(x0 + width, 0)] = colour


# Outlines of the features in the face mesh's vertex numbering.
FEATURES = [
    ((0, 160, 230), [33, 246, 161, 160, 159, 158, 157, 173, 133, 155, 154, 153, 145, 144, 163, 7, 33]),
    ((0, 160, 230), [263, 466, 388, 387, 386, 385, 384, 398, 362, 382, 381, 380, 374, 373, 390, 249, 263]),
    ((150, 90, 20), [70, 63, 105, 66, 107, 55, 65, 52, 53, 46, 70]),
    ((150, 90, 20), [300, 293, 334, 296, 336, 285, 295, 282, 283, 276, 300]),
    ((20, 150, 40), [168, 197, 5, 4, 1, 19, 94, 2, 164]),
    ((20, 150, 40), [98, 97, 2, 326, 327]),
    ((210, 30, 60), [61, 185, 40, 39, 37, 0, 267, 269, 270, 409, 291, 375, 321, 405, 314, 17, 84, 181, 91, 146, 61]),
    ((210, 30, 60), [78, 191, 80, 81, 82, 13, 312, 311, 310, 415, 308, 324, 318, 402, 317, 14, 87, 178, 88, 95, 78]),
]


def write_picture(v, tris, out, size=1024):
    img = np.full((size, size, 3), 255, dtype=np.uint8)
    for k in range(0, 11):  # grid every 0.1
        c = int(round(k * (size - 1) / 10))
        img[:, c] = (205, 205, 205)
        img[c, :] = (205, 205, 205)
    uv = v[:, 3:5].astype(np.float64) * (size - 1)
    for t in tris:
        for a, b in ((t[0], t[1]), (t[1], t[2]), (t[2], t[0])):
            draw_line(img, uv[a], uv[b], (150, 150, 150))
    for colour, chain in FEATURES:
        for a, b in zip(chain[:-1], chain[1:]):
            draw_line(img, uv[a], uv[b], colour, 3)
    write_png(out, img)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out_cpp = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "src", "nuvik", "FaceModelData.cpp")
    out_png = sys.argv[3] if len(sys.argv) > 3 else os.path.join(ROOT, "docs", "face_model_uv.png")
    v, tris = load_model(sys.argv[1])
    contour, weights, landmarks = contour_points(v, sys.argv[1])
    write_cpp(v, tris, contour, weights, landmarks, out_cpp)
    write_picture(v, tris, out_png)


if __name__ == "__main__":
    main()
