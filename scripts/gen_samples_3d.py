#!/usr/bin/python3
"""Writes the sample 3D material in samples/materials/model3d/.

  model3d/material.plist   one "3D" part: the hat below, static, no lights
  model3d/res/hat.obj      a top hat in the units of the head pose (the reference head
                           model, millimetres, y down, z away from the camera): a crown
                           cylinder of radius 60 from y = -160 to y = -90 centred at
                           z = 40, on a brim disc of radius 100 at y = -90 (6 thick);
                           every texture coordinate is (0.5, 0.5)
  model3d/res/hat.mtl      its material, diffuse map hat.png
  model3d/res/hat.png      4 x 4 opaque (220, 40, 140)

The tests read the colour back at the crown (keep in step with
tests/parts/scene3d/Makeup3DPartGLTest.cpp). Run from anywhere.
"""
import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples", "materials", "model3d")
HAT = (220, 40, 140)
SIDES = 24


def png(path, width, height, rgba):
    raw = b"".join(b"\x00" + bytes(rgba) * width for _ in range(height))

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


def main():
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


if __name__ == "__main__":
    main()
