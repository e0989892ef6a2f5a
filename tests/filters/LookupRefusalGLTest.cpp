// Blend passes whose lookups cannot be read: a 4x4 lookup map that is missing or of
// another size than 64 x 64 (kinds 50..54), and a blend table or curve the pass loads
// itself that is missing or of the wrong size (resource root without them). The pass
// draws its source unchanged, where it used to mix in the black of an empty map or grade
// through a misread one, and logs once, not every draw, naming the map and the size it
// needs.
#include <gtest/gtest.h>

#include <filesystem>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "FilterTestUtil.h"
#include "filters/FilterResources.h"
#include "filters/SVFilterPhotoshopBlender.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

constexpr int kWidth = 24;
constexpr int kHeight = 16;

class LookupRefusalGLTest : public FilterGLTest {
protected:
    // Every kind-specific input set; the whole pass drawn twice; the output.
    Pixels DrawTwice(SVFilterPhotoshopBlender& pass, GLuint map) {
        pass.BindSource(Texture(SourcePattern(kWidth, kHeight), kWidth, kHeight), kWidth, kHeight, 0);
        pass.SetExtraTexture(Texture(MaterialPattern(kWidth, kHeight), kWidth, kHeight), 0);
        pass.SetExtraTexture(map, 1);
        pass.SetMaskTexture(Texture(MaskPattern(kWidth, kHeight), kWidth, kHeight));
        pass.SetColor(204 / 255.0f, 77 / 255.0f, 140 / 255.0f, 1.0f);
        pass.SetBrightness(0.5f);
        const float w = kWidth, h = kHeight;
        const float positions[8] = {0, 0, w, 0, 0, h, w, h};
        const float unit[8] = {0, 0, 1, 0, 0, 1, 1, 1};
        const GLushort indices[6] = {0, 1, 2, 2, 1, 3};
        GLuint out = 0;
        for (int i = 0; i < 2; ++i) {
            out = pass.FilterToFBOMesh(positions, unit, unit, unit, 6, indices);
            EXPECT_NE(out, 0u);
        }
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return ReadTexture(out, kWidth, kHeight);
    }
};

TEST_F(LookupRefusalGLTest, AMapOfTheWrongSizeOrNoneDrawsTheSourceUnchanged) {
    struct MapCase {
        const char* name;
        int size;  // 0: no map
        const char* named;
    };
    const MapCase maps[] = {{"no map", 0, "is not given"}, {"1x1", 1, "is 1x1; a 4x4 lookup map is 64x64"},
                            {"512x512", 512, "is 512x512; a 4x4 lookup map is 64x64"}};
    for (int kind : {50, 51, 52, 53, 54}) {
        for (const MapCase& m : maps) {
            SCOPED_TRACE(std::to_string(kind) + ", " + m.name);
            const GLuint map = m.size == 0 ? 0 : Texture(Pixels(size_t(m.size) * m.size * 4, 200), m.size, m.size, true);
            LogCapture log;
            auto pass = SVFilterPhotoshopBlender::Create(kind, false);
            ASSERT_NE(pass, nullptr);
            pass->Initialize();
            pass->SetLookupMapOrigin("look.plist: \"AdditionalTexture\" = \"lut.png\"");
            EXPECT_EQ(DrawTwice(*pass, map), SourcePattern(kWidth, kHeight));
            EXPECT_EQ(log.ErrorCount(), 1) << log.Dump();
            EXPECT_EQ(log.Count(LogLevel::Error, {"blend kind " + std::to_string(kind), "look.plist",
                                                  "\"AdditionalTexture\" = \"lut.png\"", m.named}),
                      1)
                << log.Dump();
        }
    }
}

TEST_F(LookupRefusalGLTest, ALookupImageThatDoesNotLoadOrHasTheWrongSizeDrawsTheSourceUnchanged) {
    // A resource root holding a multiply table of 16 x 16 and a hard-light table of the
    // right size, but no highlight curves.
    const std::filesystem::path root = std::filesystem::path(::testing::TempDir()) / "ov_lookup_refusal";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "Overlay/PSMultiply");
    std::filesystem::create_directories(root / "Overlay/PSHardLight");
    const std::string multiply = (root / "Overlay/PSMultiply/PSMultiply100.jpg").string();
    const std::string hardLight = (root / "Overlay/PSHardLight/PSHardLight100.jpg").string();
    cv::imwrite(multiply, cv::Mat(16, 16, CV_8UC1, cv::Scalar(128)));
    cv::imwrite(hardLight, cv::Mat(256, 256, CV_8UC1, cv::Scalar(128)));
    const std::string weights = (root / "Overlay/blend_weight_texture.png").string();
    struct Case {
        int kind;
        std::vector<std::string> named;
    };
    const Case cases[] = {
        {3, {multiply, "is 16x16", "256x256"}},
        {26, {multiply, "is 16x16", "256x256"}},
        {30, {weights, "does not load"}},
        {53, {weights, "does not load"}},
    };
    const std::string saved = FilterResources::ResourceRoot();
    FilterResources::SetResourceRoot(root.string());
    const GLuint map = Texture(TestLookupMap(), 64, 64, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        LogCapture log;
        auto pass = SVFilterPhotoshopBlender::Create(c.kind, false);
        ASSERT_NE(pass, nullptr);
        pass->Initialize();
        EXPECT_TRUE(pass->LookupsRefused());
        std::vector<std::string> named = c.named;
        named.push_back("blend kind " + std::to_string(c.kind));
        EXPECT_GE(log.Count(LogLevel::Error, named), 1) << log.Dump();
        const int reported = log.ErrorCount();
        EXPECT_EQ(DrawTwice(*pass, map), SourcePattern(kWidth, kHeight));
        EXPECT_EQ(log.ErrorCount(), reported) << "nothing more is logged by the draws\n" << log.Dump();
    }
    FilterResources::SetResourceRoot(saved);
}

}  // namespace
}  // namespace Orvix::Test
