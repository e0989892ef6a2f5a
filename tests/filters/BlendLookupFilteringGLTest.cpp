// The blend passes read their curves and tables as they are loaded, with linear filtering:
// the lipstick reads its level map at the picture's luminance and its blend weight at the
// coverage, and the texture kinds read their table at a product of colours, values that
// fall between two entries. With steep curves and tables of the test's own (a step between
// two neighbouring entries), a value between those entries must come out as the linear
// mix of the two, computed here from the entries; the nearest entry would be far off.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "FilterTestUtil.h"
#include "filters/FilterResources.h"
#include "filters/SVFilterPhotoshopBlender.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// A grey picture stored losslessly (PNG bytes, whatever the name says).
void WriteGrey(const std::filesystem::path& path, const cv::Mat& grey) {
    std::filesystem::create_directories(path.parent_path());
    std::vector<uchar> bytes;
    ASSERT_TRUE(cv::imencode(".png", grey, bytes));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Entry k of a step: low below `at`, high from it on.
double Step(int k, int at, double low, double high) { return k < at ? low : high; }

// The linear reading of a step at v (entries between k = floor(v) and k + 1).
double LinearStep(double v, int at, double low, double high) {
    const int k = static_cast<int>(std::floor(v));
    const double f = v - k;
    return Step(k, at, low, high) * (1.0 - f) + Step(k + 1, at, low, high) * f;
}

class BlendLookupFilteringGLTest : public FilterGLTest {
protected:
    void SetUp() override {
        FilterGLTest::SetUp();
        mSavedRoot = FilterResources::ResourceRoot();
        mRoot = std::filesystem::path(::testing::TempDir()) / "ov_blend_lookup_filtering";
        std::filesystem::remove_all(mRoot);
        // Hard light of layer 0 is 0 for every base; the rest of the table is steps.
        cv::Mat table(256, 256, CV_8UC1);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) table.at<uint8_t>(y, x) = static_cast<uint8_t>(Step(x, 64, 0, 200));
        WriteGrey(mRoot / "Overlay/PSHardLight/PSHardLight100.jpg", table);
        WriteGrey(mRoot / "Overlay/PSMultiply/PSMultiply100.jpg", table);
        cv::Mat weights(1, 256, CV_8UC1), levels(1, 256, CV_8UC1);
        for (int x = 0; x < 256; ++x) {
            weights.at<uint8_t>(0, x) = static_cast<uint8_t>(Step(x, 128, 0, 255));
            levels.at<uint8_t>(0, x) = static_cast<uint8_t>(Step(x, 138, 0, 200));
        }
        WriteGrey(mRoot / "Overlay/blend_weight_texture.png", weights);
        WriteGrey(mRoot / "Overlay/level_map_texture.png", levels);
        FilterResources::SetResourceRoot(mRoot.string());
    }
    void TearDown() override {
        FilterResources::SetResourceRoot(mSavedRoot);
        FilterGLTest::TearDown();
    }

    // The kind drawn over a frame of one colour with an opaque material of one colour.
    std::array<int, 3> DrawOne(int kind, const std::array<uint8_t, 3>& frame, const std::array<uint8_t, 3>& material,
                               const std::array<float, 4>& colour, float opacity, float brightness) {
        constexpr int kSize = 4;
        Pixels source(kSize * kSize * 4, 255), materials(kSize * kSize * 4, 255);
        for (int i = 0; i < kSize * kSize; ++i)
            for (int c = 0; c < 3; ++c) {
                source[static_cast<size_t>(i) * 4 + c] = frame[static_cast<size_t>(c)];
                materials[static_cast<size_t>(i) * 4 + c] = material[static_cast<size_t>(c)];
            }
        LogCapture log;
        auto pass = SVFilterPhotoshopBlender::Create(kind, false);
        EXPECT_NE(pass, nullptr);
        if (!pass) return {};
        pass->Initialize();
        pass->BindSource(Texture(source, kSize, kSize), kSize, kSize, 0);
        pass->SetExtraTexture(Texture(materials, kSize, kSize), 0);
        pass->SetColor(colour[0], colour[1], colour[2], colour[3]);
        pass->SetOpacity(opacity);
        pass->SetBrightness(brightness);
        const GLuint out = pass->FilterToFBO();
        EXPECT_NE(out, 0u);
        EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
        const Pixels read = ReadTexture(out, kSize, kSize);
        return {read[0], read[1], read[2]};
    }

    std::string mSavedRoot;
    std::filesystem::path mRoot;
};

TEST_F(BlendLookupFilteringGLTest, LipstickCurvesAreReadBetweenTheirEntries) {
    // Black lipstick (the table gives 0: t = base x (1 - w)), coverage 0.5 = entry 127.5 of
    // the blend weight, luminance 0.3 x 138 + 0.59 x 137 + 0.11 x 137 = 137.3 of the level
    // map, brightness 1.
    const std::array<uint8_t, 3> frame{{138, 137, 137}};
    const double w0 = 0.5;
    const auto got = DrawOne(30, frame, {{255, 255, 255}}, {{0, 0, 0, 1}}, static_cast<float>(w0), 1.0f);
    const double w = LinearStep(w0 * 255.0, 128, 0, 255) / 255.0;                        // 0.5
    const double h = LinearStep(0.3 * 138 + 0.59 * 137 + 0.11 * 137, 138, 0, 200) / 255.0;  // 0.3 of 200
    for (int c = 0; c < 3; ++c) {
        const double expected = 255.0 * std::clamp(frame[static_cast<size_t>(c)] / 255.0 * (1.0 - w) + h * w0, 0.0, 1.0);
        EXPECT_NEAR(got[static_cast<size_t>(c)], expected, 2.0) << "channel " << c;
    }
}

TEST_F(BlendLookupFilteringGLTest, ATableReadAtAProductOfColoursIsReadBetweenItsEntries) {
    // Kind 4 (texture multiply slot): layer = material x colour = 127 x 0.5 = 63.5, between
    // the table's entries 63 (0) and 64 (200); full coverage, so the output is the table.
    const auto got = DrawOne(4, {{90, 90, 90}}, {{127, 127, 127}}, {{0.5f, 0.5f, 0.5f, 1.0f}}, 1.0f, 0.0f);
    const double expected = LinearStep(63.5, 64, 0, 200);  // 100
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[static_cast<size_t>(c)], expected, 2.0) << "channel " << c;
}

// Kind 4 with a mix colour of 1s over a material of two texels stretched across the frame:
// the layer is the material's filtered read, which the copy of the material through the
// same filtering gives (drawn into a float target). Whether those reads are whole 8-bit
// levels depends on the driver (llvmpipe filters 8-bit textures in 8-bit fixed point,
// softpipe in float); the pass's probe must say what the copy shows. Where they are whole
// the table is read at its entries (the step itself); otherwise it is read linearly at the
// layer (the step's linear reading).
TEST_F(BlendLookupFilteringGLTest, ATextureKindReadsItsTableAtTheMaterialsFilteredLevels) {
    constexpr int kW = 8, kH = 1;
    Pixels source(kW * kH * 4, 255);
    for (int i = 0; i < kW * kH; ++i)
        for (int c = 0; c < 3; ++c) source[static_cast<size_t>(i) * 4 + c] = 90;
    const Pixels material = {40, 40, 40, 255, 90, 90, 90, 255};  // 2 x 1, across the step at 64
    const GLuint materialTexture = Texture(material, 2, 1);
    glBindTexture(GL_TEXTURE_2D, materialTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The material's filtered read at each pixel, as this context gives it, in float.
    GLuint floatTarget = 0, framebuffer = 0;
    glGenTextures(1, &floatTarget);
    glBindTexture(GL_TEXTURE_2D, floatTarget);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kW, kH, 0, GL_RGBA, GL_FLOAT, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &framebuffer);
    std::array<float, kW * kH * 4> layer{};
    {
        auto copy = SVFilterPhotoshopBlender::Create(-1, false);
        ASSERT_NE(copy, nullptr);
        copy->Initialize();
        copy->BindSource(Texture(source, kW, kH), kW, kH, 0);
        copy->SetExtraTexture(materialTexture, 0);
        copy->SetTargetFrameBuffer(framebuffer);
        copy->SetTargetTexture(floatTarget);
        ASSERT_EQ(copy->FilterToFBO(), floatTarget);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_FLOAT, layer.data());
        glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    }
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &floatTarget);
    bool whole = true;
    int between = 0;
    for (int x = 0; x < kW; ++x) {
        const double level = layer[static_cast<size_t>(x) * 4] * 255.0;
        whole = whole && std::fabs(level - std::round(level)) < 1e-3;
        between += level > 40.5 && level < 89.5 ? 1 : 0;
    }
    ASSERT_GT(between, 0) << "the material is read between its texels";

    LogCapture log;
    auto pass = SVFilterPhotoshopBlender::Create(4, false);
    ASSERT_NE(pass, nullptr);
    pass->Initialize();
    EXPECT_EQ(pass->FilteredReadsGiveWholeLevels(), whole) << "the probe against the copy's reads";
    pass->BindSource(Texture(source, kW, kH), kW, kH, 0);
    pass->SetExtraTexture(materialTexture, 0);
    pass->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    pass->SetOpacity(1.0f);
    const GLuint out = pass->FilterToFBO();
    ASSERT_NE(out, 0u);
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
    const Pixels read = ReadTexture(out, kW, kH);
    for (int x = 0; x < kW; ++x) {
        const double level = layer[static_cast<size_t>(x) * 4] * 255.0;
        const double expected = whole ? Step(static_cast<int>(std::lround(level)), 64, 0, 200)
                                      : LinearStep(level, 64, 0, 200);
        EXPECT_NEAR(read[static_cast<size_t>(x) * 4], expected, 2.0)
            << "pixel " << x << ", layer " << level << (whole ? ", whole levels" : ", read linearly");
    }
    if (whole)
        EXPECT_GT(pass->TableAtEntriesDraws(), 0) << "whole levels: the table is read at its entries";
    else
        EXPECT_EQ(pass->TableAtEntriesDraws(), 0) << "levels between entries: the table is read filtered";
}

TEST_F(BlendLookupFilteringGLTest, AColourKindReadsItsTableAtEntryCentres) {
    // Kind 3 with a colour of whole levels over an 8-bit frame: every read falls on an
    // entry (layer 64 gives 200 exactly, layer 63 gives 0).
    for (int layer : {63, 64}) {
        const float c = static_cast<float>(layer) / 255.0f;
        const auto got = DrawOne(3, {{90, 90, 90}}, {{255, 255, 255}}, {{c, c, c, 1.0f}}, 1.0f, 0.0f);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(got[static_cast<size_t>(k)], Step(layer, 64, 0, 200)) << layer;
    }
}

}  // namespace
}  // namespace Orvix::Test
