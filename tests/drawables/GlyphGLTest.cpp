// Glyphs drawn from an atlas: each character's cell lands in its slot of the text with
// the cell's top at the slot's top (the frame's lower rows), spaces and unmapped
// characters leave the background, a label places its text region in its rectangle
// for the orientations its show mode names, and the committed ASCII atlas draws its
// cells pixel for pixel.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "DrawableGLFixture.h"
#include "drawables/GlyphAtlas.h"
#include "drawables/Label.h"
#include "render/ImageLoader.h"

namespace Orvix::Test {
namespace {

constexpr int kCell = 8;
constexpr int kRows = 2;
constexpr int kColumns = 4;
constexpr Rgba kBackground = {30, 30, 30, 255};

// Cell c of the synthetic atlas: top half (c * 30, 255 - c * 30, 40), bottom half
// (40, c * 30, 255 - c * 30); cell 0 is transparent (the empty cell).
Rgba CellColour(int cell, bool top) {
    if (cell == 0) return {0, 0, 0, 0};
    const uint8_t a = uint8_t(cell * 30), b = uint8_t(255 - cell * 30);
    return top ? Rgba{a, b, 40, 255} : Rgba{40, a, b, 255};
}

class GlyphGLTest : public DrawableGLTest {
protected:
    void SetUp() override {
        DrawableGLTest::SetUp();
        mAtlasPath = WriteImage("atlas.png", kColumns * kCell, kRows * kCell, [](int x, int y) {
            const int cell = (y / kCell) * kColumns + x / kCell;
            return CellColour(cell, y % kCell < kCell / 2);
        });
    }
    void Configure(GlyphAtlas& glyphs) {
        glyphs.SetPath(mAtlasPath);
        glyphs.SetGrid(kRows, kColumns);
        glyphs.SetCellTexSize(1.0f / kColumns, 1.0f / kRows);
        glyphs.SetCharCell('A', 1);
        glyphs.SetCharCell('B', 6);  // row 1, column 2
        glyphs.SetCharCell('C', 7);
    }
    // The slot of character i of n over [x0, x0 + w) x [y0, y0 + h): its top and bottom
    // quarter points must show the cell's top and bottom colours.
    void ExpectGlyph(const Pixels& out, int width, int x0, int y0, int w, int h, int n, int i, int cell) {
        const int x = x0 + (2 * i + 1) * w / (2 * n);
        const Rgba top = cell == 0 ? kBackground : CellColour(cell, true);
        const Rgba bottom = cell == 0 ? kBackground : CellColour(cell, false);
        EXPECT_LE(Difference(At(out, width, x, y0 + h / 4), top), 2) << "slot " << i << " top";
        EXPECT_LE(Difference(At(out, width, x, y0 + 3 * h / 4), bottom), 2) << "slot " << i << " bottom";
    }
    std::string mAtlasPath;
};

TEST_F(GlyphGLTest, CellsLandInTheirSlots) {
    GlyphAtlas glyphs;
    Configure(glyphs);
    ASSERT_TRUE(glyphs.Load());
    EXPECT_EQ(glyphs.CellWidth(), kCell);
    EXPECT_EQ(glyphs.CellHeight(), kCell);
    const int width = 80, height = 16;
    const GLuint target = SolidTexture(width, height, kBackground);
    BindTarget(target, width, height, kBackground);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glyphs.DrawText("AB C?");  // '?' is not mapped
    glDisable(GL_BLEND);
    const Pixels out = ReadTexture(target, width, height);
    const int cells[5] = {1, 6, 0, 7, 0};
    for (int i = 0; i < 5; ++i) ExpectGlyph(out, width, 0, 0, width, height, 5, i, cells[i]);
}

TEST_F(GlyphGLTest, LabelTextFollowsRegionAndShowMode) {
    GlyphAtlas glyphs;
    Configure(glyphs);
    ASSERT_TRUE(glyphs.Load());
    glyphs.SetCharCell(' ', 0);
    const Rgba grey = {90, 90, 90, 255};
    const std::string background = WriteImage("plate.png", 64, 32, [grey](int, int) { return grey; });
    struct Case {
        const char* name;
        int viewW, viewH;
        uint16_t mode;
        bool text;
        int tx, ty, tw, th;  // the text region in the frame, worked by hand
    };
    // The label fills the view; its 64 x 32 image holds the text region (16, 8, 32, 16).
    const Case cases[] = {
        {"landscape, mode 2", 64, 32, 2, true, 16, 8, 32, 16},
        {"landscape, mode 3", 64, 32, 3, true, 16, 8, 32, 16},
        {"landscape, mode 1", 64, 32, 1, false, 16, 8, 32, 16},
        {"square counts as landscape", 48, 48, 2, true, 12, 12, 24, 24},
        {"portrait, mode 1", 32, 64, 1, true, 8, 16, 16, 32},
        {"portrait, mode 2", 32, 64, 2, false, 8, 16, 16, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Label label;
        label.SetImagePath(background);
        DrawablePlacement fill;
        fill.anchor[0] = fill.anchor[1] = 0.5f;
        fill.position[0] = fill.position[1] = 0.5f;
        label.SetPlacement(Drawable2D::kPortrait, fill);
        label.SetPlacement(Drawable2D::kLandscape, fill);
        label.SetTextRegion({16, 8, 32, 16});
        label.SetText("AB");
        label.SetTextShowMode(c.mode);
        label.SetGlyphs(&glyphs);
        label.Prepare();
        const GLuint target = SolidTexture(c.viewW, c.viewH, kBackground);
        BindTarget(target, c.viewW, c.viewH, kBackground);
        label.SetViewport(float(c.viewW), float(c.viewH), 0, 0, float(c.viewW), float(c.viewH));
        label.Render(TextureProgram());
        const Pixels out = ReadTexture(target, c.viewW, c.viewH);
        if (c.text) {
            ExpectGlyph(out, c.viewW, c.tx, c.ty, c.tw, c.th, 2, 0, 1);
            ExpectGlyph(out, c.viewW, c.tx, c.ty, c.tw, c.th, 2, 1, 6);
        } else {
            EXPECT_LE(Difference(At(out, c.viewW, c.tx + c.tw / 4, c.ty + c.th / 4), grey), 2);
        }
        // Outside the region: the label's image.
        EXPECT_LE(Difference(At(out, c.viewW, c.tx - 2, c.ty + c.th / 2), grey), 2);
        EXPECT_LE(Difference(At(out, c.viewW, c.tx + c.tw / 2, c.ty + c.th + 1), grey), 2);
    }
}

TEST_F(GlyphGLTest, CommittedAsciiAtlasDrawsItsCells) {
    const std::string dir = std::string(OV_SOURCE_ROOT) + "/resources/glyphs/";
    std::map<std::string, int> layout;
    std::ifstream in(dir + "ascii_24x32.txt");
    ASSERT_TRUE(in.good());
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string key;
        int value = 0;
        if (fields >> key >> value) layout[key] = value;
    }
    const int rows = layout["rows"], columns = layout["columns"];
    const int cw = layout["cell_width"], ch = layout["cell_height"], first = layout["first"];
    ASSERT_GT(rows * columns * cw * ch, 0);
    int imageW = 0, imageH = 0;
    const auto image = LoadImagePixels(dir + "ascii_24x32.png", &imageW, &imageH);
    ASSERT_TRUE(image);
    ASSERT_EQ(imageW, columns * cw);
    ASSERT_EQ(imageH, rows * ch);

    GlyphAtlas glyphs;
    glyphs.SetPath(dir + "ascii_24x32.png");
    glyphs.SetGrid(rows, columns);
    glyphs.SetCellTexSize(1.0f / columns, 1.0f / rows);
    for (int c = first; c < first + rows * columns && c < 128; ++c) glyphs.SetCharCell(char(c), c - first);
    ASSERT_TRUE(glyphs.Load());
    const std::string text = "Hg7%";
    const int width = cw * int(text.size());
    const GLuint target = SolidTexture(width, ch, {0, 0, 0, 0});
    BindTarget(target, width, ch, {0, 0, 0, 0});
    glyphs.DrawText(text);  // no blending: the cells' pixels as they are
    const Pixels out = ReadTexture(target, width, ch);
    int inked = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const int cell = text[i] - first;
        const int cx = (cell % columns) * cw, cy = (cell / columns) * ch;
        int worst = 0;
        for (int y = 0; y < ch; ++y) {
            for (int x = 0; x < cw; ++x) {
                const size_t src = (size_t(cy + y) * imageW + cx + x) * 4 + 3;
                const Rgba got = At(out, width, int(i) * cw + x, y);
                worst = std::max(worst, std::abs(int(got[3]) - int(image[src])));
                inked += image[src] > 128;
            }
        }
        EXPECT_LE(worst, 1) << "glyph '" << text[i] << "'";
    }
    EXPECT_GT(inked, 100);  // the glyphs are really there
}

TEST_F(GlyphGLTest, EmptyTextAndBadGridDrawNothing) {
    GlyphAtlas glyphs;
    Configure(glyphs);
    glyphs.SetGrid(0, 4);
    EXPECT_FALSE(glyphs.Load());
    glyphs.SetGrid(kRows, kColumns);
    ASSERT_TRUE(glyphs.Load());
    const GLuint target = SolidTexture(16, 16, kBackground);
    BindTarget(target, 16, 16, kBackground);
    glyphs.DrawText("");
    EXPECT_EQ(glyphs.VertexCount(), 0);
    const Pixels out = ReadTexture(target, 16, 16);
    EXPECT_EQ(At(out, 16, 8, 8), kBackground);
}

}  // namespace
}  // namespace Orvix::Test
