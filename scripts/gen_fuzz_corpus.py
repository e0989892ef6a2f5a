#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets under fuzz/corpus/<target>/.

Seeds come from the sample materials (samples/materials/), the test catalogue
(tests/data/catalogue/), the face scripts of the tracker tests (tests/data/tracking/) and a
few small texts written here. Material and catalogue folders are packed into one file as
the targets unpack them (fuzz/FuzzFolder.h): the main file, then "\\n%%file NAME\\n" and
the bytes of each further file. Files over MAX_FILE_BYTES are left out, so every seed stays
small.

Image seeds in other formats than PNG are converted from a sample picture with ffmpeg when
it is installed (JPEG, BMP, TIFF, WebP, PGM, PPM, 16-bit and grey PNG); without ffmpeg only
the PNG files are written.

Run from anywhere with /usr/bin/python3 (no packages needed); it replaces the seeds it
writes and leaves other files of the corpus folders alone.
"""
import os
import shutil
import subprocess
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
CORPUS = os.path.join(ROOT, "fuzz", "corpus")
SAMPLES = os.path.join(ROOT, "samples", "materials")
CATALOGUE = os.path.join(ROOT, "tests", "data", "catalogue")
MARKER = b"\n%%file "
MAX_FILE_BYTES = 16 * 1024


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def pack(main, files):
    """main: bytes of the main file; files: (relative name, bytes) pairs."""
    out = main
    for name, data in files:
        out += MARKER + name.encode() + b"\n" + data
    return out


def folder_files(folder, skip):
    """Every small file below folder except those skip() refuses, as (name, bytes)."""
    found = []
    for base, dirs, names in os.walk(folder):
        dirs.sort()
        for name in sorted(names):
            path = os.path.join(base, name)
            rel = os.path.relpath(path, folder).replace(os.sep, "/")
            if skip(rel) or os.path.getsize(path) > MAX_FILE_BYTES:
                continue
            found.append((rel, read(path)))
    return found


def materials():
    for name in sorted(os.listdir(SAMPLES)):
        folder = os.path.join(SAMPLES, name)
        plist = os.path.join(folder, "material.plist")
        if not os.path.isfile(plist):
            continue
        res = folder_files(folder, lambda rel: rel == "material.plist" or rel.endswith(".py"))
        write("fuzz_material", name, pack(read(plist), res))
        write("fuzz_plist", "sample-" + name + ".plist", read(plist))


def catalogue():
    list_name = "MakeUpMaterial/MaterialList/makeups.json"
    others = folder_files(CATALOGUE, lambda rel: rel.startswith("MakeUpMaterial/MaterialList/")
                          or not (rel.startswith("MakeUpMaterial/") or rel.startswith("Images/")))
    write("fuzz_catalogue", "json-catalogue", pack(read(os.path.join(CATALOGUE, list_name)), others))
    plist = read(os.path.join(CATALOGUE, "MakeUpMaterial", "MaterialList", "makeups.plist"))
    write("fuzz_catalogue", "plist-catalogue", pack(plist, others))
    colour = read(os.path.join(CATALOGUE, "MakeUpMaterial", "ColorConfig", "Blusher", "7.plist"))
    write("fuzz_catalogue", "colour-file", colour)


def images():
    pictures = []
    for base, _, names in os.walk(SAMPLES):
        for name in sorted(names):
            if name.endswith(".png") and os.path.getsize(os.path.join(base, name)) <= MAX_FILE_BYTES:
                pictures.append(os.path.join(base, name))
    pictures.append(os.path.join(ROOT, "tests", "data", "render", "palette_3x2.png"))
    for path in sorted(pictures):
        write("fuzz_image", os.path.basename(path), read(path))
    ffmpeg = shutil.which("ffmpeg")
    if not ffmpeg:
        print("ffmpeg not found: only PNG image seeds written")
        return
    source = os.path.join(ROOT, "tests", "data", "materials", "face_sticker", "res", "glasses.png")
    conversions = [("glasses.jpg", ["-pix_fmt", "yuvj420p"]), ("glasses.bmp", []),
                   ("glasses.tiff", []), ("glasses.webp", []), ("glasses.pgm", ["-pix_fmt", "gray"]),
                   ("glasses.ppm", ["-pix_fmt", "rgb24"]), ("glasses-16.png", ["-pix_fmt", "rgba64be"]),
                   ("glasses-grey.png", ["-pix_fmt", "ya8"])]
    with tempfile.TemporaryDirectory() as work:
        for name, options in conversions:
            out = os.path.join(work, name)
            subprocess.run([ffmpeg, "-loglevel", "error", "-y", "-i", source, "-vf", "scale=16:6"] + options
                           + ["-frames:v", "1", out], check=True)
            write("fuzz_image", name, read(out))


def face_points():
    points = ",".join("%g,%g" % (100 + 3.5 * k, 200 - 1.25 * k) for k in range(83))
    head = b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<array>\n'
    tail = b"</array>\n</plist>\n"
    whole = ("<dict>\n<key>FaceCount</key><integer>1</integer>\n<key>FacePoints</key><string>%s;</string>\n"
             "<key>EyeInfo</key><string>12,34;</string>\n</dict>\n" % points).encode()
    write("fuzz_face_points", "whole-face", head + whole + tail)
    layers = (b"<dict><key>FacePoints</key><string>1,2,3,4,5,6;</string></dict>\n"
              b"<dict><key>FacePoints</key><string>7,,9.5,-10</string><key>EyeInfo</key><string>4,5;</string></dict>\n")
    write("fuzz_face_points", "two-dicts", head + layers + tail)


def face_scripts():
    folder = os.path.join(ROOT, "tests", "data", "tracking")
    for name in sorted(os.listdir(folder)):
        if name.endswith(".ovface"):
            write("fuzz_face_script", name, read(os.path.join(folder, name)))


def ini():
    settings = (b"[VideoConfiguration]\nLastVideoDirectory=/home/user/videos\n\n"
                b"[MakeupConfiguration]\nLastConfigurationDirectory=\nConfigurationDirectoryNumber=2\n"
                b"ConfigurationDirectory0=/home/user/materials\nConfigurationDirectory1=samples/materials\n"
                b"ConfigurationSuffixNumber=2\nConfigurationSuffix0=.plist\nConfigurationSuffix1=.ovdata\n\n"
                b"[FabbyConfiguration]\nConfigurationDirectoryNumber=1\nConfigurationDirectory0=\n"
                b"ConfigurationSuffixNumber=1\nConfigurationSuffix0=.plist\n\n"
                b"[FilterConfiguration]\nConfigurationDirectoryNumber=1\nConfigurationSuffixNumber=1\n"
                b"ConfigurationSuffix0=.plist\nLastMakeupJson=\nLastMakeupJosnFolder=\nLastMakeupImagePath=\n")
    write("fuzz_ini", "settings", b"MakeupConfiguration|ConfigurationDirectory1|/tmp/more\n" + settings)
    quoting = (b"\xef\xbb\xbf; comment\r\nloose=before any section\r\n[ Main ] trailing\r\n"
               b"  Key  =  ' spaced value '  \r\nother=a=b=c\r\n\r\n[main]\r\nkey=second\r\n")
    write("fuzz_ini", "quoting", b"MAIN|key|\"quoted\"\n" + quoting)


def config_path():
    write("fuzz_config_path", "plist", b".plist|.ovdata|.json\n/home/user/materials/face_sticker/material.plist\0")
    write("fuzz_config_path", "line", b"\nsamples/materials/lipstick/material.plist\r\nrest")
    write("fuzz_config_path", "utf8", ".plist\n/home/user/素材/玫瑰.plist\n".encode())
    write("fuzz_config_path", "suffix", b".ovdata|*.*\n/home/user/list/7.ovdata")


if __name__ == "__main__":
    materials()
    catalogue()
    images()
    face_points()
    face_scripts()
    ini()
    config_path()
