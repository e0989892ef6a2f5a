// The stroke part in a suit over a synthetic person mask: the outline layers lie where a
// CPU dilation of the processed mask says, and nothing is drawn while the segmentation
// is unusable. Also the ease look-up of a prepared part and its clone.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>
#include <sstream>

#include "../PartsGLTestUtil.h"
#include "PlistText.h"
#include "engine/GlobalStateService.h"
#include "filters/CFabbyProcessing.h"
#include "filters/MaskDistanceField.h"
#include "movie/MVideoDecoder.h"
#include "parts/stroke/MakeupStrokePart.h"
#include "render/GLUtils.h"
#include "segmentation/SegmentationState.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

constexpr int kW = 64, kH = 48;
constexpr int kMaskSize = CFabbyProcessing::kWorkSize;

// The processed mask read back, sampled like the passes do.
struct MaskPlane {
    std::vector<float> v;  // kMaskSize^2, 0..1, row 0 at v = 0
    float At(double u, double vv) const {
        int x = static_cast<int>(std::floor(u * kMaskSize));
        int y = static_cast<int>(std::floor(vv * kMaskSize));
        x = std::min(std::max(x, 0), kMaskSize - 1);
        y = std::min(std::max(y, 0), kMaskSize - 1);
        return v[static_cast<size_t>(y) * kMaskSize + x];
    }
    // The swell of the passes on a binary mask: any of the 9 x 9 taps inside the person.
    bool Swollen(double u, double vv, double stepU, double stepV, float threshold) const {
        for (int j = -4; j <= 4; ++j)
            for (int k = -4; k <= 4; ++k)
                if (At(u + k * stepU * 0.25, vv + j * stepV * 0.25) > threshold) return true;
        return false;
    }
};

class StrokePartGLTest : public PartsGLTest {
protected:
    void SetUp() override {
        PartsGLTest::SetUp();
        mScene = std::make_unique<SuitScene>(kW, kH);
        // The network's mask: a disc in the middle of the picture.
        std::vector<uint8_t> rgba(static_cast<size_t>(kMaskSize) * kMaskSize * 4);
        for (int y = 0; y < kMaskSize; ++y)
            for (int x = 0; x < kMaskSize; ++x) {
                const double dx = (x + 0.5) / kMaskSize - 0.5, dy = (y + 0.5) / kMaskSize - 0.5;
                const uint8_t m = (dx * dx + dy * dy < 0.2 * 0.2) ? 255 : 0;
                uint8_t* p = &rgba[(static_cast<size_t>(y) * kMaskSize + x) * 4];
                p[0] = p[1] = p[2] = m;
                p[3] = 255;
            }
        mNetworkMask = CreateTextureEx(rgba.data(), kMaskSize, kMaskSize, GL_RGBA, false, false);
        mState.needsMask = true;
        mSegmentation = std::make_unique<SegmentationState>();
        mSegmentation->UpdateSegmentation(mState, mNetworkMask, kMaskSize, kMaskSize);
        SegmentationState::Install(mSegmentation.get());
        ASSERT_TRUE(mSegmentation->IsUsable());
        mMask.v.resize(static_cast<size_t>(kMaskSize) * kMaskSize);
        const Pixels back = ReadBack(mSegmentation->Processing()->MaskTexture(), kMaskSize, kMaskSize);
        for (size_t i = 0; i < mMask.v.size(); ++i) mMask.v[i] = back[i * 4] / 255.0f;
    }
    void TearDown() override {
        mParts.clear();
        mScene.reset();
        SegmentationState::Install(nullptr);
        mSegmentation.reset();
        if (mNetworkMask) glDeleteTextures(1, &mNetworkMask);
        PartsGLTest::TearDown();
    }
    static Pixels ReadBack(GLuint texture, int w, int h) {
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        Pixels out(static_cast<size_t>(w * h * 4));
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
        glDeleteFramebuffers(1, &fbo);
        return out;
    }
    MakeupStrokePart* LoadPart(const std::string& body) {
        PlistText text(body);
        EXPECT_TRUE(text.Loaded());
        auto part = std::make_unique<MakeupStrokePart>();
        part->ReadConfig(text.Dict());
        part->Prepare();
        mParts.push_back(std::move(part));
        mScene->Suit().SetParts({mParts.back().get()}, SuitFlags{});
        return static_cast<MakeupStrokePart*>(mParts.back().get());
    }
    // Expected colour of a pixel for opaque colour layers: the first layer whose swell
    // (steps scaled by `scale`, over mask values above `threshold`) covers the pixel, or
    // none.
    int LayerAt(int x, int y, const std::vector<float>& ranges, double scale, float threshold) const {
        const double u = (x + 0.5) / kW, v = (y + 0.5) / kH;
        for (size_t i = 0; i < ranges.size(); ++i) {
            float su = 0, sv = 0;
            CStrokeConfig1::SwellSteps(ranges[i], kW, kH, &su, &sv);
            if (mMask.Swollen(u, v, su * scale, sv * scale, threshold)) return static_cast<int>(i);
        }
        return -1;
    }
    // Compares every pixel whose classification does not change when the reach of the
    // swell and the edge of the person move a little; returns the pixels compared.
    int CheckLayers(const Pixels& got, const std::vector<float>& ranges,
                    const std::vector<std::array<uint8_t, 3>>& colours) {
        const Pixels& frame = mScene->Frame();
        int compared = 0, bad = 0;
        std::ostringstream first;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const double u = (x + 0.5) / kW, v = (y + 0.5) / kH;
                const float m = mMask.At(u, v);
                // Surely covered: a shorter reach over the solid part of the mask; surely not: a
                // longer reach over any trace of it.
                const int inner = LayerAt(x, y, ranges, 0.8, 0.99f), outer = LayerAt(x, y, ranges, 1.2, 0.01f);
                const bool person = m > 0.98f, background = m < 0.02f;
                Rgba want{};
                if (person) {
                    want = PixelAt(frame, kW, x, y);
                } else if (background && inner == outer) {
                    if (inner < 0) want = PixelAt(frame, kW, x, y);
                    else {
                        // The person goes back on top by its (small) mask value.
                        const Rgba f = PixelAt(frame, kW, x, y);
                        for (int c = 0; c < 3; ++c)
                            want[c] = static_cast<uint8_t>(std::lround(colours[inner][c] * (1.0 - m) + f[c] * m));
                        want[3] = 255;
                    }
                } else {
                    continue;
                }
                // Near the person's edge neighbouring pixels of the swollen masks blend.
                if (!person && (LayerAt(x, y, {0.0f}, 1.0, 0.01f) >= 0)) continue;
                ++compared;
                const Rgba g = PixelAt(got, kW, x, y);
                bool same = true;
                for (int c = 0; c < 4; ++c) same = same && std::abs(g[c] - want[c]) <= 3;
                if (!same && bad++ < 3)
                    first << " (" << x << "," << y << ") got " << int(g[0]) << "," << int(g[1]) << "," << int(g[2])
                          << " want " << int(want[0]) << "," << int(want[1]) << "," << int(want[2]) << ";";
            }
        EXPECT_EQ(bad, 0) << first.str();
        return compared;
    }

    GlobalStateService mState;
    std::unique_ptr<SegmentationState> mSegmentation;
    GLuint mNetworkMask = 0;
    MaskPlane mMask;
    std::unique_ptr<SuitScene> mScene;
    std::vector<std::unique_ptr<MakeupPart>> mParts;
};

TEST_F(StrokePartGLTest, OutlineLayersLieWhereTheDilationSays) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<float> ranges;
        std::vector<std::array<uint8_t, 3>> colours;
    };
    const Case cases[] = {
        {"one white layer", DictArray("StrokeConfigure1", {Entry("StrokeRange", "0.08") + Entry("RGBA", "255,255,255,255")}),
         {0.08f}, {{255, 255, 255}}},
        {"two layers, inner on top",
         DictArray("StrokeConfigure1", {Entry("StrokeRange", "0.06") + Entry("RGBA", "255,0,0,255"),
                                        Entry("StrokeRange", "0.16") + Entry("RGBA", "0,0,255,255")}),
         {0.06f, 0.16f}, {{255, 0, 0}, {0, 0, 255}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mParts.clear();
        LoadPart(c.body);
        const Pixels got = mScene->Render({}, 40.0f);
        const int compared = CheckLayers(got, c.ranges, c.colours);
        EXPECT_GT(compared, kW * kH / 2) << "most pixels have a clear expectation";
        // Every layer shows somewhere.
        for (size_t i = 0; i < c.colours.size(); ++i) {
            int seen = 0;
            for (int p = 0; p < kW * kH; ++p)
                if (got[p * 4] == c.colours[i][0] && got[p * 4 + 1] == c.colours[i][1] && got[p * 4 + 2] == c.colours[i][2]) ++seen;
            EXPECT_GT(seen, 10) << "layer " << i;
        }
    }
}

TEST_F(StrokePartGLTest, DynamicRangeFollowsItsKeys) {
    // Width grows from 0.04 to 0.16 over the Before Circle list: at 250 ms 0.07, at 750 ms 0.13.
    MakeupStrokePart* part = LoadPart(
        DictArray("EaseFunctionTable", {Entry("EaseFunctionID", "1") + Entry("EaseFunctionParameter", "0,0,1,1")}) +
        DictArray("StrokeConfigure1", {Entry("StrokeRange", "0.5") + Entry("RGBA", "0,255,0,255") +
                                       Entry("IsDynamicRange", "1") +
                                       Entry("BeforeCircleRangeList", "0,1,0.04,1000,1,0.16")}));
    Pixels got = mScene->Render({}, 250.0f);
    EXPECT_NEAR(part->Config(0)->Range(), 0.07f, 1e-3);
    CheckLayers(got, {part->Config(0)->Range()}, {{0, 255, 0}});
    got = mScene->Render({}, 500.0f);
    EXPECT_NEAR(part->Config(0)->Range(), 0.13f, 1e-3);
    CheckLayers(got, {part->Config(0)->Range()}, {{0, 255, 0}});
    EXPECT_EQ(part->DistanceField()->Builds(), 1u) << "a new width does not build the distance again";
}

// The distance to the person's edge is built again only when the processed mask
// changes, whatever the layers' widths do; the picture is the same either way.
TEST_F(StrokePartGLTest, UnchangedMaskKeepsItsDistanceField) {
    MakeupStrokePart* part = LoadPart(
        DictArray("StrokeConfigure1", {Entry("StrokeRange", "0.06") + Entry("RGBA", "255,0,0,255"),
                                       Entry("StrokeRange", "0.16") + Entry("RGBA", "0,0,255,255")}));
    const Pixels first = mScene->Render({}, 40.0f);
    std::vector<uint8_t> empty(static_cast<size_t>(kMaskSize) * kMaskSize * 4, 0);
    struct Step {
        const char* name;
        std::function<void()> arrange;
        uint64_t runs;      // builds of the distance field after the frame
        bool sameAsFirst;   // else: no person, the frame itself
    };
    const Step steps[] = {
        {"first frame", [] {}, 1, true},
        {"mask unchanged", [] {}, 1, true},
        {"chain ran again on the same pixels",
         [&] { mSegmentation->UpdateSegmentation(mState, mNetworkMask, kMaskSize, kMaskSize); }, 2, true},
        {"mask emptied",
         [&] {
             glBindTexture(GL_TEXTURE_2D, mNetworkMask);
             glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kMaskSize, kMaskSize, GL_RGBA, GL_UNSIGNED_BYTE, empty.data());
             glBindTexture(GL_TEXTURE_2D, 0);
             mSegmentation->UpdateSegmentation(mState, mNetworkMask, kMaskSize, kMaskSize);
         },
         3, false},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(step.name);
        step.arrange();
        const Pixels got = i == 0 ? first : mScene->Render({}, 40.0f);
        ASSERT_NE(part->DistanceField(), nullptr);
        EXPECT_EQ(part->DistanceField()->Builds(), step.runs);
        EXPECT_EQ(got, step.sameAsFirst ? first : mScene->Frame());
    }
}

TEST_F(StrokePartGLTest, NothingIsDrawnWhileSegmentationIsUnusable) {
    LoadPart(DictArray("StrokeConfigure1", {Entry("StrokeRange", "0.1") + Entry("RGBA", "255,255,255,255")}));
    const Pixels& frame = mScene->Frame();
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    SegmentationState fresh;  // never updated: no processing object
    const Case cases[] = {
        {"no state installed", [] { SegmentationState::Install(nullptr); }},
        {"state without processing", [&] { SegmentationState::Install(&fresh); }},
        {"network mask deleted",
         [&] {
             SegmentationState::Install(mSegmentation.get());
             glDeleteTextures(1, &mNetworkMask);
             mNetworkMask = 0;
         }},
    };
    for (const Case& c : cases) {
        c.arrange();
        EXPECT_EQ(mScene->Render({}, 40.0f), frame) << c.name;
    }
}

TEST_F(StrokePartGLTest, HiddenPartDrawsNothing) {
    MakeupStrokePart* part = LoadPart(DictArray("StrokeConfigure1", {Entry("StrokeRange", "0.1") + Entry("RGBA", "255,255,255,255")}));
    part->SetVisible(false);
    EXPECT_EQ(mScene->Render({}, 40.0f), mScene->Frame());
}

TEST_F(StrokePartGLTest, EaseLookupFirstEntryWinsAndMissingIdIsLogged) {
    MakeupStrokePart* part = LoadPart(DictArray(
        "EaseFunctionTable", {Entry("EaseFunctionID", "7") + Entry("EaseFunctionParameter", "0,0,0.5,0,1,1"),
                              Entry("EaseFunctionID", "7") + Entry("EaseFunctionParameter", "0,1,1,0"),
                              Entry("EaseFunctionParameter", "0,0,1,1")}));
    EXPECT_NEAR(part->GetEaseFunctionValue(7, 0.5f), 0.25f, 0.002);
    EXPECT_NEAR(part->GetEaseFunctionValue(-1, 0.3f), 0.3f, 0.002) << "an entry without id answers to -1";
    LogCapture log;
    EXPECT_FLOAT_EQ(part->GetEaseFunctionValue(9, 0.4f), 0.4f);
    EXPECT_TRUE(log.HasError({"MakeupStrokePart::GetEaseFunctionValue: Ease function id 9 is not found!"}));
    // A clone builds its own curves and layers.
    std::unique_ptr<MakeupPart> clone = part->Clone();
    auto* copy = dynamic_cast<MakeupStrokePart*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->EaseCurve(7), part->EaseCurve(7));
    EXPECT_NEAR(copy->GetEaseFunctionValue(7, 0.5f), 0.25f, 0.002);
}

TEST_F(StrokePartGLTest, DynamicMaterialWithoutVideoIsTransparent) {
    MakeupStrokePart* part = LoadPart(DictArray(
        "StrokeConfigure1", {Entry("StrokeRange", "0.1") + Entry("IsDynamicMaterial", "1") + Entry("RGBA", "255,0,0,255")}));
    const Pixels got = mScene->Render({}, 40.0f);
    ASSERT_NE(part->Config(0)->materialTexture, 0u);
    EXPECT_EQ(part->Config(0)->MaterialWidth(), 1);
    EXPECT_EQ(got, mScene->Frame()) << "the layer samples a transparent pixel";
}

// A layer whose material is a two-frame sequence at 10 frames a second before the
// trigger: frame trunc(10 t / 1000) of fmod(t, 200 ms) fills the outline; a "VideoFPS"
// of 0 is reported and taken as 24.
TEST_F(StrokePartGLTest, VideoMaterialFramesFillTheOutline) {
    const std::string folder = (std::filesystem::temp_directory_path() /
                                ("ov_stroke_video_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder + "/res");
    const std::array<uint8_t, 3> colours[2] = {{0, 255, 0}, {255, 0, 255}};
    for (int i = 0; i < 2; ++i)
        cv::imwrite(folder + "/res/fill" + std::to_string(i) + ".png",
                    cv::Mat(4, 4, CV_8UC4, cv::Scalar(colours[i][2], colours[i][1], colours[i][0], 255)));
    LogCapture log;
    PlistText text(DictArray("StrokeConfigure1",
                             {Entry("StrokeRange", "0.1") + Entry("IsDynamicMaterial", "1") +
                              DictArray("VideoMaterialConfigure",
                                        {Entry("VideoMaterialType", "BeforeCircle") + Entry("VideoType", "2") +
                                             Entry("VideoFPS", "10") + Entry("VideoInfo", "1,1,2,2") +
                                             Entry("VideoPath", "fill.png"),
                                         Entry("VideoMaterialType", "AfterCircle") + Entry("VideoType", "2") +
                                             Entry("VideoFPS", "0") + Entry("VideoInfo", "1,1,2,2") +
                                             Entry("VideoPath", "fill.png")})}),
                   folder + "/config.plist");
    auto owned = std::make_unique<MakeupStrokePart>();
    owned->ReadConfig(text.Dict());
    owned->Prepare();
    MakeupStrokePart* part = owned.get();
    mParts.push_back(std::move(owned));
    mScene->Suit().SetParts({part}, SuitFlags{});
    EXPECT_TRUE(log.HasError({"fill.png", "VideoFPS 0 is not positive; 24 is used"})) << log.Dump();
    ASSERT_NE(part->Config(0)->Decoder(CStrokeConfig1::kBeforeCircle), nullptr);
    EXPECT_EQ(part->Config(0)->Decoder(CStrokeConfig1::kAfterCircle)->GetInfo().fps, 24);
    struct Row {
        float dtMs;
        int frame;
    };
    // t = 50 (frame 0), 150 (1), 250 (fmod 50: 0), 390 (190: 1).
    const Row rows[] = {{50, 0}, {100, 1}, {100, 0}, {140, 1}};
    for (const Row& row : rows) {
        const Pixels got = mScene->Render({}, row.dtMs);
        const auto& c = colours[row.frame];
        EXPECT_GT(CheckLayers(got, {0.1f}, {{c[0], c[1], c[2]}}), kW * kH / 2) << "t = " << part->BeforeTimeMs();
    }
    mScene->Suit().Clear();
    mParts.clear();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST_F(StrokePartGLTest, StillMaterialImageFillsTheOutline) {
    const std::string folder = (std::filesystem::temp_directory_path() /
                                ("ov_stroke_image_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(folder + "/res");
    cv::imwrite(folder + "/res/fill.png", cv::Mat(6, 10, CV_8UC4, cv::Scalar(40, 200, 120, 255)));  // BGRA
    PlistText text(DictArray("StrokeConfigure1", {Entry("StrokeRange", "0.1") + Entry("Path", "fill.png")}),
                   folder + "/config.plist");
    auto owned = std::make_unique<MakeupStrokePart>();
    owned->ReadConfig(text.Dict());
    owned->Prepare();
    MakeupStrokePart* part = owned.get();
    mParts.push_back(std::move(owned));
    mScene->Suit().SetParts({part}, SuitFlags{});
    ASSERT_NE(part->Config(0)->materialTexture, 0u);
    EXPECT_EQ(part->Config(0)->MaterialWidth(), 10);
    EXPECT_EQ(part->Config(0)->MaterialHeight(), 6);
    EXPECT_GT(CheckLayers(mScene->Render({}, 40.0f), {0.1f}, {{120, 200, 40}}), kW * kH / 2);
    mScene->Suit().Clear();
    mParts.clear();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

TEST_F(StrokePartGLTest, SampleMaterialOutlinesThePerson) {
    SuitFlags flags;
    PartList parts = LoadMaterial(SampleMaterial("stroke"), &flags);
    ASSERT_EQ(parts.size(), 1u);
    auto* part = dynamic_cast<MakeupStrokePart*>(parts[0].get());
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->ConfigCount(), 2);
    mScene->Suit().SetParts(Pointers(parts), flags);
    // At 1 s the outer layer's colour list reaches blue; at 1.5 s it is half way back
    // on the ease-in-out curve (0.5 at the middle).
    Pixels got = mScene->Render({}, 1000.0f);
    EXPECT_GT(CheckLayers(got, {0.03f, 0.08f}, {{255, 255, 255}, {0, 0, 255}}), kW * kH / 2);
    got = mScene->Render({}, 500.0f);
    EXPECT_GT(CheckLayers(got, {0.03f, 0.08f}, {{255, 255, 255}, {128, 0, 128}}), kW * kH / 2);
    mScene->Suit().Clear();
}

}  // namespace
}  // namespace Orvix::Test
