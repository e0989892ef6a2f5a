// The mask chain (blur 9, threshold, blur 7, inverse at 480 x 480) on a synthetic and a
// real network mask, and the segmentation state the global state's flags drive,
// including the usable-segmentation rule of the parts that read the mask.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "SegmaskTestUtil.h"
#include "engine/GlobalStateService.h"
#include "filters/CFabbyProcessing.h"
#include "filters/MaskChainCPU.h"
#include "filters/SVFilterFabbyGaussian.h"
#include "filters/SVFilterFabbyMaskMix.h"
#include "media/CVideoDecoder.h"
#include "segmentation/SegmentationState.h"
#include "support/LogCapture.h"
#include "tracking/OVSegmentCPU.h"

namespace Orvix::Test {
namespace {

constexpr int kWork = CFabbyProcessing::kWorkSize;

// The chain on the CPU: blur 9 of the bilinearly resampled mask, threshold above 80,
// blur 7; every stage stored as bytes. `uncertain` marks the pixels whose result may
// follow a threshold decision within 3 levels of 80 (those pixels and the reach of the
// second blur around them): there the GPU's rounding may fall the other way.
struct ChainResult {
    Plane mask;
    std::vector<bool> uncertain;
};

ChainResult ChainReference(const Plane& network) {
    const Plane first = BlurReference(network, kWork, kWork, 9).Rounded();
    Plane cut(kWork, kWork);
    for (size_t i = 0; i < cut.v.size(); ++i) cut.v[i] = first.v[i] > 80.0 ? 255.0 : 0.0;
    ChainResult result{BlurReference(cut, kWork, kWork, CFabbyProcessing::kSecondRadius).Rounded(),
                       std::vector<bool>(cut.v.size(), false)};
    constexpr int kReach = CFabbyProcessing::kSecondRadius;
    for (int y = 0; y < kWork; ++y) {
        for (int x = 0; x < kWork; ++x) {
            if (std::fabs(first.at(x, y) - 80.0) > 3.0) continue;
            for (int dy = -kReach; dy <= kReach; ++dy)
                for (int dx = -kReach; dx <= kReach; ++dx) {
                    const int px = x + dx, py = y + dy;
                    if (px >= 0 && py >= 0 && px < kWork && py < kWork)
                        result.uncertain[static_cast<size_t>(py) * kWork + px] = true;
                }
        }
    }
    return result;
}

// Within 2 levels everywhere except next to threshold decisions that could fall either
// way, and those stay under 0.5 % of the picture; the inverse is exactly 255 - mask.
void ExpectChain(GLuint maskTexture, GLuint inverseTexture, const Plane& network) {
    ASSERT_NE(maskTexture, 0u);
    const Plane got = RedPlane(ReadTexture(maskTexture, kWork, kWork), kWork, kWork);
    const ChainResult want = ChainReference(network);
    size_t over = 0, certainOver = 0;
    for (size_t i = 0; i < got.v.size(); ++i) {
        if (std::fabs(got.v[i] - want.mask.v[i]) <= 2.0) continue;
        ++over;
        if (!want.uncertain[i]) ++certainOver;
    }
    EXPECT_EQ(certainOver, 0u);
    EXPECT_LT(over, got.v.size() / 200);
    ::testing::Test::RecordProperty("pixels_over_2_levels", static_cast<int>(over));
    if (inverseTexture != 0) {
        const Plane inverse = RedPlane(ReadTexture(inverseTexture, kWork, kWork), kWork, kWork);
        for (size_t i = 0; i < inverse.v.size(); ++i) ASSERT_EQ(inverse.v[i], 255.0 - got.v[i]) << i;
    }
}

class MaskProcessingGLTest : public SegmaskGLTest {
protected:
    void TearDown() override {
        mSegmentation.reset();
        SegmaskGLTest::TearDown();
    }
    // The network mask as the view uploads it: linear filtering.
    GLuint NetworkTexture(const Plane& mask) { return Texture(GreyRgba(mask), mask.width, mask.height, true); }
    GlobalStateService mState;
    std::unique_ptr<SegmentationState> mSegmentation = std::make_unique<SegmentationState>();
};

TEST_F(MaskProcessingGLTest, DiscMaskBecomesTheSmoothMaskAndItsInverse) {
    const Plane network = Disc(256, 256, 128, 120, 70, 12);
    mState.needsMask = true;
    mState.needsInverseMask = true;
    mSegmentation->UpdateSegmentation(mState, NetworkTexture(network), 400, 712);
    CFabbyProcessing* chain = mSegmentation->Processing();
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->MaskWidth(), 400);
    EXPECT_EQ(chain->MaskHeight(), 712);
    EXPECT_EQ(TextureWidth(chain->MaskTexture()), kWork);
    EXPECT_EQ(chain->Gaussian()->radius, 7);
    ExpectChain(chain->MaskTexture(), chain->InvertedMaskTexture(), network);
    ASSERT_NE(chain->InvertedMaskTexture(), 0u);
    // Inside the disc is the person (255), the corners are background.
    const Rgba got = ReadTexture(chain->MaskTexture(), kWork, kWork);
    EXPECT_EQ(got[(static_cast<size_t>(225) * kWork + 240) * 4], 255);
    EXPECT_EQ(got[0], 0);
}

TEST_F(MaskProcessingGLTest, TargetsAreKeptAcrossRunsAndMaskSizes) {
    LogCapture log;
    mState.needsMask = true;
    mState.needsInverseMask = true;
    const Plane big = Disc(256, 256, 100, 140, 60, 8);
    mSegmentation->UpdateSegmentation(mState, NetworkTexture(big), 256, 256);
    CFabbyProcessing* chain = mSegmentation->Processing();
    const GLuint mask = chain->MaskTexture(), inverse = chain->InvertedMaskTexture();
    const int swaps = log.Count(LogLevel::Notice, {"BindSource swap"});
    const Plane small = Disc(128, 96, 64, 48, 30, 6);
    mSegmentation->UpdateSegmentation(mState, NetworkTexture(small), 128, 96);
    EXPECT_EQ(chain->MaskTexture(), mask);
    EXPECT_EQ(chain->InvertedMaskTexture(), inverse);
    EXPECT_EQ(log.Count(LogLevel::Notice, {"BindSource swap"}), swaps) << "no reallocation";
    ExpectChain(chain->MaskTexture(), chain->InvertedMaskTexture(), small);
}

TEST_F(MaskProcessingGLTest, NeedFlagsDecideWhatRuns) {
    const Plane first = Disc(256, 256, 128, 128, 60, 8);
    const Plane second = Disc(256, 256, 90, 90, 40, 8);
    // No mask needed: the chain is created but never runs.
    mSegmentation->UpdateSegmentation(mState, NetworkTexture(first), 400, 712);
    ASSERT_NE(mSegmentation->Processing(), nullptr);
    EXPECT_EQ(mSegmentation->Processing()->MaskTexture(), 0u);
    EXPECT_EQ(mSegmentation->Processing()->InvertedMaskTexture(), 0u);
    // Mask without inverse: the inverse stays 0.
    mState.needsMask = true;
    mSegmentation->UpdateSegmentation(mState, NetworkTexture(first), 400, 712);
    CFabbyProcessing* chain = mSegmentation->Processing();
    EXPECT_NE(chain->MaskTexture(), 0u);
    EXPECT_EQ(chain->InvertedMaskTexture(), 0u);
    // With the inverse, then without: the inverse keeps the earlier run's picture.
    mState.needsInverseMask = true;
    mSegmentation->UpdateSegmentation(mState, NetworkTexture(first), 400, 712);
    const GLuint inverse = chain->InvertedMaskTexture();
    ASSERT_NE(inverse, 0u);
    const Rgba before = ReadTexture(inverse, kWork, kWork);
    mState.needsInverseMask = false;
    mSegmentation->UpdateSegmentation(mState, NetworkTexture(second), 400, 712);
    EXPECT_EQ(chain->InvertedMaskTexture(), inverse);
    EXPECT_EQ(MaxRgbaDifference(ReadTexture(inverse, kWork, kWork), before), 0);
    ExpectChain(chain->MaskTexture(), 0, second);
    // Mask no longer needed: the last results stay.
    mState.needsMask = false;
    const GLuint mask = chain->MaskTexture();
    const Rgba kept = ReadTexture(mask, kWork, kWork);
    mSegmentation->UpdateSegmentation(mState, NetworkTexture(first), 400, 712);
    EXPECT_EQ(chain->MaskTexture(), mask);
    EXPECT_EQ(MaxRgbaDifference(ReadTexture(mask, kWork, kWork), kept), 0);
}

TEST_F(MaskProcessingGLTest, AnUnchangedMaskIsNotProcessedAgain) {
    const Plane first = Disc(256, 256, 128, 128, 60, 8);
    const Plane second = Disc(256, 256, 90, 90, 40, 8);
    const GLuint a = NetworkTexture(first), b = NetworkTexture(second);
    mState.needsMask = true;
    struct Step {
        GLuint texture;
        uint64_t version;
        bool inverse;
        bool runs;
        const Plane* shown;
    };
    const Step steps[] = {
        {a, 1, false, true, &first},    // first sight
        {a, 1, false, false, &first},   // same texture and contents
        {a, 1, true, true, &first},     // the inverse is wanted and was not made
        {a, 1, true, false, &first},    // now it was
        {a, 1, false, false, &first},   // less is wanted: the results stand
        {a, 2, false, true, &first},    // new contents in the same texture
        {b, 2, false, true, &second},   // another texture
        {b, 0, false, true, &second},   // no version: every update runs
        {b, 0, false, true, &second},
    };
    uint64_t runs = 0;
    uint64_t serial = mSegmentation->MaskSerial();
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE(i);
        mState.needsInverseMask = step.inverse;
        mSegmentation->UpdateSegmentation(mState, step.texture, 256, 256, step.version);
        if (step.runs) ++runs;
        EXPECT_EQ(mSegmentation->ProcessCount(), runs);
        // The mask's serial is new exactly when the chain ran.
        EXPECT_EQ(mSegmentation->MaskSerial() != serial, step.runs);
        EXPECT_NE(mSegmentation->MaskSerial(), 0u);
        serial = mSegmentation->MaskSerial();
        CFabbyProcessing* chain = mSegmentation->Processing();
        ExpectChain(chain->MaskTexture(), step.inverse ? chain->InvertedMaskTexture() : 0, *step.shown);
    }
    // Serials are unique across states: another state's first run gets a new one.
    SegmentationState other;
    other.UpdateSegmentation(mState, a, 256, 256, 1);
    EXPECT_NE(other.MaskSerial(), serial);
    EXPECT_NE(other.MaskSerial(), 0u);
}

TEST_F(MaskProcessingGLTest, ANewProgramPoolIsTakenUp) {
    const Plane network = Disc(256, 256, 128, 128, 50, 8);
    mState.needsMask = true;
    mState.needsInverseMask = true;
    mSegmentation->UpdateSegmentation(mState, NetworkTexture(network), 256, 256);
    mPool = std::make_unique<CGLProgramPool>();  // the old pool and its programs go
    CGLProgramPool::SetProgramPool(mPool.get());
    LogCapture log;
    mSegmentation->UpdateSegmentation(mState, NetworkTexture(network), 256, 256);
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
    CFabbyProcessing* chain = mSegmentation->Processing();
    ExpectChain(chain->MaskTexture(), chain->InvertedMaskTexture(), network);
}

TEST_F(MaskProcessingGLTest, RealNetworkMaskOfAClipFrame) {
    const std::string model = std::string(OV_SOURCE_ROOT) + "/" + OVSegmentCPU::kModel;
    const std::string clip = std::string(OV_SOURCE_ROOT) + "/media/examples/media/cap13_edit2.mp4";
    struct stat info {};
    if (stat(model.c_str(), &info) != 0) GTEST_SKIP() << OVSegmentCPU::kModel << " is missing (run scripts/fetch)";
    if (stat(clip.c_str(), &info) != 0) GTEST_SKIP() << clip << " is missing (run scripts/fetch)";
    OVSegmentCPU segment;
    ASSERT_TRUE(segment.Init(model.c_str(), nullptr));
    CVideoDecoder decoder;
    ASSERT_EQ(decoder.Open(clip.c_str()), 0);
    const uint8_t* frame = decoder.ReadFrame();
    ASSERT_NE(frame, nullptr);
    const int n = segment.OutputWidth();
    Rgba maskRgba(static_cast<size_t>(n) * n * 4);
    ASSERT_TRUE(segment.Forward(frame, decoder.OutputWidth(), decoder.OutputHeight(), maskRgba.data()));
    const Plane network = RedPlane(maskRgba, n, n);
    mState.needsMask = true;
    mState.needsInverseMask = true;
    mSegmentation->UpdateSegmentation(mState, Texture(maskRgba, n, n, true), n, n);
    CFabbyProcessing* chain = mSegmentation->Processing();
    ExpectChain(chain->MaskTexture(), chain->InvertedMaskTexture(), network);
    // The clip shows a person: both person and background appear in the smooth mask.
    const Plane got = RedPlane(ReadTexture(chain->MaskTexture(), kWork, kWork), kWork, kWork);
    size_t person = 0, background = 0;
    for (double v : got.v) {
        person += v == 255.0;
        background += v == 0.0;
    }
    EXPECT_GT(person, got.v.size() / 20);
    EXPECT_GT(background, got.v.size() / 20);
}

// The packed-row road against the passes run one by one, on masks of several sizes and
// contents (only red counts): the mask within 1 level and the inverse exactly 255 - mask,
// except next to threshold decisions that could fall either way.
TEST_F(MaskProcessingGLTest, PackedRowsGiveThePassByPassResults) {
    struct Case {
        const char* name;
        Rgba rgba;
        int width;
        int height;
    };
    const Case cases[] = {
        {"soft disc 256 x 256", GreyRgba(Disc(256, 256, 128, 120, 70, 12)), 256, 256},
        {"hard disc at the edge 128 x 96", GreyRgba(Disc(128, 96, 10, 80, 40, 0)), 128, 96},
        {"mask of the work size", GreyRgba(Disc(kWork, kWork, 300, 200, 150, 40)), kWork, kWork},
        {"pattern in every channel 64 x 48", PatternRgba(64, 48, 3), 64, 48},
        {"tiny 5 x 3", PatternRgba(5, 3, 9), 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GLuint input = NetworkTexture(RedPlane(c.rgba, c.width, c.height));
        const GLuint coloured = Texture(c.rgba, c.width, c.height, true);
        CFabbyProcessing packed, passes;
        packed.Initialize();
        passes.Initialize();
        packed.Process(coloured, true);
        passes.ProcessByPasses(input, true);
        ASSERT_NE(packed.MaskTexture(), 0u);
        ASSERT_NE(passes.MaskTexture(), 0u);
        EXPECT_NE(packed.MaskTexture(), packed.Gaussian()->OutputTexture()) << "the packed road ran";
        EXPECT_EQ(passes.MaskTexture(), passes.Gaussian()->OutputTexture());
        const Rgba got = ReadTexture(packed.MaskTexture(), kWork, kWork);
        const Rgba want = ReadTexture(passes.MaskTexture(), kWork, kWork);
        const Rgba gotInverse = ReadTexture(packed.InvertedMaskTexture(), kWork, kWork);
        const ChainResult reference = ChainReference(RedPlane(c.rgba, c.width, c.height));
        size_t uncertain = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            const size_t pixel = i / 4;
            if (i % 4 != 3) {
                ASSERT_EQ(gotInverse[i], 255 - got[pixel * 4]) << "pixel " << pixel;
            }
            if (std::abs(got[i] - want[i]) <= 1) continue;
            ASSERT_TRUE(reference.uncertain[pixel]) << "pixel " << pixel << " channel " << i % 4 << ": " << int(got[i])
                                                    << " against " << int(want[i]);
            ++uncertain;
        }
        EXPECT_LT(uncertain, got.size() / 4 / 200);
        ::testing::Test::RecordProperty(std::string("differing_at_threshold ") + c.name, static_cast<int>(uncertain));
    }
}

// The chain on the processor (MaskChainCPU, run by the live view's worker) against the
// GL chain (the packed road) and the double-precision reference, on masks of several sizes
// and contents, the network's 256 x 144 landscape size and real network masks of the clip
// among them. Bound: within 2 levels of both except next to threshold decisions that could
// fall either way (the reference's uncertain pixels), and those under 0.5 % of the
// picture for masks of people and discs; the noise patterns (every pixel different,
// stretched 7 to 100 times, so threshold decisions everywhere) stay under 8 % (measured
// 5.4 % against GL, whose bilinear weights are coarser, and 1.9 % against the reference).
// Grey with alpha 255.
TEST_F(MaskProcessingGLTest, TheProcessorsChainGivesTheGLChainsMask) {
    struct Case {
        std::string name;
        Rgba rgba;
        int width;
        int height;
        double share = 0.005;  // of the picture, over 2 levels at uncertain pixels
    };
    std::vector<Case> cases = {
        {"soft disc 256 x 256", GreyRgba(Disc(256, 256, 128, 120, 70, 12)), 256, 256},
        {"soft ellipse 256 x 144", GreyRgba(Disc(256, 144, 128, 90, 50, 10)), 256, 144},
        {"hard disc at the edge 128 x 96", GreyRgba(Disc(128, 96, 10, 80, 40, 0)), 128, 96},
        {"mask of the work size", GreyRgba(Disc(kWork, kWork, 300, 200, 150, 40)), kWork, kWork},
        {"pattern in every channel 64 x 48", PatternRgba(64, 48, 3), 64, 48, 0.08},
        {"tiny pattern 5 x 3", PatternRgba(5, 3, 9), 5, 3, 0.08},
        {"all person 16 x 16", Rgba(16 * 16 * 4, 255), 16, 16},
        {"all background 16 x 16", GreyRgba(Plane(16, 16, 0.0)), 16, 16},
    };
    const std::string model = std::string(OV_SOURCE_ROOT) + "/" + OVSegmentCPU::kModel;
    const std::string landscape = std::string(OV_SOURCE_ROOT) + "/" + OVSegmentCPU::kLandscapeModel;
    const std::string clip = std::string(OV_SOURCE_ROOT) + "/media/examples/media/cap13_edit2.mp4";
    struct stat info {};
    if (stat(model.c_str(), &info) == 0 && stat(landscape.c_str(), &info) == 0 && stat(clip.c_str(), &info) == 0) {
        OVSegmentCPU general, wide;
        ASSERT_TRUE(general.Init(model.c_str(), nullptr));
        ASSERT_TRUE(wide.Init(model.c_str(), nullptr));
        ASSERT_TRUE(wide.InitLandscape(landscape.c_str()));
        CVideoDecoder decoder;
        ASSERT_EQ(decoder.Open(clip.c_str()), 0);
        const int w = decoder.OutputWidth(), h = decoder.OutputHeight();
        for (int k = 0; k < 120; ++k) {
            const uint8_t* frame = decoder.ReadFrame();
            ASSERT_NE(frame, nullptr);
            if (k % 60 != 0) continue;
            for (OVSegmentCPU* network : {&general, &wide}) {
                const int mw = network->OutputWidthFor(w, h), mh = network->OutputHeightFor(w, h);
                Rgba mask(static_cast<size_t>(mw) * mh * 4);
                ASSERT_TRUE(network->Forward(frame, w, h, mask.data()));
                cases.push_back({"clip frame " + std::to_string(k) + " " + std::to_string(mw) + " x " +
                                     std::to_string(mh),
                                 mask, mw, mh});
            }
        }
    } else {
        std::printf("the networks or the clip are missing (scripts/fetch): synthetic masks only\n");
    }
    MaskChainCPU cpu;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rgba got(static_cast<size_t>(kWork) * kWork * 4, 7);
        ASSERT_TRUE(cpu.Process(c.rgba.data(), c.width, c.height, got.data()));
        CFabbyProcessing gl;
        gl.Initialize();
        gl.Process(Texture(c.rgba, c.width, c.height, true), false);
        ASSERT_NE(gl.MaskTexture(), 0u);
        const Rgba want = ReadTexture(gl.MaskTexture(), kWork, kWork);
        const ChainResult reference = ChainReference(RedPlane(c.rgba, c.width, c.height));
        size_t overGL = 0, overReference = 0;
        for (size_t pixel = 0; pixel < got.size() / 4; ++pixel) {
            const uint8_t* p = &got[pixel * 4];
            ASSERT_TRUE(p[1] == p[0] && p[2] == p[0] && p[3] == 255) << "pixel " << pixel;
            const bool nearGL = std::abs(p[0] - want[pixel * 4]) <= 2;
            const bool nearReference = std::fabs(p[0] - reference.mask.v[pixel]) <= 2.0;
            if (!nearGL || !nearReference) {
                ASSERT_TRUE(reference.uncertain[pixel]) << "pixel " << pixel << ": " << int(p[0]) << " against GL "
                                                        << int(want[pixel * 4]) << ", reference "
                                                        << reference.mask.v[pixel];
            }
            overGL += !nearGL;
            overReference += !nearReference;
        }
        EXPECT_LT(static_cast<double>(overGL), c.share * static_cast<double>(got.size() / 4));
        EXPECT_LT(static_cast<double>(overReference), c.share * static_cast<double>(got.size() / 4));
        std::printf("%s: %zu pixels over 2 levels of GL, %zu of the reference\n", c.name.c_str(), overGL,
                    overReference);
        ::testing::Test::RecordProperty("over_2_levels_of_gl " + c.name, static_cast<int>(overGL));
    }
    Rgba untouched(16, 7);
    EXPECT_FALSE(cpu.Process(nullptr, 4, 4, untouched.data()));
    EXPECT_FALSE(cpu.Process(untouched.data(), 0, 4, untouched.data()));
    EXPECT_FALSE(cpu.Process(untouched.data(), 2, 2, nullptr));
    EXPECT_EQ(untouched, Rgba(16, 7));
}

// A mask smoothed elsewhere is taken as the run's result: the parts read it, the inverse
// is drawn from it (exactly 255 - mask), and it counts and numbers like a run; the
// unchanged-mask rule also looks at it. Its texels, when given, are kept (a copy) as the
// usable mask's while it is the usable mask.
TEST_F(MaskProcessingGLTest, AProcessedMaskIsTakenAsTheRunsResult) {
    const Plane network = Disc(256, 144, 128, 72, 50, 8);
    const GLuint input = NetworkTexture(network);
    Rgba smooth(static_cast<size_t>(kWork) * kWork * 4);
    ASSERT_TRUE(MaskChainCPU().Process(GreyRgba(network).data(), 256, 144, smooth.data()));
    const GLuint processed = Texture(smooth, kWork, kWork, true);
    const GLuint other = Texture(Rgba(static_cast<size_t>(kWork) * kWork * 4, 255), kWork, kWork, true);
    mState.needsMask = true;
    mState.needsInverseMask = true;
    Rgba given = smooth;
    mSegmentation->UpdateSegmentation(mState, input, 256, 144, 1, processed, given.data());
    std::fill(given.begin(), given.end(), uint8_t(9));
    ASSERT_NE(mSegmentation->UsableMaskPixels(), nullptr);
    EXPECT_TRUE(std::equal(smooth.begin(), smooth.end(), mSegmentation->UsableMaskPixels()));
    CFabbyProcessing* chain = mSegmentation->Processing();
    EXPECT_EQ(chain->MaskTexture(), processed);
    EXPECT_EQ(mSegmentation->UsableMask(), processed);
    EXPECT_EQ(chain->InputTexture(), input);
    EXPECT_EQ(mSegmentation->ProcessCount(), 1u);
    EXPECT_EQ(chain->Gaussian()->radius, CFabbyProcessing::kSecondRadius);
    ExpectChain(chain->MaskTexture(), chain->InvertedMaskTexture(), network);
    const uint64_t serial = mSegmentation->MaskSerial();
    // The same mask, version and processed texture: nothing runs.
    mSegmentation->UpdateSegmentation(mState, input, 256, 144, 1, processed);
    EXPECT_EQ(mSegmentation->ProcessCount(), 1u);
    EXPECT_EQ(mSegmentation->MaskSerial(), serial);
    EXPECT_NE(mSegmentation->UsableMaskPixels(), nullptr) << "the kept texels stay with the kept mask";
    // Another processed texture: a new run with a new serial.
    mSegmentation->UpdateSegmentation(mState, input, 256, 144, 1, other);
    EXPECT_EQ(mSegmentation->UsableMaskPixels(), nullptr) << "no texels given with it";
    EXPECT_EQ(mSegmentation->ProcessCount(), 2u);
    EXPECT_NE(mSegmentation->MaskSerial(), serial);
    EXPECT_EQ(chain->MaskTexture(), other);
    EXPECT_EQ(ReadTexture(chain->InvertedMaskTexture(), 1, 1)[0], 0);
    // Without one the chain runs on the network mask again.
    mSegmentation->UpdateSegmentation(mState, input, 256, 144, 2);
    EXPECT_EQ(mSegmentation->ProcessCount(), 3u);
    EXPECT_NE(chain->MaskTexture(), other);
    EXPECT_EQ(mSegmentation->UsableMaskPixels(), nullptr);
    ExpectChain(chain->MaskTexture(), chain->InvertedMaskTexture(), network);
}

// A background part as the parts that read the mask behave: nothing is drawn unless the
// installed segmentation is usable; then the background replaces what is not the person.
GLuint DrawBackgroundPart(SVFilterFabbyMaskMix& pass, GLuint frame, GLuint background, int w, int h) {
    const SegmentationState* segmentation = SegmentationState::Installed();
    if (!segmentation || !segmentation->IsUsable()) return 0;
    pass.BindSource(frame, w, h, 0);
    pass.BindSource(background, w, h, 1);
    pass.BindSource(segmentation->UsableMask(), w, h, 2);
    return pass.FilterToFBO();
}

TEST_F(MaskProcessingGLTest, PartsDrawOnlyWithAUsableSegmentation) {
    constexpr int kW = 32, kH = 24;
    const Rgba frame = PatternRgba(kW, kH, 1);
    const Rgba background = PatternRgba(kW, kH, 6);
    const GLuint frameTexture = Texture(frame, kW, kH);
    const GLuint backgroundTexture = Texture(background, kW, kH);
    const Plane network = Disc(256, 256, 128, 128, 60, 8);
    struct Case {
        const char* name;
        bool install;
        bool update;
        bool needsMask;
        int width;
        bool deleteInput;
        bool usable;
    };
    const Case cases[] = {
        {"nothing installed", false, true, true, 400, false, false},
        {"installed, never updated", true, false, true, 400, false, false},
        {"chain created but never run", true, true, false, 400, false, false},
        {"mask width 0", true, true, true, 0, false, false},
        {"input texture deleted", true, true, true, 400, true, false},
        {"usable", true, true, true, 400, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentationState segmentation;
        if (c.install) SegmentationState::Install(&segmentation);
        GlobalStateService state;
        state.needsMask = c.needsMask;
        GLuint input = MakeTexture(GreyRgba(network), 256, 256, true);
        if (c.update) segmentation.UpdateSegmentation(state, input, c.width, 712);
        if (c.deleteInput) glDeleteTextures(1, &input);
        EXPECT_EQ(SegmentationState::InstalledUsable(), c.usable);
        // The object itself is usable when installed or not; the parts read the installed one.
        EXPECT_EQ(segmentation.UsableMask() != 0, c.usable || !c.install);

        SVFilterFabbyMaskMix pass;
        pass.Initialize();
        const GLuint out = DrawBackgroundPart(pass, frameTexture, backgroundTexture, kW, kH);
        if (!c.usable) {
            EXPECT_EQ(out, 0u);
            EXPECT_EQ(pass.OutputTexture(), 0u) << "nothing drawn";
        } else {
            ASSERT_NE(out, 0u);
            // The corner is background, the centre is the person.
            const Rgba got = ReadTexture(out, kW, kH);
            EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 4),
                      std::vector<uint8_t>(background.begin(), background.begin() + 4));
            const size_t centre = (static_cast<size_t>(kH / 2) * kW + kW / 2) * 4;
            EXPECT_EQ(std::vector<uint8_t>(got.begin() + centre, got.begin() + centre + 4),
                      std::vector<uint8_t>(frame.begin() + centre, frame.begin() + centre + 4));
        }
        if (!c.deleteInput) glDeleteTextures(1, &input);
        // Destroying the installed state uninstalls it.
    }
    EXPECT_EQ(SegmentationState::Installed(), nullptr);
}

}  // namespace
}  // namespace Orvix::Test
