// The hair-colour pipeline: textures, a lookup dye through the whole image, the opacity
// factor, the consumed working texture and the composition through the hair mask.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <opencv2/imgcodecs.hpp>

#include "PhotoRenderTestUtil.h"
#include "photo/render/CHairColor.h"
#include "parts/generic/MakeupStaticPart.h"
#include "support/LogCapture.h"
#include "support/TestTextures.h"

namespace Orvix::Test {
namespace {

class HairColorGLTest : public PhotoRenderGLTest {
protected:
    static constexpr int kW = 64, kH = 48;
    void SetUp() override {
        PhotoRenderGLTest::SetUp();
        image = GradientPhoto(kW, kH);
        mask.assign(static_cast<size_t>(kW) * kH * 4, 0);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW / 2; ++x)
                for (int c = 0; c < 4; ++c) mask[(static_cast<size_t>(y) * kW + x) * 4 + c] = 255;
    }
    Pixels image, mask;
};

// A 64 x 64 lookup map that turns every colour into pure green.
const std::string& GreenLookup() {
    static const std::string path = [] {
        const std::string p =
            (std::filesystem::temp_directory_path() / "ov_photo_green_lookup.png").string();
        cv::imwrite(p, cv::Mat(64, 64, CV_8UC4, cv::Scalar(0, 255, 0, 255)));
        return p;
    }();
    return path;
}

TEST_F(HairColorGLTest, NothingWithoutImageOrMask) {
    CHairColor hair;
    hair.Init();
    hair.CreateTextures(nullptr, kW, kH, mask.data(), kW, kH);
    hair.CreateTextures(image.data(), kW, kH, nullptr, kW, kH);
    EXPECT_EQ(hair.ImageTexture(), 0u);
    EXPECT_EQ(hair.SelectedMask(), 0u);
    EXPECT_FLOAT_EQ(hair.BrushScale(), 20.0f);
    EXPECT_EQ(hair.ToolMode(), 1);
}

TEST_F(HairColorGLTest, LookupDyeWithStrengthTimesOpacityThenComposeThroughTheMask) {
    CHairColor hair;
    hair.Init();
    hair.CreateTextures(image.data(), kW, kH, mask.data(), kW, kH);
    ASSERT_NE(hair.ImageTexture(), 0u);
    ASSERT_NE(hair.WorkingTexture(), 0u);
    hair.Record().defaultAlpha = 50;
    hair.Record().parts.push_back(StaticPart({{"FilterType", "52"},
                                              {"AdditionalTexture", GreenLookup()},
                                              {"ORGBA", "80, 255, 255, 255, 255"},
                                              {"Operation", "0"}}));
    auto& item = static_cast<MakeupStaticPart&>(*hair.Record().parts.back());
    item.LoadAdditionalMapTexture(GreenLookup());  // as a static part loads it: no mipmaps
    ASSERT_FALSE(IsMipmapped(item.AdditionalMapTexture()));
    hair.Dye();
    // The dye loads its lookup map again, with mipmaps and a mipmap filter.
    EXPECT_TRUE(IsMipmapped(item.AdditionalMapTexture()));
    EXPECT_EQ(hair.WorkingTexture(), 0u);  // consumed
    const Pixels dyed = ReadTexture(hair.DyedTexture(), kW, kH);
    // Opacity factor 50 x 0.8 / 100 = 0.4: out = 0.6 source + 0.4 green.
    int worst = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const auto s = At(image, kW, x, y), d = At(dyed, kW, x, y);
            const int expect[3] = {int(s[0] * 0.6 + 0.5), int(s[1] * 0.6 + 102 + 0.5),
                                   int(s[2] * 0.6 + 0.5)};
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(d[c] - expect[c]));
        }
    EXPECT_LE(worst, 2);

    GLuint destination = Texture(Pixels(image.size(), 0), kW, kH);
    hair.Compose(hair.ImageTexture(), destination, hair.SelectedMask(), 0);
    const Pixels out = ReadTexture(destination, kW, kH);
    EXPECT_EQ(At(out, kW, 5, 20), At(dyed, kW, 5, 20));           // mask on: dyed
    EXPECT_EQ(At(out, kW, kW - 5, 20), At(image, kW, kW - 5, 20));  // mask off: the image

    // A second dye without new textures has no working image: refused, dyed unchanged.
    LogCapture log;
    hair.Dye();
    EXPECT_GT(log.ErrorCount(), 0);
    EXPECT_EQ(ReadTexture(hair.DyedTexture(), kW, kH), dyed);
}

// A lookup dye whose map is missing or of the wrong size is refused as the blend passes
// refuse theirs (the same words, naming the file and the problem) and leaves the image as it
// is, in either mode; a good map after a refused item still dyes.
TEST_F(HairColorGLTest, ALookupDyeChecksItsMapAsTheBlendPassesDo) {
    const std::string small =
        (std::filesystem::temp_directory_path() / "ov_photo_small_lookup.png").string();
    cv::imwrite(small, cv::Mat(32, 32, CV_8UC4, cv::Scalar(0, 255, 0, 255)));
    const std::string missing =
        (std::filesystem::temp_directory_path() / "ov_photo_no_such_lookup.png").string();
    struct Case {
        const char* what;
        std::string map;  // empty: no "AdditionalTexture" key
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"no map", "", {"blend kind 52: the 4x4 lookup map of", "is not given; the pass draws its source unchanged"}},
        {"a missing file", missing,
         {"blend kind 52", missing, "does not load (missing, or not a readable picture)"}},
        {"32 x 32", small,
         {"blend kind 52", small,
          "is 32x32; a 4x4 lookup map is 64x64 (sixteen 16x16 tiles); the pass draws its source unchanged"}},
    };
    for (const char* operation : {"0", "1"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", operation " + operation);
            CHairColor hair;
            hair.Init();
            hair.CreateTextures(image.data(), kW, kH, mask.data(), kW, kH);
            hair.Record().defaultAlpha = 100;
            Keys keys = {{"FilterType", "52"}, {"Operation", operation}};
            if (!c.map.empty()) keys.push_back({"AdditionalTexture", c.map});
            hair.Record().parts.push_back(StaticPart(keys));
            LogCapture log;
            hair.Dye();
            EXPECT_TRUE(log.HasError(c.told)) << log.Dump();
            EXPECT_EQ(ReadTexture(hair.DyedTexture(), kW, kH), image) << "the image is left as it is";

            // The refused item first, then one with a good map: that one dyes.
            CHairColor again;
            again.Init();
            again.CreateTextures(image.data(), kW, kH, mask.data(), kW, kH);
            again.Record().defaultAlpha = 100;
            again.Record().parts.push_back(StaticPart(keys));
            again.Record().parts.push_back(StaticPart(
                {{"FilterType", "52"}, {"Operation", operation}, {"AdditionalTexture", GreenLookup()}}));
            LogCapture quiet;
            again.Dye();
            const auto d = At(ReadTexture(again.DyedTexture(), kW, kH), kW, 5, 20);
            EXPECT_LE(d[0], 1);
            EXPECT_GE(d[1], 254);
        }
    }
}

TEST_F(HairColorGLTest, MeshModeDrawsWithoutTheClearedMaskCheckAndOtherTypesNeedMode2) {
    CHairColor hair;
    hair.Init();
    hair.CreateTextures(image.data(), kW, kH, mask.data(), kW, kH);
    hair.SetCentre(20.0f, 10.0f);
    hair.Record().defaultAlpha = 100;
    hair.Record().parts.push_back(StaticPart({{"FilterType", "52"},
                                              {"AdditionalTexture", GreenLookup()},
                                              {"Operation", "1"}}));
    // Type 1 with operation 0 is skipped.
    hair.Record().parts.push_back(StaticPart({{"FilterType", "1"}, {"Operation", "0"}}));
    hair.Dye();
    const Pixels dyed = ReadTexture(hair.DyedTexture(), kW, kH);
    // Opacity 1: the mesh over the whole image makes it green.
    for (int y : {0, 10, kH - 1})
        for (int x : {0, 20, kW - 1}) {
            const auto d = At(dyed, kW, x, y);
            EXPECT_LE(d[0], 1);
            EXPECT_GE(d[1], 254);
        }
}

}  // namespace
}  // namespace Orvix::Test
