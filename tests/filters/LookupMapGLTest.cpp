// The 4x4 lookup map kinds on the whole frame, every 8-bit red and green level: the frame
// comes out as the map filtered linearly between its texels (red, green) and between two
// tiles (blue), for a steep, uneven map; a map loaded again under the same name is read
// anew; a map read unfiltered stays unfiltered; passes on maps of the same texels share
// one fine map, released with the last of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "FilterTestUtil.h"
#include "filters/FineLookupMap.h"
#include "filters/SVFilterPhotoshopBlender.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

constexpr int kSize = 256;  // red along x, green along y: every level of both
constexpr int kMapSize = 64;

using MapTexel = std::array<uint8_t, 4>;
using MapFunction = MapTexel (*)(int red, int green, int blue);  // 0..15 each

// Steep and uneven: squares, waves and a product that jumps between tiles.
MapTexel SteepMap(int r, int g, int b) {
    return {static_cast<uint8_t>(255.0 * (r / 15.0) * (r / 15.0)),
            static_cast<uint8_t>(127.5 + 127.5 * std::sin(g * 0.7 + b * 0.3)),
            static_cast<uint8_t>((r * g * b + 40 * b) % 256), 255};
}
MapTexel InvertedMap(int r, int g, int b) { return {static_cast<uint8_t>(255 - 17 * b), static_cast<uint8_t>(17 * g), static_cast<uint8_t>(255 - 17 * r), 255}; }

Pixels MapPixels(MapFunction f) {
    Pixels map(static_cast<size_t>(kMapSize) * kMapSize * 4);
    for (int b = 0; b < 16; ++b)
        for (int g = 0; g < 16; ++g)
            for (int r = 0; r < 16; ++r) {
                const int x = (b % 4) * 16 + r, y = (b / 4) * 16 + g;
                const MapTexel t = f(r, g, b);
                for (int c = 0; c < 4; ++c) map[(static_cast<size_t>(y) * kMapSize + x) * 4 + c] = t[c];
            }
    return map;
}

Pixels Frame() {
    Pixels frame(static_cast<size_t>(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            uint8_t* p = &frame[(static_cast<size_t>(y) * kSize + x) * 4];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>((x * 37 + y * 11) & 255);
            p[3] = 255;
        }
    return frame;
}

// The map read at colour (r, g, b) of 0..255: red and green linearly between the texels of
// the two nearest tiles (or the nearest texel when `nearest`), blue linearly between them.
Pixels Expected(MapFunction f, bool nearest) {
    const Pixels frame = Frame();
    Pixels out(frame.size());
    const auto inTile = [&](int tile, double r, double g, int channel) {
        const auto at = [&](int i, int j) { return static_cast<double>(f(i, j, tile)[static_cast<size_t>(channel)]); };
        if (nearest) return at(static_cast<int>(std::floor(r + 0.5)), static_cast<int>(std::floor(g + 0.5)));
        const int r0 = static_cast<int>(std::floor(r)), g0 = static_cast<int>(std::floor(g));
        const int r1 = std::min(r0 + 1, 15), g1 = std::min(g0 + 1, 15);
        const double fr = r - r0, fg = g - g0;
        const double top = at(r0, g0) + (at(r1, g0) - at(r0, g0)) * fr;
        const double bottom = at(r0, g1) + (at(r1, g1) - at(r0, g1)) * fr;
        return top + (bottom - top) * fg;
    };
    for (size_t i = 0; i < frame.size(); i += 4) {
        const double r = frame[i] * 15.0 / 255.0, g = frame[i + 1] * 15.0 / 255.0, b = frame[i + 2] * 15.0 / 255.0;
        const int b0 = static_cast<int>(std::floor(b)), b1 = std::min(b0 + 1, 15);
        for (int c = 0; c < 3; ++c) {
            const double v0 = inTile(b0, r, g, c), v1 = inTile(b1, r, g, c);
            out[i + static_cast<size_t>(c)] = static_cast<uint8_t>(std::lround(v0 + (v1 - v0) * (b - b0)));
        }
        out[i + 3] = 255;
    }
    return out;
}

class LookupMapGLTest : public FilterGLTest {
protected:
    // Draws the whole frame with kind 50 at full strength through the map; the output.
    Pixels Draw(SVFilterPhotoshopBlender& pass, GLuint frame, GLuint map) {
        pass.BindSource(frame, kSize, kSize, 0);
        pass.SetExtraTexture(map, 1);
        const GLuint out = pass.FilterToFBO();
        EXPECT_NE(out, 0u);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return ReadTexture(out, kSize, kSize);
    }
    void ExpectNear(const Pixels& actual, const Pixels& expected) {
        size_t where = 0;
        const int difference = MaxDifference(actual, expected, &where);
        EXPECT_LE(difference, 1) << "red " << where % kSize << ", green " << where / kSize << ", blue "
                                 << int(Frame()[where * 4 + 2]) << ": got " << int(actual[where * 4]) << ","
                                 << int(actual[where * 4 + 1]) << "," << int(actual[where * 4 + 2])
                                 << " expected " << int(expected[where * 4]) << ","
                                 << int(expected[where * 4 + 1]) << "," << int(expected[where * 4 + 2]);
    }
};

TEST_F(LookupMapGLTest, EveryLevelReadsTheMapFilteredAndIsReadAnewWhenTheMapChanges) {
    LogCapture log;
    const GLuint frame = Texture(Frame(), kSize, kSize);
    const GLuint map = Texture(MapPixels(SteepMap), kMapSize, kMapSize, true);
    auto pass = SVFilterPhotoshopBlender::Create(50, false);
    ASSERT_NE(pass, nullptr);
    pass->Initialize();
    ExpectNear(Draw(*pass, frame, map), Expected(SteepMap, false));
    ExpectNear(Draw(*pass, frame, map), Expected(SteepMap, false));
    EXPECT_EQ(pass->FineLookupDraws(), 2) << "both draws read the fine map";
    EXPECT_NE(pass->FineLookupMapTexture(), 0u);

    // New texels under the same name.
    const Pixels inverted = MapPixels(InvertedMap);
    glBindTexture(GL_TEXTURE_2D, map);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kMapSize, kMapSize, GL_RGBA, GL_UNSIGNED_BYTE, inverted.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    ExpectNear(Draw(*pass, frame, map), Expected(InvertedMap, false));
    EXPECT_EQ(pass->FineLookupDraws(), 3);
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
}

TEST_F(LookupMapGLTest, AMapReadUnfilteredGivesItsNearestTexels) {
    const GLuint frame = Texture(Frame(), kSize, kSize);
    const GLuint map = Texture(MapPixels(SteepMap), kMapSize, kMapSize, false);
    glBindTexture(GL_TEXTURE_2D, map);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    auto pass = SVFilterPhotoshopBlender::Create(50, false);
    ASSERT_NE(pass, nullptr);
    pass->Initialize();
    ExpectNear(Draw(*pass, frame, map), Expected(SteepMap, true));
    EXPECT_EQ(pass->FineLookupDraws(), 0) << "a map read unfiltered is read as it is";
}

TEST_F(LookupMapGLTest, PassesReadingMapsOfTheSameTexelsShareOneFineMap) {
    const GLuint frame = Texture(Frame(), kSize, kSize);
    const GLuint steep = Texture(MapPixels(SteepMap), kMapSize, kMapSize, true);
    const GLuint steepCopy = Texture(MapPixels(SteepMap), kMapSize, kMapSize, true);  // a clone's own map
    const GLuint inverted = Texture(MapPixels(InvertedMap), kMapSize, kMapSize, true);
    const size_t before = FineLookupMapCount();
    std::vector<std::unique_ptr<SVFilterPhotoshopBlender>> passes;
    const GLuint maps[] = {steep, steep, steepCopy, inverted};
    for (GLuint map : maps) {
        passes.push_back(SVFilterPhotoshopBlender::Create(50, false));
        passes.back()->Initialize();
        ExpectNear(Draw(*passes.back(), frame, map), Expected(map == inverted ? InvertedMap : SteepMap, false));
        EXPECT_EQ(passes.back()->FineLookupDraws(), 1);
    }
    const GLuint shared = passes[0]->FineLookupMapTexture();
    ASSERT_NE(shared, 0u);
    EXPECT_EQ(passes[1]->FineLookupMapTexture(), shared) << "two passes on one map";
    EXPECT_EQ(passes[2]->FineLookupMapTexture(), shared) << "a map of the same texels under another name";
    EXPECT_NE(passes[3]->FineLookupMapTexture(), shared) << "a different map";
    EXPECT_NE(passes[3]->FineLookupMapTexture(), 0u);
    EXPECT_EQ(FineLookupMapCount(), before + 2);
    // Released with its last user.
    passes[0].reset();
    passes[1]->Release();
    EXPECT_EQ(FineLookupMapCount(), before + 2);
    EXPECT_TRUE(glIsTexture(shared));
    passes[2].reset();
    EXPECT_EQ(FineLookupMapCount(), before + 1);
    EXPECT_FALSE(glIsTexture(shared));
    passes.clear();
    EXPECT_EQ(FineLookupMapCount(), before);
}

}  // namespace
}  // namespace Orvix::Test
