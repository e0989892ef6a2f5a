#!/usr/bin/python3
"""Draws the artwork of the fit-face sample material (samples/materials/face_paint/).

Run with /usr/bin/python3 (numpy); writes face_paint/res/carnival.png, 512 x 512 RGBA in
the texture layout of the fitted face model (docs/face_model_uv.png: u across, v down):

  * a carnival mask over the eyes: two ellipses centred at (0.35, 0.38) and (0.65, 0.38)
    (radii 0.14 x 0.09) joined by a band over the nose bridge (v 0.33 to 0.42), purple
    (150, 30, 200) at alpha 235, eye holes (radii 0.075 x 0.035) left clear;
  * a gold rim (230, 180, 40), opaque, 0.012 wide around the mask and the holes;
  * a gold diamond on the forehead, centre (0.5, 0.2), half-diagonals 0.05 x 0.07;
  * everything else clear (alpha 0), so the face shows through.

Keep the picture in step with tests/parts/fitface/FitFacePartGLTest.cpp.
"""
import os

import numpy as np

from gen_samples_makeup import write_png

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples", "materials")
SIZE = 512
PURPLE = (150, 30, 200, 235)
GOLD = (230, 180, 40, 255)
RIM = 0.012


def ellipse(u, v, cu, cv, ru, rv):
    """Distance-like value: below 1 inside, scaled to the smaller radius."""
    return np.sqrt(((u - cu) / ru) ** 2 + ((v - cv) / rv) ** 2)


def carnival():
    c = (np.arange(SIZE) + 0.5) / SIZE
    u, v = np.meshgrid(c, c)

    def mask(grow):
        left = ellipse(u, v, 0.35, 0.38, 0.14 + grow, 0.09 + grow) < 1
        right = ellipse(u, v, 0.65, 0.38, 0.14 + grow, 0.09 + grow) < 1
        bridge = (u > 0.35) & (u < 0.65) & (v > 0.33 - grow) & (v < 0.42 + grow)
        return left | right | bridge

    def holes(grow):
        return ((ellipse(u, v, 0.35, 0.38, 0.075 + grow, 0.035 + grow) < 1)
                | (ellipse(u, v, 0.65, 0.38, 0.075 + grow, 0.035 + grow) < 1))

    img = np.zeros((SIZE, SIZE, 4), dtype=np.uint8)
    img[mask(0.0)] = PURPLE
    img[mask(0.0) & ~mask(-RIM)] = GOLD
    img[holes(RIM)] = GOLD
    img[holes(0.0)] = (0, 0, 0, 0)
    diamond = np.abs(u - 0.5) / 0.05 + np.abs(v - 0.2) / 0.07 < 1
    img[diamond] = GOLD
    return img


def main():
    write_png(os.path.join(ROOT, "face_paint", "res", "carnival.png"), carnival())


if __name__ == "__main__":
    main()
