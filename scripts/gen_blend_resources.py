#!/usr/bin/env python3
"""Generates the lookup and comic images of the blend passes into resources/.

    python3 scripts/gen_blend_resources.py [resource-root]

Pure Python (zlib only): PNG files through a small PNG writer, JPEG files through a
small baseline greyscale JPEG writer with all quantisation steps 1 (the decoded values
stay within a level or so of the written ones). Every image is greyscale; the image
loader turns it into R = G = B = value, A = 255.

Layouts (the shaders that read them describe the same layouts):

* Two-dimensional blend lookups, 256 x 256: the pixel in row y, column x (row 0 is the
  first row of the file) holds round(255 * B(y / 255, x / 255)), where the row is the
  base value (the picture) and the column the layer value (the colour or material).
  A shader samples it at ((layer * 255 + 0.5) / 256, (base * 255 + 0.5) / 256).
* Curves, 256 x 1 (PNG) or 256 x 8 (JPEG, every row equal): column x holds
  round(255 * f(x / 255)); sampled at ((v * 255 + 0.5) / 256, 0.5).
* Comic screen, 128 x 128: round(255 * (0.5 + 0.5 * cos(2 pi x / 8) * cos(2 pi y / 8))).
"""
import math
import os
import struct
import sys
import zlib


# ---------------------------------------------------------------- blend functions
# a = base (picture), b = layer; both 0..1. The C++ test references use the same ones.
def multiply(a, b):
    return a * b


def screen(a, b):
    return a + b - a * b


def overlay(a, b):
    return 2.0 * a * b if a <= 0.5 else 1.0 - 2.0 * (1.0 - a) * (1.0 - b)


def hard_light(a, b):
    return overlay(b, a)


def soft_light(a, b):
    if b <= 0.5:
        return a - (1.0 - 2.0 * b) * a * (1.0 - a)
    d = ((16.0 * a - 12.0) * a + 4.0) * a if a <= 0.25 else math.sqrt(a)
    return a + (2.0 * b - 1.0) * (d - a)


def lighten(a, b):
    return max(a, b)


def darken(a, b):
    return min(a, b)


def color_burn(a, b):
    if a >= 1.0:
        return 1.0
    if b <= 0.0:
        return 0.0
    return 1.0 - min(1.0, (1.0 - a) / b)


def color_dodge(a, b):
    if a <= 0.0:
        return 0.0
    if b >= 1.0:
        return 1.0
    return min(1.0, a / (1.0 - b))


def smoothstep(v):
    return v * v * (3.0 - 2.0 * v)


def level_curve(v):
    t = min(max((v - 0.5) / 0.5, 0.0), 1.0)
    return t * t


def comic_tone(v):
    return 0.4 * v + 0.6 * smoothstep(v)


def to_byte(v):
    return max(0, min(255, int(math.floor(v * 255.0 + 0.5))))


# ---------------------------------------------------------------- PNG writer
def write_png(path, rows):
    """rows: list of lists of 0..255 (greyscale, 8 bits)."""
    height, width = len(rows), len(rows[0])

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    data = b"\x89PNG\r\n\x1a\n"
    data += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------- JPEG writer
DC_BITS = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
DC_VALUES = list(range(12))
AC_BITS = [0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D]
AC_VALUES = [
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61,
    0x07, 0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xA1, 0x08, 0x23, 0x42, 0xB1, 0xC1, 0x15, 0x52,
    0xD1, 0xF0, 0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0A, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x25,
    0x26, 0x27, 0x28, 0x29, 0x2A, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x43, 0x44, 0x45,
    0x46, 0x47, 0x48, 0x49, 0x4A, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x63, 0x64,
    0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x83,
    0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
    0x9A, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6,
    0xB7, 0xB8, 0xB9, 0xBA, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xD2, 0xD3,
    0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8,
    0xE9, 0xEA, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA,
]
ZIGZAG = sorted(range(64), key=lambda i: ((i // 8 + i % 8), (i // 8 if (i // 8 + i % 8) % 2 else -(i // 8))))
# Cosine basis with the normalisation of the forward DCT folded in.
COS = [[(math.sqrt(0.5) if u == 0 else 1.0) * 0.5 * math.cos((2 * x + 1) * u * math.pi / 16)
        for x in range(8)] for u in range(8)]


def huffman_codes(bits, values):
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[values[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.count = 0

    def put(self, value, length):
        self.acc = (self.acc << length) | (value & ((1 << length) - 1))
        self.count += length
        while self.count >= 8:
            byte = (self.acc >> (self.count - 8)) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)
            self.count -= 8
        self.acc &= (1 << self.count) - 1

    def flush(self):
        if self.count:
            self.put((1 << (8 - self.count)) - 1, 8 - self.count)


def magnitude(v):
    size = abs(v).bit_length()
    return size, (v if v >= 0 else v + (1 << size) - 1)


def write_jpeg(path, rows):
    """rows: greyscale 0..255, width and height multiples of 8."""
    height, width = len(rows), len(rows[0])
    assert width % 8 == 0 and height % 8 == 0
    dc_codes, ac_codes = huffman_codes(DC_BITS, DC_VALUES), huffman_codes(AC_BITS, AC_VALUES)
    bits = BitWriter()
    previous_dc = 0
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            block = [[rows[by + y][bx + x] - 128.0 for x in range(8)] for y in range(8)]
            # Rows, then columns.
            tmp = [[sum(COS[u][x] * block[y][x] for x in range(8)) for u in range(8)] for y in range(8)]
            coef = [0] * 64
            for v in range(8):
                for u in range(8):
                    coef[v * 8 + u] = int(round(sum(COS[v][y] * tmp[y][u] for y in range(8))))
            zz = [coef[i] for i in ZIGZAG]
            size, value = magnitude(zz[0] - previous_dc)
            previous_dc = zz[0]
            bits.put(*dc_codes[size])
            if size:
                bits.put(value, size)
            run = 0
            last = max([i for i in range(1, 64) if zz[i]] or [0])
            for i in range(1, last + 1):
                if zz[i] == 0:
                    run += 1
                    continue
                while run > 15:
                    bits.put(*ac_codes[0xF0])
                    run -= 16
                size, value = magnitude(zz[i])
                bits.put(*ac_codes[(run << 4) | size])
                bits.put(value, size)
                run = 0
            if last < 63:
                bits.put(*ac_codes[0x00])
    bits.flush()

    def segment(marker, payload):
        return struct.pack(">HH", marker, len(payload) + 2) + payload

    data = b"\xFF\xD8"
    data += segment(0xFFE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    data += segment(0xFFDB, b"\x00" + bytes([1] * 64))
    data += segment(0xFFC0, struct.pack(">BHHBBBB", 8, height, width, 1, 1, 0x11, 0))
    data += segment(0xFFC4, b"\x00" + bytes(DC_BITS) + bytes(DC_VALUES))
    data += segment(0xFFC4, b"\x10" + bytes(AC_BITS) + bytes(AC_VALUES))
    data += segment(0xFFDA, bytes([1, 1, 0x00, 0, 63, 0]))
    data += bytes(bits.out) + b"\xFF\xD9"
    with open(path, "wb") as f:
        f.write(data)


# ---------------------------------------------------------------- images
def lookup_rows(blend):
    return [[to_byte(blend(y / 255.0, x / 255.0)) for x in range(256)] for y in range(256)]


def curve_rows(curve, height):
    row = [to_byte(curve(x / 255.0)) for x in range(256)]
    return [list(row) for _ in range(height)]


LOOKUPS = {
    "Overlay/PSMultiply/PSMultiply100.jpg": multiply,
    "Overlay/PSSoftlight/PSSoftlight100.jpg": soft_light,
    "Overlay/PSLight/PSLight100.jpg": lighten,
    "Overlay/PSScreen/PSScreen100.jpg": screen,
    "Overlay/PSOverlay/PSOverlay100.jpg": overlay,
    "Overlay/PSBurn/PSBurn100.jpg": color_burn,
    "Overlay/PSSunshine/PSSunshine100.jpg": color_dodge,
    "Overlay/PSDarken/PSDarken100.jpg": darken,
    "Overlay/PSHardLight/PSHardLight100.jpg": hard_light,
}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "resources")

    def target(name):
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        print(path)
        return path

    for name, blend in LOOKUPS.items():
        write_jpeg(target(name), lookup_rows(blend))
    write_png(target("Overlay/blend_weight_texture.png"), curve_rows(smoothstep, 1))
    write_png(target("Overlay/level_map_texture.png"), curve_rows(level_curve, 1))
    write_png(target("Overlay/Comic/PSOverlay100.png"), lookup_rows(overlay))
    write_jpeg(target("Overlay/Comic/comcsc.jpg"), curve_rows(comic_tone, 8))
    screen_rows = [[to_byte(0.5 + 0.5 * math.cos(2 * math.pi * x / 8) * math.cos(2 * math.pi * y / 8))
                    for x in range(128)] for y in range(128)]
    write_png(target("Overlay/Comic/comic.png"), screen_rows)


if __name__ == "__main__":
    main()
