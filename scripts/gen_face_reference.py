#!/usr/bin/python3
"""Writes the reference face tables of the face model (src/face/FaceReferenceData.cpp).

Canonical face: the 468-point canonical face geometry of MediaPipe Face Mesh
(Apache-2.0, see docs/third_party_notices.md), projected frontally (x right, y down)
into the reference frame of 1000 x 1500 units: X = 500 + 40 x, Y = 654.4 - 40 y, so the
eye line lies at Y = 548 and the chin at about 1030. Every table is then divided by
1000 (x) and 1500 (y) to the unit square of the reference face.

From that face the script derives, in this order:
  * the 77- and 106-point landmarks, through fixed tables of mesh vertices and weights
    (MeshToLandmarks77/106; the live tracker maps its 468-point mesh with the same
    tables); the reference set of the 77-point model leaves points 69-76 at zero;
  * rows 0-39 of the dense face (eye lids and brows resampled along the mesh contours);
  * rows 40-79 by the 106-point region rules (equal for both models, as the rules
    agree on this face);
  * rows 80-309 by the region rules of each model (the same rules the engine runs),
    so interpolating the reference landmarks gives the reference dense face back;
  * RefEyeShape, RefBrowShape (rows 0-19 and 20-39), RefInnerLipOpen (rows 59-72) and
    RefInnerLipClosed (the inner lips met at their middle line);
  * the triangle tables: one constrained Delaunay triangulation of the dense points
    (eye lids, brows, lips and the outline rings as constraints), the 14 inner-mouth
    triangles put in place of the mouth interior, sorted from the face centre out:
    DenseFaceTriangles = the first 545 (the first 310 are the inner face used by the
    re-triangulated clip), PosedFaceTriangles = the first 408.

Usage: gen_face_reference.py PACKED_ASSETS_DATA [OUTPUT_CPP]
PACKED_ASSETS_DATA is package/face_mesh_solution_packed_assets.data of
`npm pack @mediapipe/face_mesh@0.4.1657299874`; the canonical geometry is its bytes
[3737848, 3757224) (geometry_pipeline_metadata_landmarks.binarypb).
"""
import struct
import sys

import numpy as np

GEOMETRY_RANGE = (3737848, 3757224)
SCALE = 40.0
ORIGIN = (500.0, 654.4)
FRAME_W, FRAME_H = 1000.0, 1500.0


# ---------------------------------------------------------------- protobuf reading
def _varint(b, i):
    r = s = 0
    while True:
        c = b[i]
        i += 1
        r |= (c & 0x7F) << s
        s += 7
        if c < 0x80:
            return r, i


def _fields(b):
    i = 0
    while i < len(b):
        key, i = _varint(b, i)
        f, t = key >> 3, key & 7
        if t == 0:
            v, i = _varint(b, i)
        elif t == 2:
            n, i = _varint(b, i)
            v = b[i:i + n]
            i += n
        elif t == 5:
            v = b[i:i + 4]
            i += 4
        elif t == 1:
            v = b[i:i + 8]
            i += 8
        else:
            raise ValueError("unsupported wire type %d" % t)
        yield f, t, v


def load_canonical_mesh(path):
    data = open(path, "rb").read()[GEOMETRY_RANGE[0]:GEOMETRY_RANGE[1]]
    if len(data) != GEOMETRY_RANGE[1] - GEOMETRY_RANGE[0]:
        sys.exit("%s: file too short for the canonical geometry" % path)
    meshes = [v for f, t, v in _fields(data) if f == 1 and t == 2]
    if not meshes:
        sys.exit("%s: no canonical mesh in the geometry metadata" % path)
    floats = []
    for f, t, v in _fields(meshes[0]):
        if f == 3 and t == 5:
            floats.append(struct.unpack("<f", v)[0])
        elif f == 3 and t == 2:
            floats.extend(struct.unpack("<%df" % (len(v) // 4), v))
    if len(floats) != 468 * 5:
        sys.exit("%s: expected 468 vertices of 5 floats, found %d floats" % (path, len(floats)))
    xyz = np.array(floats, dtype=np.float64).reshape(468, 5)[:, :3]
    return np.stack([ORIGIN[0] + SCALE * xyz[:, 0], ORIGIN[1] - SCALE * xyz[:, 1]], axis=1)


# ---------------------------------------------------------------- landmark tables
OVAL_LEFT = [162, 127, 234, 93, 132, 58, 172, 136, 150, 149, 176, 148, 152]
OVAL_RIGHT = [389, 356, 454, 323, 361, 288, 397, 365, 379, 378, 400, 377, 152]


def chain_points(mesh, chain, count):
    """count terms evenly by arc length along the vertex chain, ends included."""
    pts = mesh[chain]
    seg = np.linalg.norm(np.diff(pts, axis=0), axis=1)
    cum = np.concatenate([[0.0], np.cumsum(seg)])
    terms = []
    for k in range(count):
        s = cum[-1] * k / (count - 1)
        j = min(int(np.searchsorted(cum, s, side="right")) - 1, len(chain) - 2)
        t = (s - cum[j]) / seg[j]
        if t < 1e-6:
            terms.append([(chain[j], 1.0)])
        elif t > 1 - 1e-6:
            terms.append([(chain[j + 1], 1.0)])
        else:
            terms.append([(chain[j], 1.0 - t), (chain[j + 1], t)])
    return terms


def oval(mesh, count):
    """count points (odd) from the left end of OVAL over the chin (152) to the right end."""
    half = (count + 1) // 2
    left = chain_points(mesh, OVAL_LEFT, half)
    right = chain_points(mesh, OVAL_RIGHT, half)
    return left + list(reversed(right[:-1]))


def mid(a, b):
    return [(a, 0.5), (b, 0.5)]


def lerp_terms(a, b, t):
    out = {}
    for v, w in a:
        out[v] = out.get(v, 0.0) + w * (1 - t)
    for v, w in b:
        out[v] = out.get(v, 0.0) + w * t
    return [(v, w) for v, w in out.items()]


def one(v):
    return [(v, 1.0)]


def table77(mesh):
    t = [None] * 77
    t[0] = mid(70, 46); t[1] = one(105); t[2] = one(107); t[3] = one(52)
    t[4] = one(33); t[5] = one(159); t[6] = one(133); t[7] = one(145); t[8] = mid(159, 145)
    t[9] = mid(300, 276); t[10] = one(334); t[11] = one(336); t[12] = one(282)
    t[13] = one(263); t[14] = one(386); t[15] = one(362); t[16] = one(374); t[17] = mid(386, 374)
    t[18] = mid(129, 98); t[19] = one(2); t[20] = mid(327, 358); t[21] = one(1)
    t[22] = one(61); t[23] = one(0); t[24] = one(291); t[25] = one(17)
    outline = oval_short(mesh)
    for k, idx in enumerate([26, 47, 27, 48, 28, 49, 29, 50, 30, 51, 31, 52, 32]):
        t[idx] = outline[k]
    t[33] = one(40); t[34] = one(37); t[35] = one(267); t[36] = one(270)
    t[37] = one(314); t[38] = one(84)
    t[39] = one(80); t[40] = one(13); t[41] = one(310)
    t[42] = one(318); t[43] = one(14); t[44] = one(88)
    t[45] = one(65); t[46] = one(295)
    t[53] = one(160); t[54] = one(158); t[55] = one(153); t[56] = one(144)
    t[57] = one(387); t[58] = one(385); t[59] = one(380); t[60] = one(373)
    t[61] = one(91); t[62] = one(321); t[63] = one(78); t[64] = one(308)
    t[65] = one(82); t[66] = one(312); t[67] = one(87); t[68] = one(317)
    # Filled by the tracker, zero in the reference set: further outer-lip points
    # (70 and 71 on the upper lip, 69 and 72 on the lower lip) and four points around
    # the pupils (73-76).
    t[69] = one(181); t[70] = mid(40, 37); t[71] = mid(267, 270); t[72] = one(405)
    t[73] = mid(160, 144); t[74] = mid(158, 153); t[75] = mid(387, 373); t[76] = mid(385, 380)
    assert all(x is not None for x in t)
    return t


def oval_short(mesh):
    # 13 outline points from the temple at eye height (vertex 127) over the chin.
    half = 7
    left = chain_points(mesh, OVAL_LEFT[1:], half)
    right = chain_points(mesh, OVAL_RIGHT[1:], half)
    return left + list(reversed(right[:-1]))


def table106(mesh):
    t = [None] * 106
    for k, terms in enumerate(oval(mesh, 33)):
        t[k] = terms
    # Left brow: upper edge from the outer end, lower edge from the inner end back.
    for k, v in enumerate([70, 63, 105, 66, 107]):
        t[33 + k] = one(v)
    for k, v in enumerate([55, 65, 52, 53]):
        t[38 + k] = one(v)
    # Right brow: upper edge from the inner end, lower edge from the outer end back.
    for k, v in enumerate([336, 296, 334, 293, 300]):
        t[42 + k] = one(v)
    for k, v in enumerate([283, 282, 295, 285]):
        t[47 + k] = one(v)
    t[51] = one(33); t[52] = one(160); t[53] = one(159); t[54] = one(158); t[55] = one(133)
    t[56] = one(153); t[57] = one(145); t[58] = one(144); t[59] = mid(159, 145); t[60] = mid(159, 145)
    t[61] = one(362); t[62] = one(385); t[63] = one(386); t[64] = one(387); t[65] = one(263)
    t[66] = one(373); t[67] = one(374); t[68] = one(380); t[69] = mid(386, 374); t[70] = mid(386, 374)
    t[71] = one(168); t[72] = one(197); t[73] = one(5); t[74] = one(1)
    bridge = mid(133, 362)
    t[75] = lerp_terms(one(133), one(362), 1.0 / 3.0)
    t[85] = lerp_terms(one(133), one(362), 2.0 / 3.0)
    t[76] = lerp_terms(bridge, mid(129, 98), 2.0 / 3.0)
    t[84] = lerp_terms(bridge, mid(327, 358), 2.0 / 3.0)
    t[77] = one(129); t[78] = one(98); t[79] = one(97); t[80] = one(2)
    t[81] = one(326); t[82] = one(327); t[83] = one(358)
    t[86] = one(61); t[87] = one(40); t[88] = one(37); t[89] = one(0); t[90] = one(267); t[91] = one(270)
    t[92] = one(291); t[93] = one(321); t[94] = one(314); t[95] = one(17); t[96] = one(84); t[97] = one(91)
    t[98] = one(78); t[99] = one(81); t[100] = one(13); t[101] = one(311); t[102] = one(308)
    t[103] = one(402); t[104] = one(14); t[105] = one(178)
    assert all(x is not None for x in t)
    return t


def apply_terms(mesh, table):
    out = np.zeros((len(table), 2))
    for k, terms in enumerate(table):
        for v, w in terms:
            out[k] += w * mesh[v]
    return out


# ---------------------------------------------------------------- region rules
def curve(ctrl, n):
    """Lagrange polynomial through the control points in the frame of their chord."""
    ctrl = np.asarray(ctrl, dtype=np.float64)
    first = ctrl[0]
    d = ctrl[-1] - first
    length = abs(np.hypot(d[0], d[1]))
    if length < 0.001:
        length = 0.001
    c, s = d[0] / length, d[1] / length
    rel = ctrl - first
    u = rel[:, 0] * c + rel[:, 1] * s
    v = -rel[:, 0] * s + rel[:, 1] * c
    step = (u[-1] - u[0]) / (n - 1)
    out = np.zeros((n, 2))
    for k in range(n):
        uu = u[0] + k * step
        vv = 0.0
        for i in range(len(u)):
            b = 1.0
            for j in range(len(u)):
                if j == i:
                    continue
                den = u[i] - u[j]
                if abs(den) < 0.0001:
                    den = 0.0001
                b *= (uu - u[j]) / den
            vv += v[i] * b
        out[k] = (uu * c - vv * s + first[0], uu * s + vv * c + first[1])
    return out


def smooth_lines(ctrl, tension, segments):
    p = np.asarray(ctrl, dtype=np.float64)
    n = len(p)
    out = []
    for i in range(n - 1):
        p0 = p[max(i - 1, 0)]
        p1, p2 = p[i], p[i + 1]
        p3 = p[min(i + 2, n - 1)]
        m1 = tension * (p2 - p0)
        m2 = tension * (p3 - p1)
        for k in range(segments):
            t = k / segments
            t2, t3 = t * t, t * t * t
            out.append((2 * t3 - 3 * t2 + 1) * p1 + (t3 - 2 * t2 + t) * m1
                       + (-2 * t3 + 3 * t2) * p2 + (t3 - t2) * m2)
    out.append(p[-1])
    return np.array(out)


def mp(a, b):
    return (np.asarray(a) + np.asarray(b)) * 0.5


def lp(a, b, t):
    a = np.asarray(a)
    return a + (np.asarray(b) - a) * t


def lower_outer_lip(ctrl):
    s = smooth_lines(ctrl, 0.5, 6)
    picks = [5, 10, 15, 18]
    if len(s) > 22:
        picks += [21 + 5 * k for k in range((len(s) - 23) // 5 + 1)]
    return s[picks[:7]]


def forehead_arc(D, M, chin, left_temple, right_temple, eye_axis):
    h = eye_axis / np.hypot(*eye_axis)
    v = np.array([-h[1], h[0]])
    d = M - chin
    T = chin + 2.0 * np.dot(d, h) * h + 1.8 * np.dot(d, v) * v
    ql = (2.0 / 3.0) * T + (2.0 / 3.0) * left_temple - (1.0 / 3.0) * M
    qr = (2.0 / 3.0) * T + (2.0 / 3.0) * right_temple - (1.0 / 3.0) * M
    D[80:85] = curve([T, ql, left_temple], 5)
    D[85:89] = curve([T, qr, right_temple], 5)[1:5]


def rows_40_79_106(D, L):
    D[40] = mp(D[25], D[30]); D[41] = mp(L[75], L[85]); D[42] = mp(D[41], L[76]); D[43] = L[76]
    D[44] = mp(L[77], L[78]); D[45] = mp(L[84], D[41]); D[46] = L[84]; D[47] = mp(L[82], L[83])
    D[48] = L[74]; D[49] = L[80]
    D[50] = L[86]; D[51] = L[87]; D[52] = mp(L[87], L[88]); D[53] = L[88]; D[54] = L[89]
    D[55] = L[90]; D[56] = mp(L[90], L[91]); D[57] = L[91]; D[58] = L[92]
    D[59:63] = curve([L[86], L[99], L[100]], 5)[1:5]
    D[63:66] = curve([L[100], L[101], L[92]], 5)[1:4]
    D[66:70] = curve([L[86], L[105], L[104]], 5)[1:5]
    D[70:73] = curve([L[104], L[103], L[92]], 5)[1:4]
    D[73:80] = lower_outer_lip([L[86], L[97], L[96], L[95], L[94], L[93], L[92]])


def outline77(D, L):
    forehead_arc(D, mp(L[6], L[15]), L[29], L[26], L[32], L[15] - L[6])
    c1 = curve([L[26], L[27], L[28]], 8)
    D[84] = c1[1]; D[89:93] = c1[2:6]
    D[93:99] = curve([L[27], L[28], L[29]], 8)[2:8]
    D[99:105] = curve([L[29], L[30], L[31]], 8)[1:7]
    c4 = curve([L[30], L[31], L[32]], 8)
    D[105:108] = c4[3:6]; D[88] = c4[6]


def outline106(D, L):
    forehead_arc(D, mp(D[5], D[10]), L[16], L[1], L[31], D[10] - D[5])
    jaw = [L[2], L[3], L[4], L[6], L[8], L[10], L[11], mp(L[12], L[13]), L[14], L[16],
           L[18], mp(L[19], L[20]), L[21], L[22], L[24], L[26], L[28], L[29], L[30]]
    D[89:108] = jaw


def rows_108_up(D):
    D[108:113] = curve([D[82], mp(D[40], D[80]), D[86]], 7)[1:6]
    cheek(D, +1)
    cheek(D, -1)
    P = mp(D[54], D[49])
    D[153:155] = curve([D[120], P], 4)[1:3]; D[155] = P; D[156:158] = curve([P, D[140]], 4)[1:3]
    A = lp(D[74], D[96], 0.4); B = lp(D[78], D[100], 0.4); C = lp(D[76], D[98], 0.3333)
    D[158:163] = curve([D[123], A, C], 7)[1:6]; D[163] = C; D[164:169] = curve([C, B, D[143]], 7)[1:6]
    D[171:175] = 0.0
    D[175:184] = curve([D[84], D[83], D[82], D[81], D[80]], 9)
    D[184:192] = curve([D[80], D[85], D[86], D[87], D[88]], 9)[1:9]
    c = [lp(D[80], D[40], k / 6.0) for k in range(1, 6)]
    D[192] = mp(D[181], c[0]); D[193] = c[0]; D[194] = mp(c[0], D[185])
    D[195] = mp(D[180], c[1]); D[196] = c[1]; D[197] = mp(c[1], D[186])
    D[198] = lp(D[179], c[2], 1 / 3.0); D[199] = lp(D[179], c[2], 2 / 3.0); D[200] = c[2]
    D[201] = lp(c[2], D[187], 1 / 3.0); D[202] = lp(c[2], D[187], 2 / 3.0)
    D[203] = lp(D[178], c[3], 1 / 3.0); D[204] = lp(D[178], c[3], 2 / 3.0); D[205] = c[3]
    D[206] = lp(c[3], D[188], 1 / 3.0); D[207] = lp(c[3], D[188], 2 / 3.0)
    for k in range(3):
        D[208 + k] = lp(D[177], c[4], (k + 1) / 4.0)
        D[212 + k] = lp(c[4], D[189], (k + 1) / 4.0)
    D[211] = c[4]
    for ring, f in enumerate([0.1, 0.2, 0.3]):
        for k in range(28):
            D[215 + 28 * ring + k] = D[80 + k] + (D[80 + k] - D[48]) * f
    A = lp(D[74], D[96], 0.7); B = lp(D[76], D[98], 0.6666); C = lp(D[78], D[100], 0.7)
    D[299:304] = curve([D[124], A, B], 7)[1:6]; D[304] = B; D[305:310] = curve([B, C, D[144]], 7)[1:6]


def cheek(D, side):
    if side > 0:
        j = {89: 89, 90: 90, 91: 91, 92: 92, 93: 93, 94: 94, 42: 42, 43: 43, 44: 44, 50: 50,
             7: 7, 84: 84}
        o = 113
        other = 58
    else:
        j = {89: 107, 90: 106, 91: 105, 92: 104, 93: 103, 94: 102, 42: 45, 43: 46, 44: 47,
             50: 58, 7: 18, 84: 88}
        o = 133
        other = 50
    K = D[j[50]] + 0.1 * (D[j[50]] - D[other])  # just outside the mouth corner
    D[o + 0:o + 4] = curve([D[j[89]], D[j[43]]], 6)[1:5]
    D[o + 4:o + 7] = curve([D[j[90]], D[j[44]]], 5)[1:4]
    D[o + 7:o + 10] = curve([mp(D[j[44]], D[j[50]]), D[j[91]]], 4)[0:3]
    D[o + 10:o + 12] = curve([K, D[j[94]]], 4)[1:3]
    D[o + 12] = curve([D[o + 10], D[j[93]]], 3)[1]
    cc = curve([D[j[92]], K], 6)
    D[o + 13] = cc[2]; D[o + 14] = cc[4]
    D[o + 15:o + 20] = curve([mp(D[j[7]], D[o + 2]), D[j[84]], D[j[42]]], 7)[1:6]


# ---------------------------------------------------------------- triangulation
def _circum(p, a, b, c):
    ax, ay = p[a]; bx, by = p[b]; cx, cy = p[c]
    d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by))
    ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) + (cx * cx + cy * cy) * (ay - by)) / d
    uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) + (cx * cx + cy * cy) * (bx - ax)) / d
    return ux, uy, (ax - ux) ** 2 + (ay - uy) ** 2


def _orient(p, a, b, c):
    return (p[b][0] - p[a][0]) * (p[c][1] - p[a][1]) - (p[b][1] - p[a][1]) * (p[c][0] - p[a][0])


def delaunay(points, ids):
    p = {i: tuple(points[i]) for i in ids}
    p[-1], p[-2], p[-3] = (-1e5, -1e5), (1e5, -1e5), (0.0, 1e5)
    tris = {(-1, -2, -3): _circum(p, -1, -2, -3)}
    for i in ids:
        x, y = p[i]
        bad = [t for t, (ux, uy, r2) in tris.items() if (x - ux) ** 2 + (y - uy) ** 2 < r2]
        edges = {}
        for t in bad:
            for e in ((t[0], t[1]), (t[1], t[2]), (t[2], t[0])):
                k = tuple(sorted(e))
                edges[k] = edges.get(k, 0) + 1
            del tris[t]
        for t in bad:
            for a, b in ((t[0], t[1]), (t[1], t[2]), (t[2], t[0])):
                if edges[tuple(sorted((a, b)))] == 1:
                    tri = (a, b, i) if _orient(p, a, b, i) > 0 else (b, a, i)
                    tris[tri] = _circum(p, *tri)
    return p, [t for t in tris if min(t) >= 0]


def _cross(p, a, b, c, d):
    def o(u, v, w):
        return _orient(p, u, v, w)
    return o(a, b, c) * o(a, b, d) < 0 and o(c, d, a) * o(c, d, b) < 0


def enforce(p, tris, a, b):
    for _ in range(2000):
        edges = {}
        for t in tris:
            for e in ((t[0], t[1]), (t[1], t[2]), (t[2], t[0])):
                edges.setdefault(tuple(sorted(e)), []).append(t)
        if tuple(sorted((a, b))) in edges:
            return tris
        flipped = False
        for (c, d), ts in edges.items():
            if len(ts) != 2 or a in (c, d) or b in (c, d) or not _cross(p, a, b, c, d):
                continue
            e = [v for v in ts[0] if v not in (c, d)][0]
            f = [v for v in ts[1] if v not in (c, d)][0]
            # the quad c, e, d, f must be convex to flip
            if _orient(p, e, f, c) * _orient(p, e, f, d) >= 0:
                continue
            tris = [t for t in tris if t not in ts]
            for tri in ((e, f, c), (e, f, d)):
                tris.append(tri if _orient(p, *tri) > 0 else (tri[0], tri[2], tri[1]))
            flipped = True
            break
        if not flipped:
            raise RuntimeError("cannot enforce edge %d-%d" % (a, b))
    raise RuntimeError("edge %d-%d: no convergence" % (a, b))


def inside(poly, x, y):
    c = False
    n = len(poly)
    for i in range(n):
        x1, y1 = poly[i]; x2, y2 = poly[(i + 1) % n]
        if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
            c = not c
    return c


INNER_MOUTH = [(50, 59, 66), (59, 60, 66), (60, 61, 67), (60, 67, 66), (61, 62, 68), (67, 61, 68),
               (62, 63, 70), (68, 62, 69), (69, 62, 70), (63, 64, 71), (70, 63, 71), (64, 65, 72),
               (71, 64, 72), (65, 58, 72)]


def loops():
    ring0 = [84, 83, 82, 81, 80, 85, 86, 87, 88] + list(range(107, 88, -1))
    inner = [175] + list(range(89, 108)) + list(range(191, 175, -1))
    return {
        "left eye": [0, 1, 2, 3, 4, 5, 9, 8, 7, 6],
        "right eye": [10, 11, 12, 13, 14, 15, 19, 18, 17, 16],
        "left brow": list(range(20, 30)),
        "right brow": list(range(30, 40)),
        "outer lip": list(range(50, 59)) + list(range(79, 72, -1)),
        "inner lip": [50] + list(range(59, 66)) + [58] + list(range(72, 65, -1)),
        "face": inner,
        "ring1": [k + 135 for k in ring0],
        "ring2": [k + 163 for k in ring0],
        "ring3": [k + 191 for k in ring0],
    }


def triangulate(D):
    # The forehead arc 80-88 coincides with every second point of the forehead grid and
    # the forehead line 108-112 crosses the grid (its middle point is the grid centre):
    # neither takes part.
    ids = [i for i in range(310) if not (80 <= i <= 88 or 108 <= i <= 112 or 171 <= i <= 174)]
    p, tris = delaunay(D, ids)
    lp_ = loops()
    for name, loop in lp_.items():
        for k in range(len(loop)):
            tris = enforce(p, tris, loop[k], loop[(k + 1) % len(loop)])
    outer = [D[i] for i in lp_["ring3"]]
    mouth = [D[i] for i in lp_["inner lip"]]
    kept = []
    for t in tris:
        cx = sum(D[i][0] for i in t) / 3.0
        cy = sum(D[i][1] for i in t) / 3.0
        if inside(outer, cx, cy) and not inside(mouth, cx, cy):
            kept.append(t)
    kept += INNER_MOUTH
    # outwardness: the outline ring a triangle reaches, then the distance of its
    # centroid from the nose tip (in face proportions)
    def layer(i):
        return 0 if i < 215 or i >= 299 else 1 + (i - 215) // 28

    def key(t):
        cx = sum(D[i][0] for i in t) / 3.0 - D[48][0]
        cy = sum(D[i][1] for i in t) / 3.0 - D[48][1]
        return (max(layer(i) for i in t), cx * cx + cy * cy)

    kept.sort(key=key)
    return kept


def orient_like_reference(D, tris):
    out = []
    for t in tris:
        a, b, c = t
        if (D[b][0] - D[a][0]) * (D[c][1] - D[a][1]) - (D[b][1] - D[a][1]) * (D[c][0] - D[a][0]) < 0:
            t = (a, c, b)
        out.append(tuple(int(i) for i in t))
    return out


# ---------------------------------------------------------------- main
def build(mesh):
    t77 = table77(mesh)
    t106 = table106(mesh)
    L77 = apply_terms(mesh, t77)
    L106 = apply_terms(mesh, t106)

    base = np.zeros((310, 2))
    upper_l = chain_points(mesh, [33, 246, 161, 160, 159, 158, 157, 173, 133], 6)
    lower_l = chain_points(mesh, [33, 7, 163, 144, 145, 153, 154, 155, 133], 6)
    upper_r = chain_points(mesh, [362, 398, 384, 385, 386, 387, 388, 466, 263], 6)
    lower_r = chain_points(mesh, [362, 382, 381, 380, 374, 373, 390, 249, 263], 6)
    base[0:6] = apply_terms(mesh, upper_l)
    base[6:10] = apply_terms(mesh, lower_l[1:5])
    base[10:16] = apply_terms(mesh, upper_r)
    base[16:20] = apply_terms(mesh, lower_r[1:5])
    base[20:26] = apply_terms(mesh, chain_points(mesh, [70, 63, 105, 66, 107], 6))
    base[26:30] = apply_terms(mesh, chain_points(mesh, [55, 65, 52, 53, 46], 4))
    base[30:36] = apply_terms(mesh, chain_points(mesh, [336, 296, 334, 293, 300], 6))
    base[36:40] = apply_terms(mesh, chain_points(mesh, [276, 283, 282, 295, 285], 4))
    rows_40_79_106(base, L106)
    base[169] = L106[60]
    base[170] = L106[70]

    d106 = base.copy()
    outline106(d106, L106)
    rows_108_up(d106)
    d77 = base.copy()
    outline77(d77, L77)
    rows_108_up(d77)

    closed = np.zeros((14, 2))
    for k in range(7):
        m = mp(base[59 + k], base[66 + k])
        closed[k] = m
        closed[7 + k] = m
    ref77 = L77.copy()
    ref77[69:77] = 0.0

    tri = orient_like_reference(d106, triangulate(d106))
    if len(tri) < 545:
        sys.exit("triangulation gave %d triangles, fewer than 545" % len(tri))
    dense = tri[:545]
    posed = tri[:408]
    for t in INNER_MOUTH:
        if not any(set(t) == set(u) for u in dense):
            sys.exit("inner-mouth triangle %s missing" % (t,))
    return dict(d106=d106, d77=d77, L77=ref77, L77full=L77, L106=L106, closed=closed,
                t77=t77, t106=t106, dense=dense, posed=posed, mesh=mesh, total=len(tri))


def norm(a):
    a = np.asarray(a, dtype=np.float64).copy()
    a[:, 0] /= FRAME_W
    a[:, 1] /= FRAME_H
    return a


def fmt_points(name, pts, comment):
    lines = ["// %s" % comment, "const float %s[%d][2] = {" % (name, len(pts))]
    for k, (x, y) in enumerate(pts):
        lines.append("    {%.6ff, %.6ff},  // %d" % (x, y, k))
    lines.append("};")
    return "\n".join(lines)


def fmt_tris(name, tris, comment):
    lines = ["// %s" % comment, "const uint16_t %s[%d][3] = {" % (name, len(tris))]
    for k in range(0, len(tris), 4):
        lines.append("    " + " ".join("{%d, %d, %d}," % t for t in tris[k:k + 4]))
    lines.append("};")
    return "\n".join(lines)


def fmt_terms(name, table, comment):
    lines = ["// %s" % comment, "const MeshLandmarkTerms %s[%d] = {" % (name, len(table))]
    for k, terms in enumerate(table):
        terms = [(v, w) for v, w in terms if abs(w) > 1e-12]
        if len(terms) > 4:
            sys.exit("landmark %d of %s has more than 4 terms" % (k, name))
        v = [t[0] for t in terms] + [0] * (4 - len(terms))
        w = [t[1] for t in terms] + [0.0] * (4 - len(terms))
        lines.append("    {{%d, %d, %d, %d}, {%.9ff, %.9ff, %.9ff, %.9ff}},  // %d"
                     % (v[0], v[1], v[2], v[3], w[0], w[1], w[2], w[3], k))
    lines.append("};")
    return "\n".join(lines)


def write_cpp(r, out):
    d106 = norm(r["d106"]); d77 = norm(r["d77"])
    parts = [
        "// Generated by scripts/gen_face_reference.py from the canonical face geometry of",
        "// MediaPipe Face Mesh (Apache-2.0; see docs/third_party_notices.md). Do not edit.",
        '#include "face/FaceReferenceData.h"',
        "",
        "namespace Orvix {",
        "",
        fmt_points("RefDenseFace106", d106, "Dense reference face of the 106-point model (unit square)."),
        "",
        fmt_points("RefDenseFace77", d77, "Dense reference face of the 77-point model (unit square)."),
        "",
        fmt_points("RefEyeShape", d106[0:20], "Eye lids, rows 0-19."),
        "",
        fmt_points("RefBrowShape", d106[20:40], "Brows, rows 20-39."),
        "",
        fmt_points("RefInnerLipOpen", d106[59:73], "Inner lips apart, rows 59-72."),
        "",
        fmt_points("RefInnerLipClosed", norm(r["closed"]), "Inner lips together, rows 59-72."),
        "",
        fmt_points("RefLandmarks77", norm(r["L77"]), "77-point landmarks of the reference face (69-76 zero)."),
        "",
        fmt_points("RefLandmarks106", norm(r["L106"]), "106-point landmarks of the reference face."),
        "",
        fmt_points("CanonicalMesh468", norm(r["mesh"]), "The canonical 468-point mesh, projected frontally (unit square)."),
        "",
        fmt_terms("MeshToLandmarks77", r["t77"], "77-point landmarks as weighted sums of mesh vertices (all 77 filled)."),
        "",
        fmt_terms("MeshToLandmarks106", r["t106"], "106-point landmarks as weighted sums of mesh vertices."),
        "",
        fmt_tris("DenseFaceTriangles", r["dense"], "Face triangles over the dense points; the first 310 cover the inner face."),
        "",
        fmt_tris("PosedFaceTriangles", r["posed"], "Face triangles of the posed reference mesh."),
        "",
        fmt_tris("InnerMouthTriangles", INNER_MOUTH, "Triangles between the inner lips."),
        "",
        "}  // namespace Orvix",
        "",
    ]
    open(out, "w").write("\n".join(parts))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = sys.argv[2] if len(sys.argv) > 2 else "src/face/FaceReferenceData.cpp"
    r = build(load_canonical_mesh(sys.argv[1]))
    for name in ("d106", "d77"):
        n = norm(r[name])
        used = np.delete(n, [171, 172, 173, 174], axis=0)
        if used.min() < 0 or used.max() > 1:
            sys.exit("%s leaves the unit square: %s %s" % (name, used.min(axis=0), used.max(axis=0)))
    write_cpp(r, out)
    print("wrote %s (%d triangles before the cut to 545)" % (out, r["total"]))


if __name__ == "__main__":
    main()
