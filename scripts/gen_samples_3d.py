#!/usr/bin/python3
"""Writes the sample 3D materials in samples/materials/model3d/ and model3d_chain/, and
the flat-colour test materials of the same names in tests/data/materials/.

  model3d/material.plist   one "3D" part: the hat below, static, lit by a key light from
                           the upper left and a dim fill light, with ambient light and
                           specular highlights
  model3d/res/hat.obj      a top hat resting on the head, in the units of the head pose
                           (the reference head model, millimetres, y down, z away from the
                           camera): a surface of revolution around the axis x = 0,
                           z = 60 with smooth normals: a brim of radius 105 curling up at
                           its rim at y = -102, a slightly flared crown up to y = -217 and
                           a domed top; texture v runs down the profile, u around it
  model3d/res/head.obj     the head occluder ("BasicPath"): an ellipsoid around the head
                           that hides the inside of the hat (drawn into depth only)
  model3d/res/hat.mtl      its material: diffuse map hat.png, a little specular
  model3d/res/hat.png      8 x 256: dark blue-grey felt, a burgundy band above the brim

  tests/data/materials/model3d (flat test hat, no lights, no normals): a crown
                           cylinder of radius 60 from y = -160 to y = -90 centred at
                           z = 40, on a brim disc of radius 100 at y = -90 (6 thick);
                           every texture coordinate is (0.5, 0.5); hat.png 4 x 4 opaque
                           (220, 40, 140)

  model3d_chain/material.plist       two "3DAChain" parts on the badge below (see the
                                     plist's comment for the chain)
  model3d_chain/res/badge.gltf       a skinned badge above the head, glTF 2.0 with its
                                     buffer inline: a flat 100 x 100 panel at z = 0, x from
                                     -50 to 50, rows of three vertices at y = -180 (bone
                                     "top"), -130 (half "top", half "root") and -80 (bone
                                     "root"); both bones at the origin with identity bind
                                     matrices; one animation of 1 s moves "top" linearly
                                     by y = 0, -20, 0 at 0, 0.5, 1 s, so the badge
                                     stretches upwards and back; no texture (the parts'
                                     frame sequences colour it: texture coordinates run
                                     over the panel, u right, v down); the sample's
                                     frames are drawn by gen_samples_art.py
  tests/data/materials/model3d_chain (the same material, flat frames):
           res/idle/idle0.png        one row of two 8 x 8 frames, teal shades
           res/burst/burst0.png      one row of four 8 x 8 frames, orange shades

The tests read the flat colours back (keep in step with
tests/parts/scene3d/Makeup3DPartGLTest.cpp and tests/scene3d/SkinnedMeshGLTest.cpp).
Run from anywhere.
"""
import base64
import json
import math
import os
import struct
import zlib

SAMPLES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples", "materials")
ROOT = os.path.join(SAMPLES, "model3d")
FLAT_ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "materials", "model3d")
FLAT_CHAIN_ROOT = os.path.join(os.path.dirname(FLAT_ROOT), "model3d_chain")
CHAIN_ROOT = os.path.join(SAMPLES, "model3d_chain")
HAT = (220, 40, 140)
SIDES = 24
IDLE = [(0, 160, 160), (0, 110, 130)]
BURST = [(255, 120, 0), (255, 150, 0), (255, 180, 0), (255, 210, 0)]
BADGE_ROWS = (-180.0, -130.0, -80.0)
BADGE_COLUMNS = (-50.0, 0.0, 50.0)
BADGE_STRETCH = 20.0


def png(path, width, height, rgba):
    png_strip(path, width, height, [rgba])


def png_strip(path, width, height, tiles):
    """One row of width x height tiles, each one flat RGBA colour."""
    row = b"".join(bytes(t) * width for t in tiles)
    raw = b"".join(b"\x00" + row for _ in range(height))
    width *= len(tiles)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def png_rows(path, width, rows):
    """An image of flat rows: row k of the picture is the RGBA colour rows[k]."""
    raw = b"".join(b"\x00" + bytes(rgba) * width for rgba in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, len(rows), 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def cylinder(vertices, faces, radius, y0, y1, cz):
    """A closed cylinder along y: side quads and two caps (as triangle fans)."""
    base = len(vertices)
    for i in range(SIDES):
        a = 2.0 * math.pi * i / SIDES
        x, z = radius * math.cos(a), cz + radius * math.sin(a)
        vertices.append((x, y0, z))
        vertices.append((x, y1, z))
    top = len(vertices)
    vertices.append((0.0, y0, cz))
    bottom = len(vertices)
    vertices.append((0.0, y1, cz))
    for i in range(SIDES):
        j = (i + 1) % SIDES
        a0, a1 = base + 2 * i, base + 2 * i + 1
        b0, b1 = base + 2 * j, base + 2 * j + 1
        faces.append((a0, b0, b1))
        faces.append((a0, b1, a1))
        faces.append((top, b0, a0))
        faces.append((bottom, a1, b1))


def flat_hat():
    res = os.path.join(FLAT_ROOT, "res")
    os.makedirs(res, exist_ok=True)
    vertices, faces = [], []
    cylinder(vertices, faces, 60.0, -160.0, -90.0, 40.0)
    cylinder(vertices, faces, 100.0, -90.0, -84.0, 40.0)
    with open(os.path.join(res, "hat.obj"), "w") as f:
        f.write("# Flat test hat (scripts/gen_samples_3d.py)\n")
        f.write("mtllib hat.mtl\no hat\nusemtl hat\n")
        for v in vertices:
            f.write("v %.4f %.4f %.4f\n" % v)
        f.write("vt 0.5 0.5\n")
        for a, b, c in faces:
            f.write("f %d/1 %d/1 %d/1\n" % (a + 1, b + 1, c + 1))
    with open(os.path.join(res, "hat.mtl"), "w") as f:
        f.write("newmtl hat\nKd 1 1 1\nmap_Kd hat.png\n")
    png(os.path.join(res, "hat.png"), 4, 4, HAT + (255,))
    write_hat_plist(FLAT_ROOT, """A top hat on every tracked head: one "3D" part with a static model that follows the
     head pose (scripts/gen_samples_3d.py writes the model and its texture).""", [("MeshTriggerAni", "0")])


def write_hat_plist(folder, comment, keys):
    """material.plist of one "3D" part drawing hat.obj, with the given extra (key, value
    text) pairs after "Path"."""
    extra = "".join("\t\t\t<key>%s</key>%s\n" % (k, v if v.startswith("<array>") else "<string>%s</string>" % v)
                    for k, v in keys)
    with open(os.path.join(folder, "material.plist"), "w") as f:
        f.write("""<?xml version="1.0" encoding="UTF-8"?>
<!-- %s -->
<plist version="1.0">
<array>
<dict>
	<key>FacePart</key>
	<array>
		<dict>
			<key>Type</key><string>3D</string>
			<key>Path</key><string>hat.obj</string>
%s			<key>Layer</key><string>20</string>
		</dict>
	</array>
</dict>
</array>
</plist>
""" % (comment, extra))


# Profile of the shaded hat: polylines of (radius, y, v) running from the brim's underside
# round its rim, over its top, up the crown and across the top to the axis, so that every
# tangent turned a quarter outwards is the outside normal. Each polyline gets smooth
# normals of its own, so the edges between them stay crisp.
HAT_AXIS_Z = 60.0
HAT_BASE_Y = -102.0  # the top of the brim where it meets the crown
HEAD_CENTRE = (0.0, -15.0, 60.0)
HEAD_RADII = (82.0, 108.0, 90.0)
HAT_SIDES = 48
HAT_FELT = (58, 62, 80)
HAT_BAND = (128, 22, 40)


def hat_profile():
    def curl(r):
        return 14.0 * max(0.0, (r - 62.0) / 43.0) ** 2

    base, steps = HAT_BASE_Y, 10
    # The underside runs in from the rim's foot to the axis, closing the hat's bottom.
    under = [(105.0 * i / steps, base + 7.0 - curl(105.0 * i / steps), 0.02) for i in range(steps + 1)]
    rim = [(105.0 + 3.5 * math.sin(math.pi * i / 6), base + 7.0 - curl(105.0) - 7.0 * i / 6, 0.02) for i in range(7)]
    top = [(105.0 - 47.0 * i / steps, base - curl(105.0 - 47.0 * i / steps), 0.05) for i in range(steps + 1)]
    # The crown, 115 tall: felt, the band (v in 0.1 to 0.2) from 24 to 52 above the brim,
    # then felt up to v 0.9 at the top; a repeated height starts a new colour sharply.
    rises = [(0.0, 0.05), (24.0, 0.05), (24.0, 0.11), (52.0, 0.19), (52.0, 0.25)]
    rises += [(52.0 + 63.0 * i / 7, 0.25 + 0.65 * i / 7) for i in range(1, 8)]
    crown = [(58.0 + 6.0 * rise / 115.0, base - rise, v) for rise, v in rises]
    dome = [(64.0 * math.cos(0.5 * math.pi * i / 6), base - 115.0 - 8.0 * math.sin(0.5 * math.pi * i / 6), 0.95)
            for i in range(7)]
    return [under, rim, top, crown, dome]


def head_occluder(path):
    """An ellipsoid standing for the head: drawn into depth only, it hides the hat's inside."""
    rings, sides = 12, 24
    cx, cy, cz = HEAD_CENTRE
    rx, ry, rz = HEAD_RADII
    lines = ["# Head occluder of the model3d sample (scripts/gen_samples_3d.py)", "o head"]
    for k in range(rings + 1):
        t = math.pi * k / rings
        for i in range(sides):
            a = 2.0 * math.pi * i / sides
            lines.append("v %.3f %.3f %.3f" % (cx + rx * math.sin(t) * math.cos(a), cy - ry * math.cos(t),
                                               cz + rz * math.sin(t) * math.sin(a)))
    for k in range(rings):
        for i in range(sides):
            j = (i + 1) % sides
            a0, a1 = k * sides + i + 1, k * sides + j + 1
            b0, b1 = a0 + sides, a1 + sides
            lines.append("f %d %d %d" % (a0, b0, b1))
            lines.append("f %d %d %d" % (a0, b1, a1))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def lathe(polyline, vertices, normals, uvs, faces):
    """Turns one profile polyline around the hat's axis with normals from its tangents."""
    n = len(polyline)
    base = len(vertices)
    for k, (r, y, v) in enumerate(polyline):
        r0, y0, _ = polyline[max(k - 1, 0)]
        r1, y1, _ = polyline[min(k + 1, n - 1)]
        dr, dy = r1 - r0, y1 - y0
        length = math.hypot(dr, dy) or 1.0
        nr, ny = -dy / length, dr / length  # the tangent turned to the outside of the solid
        for i in range(HAT_SIDES + 1):
            a = 2.0 * math.pi * i / HAT_SIDES
            c, s_ = math.cos(a), math.sin(a)
            vertices.append((r * c, y, HAT_AXIS_Z + r * s_))
            normals.append((nr * c, ny, nr * s_))
            uvs.append((i / HAT_SIDES, v))
    for k in range(n - 1):
        for i in range(HAT_SIDES):
            a0 = base + k * (HAT_SIDES + 1) + i
            b0 = a0 + HAT_SIDES + 1
            faces.append((a0, b0, b0 + 1))
            faces.append((a0, b0 + 1, a0 + 1))


def hat_sample():
    res = os.path.join(ROOT, "res")
    os.makedirs(res, exist_ok=True)
    vertices, normals, uvs, faces = [], [], [], []
    for polyline in hat_profile():
        lathe(polyline, vertices, normals, uvs, faces)
    with open(os.path.join(res, "hat.obj"), "w") as f:
        f.write("# Top hat of the model3d sample (scripts/gen_samples_3d.py)\n")
        f.write("mtllib hat.mtl\no hat\nusemtl hat\n")
        for v in vertices:
            f.write("v %.3f %.3f %.3f\n" % v)
        for t in uvs:
            f.write("vt %.4f %.4f\n" % (t[0], 1.0 - t[1]))
        for n in normals:
            f.write("vn %.4f %.4f %.4f\n" % n)
        for a, b, c in faces:
            f.write("f %d/%d/%d %d/%d/%d %d/%d/%d\n" % (a + 1, a + 1, a + 1, b + 1, b + 1, b + 1, c + 1, c + 1, c + 1))
    with open(os.path.join(res, "hat.mtl"), "w") as f:
        f.write("newmtl hat\nKa 1 1 1\nKd 1 1 1\nKs 0.3 0.3 0.3\nNs 24\nmap_Kd hat.png\n")
    rows = []
    for k in range(256):
        v = (k + 0.5) / 256.0
        if 0.1 <= v < 0.2:
            rgb = HAT_BAND
        else:
            shade = 1.0 - 0.12 * v  # felt a touch darker towards the top
            rgb = tuple(int(round(c * shade)) for c in HAT_FELT)
        rows.append(rgb + (255,))
    png_rows(os.path.join(res, "hat.png"), 8, rows)
    head_occluder(os.path.join(res, "head.obj"))
    write_hat_plist(ROOT, """A top hat resting on every tracked head: one "3D" part with a static model that
     follows the head pose, shaded by a key light from the upper left, a dim fill light
     from the right, ambient light and specular highlights (scripts/gen_samples_3d.py
     writes the model, its normals and its texture, and the head that hides its inside).""",
                    [("BasicPath", "head.obj"), ("MeshTriggerAni", "0"), ("EnableLighting", "1"),
                     ("EnableSpecular", "1"),
                     ("DirectLight", "<array><string>%s</string><string>%s</string></array>" % (KEY_LIGHT, FILL_LIGHT)),
                     ("AmbientColor", "0.45, 0.45, 0.5"), ("SpecularConfigure", "0, 24"),
                     ("SpecularColorConfigure", "0, 1, 1, 1, 0.35")])


def badge_gltf():
    """The skinned badge of model3d_chain as glTF 2.0 text with an inline buffer."""
    blob = bytearray()
    views, accessors = [], []

    def add(data, component, kind, count, **extra):
        while len(blob) % 4:
            blob.append(0)
        views.append({"buffer": 0, "byteOffset": len(blob), "byteLength": len(data)})
        blob.extend(data)
        accessors.append(dict({"bufferView": len(views) - 1, "componentType": component,
                               "count": count, "type": kind}, **extra))
        return len(accessors) - 1

    FLOAT, UBYTE, USHORT = 5126, 5121, 5123
    positions, uvs, joints, weights = [], [], [], []
    for r, y in enumerate(BADGE_ROWS):
        for x in BADGE_COLUMNS:
            positions += [x, y, 0.0]
            uvs += [(x + 50.0) / 100.0, (y + 180.0) / 100.0]
            # Joint 0 "root", joint 1 "top": the top row follows "top", the middle row
            # half each, the bottom row "root".
            joints += [[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 0, 0]][r]
            weights += [[1.0, 0.0, 0.0, 0.0], [0.5, 0.5, 0.0, 0.0], [1.0, 0.0, 0.0, 0.0]][r]
    n = len(BADGE_COLUMNS)
    indices = []
    for r in range(len(BADGE_ROWS) - 1):
        for c in range(n - 1):
            a = r * n + c
            indices += [a, a + n, a + 1, a + 1, a + n, a + n + 1]
    identity = [1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0]
    count = len(positions) // 3
    pos = add(struct.pack("<%df" % len(positions), *positions), FLOAT, "VEC3", count,
              min=[min(BADGE_COLUMNS), min(BADGE_ROWS), 0.0], max=[max(BADGE_COLUMNS), max(BADGE_ROWS), 0.0])
    uv = add(struct.pack("<%df" % len(uvs), *uvs), FLOAT, "VEC2", count)
    jnt = add(struct.pack("<%dB" % len(joints), *joints), UBYTE, "VEC4", count)
    wgt = add(struct.pack("<%df" % len(weights), *weights), FLOAT, "VEC4", count)
    idx = add(struct.pack("<%dH" % len(indices), *indices), USHORT, "SCALAR", len(indices))
    ibm = add(struct.pack("<32f", *(identity + identity)), FLOAT, "MAT4", 2)
    times = add(struct.pack("<3f", 0.0, 0.5, 1.0), FLOAT, "SCALAR", 3, min=[0.0], max=[1.0])
    moves = add(struct.pack("<9f", 0.0, 0.0, 0.0, 0.0, -BADGE_STRETCH, 0.0, 0.0, 0.0, 0.0), FLOAT, "VEC3", 3)
    gltf = {
        "asset": {"version": "2.0", "generator": "scripts/gen_samples_3d.py"},
        "scene": 0,
        "scenes": [{"nodes": [0, 1]}],
        "nodes": [{"name": "badge", "mesh": 0, "skin": 0},
                  {"name": "root", "children": [2]},
                  {"name": "top"}],
        "meshes": [{"name": "badge", "primitives": [{
            "attributes": {"POSITION": pos, "TEXCOORD_0": uv, "JOINTS_0": jnt, "WEIGHTS_0": wgt},
            "indices": idx, "material": 0}]}],
        "materials": [{"name": "badge", "pbrMetallicRoughness": {"baseColorFactor": [1.0, 1.0, 1.0, 1.0]}}],
        "skins": [{"joints": [1, 2], "inverseBindMatrices": ibm, "skeleton": 1}],
        "animations": [{"name": "stretch",
                        "samplers": [{"input": times, "output": moves, "interpolation": "LINEAR"}],
                        "channels": [{"sampler": 0, "target": {"node": 2, "path": "translation"}}]}],
        "buffers": [{"byteLength": len(blob),
                     "uri": "data:application/octet-stream;base64," + base64.b64encode(bytes(blob)).decode()}],
        "bufferViews": views,
        "accessors": accessors,
    }
    return json.dumps(gltf, indent=1) + "\n"


def chain_part(part_id, init, fps, sequence, frames, layer, extra):
    return """		<dict>
			<key>Type</key><string>3DAChain</string>
			<key>Path</key><string>badge.gltf</string>
			<key>EnableSkinning</key><string>1</string>
			<key>MeshTriggerAni</key><string>0</string>
			<key>PartID</key><string>%d</string>
			<key>ChainInitState</key><string>%d</string>
%s			<key>VideoType</key><string>2</string>
			<key>VideoFPS</key><string>%d</string>
			<key>ShapeConfigure</key>
			<array>
				<dict>
					<key>ShapeIndex</key><string>0</string>
					<key>BeforeCircle</key><string>%s</string>
					<key>BeforeCircleInfo</key><string>1,%d,1,%d</string>
				</dict>
			</array>
			<key>Layer</key><string>%d</string>
		</dict>
""" % (part_id, init, extra, fps, sequence, frames, frames, layer)


def chain_sample(root, flat):
    """The chain material in root; flat: with its flat-colour frames (the sample's own
    frames are drawn by gen_samples_art.py)."""
    res = os.path.join(root, "res")
    for folder in ("idle", "burst"):
        os.makedirs(os.path.join(res, folder), exist_ok=True)
    with open(os.path.join(res, "badge.gltf"), "w") as f:
        f.write(badge_gltf())
    if flat:
        png_strip(os.path.join(res, "idle", "idle0.png"), 8, 8, [c + (255,) for c in IDLE])
        png_strip(os.path.join(res, "burst", "burst0.png"), 8, 8, [c + (255,) for c in BURST])
    looks = ("pulses teal", "an orange burst") if flat else ("is a gold medal with a glint", "a burst of sparks")
    idle = chain_part(1, 1, 8, "idle/idle.png", len(IDLE), 20,
                      "\t\t\t<key>Trigger</key><string>655360</string>\n"
                      "\t\t\t<key>TriggerChain</key><array><string>655360, 2</string></array>\n")
    burst = chain_part(2, 0, 10, "burst/burst.png", len(BURST), 21,
                       "\t\t\t<key>Clock</key><string>10</string>\n"
                       "\t\t\t<key>TriggerChain</key><array><string>0, 1</string></array>\n")
    with open(os.path.join(root, "material.plist"), "w") as f:
        f.write("""<?xml version="1.0" encoding="UTF-8"?>
<!-- A badge above the head that answers an open mouth: two "3DAChain" parts on one skinned
     model that stretches upwards and back once a second (scripts/gen_samples_3d.py writes
     the model and its frames). Group 1, shown at the start, %s at 8 frames a
     second; opening the mouth (face condition 10, word 655360 = 10 << 16) hides group 1
     (bit 4 clear) and restarts and shows group 2 (bit 0 clear): %s at 10
     frames a second for 10 frames (1 s). When its clock runs out it hides and, by its
     chain entry of key 0, restarts group 1. -->
<plist version="1.0">
<array>
<dict>
	<key>FacePart</key>
	<array>
""" % looks + idle + burst + """	</array>
</dict>
</array>
</plist>
""")


# Directions the light travels in the view (x right, y down, z towards the viewer) and
# its colour and strength: "dx, dy, dz, r, g, b, strength".
KEY_LIGHT = "0.5, 0.6, -0.6, 1, 0.97, 0.9, 0.9"
FILL_LIGHT = "-0.7, -0.1, -0.4, 0.6, 0.7, 0.9, 0.35"


def main():
    flat_hat()
    hat_sample()
    chain_sample(FLAT_CHAIN_ROOT, True)
    chain_sample(CHAIN_ROOT, False)


if __name__ == "__main__":
    main()
