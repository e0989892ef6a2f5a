// The stroke part in a suit over a synthetic person mask: the outline layers lie where a
// CPU dilation of the processed mask says, the end of an outline runs evenly along a round
// person, and nothing is drawn while the segmentation is unusable. Also the ease look-up
// of a prepared part and its clone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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
#include "filters/SVFilterStrokeField.h"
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
                if (person && !(inner == outer && inner >= 0)) {
                    want = PixelAt(frame, kW, x, y);
                } else if ((person || background) && inner == outer) {
                    if (inner < 0) want = PixelAt(frame, kW, x, y);
                    else {
                        // The person goes back on top by its mask value (near 1 or near 0).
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
        {"four layers",
         DictArray("StrokeConfigure1", {Entry("StrokeRange", "0.05") + Entry("RGBA", "255,255,0,255"),
                                        Entry("StrokeRange", "0.09") + Entry("RGBA", "255,0,0,255"),
                                        Entry("StrokeRange", "0.13") + Entry("RGBA", "0,255,0,255"),
                                        Entry("StrokeRange", "0.17") + Entry("RGBA", "0,0,255,255")}),
         {0.05f, 0.09f, 0.13f, 0.17f}, {{255, 255, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}},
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


// Colour layers are laid over black with the distance field at the mask's size and the
// pass lays that texture on the frame (the composite road). Without it, up to three
// layers the part gives the pass the mask and the layers' coverages in one texture made
// with the distance field; the pass can also draw such a texture itself at the mask's
// size (its packed road) or read the mask and the distance (its direct road). Inside the
// part the coverage roads draw the same outlines as the direct one within two levels (the
// coverages are kept in 8 bits), and so does the composite road (the layers are kept in 8
// bits, read and blended in fixed point).
TEST_F(StrokePartGLTest, EveryRoadOfThePassDrawsTheSameOutlines) {
    MakeupStrokePart* part = LoadPart(DictArray(
        "StrokeConfigure1", {Entry("StrokeRange", "0.04") + Entry("RGBA", "255,255,255,255"),
                             Entry("StrokeRange", "0.09") + Entry("RGBA", "200,30,60,255"),
                             Entry("StrokeRange", "0.15") + Entry("RGBA", "20,90,220,128")}));
    ASSERT_TRUE(part->FieldComposite()) << "on by default";
    const Pixels composite = mScene->Render({}, 40.0f);
    EXPECT_NE(part->DistanceField()->CompositeTexture(), 0u) << "the layers were laid with the field";
    part->SetFieldComposite(false);
    ASSERT_TRUE(part->FieldCoverage()) << "on by default";
    const Pixels given = mScene->Render({}, 40.0f);
    EXPECT_NE(part->DistanceField()->CoverageTexture(), 0u) << "the coverage was made with the field";
    EXPECT_EQ(part->StrokePass()->CoverageTexture(), 0u) << "the pass drew no coverage of its own";
    part->SetFieldCoverage(false);
    const Pixels direct = mScene->Render({}, 40.0f);
    part->StrokePass()->SetPackedLimit(SVFilterStrokeField::kPackedLayers);
    const Pixels packed = mScene->Render({}, 40.0f);
    EXPECT_NE(part->StrokePass()->CoverageTexture(), 0u) << "the packed road was taken";
    ASSERT_EQ(packed.size(), direct.size());
    ASSERT_EQ(given.size(), direct.size());
    ASSERT_EQ(composite.size(), direct.size());
    int worst = 0, worstGiven = 0, worstComposite = 0, changed = 0;
    for (size_t p = 0; p < packed.size(); ++p) {
        worst = std::max(worst, std::abs(int(packed[p]) - int(direct[p])));
        worstGiven = std::max(worstGiven, std::abs(int(given[p]) - int(direct[p])));
        worstComposite = std::max(worstComposite, std::abs(int(composite[p]) - int(direct[p])));
        changed += packed[p] != mScene->Frame()[p];
    }
    EXPECT_LE(worst, 2) << "the pass's packed road";
    EXPECT_LE(worstGiven, 2) << "the coverage made with the field";
    EXPECT_LE(worstComposite, 2) << "the layers laid with the field";
    EXPECT_GT(changed, kW * kH / 4) << "the outlines show";
}

// The outlines as the earlier method drew them, computed here on the CPU from the
// processed mask: each layer swells the 480 x 480 mask by the separable largest of nine
// taps k x step / 4 (k = -4..4) across, then up and down, the steps being the layer's
// reach in texture coordinates; the frame pass samples the swollen masks and the mask
// bilinearly and lays the layers and the person as the pass does.
class EarlierOutline {
public:
    explicit EarlierOutline(const std::vector<float>& mask) : mMask(mask) {}

    std::vector<float> Swell(float stepU, float stepV) const {
        std::vector<float> across(mMask.size()), both(mMask.size());
        for (int pass = 0; pass < 2; ++pass) {
            const std::vector<float>& in = pass == 0 ? mMask : across;
            std::vector<float>& out = pass == 0 ? across : both;
            for (int y = 0; y < kMaskSize; ++y)
                for (int x = 0; x < kMaskSize; ++x) {
                    const double u = (x + 0.5) / kMaskSize, v = (y + 0.5) / kMaskSize;
                    float m = 0.0f;
                    for (int k = -4; k <= 4; ++k) {
                        const double du = pass == 0 ? k * stepU * 0.25 : 0.0, dv = pass == 1 ? k * stepV * 0.25 : 0.0;
                        m = std::max(m, Bilinear(in, u + du, v + dv));
                    }
                    out[static_cast<size_t>(y) * kMaskSize + x] = std::round(m * 255.0f) / 255.0f;  // an 8-bit target
                }
        }
        return both;
    }
    static float Bilinear(const std::vector<float>& plane, double u, double v) {
        const double fx = u * kMaskSize - 0.5, fy = v * kMaskSize - 0.5;
        const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
        const double ax = fx - x0, ay = fy - y0;
        auto at = [&](int x, int y) {
            x = std::min(std::max(x, 0), kMaskSize - 1);
            y = std::min(std::max(y, 0), kMaskSize - 1);
            return static_cast<double>(plane[static_cast<size_t>(y) * kMaskSize + x]);
        };
        return static_cast<float>((at(x0, y0) * (1 - ax) + at(x0 + 1, y0) * ax) * (1 - ay) +
                                  (at(x0, y0 + 1) * (1 - ax) + at(x0 + 1, y0 + 1) * ax) * ay);
    }
    // The frame with opaque colour layers.
    Pixels Draw(const Pixels& frame, int w, int h, const std::vector<float>& ranges,
                const std::vector<std::array<uint8_t, 3>>& colours) const {
        std::vector<std::vector<float>> swollen;
        for (float r : ranges) {
            float su = 0, sv = 0;
            CStrokeConfig1::SwellSteps(r, w, h, &su, &sv);
            swollen.push_back(Swell(su, sv));
        }
        Pixels out(frame.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double u = (x + 0.5) / w, v = (y + 0.5) / h;
                const size_t p = (static_cast<size_t>(y) * w + x) * 4;
                double c[3] = {frame[p] / 255.0, frame[p + 1] / 255.0, frame[p + 2] / 255.0};
                for (int i = static_cast<int>(ranges.size()) - 1; i >= 0; --i) {
                    const double s = Bilinear(swollen[static_cast<size_t>(i)], u, v);
                    for (int k = 0; k < 3; ++k) c[k] += (colours[static_cast<size_t>(i)][k] / 255.0 - c[k]) * s;
                }
                const double m = Bilinear(mMask, u, v);
                for (int k = 0; k < 3; ++k)
                    out[p + k] = static_cast<uint8_t>(std::lround(255.0 * (c[k] + (frame[p + k] / 255.0 - c[k]) * m)));
                out[p + 3] = frame[p + 3];
            }
        return out;
    }

private:
    const std::vector<float>& mMask;
};

// The outlines from the distance field against the earlier per-layer swell, on a head
// and shoulders with round, straight and slanted edges, in a 16:9 frame. The two
// methods differ in the shape of the band's end where the edge bends (the swell takes
// its largest over nine sparse taps, the distance over every texel) and in the last
// level of the soft edges, so the bound is on the mean and the 99th percentile of the
// channel differences, not on every pixel.
TEST_F(StrokePartGLTest, OutlinesMatchTheEarlierSwellWithinStatedBounds) {
    constexpr int w = 320, h = 180;
    mScene = std::make_unique<SuitScene>(w, h);
    std::vector<uint8_t> rgba(static_cast<size_t>(kMaskSize) * kMaskSize * 4, 0);
    for (int y = 0; y < kMaskSize; ++y)
        for (int x = 0; x < kMaskSize; ++x) {
            const double u = (x + 0.5) / kMaskSize, v = (y + 0.5) / kMaskSize;
            const double hx = (u - 0.5) / 0.13, hy = (v - 0.38) / 0.2;  // the head
            const bool head = hx * hx + hy * hy < 1.0;
            // Shoulders from v = 0.6 down, sloping out from the neck.
            const bool body = v > 0.6 && std::abs(u - 0.5) < 0.12 + (v - 0.6) * 1.2;
            const bool neck = v > 0.5 && v <= 0.6 && std::abs(u - 0.5) < 0.06;
            uint8_t* p = &rgba[(static_cast<size_t>(y) * kMaskSize + x) * 4];
            p[0] = p[1] = p[2] = (head || body || neck) ? 255 : 0;
            p[3] = 255;
        }
    GLuint network = CreateTextureEx(rgba.data(), kMaskSize, kMaskSize, GL_RGBA, false, false);
    mSegmentation->UpdateSegmentation(mState, network, kMaskSize, kMaskSize);
    const Pixels processed = ReadBack(mSegmentation->Processing()->MaskTexture(), kMaskSize, kMaskSize);
    std::vector<float> mask(static_cast<size_t>(kMaskSize) * kMaskSize);
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = processed[i * 4] / 255.0f;

    const std::vector<float> ranges = {0.03f, 0.08f};
    const std::vector<std::array<uint8_t, 3>> colours = {{255, 255, 255}, {255, 0, 0}};
    LoadPart(DictArray("StrokeConfigure1", {Entry("StrokeRange", "0.03") + Entry("RGBA", "255,255,255,255"),
                                            Entry("StrokeRange", "0.08") + Entry("RGBA", "255,0,0,255")}));
    const Pixels got = mScene->Render({}, 40.0f);
    const Pixels earlier = EarlierOutline(mask).Draw(mScene->Frame(), w, h, ranges, colours);

    std::vector<int> differences;
    double sum = 0;
    for (size_t p = 0; p < got.size(); ++p) {
        if (p % 4 == 3) continue;
        const int d = std::abs(int(got[p]) - int(earlier[p]));
        differences.push_back(d);
        sum += d;
    }
    std::sort(differences.begin(), differences.end());
    const double mean = sum / differences.size();
    const int p99 = differences[differences.size() * 99 / 100];
    int changed = 0;
    for (size_t p = 0; p < got.size(); ++p) changed += got[p] != mScene->Frame()[p];
    EXPECT_GT(changed, w * h / 10) << "the outlines cover a good part of the frame";
    // The outlines lie where they lay: under 1.2 levels on average, and 99 % of the
    // channels within 25 levels (a band end moved by under one mask texel).
    EXPECT_LT(mean, 1.2) << "mean absolute difference";
    EXPECT_LE(p99, 25) << "99th percentile of the absolute differences";
    RecordProperty("mean_abs_difference", std::to_string(mean));
    RecordProperty("p99_abs_difference", std::to_string(p99));
    std::printf("outline against the earlier swell: mean %.3f, p99 %d, largest %d\n", mean, p99, differences.back());
    mParts.clear();
    mScene.reset();
    glDeleteTextures(1, &network);
}


// The end of an outline around a round person at 1280 x 720, found along rays from the
// middle where the layer's cover falls through one half, against where a square dilation
// of the processed mask's half level by the layer's width ends (computed here from that
// level, found along rays of the mask as a linear read of it gives it). Distances held in
// whole steps of the distance grid (2.7 pixels here) move the end back and forth along
// the outline by about a pixel and a half (hatching of its soft edge); it stays within
// 0.3 pixel of where the dilation ends.
TEST_F(StrokePartGLTest, OutlineEndIsEvenAlongARoundPerson) {
    constexpr int w = 1280, h = 720;
    mScene = std::make_unique<SuitScene>(w, h);
    // The half level of the processed mask in frame pixels, densely along the edge (about
    // 0.05 pixel apart).
    constexpr int kEdgePoints = 32768;
    std::vector<std::array<double, 2>> edge;
    for (int i = 0; i < kEdgePoints; ++i) {
        const double a = 2 * M_PI * i / kEdgePoints, ux = std::cos(a), uy = std::sin(a);
        double lo = 0.1, hi = 0.3;
        for (int k = 0; k < 40; ++k) {
            const double t = 0.5 * (lo + hi);
            (EarlierOutline::Bilinear(mMask.v, 0.5 + t * ux, 0.5 + t * uy) > 0.5 ? lo : hi) = t;
        }
        edge.push_back({(0.5 + lo * ux) * w, (0.5 + lo * uy) * h});
    }
    const double cx = 0.5 * w, cy = 0.5 * h;
    // Where the squares of half side reach around the edge points end along a ray from the
    // middle: the furthest exit of the ray from any of them (the points of the edge within a
    // radian of the ray's direction, in the mask's angles, are the ones that count).
    const auto dilationEnd = [&](double ux, double uy, double reach) {
        double end = 0;
        const int middle = static_cast<int>(std::lround(std::atan2(w * uy, h * ux) / (2 * M_PI) * kEdgePoints));
        const int window = static_cast<int>(kEdgePoints / (2 * M_PI));
        for (int i = middle - window; i <= middle + window; ++i) {
            const auto& q = edge[static_cast<size_t>((i % kEdgePoints + kEdgePoints) % kEdgePoints)];
            double enter = -1e9, leave = 1e9;
            const double along[2] = {ux, uy}, from[2] = {q[0] - cx, q[1] - cy};
            for (int k = 0; k < 2; ++k) {
                if (std::abs(along[k]) < 1e-12) {
                    if (std::abs(from[k]) > reach) enter = 1e9;
                    continue;
                }
                double t0 = (from[k] - reach) / along[k], t1 = (from[k] + reach) / along[k];
                if (t0 > t1) std::swap(t0, t1);
                enter = std::max(enter, t0);
                leave = std::min(leave, t1);
            }
            if (enter <= leave) end = std::max(end, leave);
        }
        return end;
    };
    for (const char* range : {"0.06", "0.1"}) {
        SCOPED_TRACE(range);
        const double reach = std::stod(range) * h;
        mParts.clear();
        LoadPart(DictArray("StrokeConfigure1", {Entry("StrokeRange", range) + Entry("RGBA", "255,255,255,255")}));
        const Pixels got = mScene->Render({}, 40.0f);
        // The white layer's cover, from the blue channel (96 in the frame).
        const auto cover = [&](double x, double y) {
            const double fx = x - 0.5, fy = y - 0.5;
            const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
            const double ax = fx - x0, ay = fy - y0;
            const auto at = [&](int i, int j) { return (got[(static_cast<size_t>(j) * w + i) * 4 + 2] - 96.0) / 159.0; };
            return (at(x0, y0) * (1 - ax) + at(x0 + 1, y0) * ax) * (1 - ay) +
                   (at(x0, y0 + 1) * (1 - ax) + at(x0 + 1, y0 + 1) * ax) * ay;
        };
        std::vector<double> offsets;
        constexpr int kAngles = 720;
        for (int i = 0; i < kAngles; ++i) {
            const double angle = 2 * M_PI * (i + 0.25) / kAngles, ux = std::cos(angle), uy = std::sin(angle);
            const double want = dilationEnd(ux, uy, reach);
            // Where the cover falls through one half, searched within 12 pixels of it.
            double before = want - 12, step = 0.125;
            double prev = cover(cx + before * ux, cy + before * uy), found = -1;
            for (double t = before + step; t <= want + 12; t += step) {
                const double c = cover(cx + t * ux, cy + t * uy);
                if (prev >= 0.5 && c < 0.5) {
                    found = t - step + step * (prev - 0.5) / (prev - c);
                    break;
                }
                prev = c;
            }
            ASSERT_GE(found, 0) << "the layer's end at angle " << angle;
            offsets.push_back(found - want);
        }
        double mean = 0, largest = 0;
        for (double o : offsets) {
            mean += o / offsets.size();
            largest = std::max(largest, std::abs(o));
        }
        std::printf("outline end along the round person (width %s): mean offset %.3f px, largest %.3f px\n", range,
                    mean, largest);
        EXPECT_LT(largest, 0.3) << "the end runs evenly along the outline, where the dilation ends";
    }
    mParts.clear();
    mScene.reset();
}

}  // namespace
}  // namespace Orvix::Test
