#!/usr/bin/env python3
"""Checks that the libraries under src/ include one another in one direction only.

Each folder may include its own headers and those of the folders listed before it;
an include of a later folder is a layer break and is reported with file and line.
Usage: check_layers.py SRC_DIR
"""
import pathlib
import re
import sys

# Lowest first: the order of the README's layout table.
ORDER = [
    "platform", "config", "nuvik", "render", "face", "engine", "media", "movie", "filters",
    "capture", "shell", "tracking", "audio", "segmentation", "drawables", "reshape",
    "scene3d", "particles", "parts", "catalogue", "live", "photo", "editor", "app",
]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([a-z0-9_]+)/')


def main(src: pathlib.Path) -> int:
    rank = {name: i for i, name in enumerate(ORDER)}
    breaks = []
    for folder in sorted(p for p in src.iterdir() if p.is_dir()):
        if folder.name not in rank:
            breaks.append(f"{folder}: folder missing from the layer order")
            continue
        for path in sorted(folder.rglob("*")):
            if path.suffix not in (".h", ".hpp", ".cpp", ".cc"):
                continue
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match or match.group(1) not in rank:
                    continue
                if rank[match.group(1)] > rank[folder.name]:
                    breaks.append(f"{path}:{number}: {folder.name} includes the higher layer "
                                  f"{match.group(1)}: {line.strip()}")
    for line in breaks:
        print(line)
    print(f"{len(breaks)} layer breaks")
    return 1 if breaks else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__.strip())
        sys.exit(2)
    sys.exit(main(pathlib.Path(sys.argv[1])))
