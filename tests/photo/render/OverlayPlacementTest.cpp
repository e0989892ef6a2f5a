// Placement of overlay materials by operation, and the watermark's language letters.
#include <gtest/gtest.h>

#include <string>

#include "photo/render/OverlayPlacement.h"

namespace Orvix {
namespace {

// Checks the plain arithmetic that places overlay materials, with no drawing involved.
// PlaceOverlay turns a design rectangle, an operation and the photo's size into a position, a size
// and a turned flag, or returns false when the rectangle has no usable area. Quad then makes two
// triangles from that placement, and WatermarkPath separately swaps the language letters in a file
// name.
TEST(OverlayPlacement, OperationsTable) {
    struct Case {
        float rect[4];
        int op, locate, w, h;
        float x, y, width, height;
        bool turned;
    };
    // Operation 4 puts the rectangle in the bottom right corner: 1500 - 500 = 1000 and 1000 - 250
    // = 750. Operation 6 centres it along the bottom, with x = (1500 - 500) / 2 = 500. Operation 9
    // fits it inside the photo, so 300 x 300 grows to 500 x 500 at x = 250.
    const Case cases[] = {
        {{100, 150, 200, 100}, 0, 0, 1000, 1500, 100, 150, 200, 100, false},
        {{0, 0, 500, 250}, 1, 0, 1500, 1000, 0, 0, 500, 250, false},
        {{0, 0, 500, 250}, 4, 0, 1500, 1000, 1000, 750, 500, 250, false},
        {{0, 0, 500, 250}, 6, 0, 1500, 1000, 500, 750, 500, 250, false},
        {{0, 0, 300, 300}, 9, 0, 1000, 500, 250, 0, 500, 500, false},
        {{0, 0, 300, 300}, 10, 0, 1000, 500, 0, -250, 1000, 1000, false},
        {{0, 0, 300, 300}, 8, 0, 1000, 500, 0, 0, 1000, 500, true},
        {{0, 0, 300, 300}, 8, 0, 500, 1000, 0, 0, 500, 1000, false},
        {{0, 0, 400, 200}, 11, 11, 500, 1000, 0, 375, 500, 250, false},
        {{0, 0, 400, 200}, 12, 12, 500, 1000, -750, 0, 2000, 1000, false},
        {{0, 0, 100, 50}, 42, 0, 1000, 1000, 0, 0, 100, 50, false},
    };
    for (const Case& c : cases) {
        OverlayPlacement p;
        ASSERT_TRUE(PlaceOverlay(c.rect, c.op, c.locate, c.w, c.h, &p)) << "op " << c.op;
        EXPECT_FLOAT_EQ(p.x, c.x) << "op " << c.op;
        EXPECT_FLOAT_EQ(p.y, c.y) << "op " << c.op;
        // Sizes may exceed the photo, with a negative offset to keep them centred. Operation 12
        // matches the height: 1000 / 200 = 5, so the width is 400 x 5 = 2000 and x is (500 - 2000)
        // / 2 = -750.
        EXPECT_FLOAT_EQ(p.width, c.width) << "op " << c.op;
        EXPECT_FLOAT_EQ(p.height, c.height) << "op " << c.op;
        // Only operation 8 on a photo wider than it is tall turns the material; the same operation
        // on a tall photo does not.
        EXPECT_EQ(p.turned, c.turned) << "op " << c.op;
    }
}

TEST(OverlayPlacement, DegenerateRectanglesPlaceNothing) {
    OverlayPlacement p;
    const float zeroWidth[4] = {0, 0, 0, 100};
    const float thin[4] = {0, 0, 0.5f, 100};
    const float flat[4] = {0, 0, 100, 0};
    EXPECT_FALSE(PlaceOverlay(zeroWidth, 0, 0, 100, 100, &p));
    EXPECT_FALSE(PlaceOverlay(thin, 9, 0, 100, 100, &p));   // trunc(rw) = 0
    EXPECT_FALSE(PlaceOverlay(flat, 10, 0, 100, 100, &p));
    EXPECT_FALSE(PlaceOverlay(zeroWidth, 11, 11, 100, 200, &p));
    EXPECT_FALSE(PlaceOverlay(flat, 12, 12, 100, 200, &p));
}

TEST(OverlayPlacement, QuadAndTurnedMaterial) {
    OverlayPlacement p;
    p.x = 10, p.y = 20, p.width = 30, p.height = 40;
    float pos[12], mat[12];
    p.Quad(pos, mat);
    // Corners run bottom left, bottom right, top left, then bottom right, top left, top right,
    // with y growing downwards: 20 + 40 = 60 is the bottom edge.
    const float expectPos[12] = {10, 60, 40, 60, 10, 20, 40, 60, 10, 20, 40, 20};
    const float plain[12] = {0, 1, 1, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    for (int i = 0; i < 12; ++i) {
        EXPECT_FLOAT_EQ(pos[i], expectPos[i]);
        EXPECT_FLOAT_EQ(mat[i], plain[i]);
    }
    p.turned = true;
    p.Quad(pos, mat);
    // A quarter turn: a corner that had material coordinates (u, v) now gets (1 - v, u), so (0, 1)
    // becomes (0, 0).
    const float turned[12] = {0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1};
    for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(mat[i], turned[i]);
}

TEST(OverlayPlacement, WatermarkLanguageLetters) {
    std::string out;
    ASSERT_TRUE(WatermarkPath("mark/logo_en.png", 0, &out));
    EXPECT_EQ(out, "mark/logo_zh.png");
    ASSERT_TRUE(WatermarkPath("en.png", 1, &out));
    EXPECT_EQ(out, "en.png");
    // The two letters before the extension are replaced. In "en.png" they are the whole name,
    // while "a.png" has only one letter there and is refused.
    EXPECT_FALSE(WatermarkPath("a.png", 0, &out));
}

}  // namespace
}  // namespace Orvix
