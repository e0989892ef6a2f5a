#!/usr/bin/python3
"""Writes the sample makeup catalogue of the still-image tool into samples/MakeUpMaterial/.

    /usr/bin/python3 scripts/gen_samples_photo_makeup.py

Layout (the tool's "目录载入" takes the folder samples/MakeUpMaterial):

  MakingUpPlist/makeup.json                  three whole looks naming the parts below
  SmallPartPlist/MakeUpPart/<Kind>Plist/<id>.ovdata   one part file per item
  SmallPartPlist/MakeUpPart/<Kind>ColorPlist/<id>.ovdata  colours of blusher, brows,
                                             liner and lashes ("ORGBA" opacity %, r, g, b, a)
  Art/*.png                                  the artwork, 512 x 512 RGBA, white with the
                                             shape in alpha, drawn in the fitted face
                                             model's texture layout (docs/face_model_uv.png:
                                             u across, v down); the colour comes from the
                                             chosen colour entry

Part kinds:
  Mouth      "MPLIPSTICK" parts; the four variants of "MouthTypes" are the dialog's lip
             types: satin (mode 1), glossy (mode 2), matte (mode 0), bitten (mode 6)
  Blusher, EyeBrow, Eye (eye shadow), EyeLiner, EyeLash
             a static part, "MUType" 8 "Operation" 1 (painted on the fitted face),
             "FilterType" 25, "Path" the artwork under MakeUpMaterial/Art
  Hair       a static part, "MUType" 6 "Operation" 2 (the hair dye), "FilterType" 20,
             "Path" a 200 x 200 flat colour map, "MakeUpHairAlpha" colour, dye, contrast
             percent; it dyes where the hair mask holds hair

Part files resolve their paths against the folder above MakeUpMaterial (samples/).
Every image is computed, so running the script again gives the same bytes. Commit them.
"""
import json
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_lipstick_resources import write_png  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "samples", "MakeUpMaterial")
SIZE = 512
PARTS = "SmallPartPlist/MakeUpPart"

# Eye centres, half width and half height in the face model's layout.
EYES = [(0.35, 0.383, 0.068, 0.024), (0.65, 0.383, 0.068, 0.024)]


def grid():
    v, u = np.mgrid[0:SIZE, 0:SIZE]
    return (u + 0.5) / SIZE, (v + 0.5) / SIZE


def smoothstep(x):
    x = np.clip(x, 0.0, 1.0)
    return x * x * (3 - 2 * x)


def white(alpha):
    out = np.full((SIZE, SIZE, 4), 255, dtype=np.uint8)
    out[..., 3] = np.clip(np.round(alpha * 255), 0, 255).astype(np.uint8)
    return out


def eye_inside(u, v, grow=0.0):
    """1 inside the eye openings (grown by grow), soft edge."""
    inside = np.zeros_like(u)
    for cu, cv, ru, rv in EYES:
        d = np.hypot((u - cu) / (ru + grow), (v - cv) / (rv + grow))
        inside = np.maximum(inside, 1 - smoothstep((d - 0.9) / 0.2))
    return inside


def upper_lid(u, cu, cv, ru, rv):
    t = np.clip((u - cu) / ru, -1, 1)
    return cv - rv * np.sqrt(1 - t * t)


def blush():
    """On the cheekbones: below the outer half of each eye, level with the nose wings,
    rising a little toward the temple; full strength over the bone, fading over about a
    third of the spot's size, so the colour entry's opacity and the look's strength are
    what the user sees."""
    u, v = grid()
    alpha = np.zeros_like(u)
    for cu in (0.255, 0.745):
        rise = (u - cu) * (1 if cu < 0.5 else -1) * 0.25  # higher toward the temple
        d = np.hypot((u - cu) / 0.1, (v - 0.525 - rise) / 0.068)
        alpha = np.maximum(alpha, 1 - smoothstep((d - 0.35) / 0.65))
    return white(alpha)


def brows():
    u, v = grid()
    alpha = np.zeros_like(u)
    for inner, outer in ((0.445, 0.235), (0.555, 0.765)):
        t = np.clip((u - inner) / (outer - inner), 0, 1)
        centre = 0.292 - 0.03 * np.sin(np.pi * 0.85 * t) + 0.012 * t
        half = 0.017 * (1 - 0.55 * t)
        inside = (u - inner) / (outer - inner)
        along = smoothstep(inside / 0.08) * smoothstep((1 - inside) / 0.05)
        alpha = np.maximum(alpha, 0.9 * along * (1 - smoothstep((np.abs(v - centre) - half * 0.6) / (half * 0.8))))
    return white(alpha)


def shadow():
    u, v = grid()
    alpha = np.zeros_like(u)
    for cu, cv, ru, rv in EYES:
        d = np.hypot((u - cu) / (ru * 1.3), (v - (cv - 0.028)) / 0.045)
        alpha = np.maximum(alpha, 0.9 * (1 - smoothstep((d - 0.35) / 0.65)) * (v < cv + 0.005))
    return white(alpha * (1 - eye_inside(u, v)))


def liner():
    u, v = grid()
    alpha = np.zeros_like(u)
    for cu, cv, ru, rv in EYES:
        lid = upper_lid(u, cu, cv, ru, rv)
        outer = 1 if cu > 0.5 else -1
        t = (u - cu) * outer / ru  # -1 inner corner .. 1 outer corner
        thick = 0.004 + 0.004 * np.clip(t, 0, 1)
        band = (1 - smoothstep((np.abs(v - (lid - thick)) - thick) / 0.003)) * (np.abs(t) <= 1)
        # A short wing past the outer corner, rising.
        w = (u - (cu + outer * ru)) * outer
        wing_v = cv - 0.6 * w - 0.004
        wing = (w >= 0) * (w < 0.03) * (1 - smoothstep((np.abs(v - wing_v) - 0.004 * (1 - w / 0.03)) / 0.003))
        alpha = np.maximum(alpha, np.maximum(band, wing))
    return white(0.95 * alpha)


def lashes():
    u, v = grid()
    alpha = np.zeros_like(u)
    for cu, cv, ru, rv in EYES:
        for k in range(13):
            t = -0.9 + 1.8 * k / 12
            x0 = cu + t * ru
            y0 = cv - rv * np.sqrt(1 - t * t)
            outer = 1 if cu > 0.5 else -1
            dx, dy = 0.3 * t * outer * outer + 0.15 * outer * (t * outer > 0), -1.0
            n = np.hypot(dx, dy)
            dx, dy = dx / n, dy / n
            length = 0.018 + 0.008 * (t * outer > 0) * t * outer
            s = np.clip(((u - x0) * dx + (v - y0) * dy) / length, 0, 1)
            dist = np.hypot(u - (x0 + s * length * dx), v - (y0 + s * length * dy))
            alpha = np.maximum(alpha, (1 - smoothstep((dist - 0.0015 * (1 - s)) / 0.0015)))
    return white(0.95 * alpha * (1 - eye_inside(u, v)))


def plist(body, comment):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<!-- %s -->\n<plist version="1.0">\n<array>\n<dict>\n%s'
            '</dict>\n</array>\n</plist>\n' % (comment, body))


def keys(pairs, indent="\t\t\t"):
    return "".join("%s<key>%s</key><string>%s</string>\n" % (indent, k, v) for k, v in pairs)


def face_part(pairs):
    return "\t<key>FacePart</key>\n\t<array>\n\t\t<dict>\n%s\t\t</dict>\n\t</array>\n" % keys(pairs)


def fitted(art, rgb=(255, 255, 255)):
    return face_part([("Type", "Static"), ("FilterType", "25"), ("Path", "MakeUpMaterial/Art/" + art),
                      ("ORGBA", "100, %d, %d, %d, 255" % rgb), ("MUType", "8"), ("Operation", "1")])


LIP_TYPES = [("satin", 1), ("glossy", 2), ("matte", 0), ("bitten", 6)]


def lipstick(rgb):
    variants = ""
    for name, mode in LIP_TYPES:
        pairs = [("Type", "MPLIPSTICK"), ("LipstickMode", str(mode)),
                 ("ORGBA", "%d, %d, %d, %d, 255" % ((95,) + rgb))]
        if mode == 2:
            pairs += [("GlossAlpha", "80"), ("LightAlpha", "90")]
        variants += ("\t\t<dict>\n\t\t\t<key>FacePart</key>\n\t\t\t<array>\n\t\t\t\t<dict>\n%s\t\t\t\t</dict>\n"
                     "\t\t\t</array>\n\t\t</dict>\n" % keys(pairs, "\t\t\t\t\t"))
    return "\t<key>DefaultAlpha</key><string>80</string>\n\t<key>MouthTypes</key>\n\t<array>\n%s\t</array>\n" % variants


def colour(ident, opacity, rgb):
    return keys([("ID", str(ident)), ("DefaultAlpha", "70"), ("ORGBA", "%d, %d, %d, %d, 255" % ((opacity,) + rgb))],
                "\t")


def write(relative, text):
    path = os.path.join(ROOT, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    art = {"blush.png": blush(), "brows.png": brows(), "shadow.png": shadow(), "liner.png": liner(),
           "lashes.png": lashes()}
    for name, image in art.items():
        os.makedirs(os.path.join(ROOT, "Art"), exist_ok=True)
        write_png(os.path.join(ROOT, "Art", name), image)
    colour_map = np.zeros((200, 200, 3), dtype=np.uint8)
    for name, rgb in (("hair_auburn.png", (175, 55, 25)), ("hair_ash.png", (150, 140, 130))):
        colour_map[...] = rgb
        write_png(os.path.join(ROOT, "Art", name), colour_map)

    lips = {1: ((190, 40, 70), "rose red"), 2: ((215, 95, 85), "coral"), 3: ((120, 30, 50), "berry")}
    for ident, (rgb, name) in lips.items():
        write(PARTS + "/MouthPlist/%d.ovdata" % ident, plist(lipstick(rgb), "Lipstick, %s; four lip types" % name))
    # Blusher, brows, liner and lashes take the colour of their colour entry; the eye
    # shadow (no colour list) its own: mauve.
    for kind, art_name, rgb, label in (
            ("Blusher", "blush.png", (255, 255, 255), "Blusher: soft round cheeks"),
            ("EyeBrow", "brows.png", (255, 255, 255), "Brows: filled arches"),
            ("Eye", "shadow.png", (150, 95, 140), "Eye shadow on the upper lids, mauve"),
            ("EyeLiner", "liner.png", (255, 255, 255), "Eyeliner along the upper lids with a wing"),
            ("EyeLash", "lashes.png", (255, 255, 255), "Lashes: curled strokes on the upper lids")):
        write(PARTS + "/%sPlist/1.ovdata" % kind,
              plist("\t<key>DefaultAlpha</key><string>80</string>\n" + fitted(art_name, rgb), label))
    for ident, (map_name, label) in enumerate((("hair_auburn.png", "auburn"), ("hair_ash.png", "ash brown")), 1):
        body = face_part([("Type", "Static"), ("FilterType", "20"), ("Path", "MakeUpMaterial/Art/" + map_name),
                          ("MUType", "6"), ("Operation", "2"), ("MakeUpHairAlpha", "100, 100, 40")])
        write(PARTS + "/HairPlist/%d.ovdata" % ident,
              plist("\t<key>DefaultAlpha</key><string>80</string>\n" + body, "Hair colour, " + label))
    colours = {
        "BlusherColor": [(1, 85, (225, 95, 115)), (2, 85, (220, 110, 85))],
        "EyeBrowColor": [(1, 95, (75, 55, 45)), (2, 95, (40, 35, 35))],
        "EyeLinerColor": [(1, 90, (25, 20, 25)), (2, 85, (70, 40, 30))],
        "EyeLashColor": [(1, 90, (15, 15, 20)), (2, 80, (60, 35, 25))],
    }
    for kind, entries in colours.items():
        for ident, opacity, rgb in entries:
            write(PARTS + "/%sPlist/%d.ovdata" % (kind, ident),
                  plist(colour(ident, opacity, rgb), "Colour %d of %s" % (ident, kind[:-5])))
    # Whole looks: json "position" 1 mouth, 2 blusher, 4 brows, 5 eye shadow, 6 liner,
    # 7 lashes, 18 hair; 11-14 the colour of blusher, brows, liner, lashes.
    # "title_en" is the look's name in an English window.
    def look(ident, title, title_en, entries, alpha=80):
        return {"material_id": ident, "title_zh": title, "title_en": title_en, "filter": alpha,
                "materials": [dict({"position": p, "material_id": m}, **({"filter": f} if f else {}))
                              for p, m, f in entries]}
    looks = [
        look(1, "清新", "Fresh", [(1, 2, 85), (2, 1, 80), (11, 2, 0), (4, 1, 80), (12, 1, 0)]),
        look(2, "晚宴", "Evening", [(1, 3, 95), (2, 1, 90), (11, 1, 0), (4, 1, 90), (12, 2, 0), (5, 1, 90),
                                  (6, 1, 95), (13, 1, 0), (7, 1, 95), (14, 1, 0)]),
        look(3, "秋日", "Autumn", [(1, 1, 90), (2, 1, 85), (11, 2, 0), (4, 1, 85), (12, 1, 0), (5, 1, 80),
                                 (6, 1, 90), (13, 2, 0), (7, 1, 90), (14, 2, 0), (18, 1, 80)]),
    ]
    write("MakingUpPlist/makeup.json", json.dumps([{"makeups": looks}], ensure_ascii=False, indent=1) + "\n")


if __name__ == "__main__":
    main()
