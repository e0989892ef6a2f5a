#!/usr/bin/python3
"""Writes the sample 3D materials in samples/materials/model3d/ and model3d_chain/.

  model3d/material.plist   one "3D" part: the hat below, static, no lights
  model3d/res/hat.obj      a top hat in the units of the head pose (the reference head
                           model, millimetres, y down, z away from the camera): a crown
                           cylinder of radius 60 from y = -160 to y = -90 centred at
                           z = 40, on a brim disc of radius 100 at y = -90 (6 thick);
                           every texture coordinate is (0.5, 0.5)
  model3d/res/hat.mtl      its material, diffuse map hat.png
  model3d/res/hat.png      4 x 4 opaque (220, 40, 140)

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
                                     frame sequences colour it)
  model3d_chain/res/idle/idle0.png   one row of two 8 x 8 frames, teal shades
  model3d_chain/res/burst/burst0.png one row of four 8 x 8 frames, orange shades

The tests read the colours back (keep in step with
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


def hat_sample():
    res = os.path.join(ROOT, "res")
    os.makedirs(res, exist_ok=True)
    vertices, faces = [], []
    cylinder(vertices, faces, 60.0, -160.0, -90.0, 40.0)
    cylinder(vertices, faces, 100.0, -90.0, -84.0, 40.0)
    with open(os.path.join(res, "hat.obj"), "w") as f:
        f.write("# Top hat of the model3d sample (scripts/gen_samples_3d.py)\n")
        f.write("mtllib hat.mtl\no hat\nusemtl hat\n")
        for v in vertices:
            f.write("v %.4f %.4f %.4f\n" % v)
        f.write("vt 0.5 0.5\n")
        for a, b, c in faces:
            f.write("f %d/1 %d/1 %d/1\n" % (a + 1, b + 1, c + 1))
    with open(os.path.join(res, "hat.mtl"), "w") as f:
        f.write("newmtl hat\nKd 1 1 1\nmap_Kd hat.png\n")
    png(os.path.join(res, "hat.png"), 4, 4, HAT + (255,))
    with open(os.path.join(ROOT, "material.plist"), "w") as f:
        f.write("""<?xml version="1.0" encoding="UTF-8"?>
<!-- A top hat on every tracked head: one "3D" part with a static model that follows the
     head pose (scripts/gen_samples_3d.py writes the model and its texture). -->
<plist version="1.0">
<array>
<dict>
	<key>FacePart</key>
	<array>
		<dict>
			<key>Type</key><string>3D</string>
			<key>Path</key><string>hat.obj</string>
			<key>MeshTriggerAni</key><string>0</string>
			<key>Layer</key><string>20</string>
		</dict>
	</array>
</dict>
</array>
</plist>
""")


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


def chain_sample():
    res = os.path.join(CHAIN_ROOT, "res")
    for folder in ("idle", "burst"):
        os.makedirs(os.path.join(res, folder), exist_ok=True)
    with open(os.path.join(res, "badge.gltf"), "w") as f:
        f.write(badge_gltf())
    png_strip(os.path.join(res, "idle", "idle0.png"), 8, 8, [c + (255,) for c in IDLE])
    png_strip(os.path.join(res, "burst", "burst0.png"), 8, 8, [c + (255,) for c in BURST])
    idle = chain_part(1, 1, 8, "idle/idle.png", len(IDLE), 20,
                      "\t\t\t<key>Trigger</key><string>655360</string>\n"
                      "\t\t\t<key>TriggerChain</key><array><string>655360, 2</string></array>\n")
    burst = chain_part(2, 0, 10, "burst/burst.png", len(BURST), 21,
                       "\t\t\t<key>Clock</key><string>10</string>\n"
                       "\t\t\t<key>TriggerChain</key><array><string>0, 1</string></array>\n")
    with open(os.path.join(CHAIN_ROOT, "material.plist"), "w") as f:
        f.write("""<?xml version="1.0" encoding="UTF-8"?>
<!-- A badge above the head that answers an open mouth: two "3DAChain" parts on one skinned
     model that stretches upwards and back once a second (scripts/gen_samples_3d.py writes
     the model and its frames). Group 1, shown at the start, pulses teal at 8 frames a
     second; opening the mouth (face condition 10, word 655360 = 10 << 16) hides group 1
     (bit 4 clear) and restarts and shows group 2 (bit 0 clear): an orange burst at 10
     frames a second for 10 frames (1 s). When its clock runs out it hides and, by its
     chain entry of key 0, restarts group 1. -->
<plist version="1.0">
<array>
<dict>
	<key>FacePart</key>
	<array>
""" + idle + burst + """	</array>
</dict>
</array>
</plist>
""")


def main():
    hat_sample()
    chain_sample()


if __name__ == "__main__":
    main()
