#!/usr/bin/env python3
"""Draws the engine's ASCII glyph atlas for labels, score and timer displays.

Output (committed, small):
  resources/glyphs/ascii_24x32.png   384 x 192 RGBA: white glyphs, coverage in alpha
  resources/glyphs/ascii_24x32.txt   the layout, read by people and tests

Layout: 6 rows x 16 columns of 24 x 32 pixel cells; the character with code c
(32..127) sits in cell c - 32, at row (c - 32) / 16 and column (c - 32) % 16 counted
from the image's top-left corner; cells 0 (space) and 95 (code 127) are empty. Each
glyph is centred across its cell on a common baseline 8 pixels above the cell's bottom.

The glyphs come from DejaVu Sans Mono (Debian fonts-dejavu-core), drawn by OpenCV's
FreeType module through a small C++ helper that this script compiles with the system
compiler (pkg-config opencv4). Run from anywhere:  python3 scripts/gen_glyph_atlas.py
"""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_DIR = os.path.join(ROOT, "resources", "glyphs")
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
ROWS, COLUMNS, CELL_W, CELL_H = 6, 16, 24, 32
FIRST_CODE = 32
BASELINE_FROM_BOTTOM = 8
FONT_HEIGHT = 26

HELPER = r"""
#include <opencv2/core.hpp>
#include <opencv2/freetype.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 10) return 2;
    const std::string out = argv[1], font = argv[2];
    const int rows = std::atoi(argv[3]), columns = std::atoi(argv[4]);
    const int cellW = std::atoi(argv[5]), cellH = std::atoi(argv[6]);
    const int first = std::atoi(argv[7]), baseline = std::atoi(argv[8]);
    const int height = std::atoi(argv[9]);
    cv::Ptr<cv::freetype::FreeType2> ft = cv::freetype::createFreeType2();
    ft->loadFontData(font, 0);
    cv::Mat coverage(rows * cellH, columns * cellW, CV_8UC1, cv::Scalar(0));
    for (int cell = 0; cell < rows * columns; ++cell) {
        const int code = first + cell;
        if (code <= 32 || code >= 127) continue;
        const std::string text(1, static_cast<char>(code));
        int base = 0;
        const cv::Size size = ft->getTextSize(text, height, -1, &base);
        const int x = (cell % columns) * cellW + (cellW - size.width) / 2;
        const int y = (cell / columns) * cellH + cellH - baseline;
        cv::Mat glyph3(cellH, cellW, CV_8UC3, cv::Scalar(0, 0, 0));
        ft->putText(glyph3, text, cv::Point(x - (cell % columns) * cellW, y - (cell / columns) * cellH),
                    height, cv::Scalar(255, 255, 255), -1, cv::LINE_AA, true);
        cv::Mat glyph;
        cv::extractChannel(glyph3, glyph, 0);
        glyph.copyTo(coverage(cv::Rect((cell % columns) * cellW, (cell / columns) * cellH, cellW, cellH)));
    }
    std::vector<cv::Mat> channels = {cv::Mat(coverage.size(), CV_8UC1, cv::Scalar(255)),
                                     cv::Mat(coverage.size(), CV_8UC1, cv::Scalar(255)),
                                     cv::Mat(coverage.size(), CV_8UC1, cv::Scalar(255)), coverage};
    cv::Mat bgra;
    cv::merge(channels, bgra);
    return cv::imwrite(out, bgra, {cv::IMWRITE_PNG_COMPRESSION, 9}) ? 0 : 1;
}
"""


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    stem = "ascii_%dx%d" % (CELL_W, CELL_H)
    png = os.path.join(OUT_DIR, stem + ".png")
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "glyphs.cpp")
        binary = os.path.join(work, "glyphs")
        with open(source, "w") as f:
            f.write(HELPER)
        flags = ["-I/usr/include/opencv4", "-lopencv_freetype", "-lopencv_imgcodecs", "-lopencv_imgproc", "-lopencv_core"]
        subprocess.check_call(["c++", "-std=c++17", "-O1", source, "-o", binary] + flags)
        subprocess.check_call([binary, png, FONT, str(ROWS), str(COLUMNS), str(CELL_W), str(CELL_H),
                               str(FIRST_CODE), str(BASELINE_FROM_BOTTOM), str(FONT_HEIGHT)])
    with open(os.path.join(OUT_DIR, stem + ".txt"), "w") as f:
        f.write("# ASCII glyph atlas drawn by scripts/gen_glyph_atlas.py (DejaVu Sans Mono).\n")
        f.write("# image: %s.png, %d x %d RGBA, white glyphs with their coverage as alpha\n"
                % (stem, COLUMNS * CELL_W, ROWS * CELL_H))
        f.write("# cell of character code c: c - first; row = cell / columns, column = cell mod columns,\n")
        f.write("# counted from the image's top-left corner; space and code 127 are empty cells.\n")
        f.write("rows %d\ncolumns %d\ncell_width %d\ncell_height %d\nfirst %d\nlast %d\n"
                % (ROWS, COLUMNS, CELL_W, CELL_H, FIRST_CODE, FIRST_CODE + ROWS * COLUMNS - 1))
    print("wrote", png)
    return 0


if __name__ == "__main__":
    sys.exit(main())
