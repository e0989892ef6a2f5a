// Brush stamps of the select and clear passes on a mask, checked against a CPU stamp
// computed here: the brush image mapped 1:1 onto the quad (top image row on the top quad
// edge), strength k = red x alpha, select base + (1 - base) k, clear base (1 - k).
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "filters/COVMaskClear.h"
#include "filters/COVMaskSelect.h"
#include "filters/FilterTestUtil.h"
#include "render/GLProgram.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// Square image: a brush texture of side 2r with scale 2r^2 / kSize gives half extents of
// exactly r pixels (every product is exact in float for a power-of-two size).
constexpr int kSize = 128;

enum class Brush { Select, Clear };

std::unique_ptr<COVMask> MakeBrush(Brush kind) {
    std::unique_ptr<COVMask> brush;
    if (kind == Brush::Select) brush = std::make_unique<COVMaskSelect>();
    else brush = std::make_unique<COVMaskClear>();
    EXPECT_TRUE(brush->InitMaskProgram());
    return brush;
}

Pixels Fill(int width, int height, uint8_t value) { return Pixels(size_t(width) * height * 4, value); }

// A round brush of radius r: strength 1 within r x hardness, falling linearly to 0 at r.
// inAlpha puts the strength into alpha (white colour), else into grey with alpha 255.
Pixels RoundBrush(int r, float hardness, bool inAlpha) {
    const int side = 2 * r;
    Pixels rgba(size_t(side) * side * 4);
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            const float d = std::hypot(i + 0.5f - r, j + 0.5f - r);
            const float inner = r * hardness;
            float k = d <= inner ? 1.0f : (d >= r ? 0.0f : (r - d) / (r - inner));
            const uint8_t v = uint8_t(std::lround(k * 255.0f));
            uint8_t* p = &rgba[(size_t(j) * side + i) * 4];
            p[0] = inAlpha ? 255 : v;
            p[1] = p[2] = p[0];
            p[3] = inAlpha ? v : 255;
        }
    }
    return rgba;
}

// Strong in the top rows of the image only (rows 0 .. r - 1), to show the orientation.
Pixels TopHalfBrush(int r) {
    const int side = 2 * r;
    Pixels rgba = Fill(side, side, 0);
    for (int j = 0; j < r; ++j)
        for (int i = 0; i < side; ++i) {
            uint8_t* p = &rgba[(size_t(j) * side + i) * 4];
            p[0] = uint8_t(255 - 8 * j);
            p[3] = 255;
        }
    return rgba;
}

// Every pixel different in every channel.
Pixels BasePattern() {
    Pixels rgba(size_t(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            uint8_t* p = &rgba[(size_t(y) * kSize + x) * 4];
            p[0] = uint8_t((x * 2 + y) & 255);
            p[1] = uint8_t((255 - x - y * 2) & 255);
            p[2] = uint8_t((x * 5 + y * 3) & 255);
            p[3] = uint8_t(40 + (x + y) % 200);
        }
    return rgba;
}

// The CPU stamp of a brush of side 2r at (x, y) on rows with row 0 at the bottom: the
// quad is drawn into the target from the base, then the 2r square, moved inside the
// image, is copied from the target into the base.
void CpuStamp(Pixels* base, Pixels* target, const Pixels& brush, int r, int x, int y, Brush kind) {
    const int side = 2 * r;
    for (int j = 0; j < side; ++j) {
        const int py = y + r - 1 - j;  // image row 0 on the top edge of the quad
        for (int i = 0; i < side; ++i) {
            const int px = x - r + i;
            if (px < 0 || py < 0 || px >= kSize || py >= kSize) continue;
            const uint8_t* b = &brush[(size_t(j) * side + i) * 4];
            const float k = (b[0] / 255.0f) * (b[3] / 255.0f);
            const size_t at = (size_t(py) * kSize + px) * 4;
            for (size_t c = 0; c < 4; ++c) {
                const float v = (*base)[at + c] / 255.0f;
                const float out = kind == Brush::Select ? v + (1.0f - v) * k : v * (1.0f - k);
                (*target)[at + c] = uint8_t(std::lround(out * 255.0f));
            }
        }
    }
    const int x0 = std::clamp(x - r, 0, kSize - side);
    const int y0 = std::clamp(y - r, 0, kSize - side);
    for (int py = y0; py < y0 + side; ++py)
        for (int px = x0; px < x0 + side; ++px)
            for (size_t c = 0; c < 4; ++c) {
                const size_t at = (size_t(py) * kSize + px) * 4 + c;
                (*base)[at] = (*target)[at];
            }
}

uint8_t At(const Pixels& rgba, int x, int y, int channel = 0) {
    return rgba[(size_t(y) * kSize + x) * 4 + size_t(channel)];
}

class MaskBrushGLTest : public FilterGLTest {
protected:
    // Sets the brush so its quad has half extents r for a brush image of side 2r.
    static void SizeBrush(COVMask* brush, GLuint base, int r) {
        brush->BindSource(base, kSize, kSize, 0);
        brush->SetMaskScale(float(2 * r * r) / float(kSize), 2 * r, 2 * r);
        ASSERT_EQ(brush->HalfWidth(), float(r));
        ASSERT_EQ(brush->HalfHeight(), float(r));
    }
};

TEST_F(MaskBrushGLTest, StampsMatchTheCpuStamp) {
    struct Stamp {
        int x, y;
    };
    struct Case {
        const char* what;
        Brush kind;
        int r;
        Pixels brush;
        std::vector<Stamp> stamps;
    } cases[] = {
        {"soft select brush", Brush::Select, 12, RoundBrush(12, 0.5f, false), {{40, 30}}},
        {"hard clear brush", Brush::Clear, 8, RoundBrush(8, 1.0f, false), {{60, 90}}},
        {"strength in alpha", Brush::Clear, 16, RoundBrush(16, 0.25f, true), {{100, 70}}},
        {"top rows of the brush on top", Brush::Select, 10, TopHalfBrush(10), {{25, 100}}},
        {"overlapping stamps accumulate", Brush::Select, 12, RoundBrush(12, 0.3f, false),
         {{64, 64}, {72, 60}, {68, 70}}},
        {"stamp touching the edges", Brush::Clear, 12, RoundBrush(12, 0.6f, false), {{6, 122}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pixels expected = BasePattern();
        Pixels expectedTarget = Fill(kSize, kSize, 0);
        const GLuint base = Texture(expected, kSize, kSize);
        const GLuint target = Texture(expectedTarget, kSize, kSize);
        const GLuint brushImage = Texture(c.brush, 2 * c.r, 2 * c.r, true);
        std::unique_ptr<COVMask> brush = MakeBrush(c.kind);
        SizeBrush(brush.get(), base, c.r);
        for (const Stamp& s : c.stamps) {
            brush->DrawMask(s.x, s.y, kSize, kSize, base, target, brushImage);
            CpuStamp(&expected, &expectedTarget, c.brush, c.r, s.x, s.y, c.kind);
        }
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const Pixels actual = ReadTexture(base, kSize, kSize);
        size_t where = 0;
        const int difference = MaxDifference(actual, expected, &where);
        EXPECT_LE(difference, 2) << "at pixel (" << where % kSize << ", " << where / kSize << ")";
        EXPECT_LE(MaxDifference(ReadTexture(target, kSize, kSize), expectedTarget), 2) << "target";
        if (difference > 2) {
            SaveImage(std::string("brush_actual_") + std::to_string(&c - cases), actual, kSize, kSize);
            SaveImage(std::string("brush_expected_") + std::to_string(&c - cases), expected, kSize, kSize);
        }
    }
}

// The bounding box and count of pixels of a red channel different from 0.
struct Painted {
    int x0 = kSize, y0 = kSize, x1 = -1, y1 = -1, count = 0;
};
Painted PaintedArea(const Pixels& rgba) {
    Painted p;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (At(rgba, x, y) != 0) {
                p.x0 = std::min(p.x0, x);
                p.y0 = std::min(p.y0, y);
                p.x1 = std::max(p.x1, x);
                p.y1 = std::max(p.y1, y);
                ++p.count;
            }
    return p;
}

TEST_F(MaskBrushGLTest, MaskScaleSizesTheBrushQuad) {
    struct Case {
        int maskSide;  // brush image side; the image is kSize
        int side;      // expected quad side
    } cases[] = {{kSize, 40}, {kSize / 2, 80}};
    for (const Case& c : cases) {
        const GLuint base = Texture(Fill(kSize, kSize, 0), kSize, kSize);
        const GLuint target = Texture(Fill(kSize, kSize, 0), kSize, kSize);
        const GLuint white = Texture(Fill(c.maskSide, c.maskSide, 255), c.maskSide, c.maskSide);
        std::unique_ptr<COVMask> brush = MakeBrush(Brush::Select);
        brush->BindSource(base, kSize, kSize, 0);
        brush->SetMaskScale(20.0f, c.maskSide, c.maskSide);
        const float h = c.side / 2.0f;
        EXPECT_EQ(brush->HalfWidth(), h);
        EXPECT_EQ(brush->Corners(), (std::array<float, 8>{-h, h, h, h, -h, -h, h, -h}));
        brush->DrawMask(64, 64, kSize, kSize, base, target, white);
        const Painted p = PaintedArea(ReadTexture(base, kSize, kSize));
        EXPECT_EQ(p.x0, 64 - c.side / 2) << c.maskSide;
        EXPECT_EQ(p.x1, 64 + c.side / 2 - 1);
        EXPECT_EQ(p.y0, 64 - c.side / 2);
        EXPECT_EQ(p.y1, 64 + c.side / 2 - 1);
        EXPECT_EQ(p.count, c.side * c.side);
    }
}

TEST_F(MaskBrushGLTest, CopyBackSquareStaysInsideTheImage) {
    // The target holds 77 where the stamp did not draw, so the copied square shows.
    struct Case {
        int x, y;
        int sx0, sy0;  // expected lower-left corner of the copied 20 x 20 square
    } cases[] = {{5, 50, 0, 40}, {50, 3, 40, 0}, {124, 126, 108, 108}};
    for (const Case& c : cases) {
        const GLuint base = Texture(Fill(kSize, kSize, 0), kSize, kSize);
        const GLuint target = Texture(Fill(kSize, kSize, 77), kSize, kSize);
        const GLuint white = Texture(Fill(kSize, kSize, 255), kSize, kSize);
        std::unique_ptr<COVMask> brush = MakeBrush(Brush::Select);
        brush->BindSource(base, kSize, kSize, 0);
        brush->SetMaskScale(10.0f, kSize, kSize);
        brush->DrawMask(c.x, c.y, kSize, kSize, base, target, white);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const Pixels actual = ReadTexture(base, kSize, kSize);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const bool inSquare = x >= c.sx0 && x < c.sx0 + 20 && y >= c.sy0 && y < c.sy0 + 20;
                const bool inQuad = x >= c.x - 10 && x < c.x + 10 && y >= c.y - 10 && y < c.y + 10;
                const int expected = !inSquare ? 0 : (inQuad ? 255 : 77);
                ASSERT_EQ(At(actual, x, y), expected) << "stamp (" << c.x << ", " << c.y << ") pixel (" << x
                                                      << ", " << y << ")";
            }
    }
}

TEST_F(MaskBrushGLTest, SecondStampCopiesBackAroundTheImageCentre) {
    struct Case {
        int x, y;
        float radius;
        int sx0, sy0, side;  // expected copied square
    } cases[] = {
        {0, 0, 10.0f, 54, 54, 20},     // centred on the middle of the image
        {-20, 10, 4.5f, 39, 69, 9},
        {60, 60, 10.0f, 108, 108, 20},  // would leave the image: kept inside
        {-70, 0, 10.0f, 0, 54, 20},
    };
    for (const Case& c : cases) {
        const GLuint base = Texture(Fill(kSize, kSize, 0), kSize, kSize);
        const GLuint target = Texture(Fill(kSize, kSize, 77), kSize, kSize);
        const GLuint white = Texture(Fill(kSize, kSize, 255), kSize, kSize);
        std::unique_ptr<COVMask> brush = MakeBrush(Brush::Select);
        brush->BindSource(base, kSize, kSize, 0);
        brush->SetMaskScale(5.0f, kSize, kSize);
        brush->DrawMask(20, 20, kSize, kSize, base, target, white);
        EXPECT_EQ(brush->DrawMaskEx(0, 0, 0, c.x, c.y, c.radius), target);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const Pixels actual = ReadTexture(base, kSize, kSize);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                const bool inSquare = x >= c.sx0 && x < c.sx0 + c.side && y >= c.sy0 && y < c.sy0 + c.side;
                const bool inFirst = x >= 15 && x < 25 && y >= 15 && y < 25;
                const int expected = inFirst ? 255 : (inSquare ? 77 : 0);
                ASSERT_EQ(At(actual, x, y), expected) << "second stamp (" << c.x << ", " << c.y << ") pixel ("
                                                      << x << ", " << y << ")";
            }
    }
}

TEST_F(MaskBrushGLTest, ProjectionFollowsABaseOfAnotherSize) {
    // The brush starts with a 480 x 480 image; the first base is 128 x 128.
    std::unique_ptr<COVMask> brush = MakeBrush(Brush::Select);
    EXPECT_EQ(brush->Width(), COVMask::kDefaultImageSize);
    EXPECT_EQ(brush->Height(), COVMask::kDefaultImageSize);
    brush->SetMaskScale(10.0f, COVMask::kDefaultImageSize, COVMask::kDefaultImageSize);
    const GLuint base = Texture(Fill(kSize, kSize, 0), kSize, kSize);
    const GLuint target = Texture(Fill(kSize, kSize, 0), kSize, kSize);
    const GLuint white = Texture(Fill(4, 4, 255), 4, 4);
    brush->DrawMask(30, 40, kSize, kSize, base, target, white);
    EXPECT_EQ(brush->Width(), kSize);
    const Painted p = PaintedArea(ReadTexture(base, kSize, kSize));
    EXPECT_EQ(p.x0, 20);
    EXPECT_EQ(p.y0, 30);
    EXPECT_EQ(p.x1, 39);
    EXPECT_EQ(p.y1, 49);
}

TEST_F(MaskBrushGLTest, ProgramsAndFrameBufferAfterInit) {
    struct Case {
        Brush kind;
        int type;
        const char* fragment;
    } cases[] = {{Brush::Select, 65, "Mask/MaskSelect/MaskSelect.fs"}, {Brush::Clear, 66, "Mask/MaskClear/MaskClear.fs"}};
    for (const Case& c : cases) {
        std::unique_ptr<COVMask> brush = MakeBrush(c.kind);
        ASSERT_NE(brush->Program(), nullptr);
        EXPECT_EQ(brush->Program()->Type(), c.type);
        EXPECT_NE(brush->Program()->Program(), 0u);
        EXPECT_NE(brush->Program()->FragmentPath().find(c.fragment), std::string::npos)
            << brush->Program()->FragmentPath();
        EXPECT_NE(brush->TempFrameBuffer(), 0u);
        EXPECT_EQ(brush->MaskCoordinates(), (std::array<float, 8>{0, 0, 1, 0, 0, 1, 1, 1}));
    }
    COVMask plain;
    EXPECT_FALSE(plain.InitMaskProgram()) << "the base brush has no program";
    EXPECT_EQ(plain.TempFrameBuffer(), 0u);
    EXPECT_EQ(plain.MaskCoordinates(), (std::array<float, 8>{}));
}

TEST_F(MaskBrushGLTest, FailuresDrawNothing) {
    const GLuint base = Texture(Fill(kSize, kSize, 10), kSize, kSize);
    const GLuint target = Texture(Fill(kSize, kSize, 20), kSize, kSize);
    const GLuint white = Texture(Fill(kSize, kSize, 255), kSize, kSize);
    struct Case {
        const char* what;
        bool bindBase;  // base bound and brush sized before the call
        std::function<void(COVMask&)> run;
        std::vector<std::string> message;
    } cases[] = {
        {"no base texture", true, [&](COVMask& b) { b.DrawMask(64, 64, kSize, kSize, 0, target, white); },
         {"No texture"}},
        {"second stamp before any stamp", false,
         [&](COVMask& b) { EXPECT_EQ(b.DrawMaskEx(base, target, white, 0, 0, 10.0f), 0u); }, {"No texture"}},
        {"base as its own target", true, [&](COVMask& b) { b.DrawMask(64, 64, kSize, kSize, base, base, white); },
         {"same texture"}},
        {"mask size 0", true, [&](COVMask& b) { b.SetMaskScale(20.0f, 0, kSize); }, {"SetMaskScale", "0 x 128"}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<COVMask> brush = MakeBrush(Brush::Select);
        if (c.bindBase) {
            brush->BindSource(base, kSize, kSize, 0);
            brush->SetMaskScale(10.0f, kSize, kSize);
        }
        LogCapture log;
        c.run(*brush);
        EXPECT_TRUE(log.HasError(c.message)) << c.what << "\n" << log.Dump();
        EXPECT_EQ(ReadTexture(base, kSize, kSize), Fill(kSize, kSize, 10)) << c.what;
        EXPECT_EQ(ReadTexture(target, kSize, kSize), Fill(kSize, kSize, 20)) << c.what;
    }
    // Without a program nothing is drawn either.
    COVMask plain;
    LogCapture log;
    plain.SetMaskScale(10.0f, 480, 480);
    plain.DrawMask(64, 64, kSize, kSize, base, target, white);
    EXPECT_TRUE(log.HasError({"Not initialized!"})) << log.Dump();
    EXPECT_EQ(ReadTexture(base, kSize, kSize), Fill(kSize, kSize, 10));
}

}  // namespace
}  // namespace Orvix::Test
