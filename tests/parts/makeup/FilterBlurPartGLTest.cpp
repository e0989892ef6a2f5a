// The filter and blur parts drawn by the suit over a still frame and read back against
// CPU computations: the filter part's lookup grade and colour mixed at its strength (times
// the suit's alpha); the blur part's Gaussian at the level's size mixed into the
// background only, through a synthetic person mask installed in the segmentation state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../PartsTestUtil.h"
#include "MakeupGLTestUtil.h"
#include "filters/CFabbyProcessing.h"
#include "filters/SVFilterComic.h"
#include "filters/SVFilterPhotoshopBlender.h"
#include "parts/makeup/MakeupBlurPart.h"
#include "parts/makeup/MakeupFilterPart.h"
#include "render/GLUtils.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

const std::string kLut = FlatMaterialFile("look_filter", "res/lut4x4.png");

class FilterBlurPartGLTest : public PartsGLTest {};

int MaxDiff(const Pixels& a, const Pixels& b) {
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

TEST_F(FilterBlurPartGLTest, FilterPartMixesItsLookOverTheWholeFrame) {
    constexpr int kW = 48, kH = 32;
    struct Case {
        const char* name;
        PartKeys keys;
        float suitAlpha;
        // Expected 0..1 colour from the source colour s.
        double (*look)(const double s[3], int c);
        double weight;  // strength x colour alpha x suit alpha
    } cases[] = {
        // Kind 50: the lookup map of the sample grades (r, g, b) to (1 - b, r, g).
        {"lookup", {{"FilterType", "50"}, {"AdditionalTexture", kLut}, {"ORGBA", "60, 255, 255, 255, 255"}}, 1.0f,
         [](const double s[3], int c) { return c == 0 ? 1.0 - s[2] : s[c - 1]; }, 0.6},
        {"lookup at half alpha", {{"FilterType", "50"}, {"AdditionalTexture", kLut}, {"ORGBA", "60, 255, 255, 255, 255"}},
         0.5f, [](const double s[3], int c) { return c == 0 ? 1.0 - s[2] : s[c - 1]; }, 0.3},
        // Kind 1: the colour, normal blend (no material: full coverage), colour alpha 51/255.
        {"colour", {{"FilterType", "1"}, {"ORGBA", "100, 255, 128, 0, 51"}}, 1.0f,
         [](const double*, int c) { return c == 0 ? 1.0 : (c == 1 ? 128.0 / 255.0 : 0.0); }, 0.2},
    };
    const Pixels frame = StillFrame(kW, kH);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameScene scene(frame, kW, kH);
        PartDict dict(c.keys);
        MakeupFilterPart part;
        part.ReadConfig(dict.Dict());
        part.Prepare();
        ASSERT_NE(part.Pass(), nullptr);
        scene.Suit().SetParts({&part}, SuitFlags{});
        const Pixels out = scene.Render({}, 40.0f, c.suitAlpha);
        Pixels want(frame);
        for (size_t i = 0; i < frame.size(); i += 4) {
            const double s[3] = {frame[i] / 255.0, frame[i + 1] / 255.0, frame[i + 2] / 255.0};
            for (int k = 0; k < 3; ++k)
                want[i + k] = ToByte255(255.0 * (s[k] + (c.look(s, k) - s[k]) * c.weight));
        }
        EXPECT_LE(MaxDiff(out, want), 2) << "every pixel of the frame gets the look";
        EXPECT_GT(MaxDiff(out, frame), 20) << "the look changes the picture";
    }
}

TEST_F(FilterBlurPartGLTest, FilterPartPassesByKindAndDrawsNothingWithoutOne) {
    constexpr int kW = 16, kH = 12;
    const Pixels frame = StillFrame(kW, kH);
    struct Case {
        const char* filterType;
        bool comic;
        bool pass;
    } cases[] = {{"103", true, true}, {"50", false, true}, {"-1", false, true}, {"77", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filterType);
        LogCapture log;
        PartDict dict(PartKeys{{"FilterType", c.filterType}, {"ORGBA", "100, 0, 0, 0, 255"}});
        MakeupFilterPart part;
        part.ReadConfig(dict.Dict());
        part.Prepare();
        EXPECT_EQ(part.Pass() != nullptr, c.pass);
        EXPECT_EQ(dynamic_cast<SVFilterComic*>(part.Pass()) != nullptr, c.comic);
        if (!c.pass) {
            FrameScene scene(frame, kW, kH);
            scene.Suit().SetParts({&part}, SuitFlags{});
            EXPECT_EQ(scene.Render({}, 40.0f), frame) << "a kind without a pass draws nothing";
        }
    }
}

TEST_F(FilterBlurPartGLTest, HiddenFilterPartDrawsNothingAndEmptiesTheFaceMesh) {
    constexpr int kW = 16, kH = 12;
    const Pixels frame = StillFrame(kW, kH);
    FrameScene scene(frame, kW, kH);
    // Mode 0 on the any-tap event: hidden until tapped.
    PartDict dict({{"FilterType", "1"}, {"ORGBA", "100, 255, 0, 0, 255"}, {"Trigger", std::to_string(26u << 16)}});
    MakeupFilterPart part;
    part.ReadConfig(dict.Dict());
    part.Prepare();
    ASSERT_FALSE(part.IsVisible());
    BasicSuitFace face;
    face.SetFrameSize(kW, kH);
    *face.MeshBuffers().indexCount = 6;
    part.UpdateFace(&face);
    EXPECT_EQ(*face.MeshBuffers().indexCount, 0);
    scene.Suit().SetParts({&part}, SuitFlags{});
    EXPECT_EQ(scene.Render({}, 40.0f), frame);
    part.SetEventArrived(1);
    part.OnEvent(26u << 16);
    ASSERT_TRUE(part.IsVisible());
    const Pixels shown = scene.Render({}, 40.0f);
    EXPECT_EQ(PixelAt(shown, kW, 5, 5), (Rgba{255, 0, 0, 255}));
}

TEST_F(FilterBlurPartGLTest, FilterPartCloneHasItsOwnPassAndTexture) {
    PartDict dict({{"FilterType", "50"}, {"AdditionalTexture", kLut}, {"Layer", "4"}});
    MakeupFilterPart part;
    part.ReadConfig(dict.Dict());
    part.Prepare();
    ASSERT_NE(part.AdditionalTexture(), 0u);
    std::unique_ptr<MakeupPart> copy = part.Clone();
    auto* clone = dynamic_cast<MakeupFilterPart*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->Pass(), nullptr);
    EXPECT_NE(clone->Pass(), part.Pass());
    EXPECT_NE(clone->AdditionalTexture(), 0u);
    EXPECT_NE(clone->AdditionalTexture(), part.AdditionalTexture());
    EXPECT_EQ(clone->Layer(), 4);
    EXPECT_EQ(clone->FilterType(), 50);
}

TEST_F(FilterBlurPartGLTest, BlurPartBlursTheBackgroundOnly) {
    // 320 x 180 at level 10: the blur runs at 100 x 56 and is stretched back.
    constexpr int kW = 320, kH = 180;
    constexpr double kPersonFrom = 0.6;  // person: the right 40 % of the frame
    constexpr int kMargin = 8;           // the soft edge of the processed mask
    const Pixels frame = Checker(kW, kH, 10, {220, 40, 90, 255}, {30, 170, 230, 255});
    FrameScene scene(frame, kW, kH);
    PartDict dict(PartKeys{{"Level", "10"}, {"Degree", "80"}});
    MakeupBlurPart part;
    part.ReadConfig(dict.Dict());
    part.Prepare();
    scene.Suit().SetParts({&part}, SuitFlags{});

    EXPECT_EQ(scene.Render({}, 40.0f), frame) << "no segmentation installed: nothing drawn";
    InstalledSegmentation segmentation(PersonRightOf(64, 64, kPersonFrom), 64, 64);
    ASSERT_TRUE(segmentation.State().IsUsable());
    const Pixels out = scene.Render({}, 40.0f);

    int bw = 0, bh = 0;
    ASSERT_TRUE(MakeupBlurPart::BlurSize(kW, kH, 10, &bw, &bh));
    ASSERT_EQ(bw, 100);
    ASSERT_EQ(bh, 56);
    const Pixels blurred = CpuBlur(frame, kW, kH, bw, bh);
    const double edge = kPersonFrom * kW;
    int worstPerson = 0, worstBackground = 0, changed = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double cx = x + 0.5;
            const Rgba got = PixelAt(out, kW, x, y);
            const Rgba in = PixelAt(frame, kW, x, y);
            if (cx > edge + kMargin) {
                for (int c = 0; c < 4; ++c) worstPerson = std::max(worstPerson, std::abs(got[c] - in[c]));
            } else if (cx < edge - kMargin) {
                bool differs = false;
                for (int c = 0; c < 4; ++c) {
                    const double b = Bilinear(blurred, bw, bh, (x + 0.5) / kW, (y + 0.5) / kH, c);
                    const double want = in[c] + (b - in[c]) * 0.8;
                    worstBackground = std::max(worstBackground, int(std::ceil(std::fabs(got[c] - want) - 0.5)));
                    differs = differs || std::abs(got[c] - in[c]) > 20;
                }
                changed += differs ? 1 : 0;
            }
        }
    EXPECT_LE(worstPerson, 1) << "the person stays sharp";
    EXPECT_LE(worstBackground, 4) << "the background is the 80 % mix of the blurred picture";
    EXPECT_GT(changed, kW * kH / 4) << "the blur changes most of the background";
}

TEST_F(FilterBlurPartGLTest, BlurPartMatchesTheMixOfFrameAndBlurOverTheWholeFrame) {
    // The whole frame, the person's soft edge included, against the mix computed on the
    // CPU from the frame, the blurred picture and the processed mask (both read back):
    // out = frame + (blurred - frame) x (1 - mask) x Degree, both pictures sampled
    // linearly at every pixel centre. Degrees above 1 mix beyond the blurred picture.
    // Both roads: the mix on the processor (the software renderer's) and the GL layer.
    struct Case {
        const char* name;
        int width, height;
        const char* level;
        const char* degree;
    } cases[] = {
        {"320 x 180, level 10, 80 %", 320, 180, "10", "80"},
        {"640 x 360, level 6, 100 %", 640, 360, "6", "100"},
        {"portrait 180 x 320, level 3, 35 %", 180, 320, "3", "35"},
        {"320 x 180, level 10, 150 %", 320, 180, "10", "150"},
    };
    for (const Case& c : cases)
    for (const bool onProcessor : {true, false}) {
        SCOPED_TRACE(std::string(c.name) + (onProcessor ? ", on the processor" : ", GL layer"));
        const int kW = c.width, kH = c.height;
        const Pixels frame = Checker(kW, kH, 7, {230, 60, 40, 255}, {20, 120, 240, 255});
        FrameScene scene(frame, kW, kH);
        PartDict dict(PartKeys{{"Level", c.level}, {"Degree", c.degree}});
        MakeupBlurPart part;
        part.ReadConfig(dict.Dict());
        part.Prepare();
        EXPECT_EQ(part.MixOnProcessor(), IsSoftwareRenderer()) << "the road of the renderer";
        part.SetMixOnProcessor(onProcessor);
        scene.Suit().SetParts({&part}, SuitFlags{});
        InstalledSegmentation segmentation(PersonEllipse(64, 64, 0.55, 0.6, 0.25, 0.45), 64, 64);
        ASSERT_TRUE(segmentation.State().IsUsable());
        const Pixels out = scene.Render({}, 40.0f);

        const GLuint mask = segmentation.State().UsableMask();
        int mw = 0, mh = 0;
        ASSERT_TRUE(TextureSize(mask, &mw, &mh));
        const Pixels maskPixels = ReadTexture(mask, mw, mh);
        int bw = 0, bh = 0;
        ASSERT_TRUE(MakeupBlurPart::BlurSize(kW, kH, part.Level(), &bw, &bh));
        const GLuint frameTexture = CreateTextureEx(frame.data(), kW, kH, GL_RGBA, false, false);
        const Pixels blurred = ReadTexture(part.BlurSource(frameTexture, kW, kH), bw, bh);
        glDeleteTextures(1, &frameTexture);

        Pixels want(frame.size());
        int person = 0, personDiffers = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const double u = (x + 0.5) / kW, v = (y + 0.5) / kH;
                const double m = Bilinear(maskPixels, mw, mh, u, v, 0) / 255.0;
                const double k = (1.0 - m) * part.Degree();
                const size_t i = (static_cast<size_t>(y) * kW + x) * 4;
                for (int ch = 0; ch < 4; ++ch) {
                    const double b = frame[i + ch], g = Bilinear(blurred, bw, bh, u, v, ch);
                    want[i + ch] = ToByte255(b + (g - b) * k);
                }
                if (m == 1.0) {  // fully person: the frame itself
                    ++person;
                    personDiffers += std::equal(&out[i], &out[i] + 4, &frame[i]) ? 0 : 1;
                }
            }
        // Between BGRA-stored textures the software rasteriser samples and blends in 8-bit
        // steps: a level or two off the exact mix, never a seam (those are tens of levels).
        const ByteDifference d = CompareBytes(out, want);
        EXPECT_LE(d.mean, 0.45) << "p99 " << d.p99 << ", max " << d.max;
        EXPECT_LE(d.p99, 2) << "mean " << d.mean << ", max " << d.max;
        EXPECT_LE(d.max, 6) << "mean " << d.mean << ", p99 " << d.p99;
        EXPECT_GT(person, kW * kH / 20) << "the person covers part of the frame";
        EXPECT_EQ(personDiffers, 0) << "where the mask is all person the frame stays as it was";
        EXPECT_GT(CompareBytes(out, frame).mean, 5.0) << "the background is blurred";
        EXPECT_EQ(part.ProcessorMixes() > 0, onProcessor && part.Degree() <= 1.0f) << "the road taken";
    }
}

TEST_F(FilterBlurPartGLTest, BlurPartDrawsNothingWithoutAUsableSegmentation) {
    constexpr int kW = 32, kH = 24;
    const Pixels frame = Checker(kW, kH, 4, {250, 0, 0, 255}, {0, 0, 250, 255});
    FrameScene scene(frame, kW, kH);
    MakeupBlurPart part;
    part.Prepare();
    scene.Suit().SetParts({&part}, SuitFlags{});
    {
        // Installed but never fed a mask: no processing object yet.
        SegmentationState state;
        SegmentationState::Install(&state);
        EXPECT_EQ(scene.Render({}, 40.0f), frame);
        SegmentationState::Install(nullptr);
    }
    {
        // The network mask deleted after the chain ran: its input is no live texture.
        InstalledSegmentation segmentation(PersonRightOf(16, 16, 0.5), 16, 16);
        ASSERT_TRUE(segmentation.State().IsUsable());
        GLuint input = segmentation.State().Processing()->InputTexture();
        glDeleteTextures(1, &input);
        EXPECT_FALSE(segmentation.State().IsUsable());
        EXPECT_EQ(scene.Render({}, 40.0f), frame);
    }
    {
        // The mix covers the whole back texture, so the frame is not copied there first; a
        // frame in which the part draws nothing still shows the frame, not the last mix.
        InstalledSegmentation segmentation(PersonRightOf(16, 16, 0.5), 16, 16);
        ASSERT_TRUE(segmentation.State().IsUsable());
        EXPECT_NE(scene.Render({}, 40.0f), frame) << "the background is blurred";
    }
    EXPECT_EQ(scene.Render({}, 40.0f), frame) << "after a blurred frame, no segmentation: nothing drawn";
}

}  // namespace
}  // namespace Orvix::Test
