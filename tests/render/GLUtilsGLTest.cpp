// GL utilities on a live context: texture creation and update, cube maps.
#include <gtest/gtest.h>

#include <cstdio>

#include "RenderTestUtil.h"
#include "render/GLUtils.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace OvTest = ::Orvix::Test;
namespace {

class GLUtilsGLTest : public OvTest::GLTest {};

// The version is ten times the major number plus the minor one, so 20 means GL 2.0.
TEST_F(GLUtilsGLTest, ReportsTheContextVersion) { EXPECT_GE(GetGLVersion(), 20); }

TEST_F(GLUtilsGLTest, CreateTextureMakesAnEmptyRgbaTexture) {
    const GLuint texture = CreateTexture(5, 3);
    ASSERT_NE(texture, 0u);
    int w = 0, h = 0;
    OvTest::TextureSize(texture, &w, &h);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 3);
    GLint wrap = 0, filter = 0;
    // These queries ask the texture now bound to GL_TEXTURE_2D, not one given by name. They rely
    // on the calls above leaving this texture bound; binding another in between would test the
    // wrong one.
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
    // GL's default minifying filter needs mipmaps, and a texture with a single level would count
    // as incomplete under it. CreateTexture therefore has to set the filter itself.
    EXPECT_EQ(filter, GL_LINEAR);
    glDeleteTextures(1, &texture);
}

// GL reads rows at four-byte steps by default. A row of 6 luminance bytes would be taken as 8 and
// shift the second row, so it is widened to RGBA; a row of 8 fits and stays luminance.
TEST_F(GLUtilsGLTest, LuminanceRowsAreWidenedUnlessFourByteAligned) {
    for (int width : {6, 8}) {
        std::vector<uint8_t> luminance(static_cast<size_t>(width) * 2);
        // The largest value is 10 * 15 + 5 = 155, so no value wraps round and each pixel differs
        // from the others.
        for (size_t i = 0; i < luminance.size(); ++i) luminance[i] = static_cast<uint8_t>(10 * i + 5);
        const GLuint texture = CreateTextureEx(luminance.data(), width, 2, GL_LUMINANCE, false, false);
        ASSERT_NE(texture, 0u);
        GLint internal = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
        const auto pixels = OvTest::ReadTexture(texture, width, 2);
        for (size_t i = 0; i < luminance.size(); ++i) {
            EXPECT_EQ(pixels[i * 4], luminance[i]) << "width " << width << " pixel " << i;
            // widened rows carry alpha 0; luminance textures read back alpha 255
            EXPECT_EQ(pixels[i * 4 + 3], width == 6 ? 0 : 255);
        }
        if (width == 8) {
            // A driver may report either the plain format asked for or the sized one it chose.
            EXPECT_TRUE(internal == GL_LUMINANCE || internal == GL_LUMINANCE8) << internal;
        }
        glDeleteTextures(1, &texture);
    }
}

TEST_F(GLUtilsGLTest, SwapsRedAndBlueOnlyForFourByteFormats) {
    const std::vector<uint8_t> bgra = {1, 2, 3, 4, 50, 60, 70, 80};
    // The flag swaps bytes 0 and 2 of each pixel: 1, 2, 3, 4 becomes 3, 2, 1, 4. Green and alpha
    // keep their places.
    GLuint texture = CreateTextureEx(bgra.data(), 2, 1, GL_RGBA, true, false);
    EXPECT_EQ(OvTest::ReadTexture(texture, 2, 1), (std::vector<uint8_t>{3, 2, 1, 4, 70, 60, 50, 80}));
    glDeleteTextures(1, &texture);

    // A GL_BGRA upload is stored as RGBA.
    texture = CreateTextureEx(bgra.data(), 2, 1, GL_BGRA, false, false);
    EXPECT_EQ(OvTest::ReadTexture(texture, 2, 1), (std::vector<uint8_t>{3, 2, 1, 4, 70, 60, 50, 80}));
    glDeleteTextures(1, &texture);

    // Three bytes a pixel with an odd row length: no swap (logged), rows read as given.
    OvTest::LogCapture log;
    const std::vector<uint8_t> rgb = {10, 20, 30, 40, 50, 60, 70, 80, 90,
                                      11, 21, 31, 41, 51, 61, 71, 81, 91};
    // A row is 3 * 3 = 9 bytes. With GL's default four-byte row steps the second row would be read
    // from byte 12 instead of 9, so this upload depends on an unpack alignment of 1.
    texture = CreateTextureEx(rgb.data(), 3, 2, GL_RGB, true, false);
    EXPECT_EQ(log.Count(LogLevel::Warning, {"swap refused"}), 1);
    const auto pixels = OvTest::ReadTexture(texture, 3, 2);
    for (size_t i = 0; i < 6; ++i) {
        // Red and blue come back in the order given, 10 and 30 for the first pixel, so the refused
        // swap still leaves a usable texture. RGB data has no alpha, and GL fills in 255.
        EXPECT_EQ(pixels[i * 4 + 0], rgb[i * 3 + 0]);
        EXPECT_EQ(pixels[i * 4 + 2], rgb[i * 3 + 2]);
        EXPECT_EQ(pixels[i * 4 + 3], 255);
    }
    glDeleteTextures(1, &texture);
}

TEST_F(GLUtilsGLTest, MipmapsGiveAFullChainAndTrilinearFiltering) {
    const auto rgba = OvTest::Gradient(16, 8);
    const GLuint texture = CreateTextureEx(rgba.data(), 16, 8, GL_RGBA, false, true);
    GLint filter = 0, lastWidth = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    // The chain is 16 x 8, 8 x 4, 4 x 2, 2 x 1, 1 x 1, so level 4 is the last. A level that was
    // never made would report width 0.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 4, GL_TEXTURE_WIDTH, &lastWidth);
    EXPECT_EQ(filter, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(lastWidth, 1);
    glDeleteTextures(1, &texture);
}

TEST_F(GLUtilsGLTest, UpdatesWholeAndPartialImages) {
    GLuint texture = CreateTexture(2, 2);
    const auto first = OvTest::Gradient(2, 2);
    UpdateSubTexture(texture, first.data(), 2, 2);
    EXPECT_EQ(OvTest::ReadTexture(texture, 2, 2), first);
    const auto second = OvTest::Gradient(4, 1);
    // UpdateSubTexture wrote into the 2 x 2 image, while this call gives the texture a new size.
    // Both pictures have 4 pixels, so only the size queries tell a real 4 x 1 image from an old 2
    // x 2 one.
    UpdateTexture(texture, second.data(), 4, 1);
    int w = 0, h = 0;
    OvTest::TextureSize(texture, &w, &h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(OvTest::ReadTexture(texture, 4, 1), second);
    UpdateTexture(0, second.data(), 4, 1);  // texture 0: nothing
    glDeleteTextures(1, &texture);
}

// An 8 x 6 gradient texture and a cleared one of its size to copy into.
struct CopyPair {
    static constexpr int kW = 8, kH = 6;
    const std::vector<uint8_t> source = OvTest::Gradient(kW, kH);
    const std::vector<uint8_t> zeros = std::vector<uint8_t>(static_cast<size_t>(kW) * kH * 4, 0);
    // Members are initialised in the order they are declared, so source has to stay above this
    // line. Creating the pair needs a current GL context, and so does destroying it.
    GLuint from = CreateTextureEx(source.data(), kW, kH, GL_RGBA, false, false);
    GLuint to = CreateTexture(kW, kH);
    // CreateTexture is given no pixels, so the contents are not defined until the zeros are
    // written. Without them, texels outside a copied rectangle could not be checked.
    CopyPair() { UpdateSubTexture(to, zeros.data(), kW, kH); }
    ~CopyPair() {
        glDeleteTextures(1, &from);
        glDeleteTextures(1, &to);
    }
};

TEST_F(GLUtilsGLTest, TextureSizeAndRectangleCopies) {
    const CopyPair pair;
    constexpr int kW = CopyPair::kW, kH = CopyPair::kH;
    const auto& source = pair.source;
    const GLuint from = pair.from, to = pair.to;
    int w = 0, h = 0;
    ASSERT_TRUE(TextureSize(from, &w, &h));
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    EXPECT_FALSE(TextureSize(0, &w, &h));

    // The rectangle starts at column 2, row 1 and is 3 wide and 4 high: columns 2 to 4, rows 1 to
    // 4. It lands at the same place in the target.
    ASSERT_TRUE(CopyTextureRect(from, to, kW, kH, 2, 1, 3, 4));
    const auto got = OvTest::ReadTexture(to, kW, kH);
    int inside = 0, outside = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 4; ++c) {
                const size_t i = (static_cast<size_t>(y) * kW + x) * 4 + c;
                const bool in = x >= 2 && x < 5 && y >= 1 && y < 5;
                // Both counters count wrong bytes, not copied ones, so 0 is the good result for
                // each.
                if (in) inside += got[i] == source[i] ? 0 : 1;
                else outside += got[i] == 0 ? 0 : 1;
            }
    EXPECT_EQ(inside, 0) << "the rectangle's texels, in place";
    EXPECT_EQ(outside, 0) << "nothing else";
    // Here w and h are the rectangle's size, and width is the texture width the caller claims.
    // Each case breaks one rule: 6 + 3 = 9 runs past 8 columns, and a claimed width of 9 does not
    // match the real 8.
    struct Refused {
        const char* name;
        int x, y, w, h;
        int width;
    } refused[] = {{"past the right edge", 6, 0, 3, 1, kW}, {"negative origin", -1, 0, 2, 2, kW},
                   {"empty", 0, 0, 0, 2, kW},         {"wrong size", 0, 0, 2, 2, kW + 1}};
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_FALSE(CopyTextureRect(from, to, r.width, kH, r.x, r.y, r.w, r.h));
    }
    // The target still holds the rectangle from the good copy, so it is compared with that earlier
    // read and not with zeros.
    EXPECT_EQ(OvTest::ReadTexture(to, kW, kH), got) << "refused copies change nothing";
}

TEST_F(GLUtilsGLTest, ACopyTheDriverRefusesIsReportedAsNotCopied) {
    // A target whose base level (1) has no image is incomplete: glCopyImageSubData refuses
    // it with a GL error, so the copy must say it copied nothing (its callers then draw the
    // copy) and leave no error behind.
    const CopyPair pair;
    constexpr int kW = CopyPair::kW, kH = CopyPair::kH;
    const auto& zeros = pair.zeros;
    const GLuint from = pair.from, to = pair.to;
    glBindTexture(GL_TEXTURE_2D, to);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 1);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Each refusal is counted; only the first of the process is logged.
    const int before = RefusedTextureCopies();
    OvTest::LogCapture log;
    EXPECT_FALSE(CopyTextureTexels(from, to, kW, kH));
    EXPECT_FALSE(CopyTextureRect(from, to, kW, kH, 1, 1, 2, 2));
    // A GL error stays set until it is read, so one left by the refused copies would be blamed on
    // a later call.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(RefusedTextureCopies(), before + 2);
    EXPECT_EQ(log.Count(Orvix::LogLevel::Warning, {"glCopyImageSubData"}), before == 0 ? 1 : 0) << log.Dump();
    glBindTexture(GL_TEXTURE_2D, to);
    // Base level 0 makes the target complete again, so that it can be read back like any other
    // texture.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(OvTest::ReadTexture(to, kW, kH), zeros) << "nothing was copied";
}

TEST_F(GLUtilsGLTest, CubeMapNeedsAllSixFaces) {
    OvTest::TempDir dir;
    std::array<std::string, 6> paths;
    for (int i = 0; i < 6; ++i) {
        // a 1 x 1 BMP per face, written by hand: 54-byte header, one BGR pixel + padding
        std::vector<uint8_t> bmp = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                    1,   0,   0,  0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0,  0, 4, 0,
                                    0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0};
        // A 24-bit row of one pixel has 3 bytes and is padded to 4, so the file is 54 + 4 = 58
        // bytes long.
        bmp.resize(58, 0);
        // BMP pixels are blue, green, red: byte 54 is blue and differs for each face, up to 5 * 40
        // = 200, and byte 56 is red.
        bmp[54] = static_cast<uint8_t>(i * 40);
        bmp[56] = 200;
        paths[static_cast<size_t>(i)] = dir.File("face" + std::to_string(i) + ".bmp");
        OvTest::WriteBytes(paths[static_cast<size_t>(i)], bmp);
    }
    GLuint cube = CreateCubeTexture(paths);
    ASSERT_NE(cube, 0u);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    for (GLenum face = 0; face < 6; ++face) {
        uint8_t pixel[4] = {};
        // The six face targets are consecutive GL constants, so adding the index picks the face.
        // Blue tells which file landed there: face 3 must have 120, and two swapped faces would
        // fail.
        glGetTexImage(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(pixel[0], 200);
        EXPECT_EQ(pixel[2], face * 40);
        EXPECT_EQ(pixel[3], 255);
    }
    glDeleteTextures(1, &cube);

    OvTest::LogCapture log;
    paths[3] = dir.File("missing.png");
    // One bad face fails the whole cube map: the result is 0, not a texture with five faces.
    EXPECT_EQ(CreateCubeTexture(paths), 0u);
    EXPECT_TRUE(log.HasError({"missing.png"}));
    paths[3].clear();
    EXPECT_EQ(CreateCubeTexture(paths), 0u);
}

TEST_F(GLUtilsGLTest, LoadsImagesByPathAndRelativeToTheWorkingFolder) {
    OvTest::TempDir dir;
    // 1 x 1 24-bit BMP, one pixel (R 10, G 20, B 30).
    const std::vector<uint8_t> bmp = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                      1,   0,   0,  0, 1, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0,  0, 4, 0,
                                      0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0,
                                      30,  20,  10, 0};
    OvTest::WriteBytes(dir.File("one.bmp"), bmp);
    int w = 0;
    // The height pointer may be null if the caller does not need it. The result has four bytes a
    // pixel with red first, and alpha is 255 because the file has none.
    auto pixels = LoadImage(dir.File("one.bmp"), &w, nullptr);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(w, 1);
    EXPECT_EQ((std::vector<uint8_t>(pixels.get(), pixels.get() + 4)), (std::vector<uint8_t>{10, 20, 30, 255}));

    const std::string name = "ov_render_relative_test.bmp";
    OvTest::WriteBytes("./" + name, bmp);
    auto relative = LoadImageRelative(name);
    // The pixels are already in memory, so the file can go at once. Removing it before the
    // assertion keeps the working folder tidy even when loading fails.
    std::remove(name.c_str());
    ASSERT_TRUE(relative);
    EXPECT_EQ(relative[0], 10);
}

}  // namespace
}  // namespace Orvix
