// The skin transfer pass: the skin mean measured on a synthetic face and every pixel
// recoloured by the tone curve, against a CPU reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "face/FaceFixtures.h"
#include "face/InterFacePoint.h"
#include "filters/FilterTestUtil.h"
#include "filters/SVFilterSkinTransfer.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

using nuvik::Vector2;

// The frame size is shared by Regions, Paint, Run and the nose index, which all use rows of kWidth
// pixels. Changing it moves the frame's edges relative to the fixed placement of the face (scale
// 0.18, shift 10).
constexpr int kWidth = 200;
constexpr int kHeight = 300;

// Scales before it shifts, so dx and dy are in frame pixels whatever the scale: at scale 0.18 and
// dx 10 a landmark at x = 500 lands at 100. The result is flat, with point i at 2i and 2i + 1.
std::vector<float> DenseFace(float scale, float dx, float dy) {
    std::vector<float> lm = FaceFixture::CanonicalLandmarks(kLandmarkCount77);
    for (size_t i = 0; i < lm.size(); i += 2) {
        lm[i] = lm[i] * scale + dx;
        lm[i + 1] = lm[i + 1] * scale + dy;
    }
    CInterFacePoint dense;
    // One face goes in, so the dense points are read back as face 0.
    dense.Run(lm.data(), 1, kLandmarkCount77);
    std::vector<float> out;
    for (int i = 0; i < kDensePointCount; ++i) {
        out.push_back(dense.GetFacePoints(0)[i].x);
        out.push_back(dense.GetFacePoints(0)[i].y);
    }
    return out;
}

// Convex hull (monotone chain) of dense points first..first+count-1.
std::vector<Vector2> Hull(const std::vector<float>& d, int first, int count) {
    // Flat x, y pairs become points here. The hull drops inner points, so the order of the dense
    // points within the range does not matter.
    std::vector<Vector2> p;
    for (int i = first; i < first + count; ++i) p.emplace_back(d[2 * i], d[2 * i + 1]);
    return FaceFixture::ConvexHull(p);
}

// 0 background, 1 skin, 2 eyes and brows (pixel centres).
std::vector<int> Regions(const std::vector<float>& d) {
    // The face outline comes from dense points 80 to 107. The four features take ten points each
    // from 0 to 39.
    const std::vector<Vector2> face = Hull(d, 80, 28);
    const std::vector<Vector2> features[4] = {Hull(d, 0, 10), Hull(d, 10, 10), Hull(d, 20, 10), Hull(d, 30, 10)};
    std::vector<int> regions(size_t(kWidth) * kHeight, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            int r = FaceFixture::InsideEvenOdd(face, cx, cy) ? 1 : 0;
            // The features are tested after the face and overwrite it, so a pixel in both is 2 and
            // does not count as skin. A pixel in a feature hull but outside the face hull is also
            // 2.
            for (const auto& f : features)
                if (FaceFixture::InsideEvenOdd(f, cx, cy)) r = 2;
            regions[size_t(y) * kWidth + size_t(x)] = r;
        }
    return regions;
}

// The tone curve of the pass on the 0..255 scale: mean m goes to target t, 0 and 255 stay.
double Curve(double v, double m, double t) {
    // Two straight pieces meet at the mean. With m = 180 and t = 220, v = 90 gives 90 * 220 / 180
    // = 110, and v = 240 gives 220 + 60 * 35 / 75 = 248.
    v /= 255.0;
    const double mean = m / 255.0, target = std::min(1.0, std::max(0.0, t / 255.0));
    // The fallbacks of 1 avoid a division by zero. With mean 0 the lower piece is reached only by
    // v = 0, which stays 0. With mean 1 every v up to 255 takes the lower piece, so the upper
    // reciprocal is not used.
    const double rec = mean != 0.0 ? 1.0 / mean : 1.0, recOne = mean != 1.0 ? 1.0 / (1.0 - mean) : 1.0;
    const double out = v <= mean ? v * target * rec : target + (v - mean) * (1.0 - target) * recOne;
    return std::min(1.0, std::max(0.0, out)) * 255.0;
}

class SkinTransferGLTest : public FilterGLTest {
protected:
    // Frame: background, skin and features in three colours.
    Pixels Paint(const std::vector<int>& regions, std::array<uint8_t, 3> background,
                 std::array<uint8_t, 3> skin, std::array<uint8_t, 3> features) {
        // Filled with 255 first because the loop writes only three channels; alpha stays opaque.
        Pixels p(size_t(kWidth) * kHeight * 4, 255);
        for (size_t i = 0; i < regions.size(); ++i) {
            const auto& c = regions[i] == 0 ? background : regions[i] == 1 ? skin : features;
            for (int k = 0; k < 3; ++k) p[4 * i + size_t(k)] = c[size_t(k)];
        }
        return p;
    }
    // Runs the pass with the frame as source and as target content; returns the target.
    Pixels Run(SVFilterSkinTransfer& pass, const Pixels& frame, const std::vector<float>& dense,
               std::array<float, 3> target, GLuint* out = nullptr) {
        // Source and destination are separate textures with equal content, so the pass does not
        // sample the texture it renders into and the returned id shows which one was written.
        const GLuint source = Texture(frame, kWidth, kHeight);
        const GLuint destination = Texture(frame, kWidth, kHeight);
        pass.BindSource(source, kWidth, kHeight, 0);
        pass.SetTargetFrameBuffer(Framebuffer());
        pass.SetTargetTexture(destination);
        const int r1[1] = {5}, r2[1] = {5};
        const GLuint result =
            pass.FilterSkinTransferToFBO(dense.data(), 0, r1, r2, target[0], target[1], target[2]);
        if (out) *out = result;
        // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, so they do not
        // compile in a function that returns Pixels.
        EXPECT_EQ(result, destination);
        return ReadTexture(destination, kWidth, kHeight);
    }
};

class SkinTransferColourTest : public SkinTransferGLTest,
                               public ::testing::WithParamInterface<std::array<uint8_t, 3>> {};

TEST_P(SkinTransferColourTest, RecoloursEveryPixelTowardTheTargetSkinMean) {
    const std::vector<float> dense = DenseFace(0.18f, 10.0f, 0.0f);
    const std::vector<int> regions = Regions(dense);
    // The three colours differ in every channel for the first skin, so background or feature
    // pixels leaking into the measurement would pull the mean away from the skin.
    const std::array<uint8_t, 3> background{40, 80, 160}, skin = GetParam(), features{20, 20, 20};
    const Pixels frame = Paint(regions, background, skin, features);
    SVFilterSkinTransfer pass;
    pass.Initialize();
    const std::array<float, 3> target{220.0f, 170.0f, 60.0f};
    const Pixels out = Run(pass, frame, dense, target);

    // The measured mean is the skin colour (eyes and brows left out), within the edge
    // pixels where the two rasterisations may differ.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(pass.SkinMean()[size_t(c)] * 255.0f, skin[size_t(c)], 1.5f) << c;
    int bad = 0;
    for (size_t i = 0; i < regions.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
            // The reference takes the painted skin colour and not the measured mean, so an error
            // in the measurement shows up here as well. Background and features go through the
            // same curve: red 40 with skin 180 and target 220 is expected near 49.
            const double want = Curve(frame[4 * i + size_t(c)], skin[size_t(c)], target[size_t(c)]);
            if (std::fabs(want - out[4 * i + size_t(c)]) > 2.5) ++bad;
        }
    }
    EXPECT_EQ(bad, 0);
    // The skin itself lands on the target (a channel at 0 has nothing to scale and stays).
    const size_t nose = size_t(dense[2 * 48 + 1]) * kWidth + size_t(dense[2 * 48]);
    // The check below is meaningful only on a skin pixel, so the test stops if dense point 48
    // falls on a feature or on the background.
    ASSERT_EQ(regions[nose], 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(out[4 * nose + size_t(c)], skin[size_t(c)] == 0 ? 0.0f : target[size_t(c)], 2.0f) << c;
}

// A skin channel at 255 (mean 1: the upper reciprocal falls back to 1) and one at 0.
INSTANTIATE_TEST_SUITE_P(Skins, SkinTransferColourTest,
                         ::testing::Values(std::array<uint8_t, 3>{180, 120, 100},
                                           std::array<uint8_t, 3>{255, 120, 0}));

// With target and mean equal, both pieces of the curve have slope 1 and the curve is the identity.
// The one level allowed covers rounding on the way through the shader.
TEST_F(SkinTransferGLTest, ATargetEqualToTheMeanLeavesTheFrame) {
    const std::vector<float> dense = DenseFace(0.18f, 10.0f, 0.0f);
    const Pixels frame = Paint(Regions(dense), {40, 80, 160}, {180, 120, 100}, {20, 20, 20});
    SVFilterSkinTransfer pass;
    pass.Initialize();
    const Pixels out = Run(pass, frame, dense, {180.0f, 120.0f, 100.0f});
    EXPECT_LE(MaxDifference(out, frame), 1);
}

TEST_F(SkinTransferGLTest, NoSkinPixelIsLoggedAndTheMeanIsZero) {
    // The shift of 5000 puts the whole face far outside the 200 x 300 frame, leaving no pixel to
    // average.
    const std::vector<float> outside = DenseFace(0.18f, 5000.0f, 5000.0f);
    Pixels frame(size_t(kWidth) * kHeight * 4, 255);
    for (size_t i = 0; i < frame.size(); i += 4) {
        frame[i] = 100;
        frame[i + 1] = 50;
        frame[i + 2] = 0;
    }
    SVFilterSkinTransfer pass;
    pass.Initialize();
    LogCapture log;
    const Pixels out = Run(pass, frame, outside, {200.0f, 100.0f, 50.0f});
    EXPECT_TRUE(log.HasError({"SVFilterSkinTransfer::CalcSkinMean: skin pixels count = 0 !"}));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(pass.SkinMean()[size_t(c)], 0.0f);
    // A zero mean does not stop the recolouring. By the upper piece 100 becomes 200 + 100 * 55 /
    // 255, about 221.6, and 50 becomes about 130.4, while the 0 in blue stays 0.
    EXPECT_NEAR(out[0], Curve(100, 0, 200), 2.0);
    EXPECT_NEAR(out[1], Curve(50, 0, 100), 2.0);
    EXPECT_NEAR(out[2], Curve(0, 0, 50), 2.0);
}

TEST_F(SkinTransferGLTest, BuffersFollowTheFrameSizeAndBadInputsAreRefused) {
    const std::vector<float> dense = DenseFace(0.18f, 10.0f, 0.0f);
    const Pixels frame = Paint(Regions(dense), {40, 80, 160}, {180, 120, 100}, {20, 20, 20});
    SVFilterSkinTransfer pass;
    pass.Initialize();
    Run(pass, frame, dense, {200.0f, 150.0f, 120.0f});
    Run(pass, frame, dense, {200.0f, 150.0f, 120.0f});
    // Two runs at one size must share a single allocation; a count of 2 would mean that the
    // buffers are rebuilt for each frame.
    EXPECT_EQ(pass.AllocationCount(), 1);
    EXPECT_EQ(pass.BufferWidth(), kWidth);

    LogCapture log;
    const int r[1] = {0};
    // A pass that never had a source bound reports id, width and height as 0, which the expected
    // message spells out.
    SVFilterSkinTransfer empty;
    empty.Initialize();
    EXPECT_EQ(empty.FilterSkinTransferToFBO(dense.data(), 0, r, r, 1, 2, 3), 0u);
    EXPECT_TRUE(log.HasError({"SVFilterSkinTransfer::FilterSkinTransferToFBO: texture error !(ID = 0 , width = 0 , height = 0)"}));
    // A valid source is bound first, so the zeros returned below can come only from the null
    // arguments.
    pass.BindSource(Texture(frame, kWidth, kHeight), kWidth, kHeight, 0);
    EXPECT_EQ(pass.FilterSkinTransferToFBO(nullptr, 0, r, r, 1, 2, 3), 0u);
    EXPECT_EQ(pass.FilterSkinTransferToFBO(dense.data(), 0, nullptr, r, 1, 2, 3), 0u);
    // One message for each refused call: the null points, then the null first index array.
    EXPECT_EQ(log.Count(LogLevel::Error, {"SVFilterSkinTransfer::FilterSkinTransferToFBO: parameters is nullptr !"}), 2);
}

}  // namespace
}  // namespace Orvix::Test
