#!/usr/bin/env python3
"""Generates the particle editor's default sky box into resources/BGSkyBox/Default/.

    python3 scripts/gen_skybox.py [resource-root]

Six greyscale JPEG faces of 256 x 256 (right, left, top, bottom, front, back), written by
the JPEG writer of gen_blend_resources.py: a sky that is light at the zenith and darker
towards the nadir, with a grid every 32 pixels so that turning the camera shows. Every
pixel follows from the formulas below, so no picture of anyone else is shipped.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_blend_resources import write_jpeg  # noqa: E402

SIZE = 256
FACES = ("right", "left", "top", "bottom", "front", "back")


def face_rows(name):
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            if name == "top":
                value = 230
            elif name == "bottom":
                value = 60
            else:
                value = 230 - (170 * y) // (SIZE - 1)  # row 0 is the top of a side face
            if x % 32 == 0 or y % 32 == 0:
                value -= 40
            row.append(max(0, min(255, value)))
        rows.append(row)
    return rows


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                              "resources")
    folder = os.path.join(root, "BGSkyBox", "Default")
    os.makedirs(folder, exist_ok=True)
    for name in FACES:
        write_jpeg(os.path.join(folder, name + ".jpg"), face_rows(name))


if __name__ == "__main__":
    main()
