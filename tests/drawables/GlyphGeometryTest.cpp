// Text geometry of the glyph atlas: one slot per character across -1..1, texture
// coordinates of each cell by row and column, empty cells for spaces and unmapped
// characters, and geometry rebuilt only for a new text length. No GL needed.
#include <gtest/gtest.h>

#include "drawables/GlyphAtlas.h"

namespace Orvix {
namespace {

TEST(GlyphGeometryTest, SlotsAndCellCoordinates) {
    GlyphAtlas glyphs;
    glyphs.SetGrid(4, 8);
    glyphs.SetCellTexSize(1.0f / 8, 1.0f / 4);
    glyphs.SetCharCell('A', 0);
    glyphs.SetCharCell('z', 19);  // row 2, column 3
    glyphs.BuildText("A z");
    ASSERT_EQ(glyphs.VertexCount(), 18);
    ASSERT_EQ(glyphs.Positions().size(), 36u);
    ASSERT_EQ(glyphs.TexCoords().size(), 36u);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const float left = -1.0f + 2.0f * c / 3.0f, right = -1.0f + 2.0f * (c + 1) / 3.0f;
        // Triangles (left, +1) (left, -1) (right, +1) and (left, -1) (right, +1) (right, -1).
        const float expected[12] = {left, 1, left, -1, right, 1, left, -1, right, 1, right, -1};
        for (int k = 0; k < 12; ++k) EXPECT_NEAR(glyphs.Positions()[size_t(12 * c + k)], expected[k], 1e-6f);
    }
    // 'A': cell 0 (0..1/8, 0..1/4); +1 in y takes the cell's bottom (the larger v).
    const float a[12] = {0, 0.25f, 0, 0, 0.125f, 0.25f, 0, 0, 0.125f, 0.25f, 0.125f, 0};
    for (int k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(glyphs.TexCoords()[size_t(k)], a[k]);
    for (int k = 12; k < 24; ++k) EXPECT_FLOAT_EQ(glyphs.TexCoords()[size_t(k)], 0.0f);  // space
    const float z[12] = {0.375f, 0.75f, 0.375f, 0.5f, 0.5f, 0.75f, 0.375f, 0.5f, 0.5f, 0.75f, 0.5f, 0.5f};
    for (int k = 0; k < 12; ++k) EXPECT_FLOAT_EQ(glyphs.TexCoords()[size_t(24 + k)], z[k]);
}

TEST(GlyphGeometryTest, UnmappedCharactersAreEmptyCells) {
    GlyphAtlas glyphs;
    glyphs.SetGrid(1, 2);
    glyphs.SetCellTexSize(0.5f, 1.0f);
    glyphs.SetCharCell('A', 1);
    glyphs.BuildText("A B");
    ASSERT_EQ(glyphs.VertexCount(), 18);
    EXPECT_FLOAT_EQ(glyphs.TexCoords()[0], 0.5f);
    for (int k = 12; k < 36; ++k) EXPECT_FLOAT_EQ(glyphs.TexCoords()[size_t(k)], 0.0f);
    // The text still spans the whole width.
    EXPECT_FLOAT_EQ(glyphs.Positions()[0], -1.0f);
    EXPECT_FLOAT_EQ(glyphs.Positions()[34], 1.0f);
}

TEST(GlyphGeometryTest, GeometryIsRebuiltOnlyForANewLength) {
    GlyphAtlas glyphs;
    glyphs.SetGrid(1, 10);
    glyphs.SetCellTexSize(0.1f, 1.0f);
    for (char c = '0'; c <= '9'; ++c) glyphs.SetCharCell(c, c - '0');
    glyphs.BuildText("12");
    EXPECT_EQ(glyphs.GeometryBuilds(), 1);
    glyphs.BuildText("34");
    EXPECT_EQ(glyphs.GeometryBuilds(), 1);
    EXPECT_FLOAT_EQ(glyphs.TexCoords()[0], 0.3f);
    glyphs.BuildText("345");
    EXPECT_EQ(glyphs.GeometryBuilds(), 2);
    EXPECT_EQ(glyphs.VertexCount(), 18);
    EXPECT_EQ(glyphs.GeometryCharCount(), 3);
}

}  // namespace
}  // namespace Orvix
