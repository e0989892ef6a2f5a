// The CPU side of the lipstick part: the mouth masks against a rasterisation of the dense
// face's lip polygons, the mouth box, the open-mouth rule, the lip statistics with hand-
// worked values, the shimmer patch size and the gloss image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "LipstickTestUtil.h"
#include "face/Face.h"
#include "parts/lipstick/LipGlossTexture.h"
#include "parts/lipstick/LipProcessing.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// These tests call the CPU lip functions on buffers in memory and compare the results with
// geometry or numbers worked out by hand. The first test is the long one: it shapes a synthetic
// face, turns its lip points into a mouth box and four masks, and measures each pixel against the
// lip polygons. The later tests take one function or class at a time and build their own small
// inputs, so they share no state and can run in any order. Output buffers start with an odd filler
// value, so a pixel that was never written shows up as an error.
constexpr int kFrameW = 1000, kFrameH = 1500;

// The four images have w x h bytes, row by row, in box coordinates: pixel (x, y) is at y * w + x,
// and frame position is that plus box.left and box.top.
struct Masks {
    int w = 0, h = 0;
    MouthBox box;
    std::vector<uint8_t> lip, gloss, inner, lower;
    std::vector<nuvik::Vector2> lipBox;  // lip points in box coordinates
};

// The masks of a reference-sized face (lips about 24 and 33 pixels thick).
Masks BuildFor(SyntheticFace& face, int mode, bool withLandmarks, bool* open) {
    // Follows the order the masks need: lip points, then the box around them, then buffers of the
    // box's size, then the points moved into the box. A mask built from unshifted frame points
    // would lie outside its own buffer.
    Masks m;
    const std::vector<nuvik::Vector2> lip = LipPoints(face);
    m.box = ComputeMouthBox(lip.data(), mode, kFrameW, kFrameH);
    m.w = m.box.width;
    m.h = m.box.height;
    const size_t size = static_cast<size_t>(m.w * m.h);
    // The filler 7 is neither 0 nor near 255, so a pixel that BuildMouthMasks skips fails the
    // checks both outside and deep inside the lip.
    m.lip.assign(size, 7);
    m.gloss.assign(size, 7);
    m.inner.assign(size, 7);
    m.lower.assign(size, 7);
    for (const auto& p : lip) m.lipBox.emplace_back(p.x - m.box.left, p.y - m.box.top);
    std::vector<nuvik::Vector2> marks;
    // The landmarks are 77 pairs in one float array, x at 2k and y at 2k + 1.
    const float* lm = face.Record().Landmarks();
    for (int k = 0; k < 77; ++k) marks.emplace_back(lm[2 * k] - m.box.left, lm[2 * k + 1] - m.box.top);
    *open = IsLipstickMouthOpen(lm);
    // The open flag comes from the landmarks in frame coordinates, while the points handed over
    // are in box coordinates. A null landmark pointer selects the path that uses the dense points
    // alone.
    BuildMouthMasks(m.lip.data(), m.gloss.data(), m.inner.data(), m.lower.data(), m.w, m.h,
                    m.lipBox.data(), *open, withLandmarks ? marks.data() : nullptr, mode);
    return m;
}

// One way of building the masks. The size of a negative drop has no meaning, only its sign is
// read.
struct MaskCase {
    const char* name;
    int mode;
    bool withLandmarks;
    float lowerLipDrop;  // pixels; negative closes the mouth
};

TEST(LipMasks, CoverTheLipPolygonAndLeaveOutTheOpenMouth) {
    const std::vector<MaskCase> cases = {
        {"mode 0, dense points, reference mouth", 0, false, 0.0f},
        {"mode 1, dense points, open mouth", 1, false, 20.0f},
        {"mode 2, landmarks, open mouth", 2, true, 20.0f},
        {"mode 5, landmarks, closed mouth", 5, true, -1.0f},
    };
    for (const MaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        SyntheticFace face(1.0f, 0.0f, 0.0f, kFrameW, kFrameH);
        float* lm = face.Record().Landmarks();
        // The landmarks are edited first and RefreshDense comes last, because BuildFor takes its
        // lip polygon from LipPoints and its landmarks from the record, and both must describe the
        // same mouth.
        PlaceUpperLipPoints(lm);
        if (c.lowerLipDrop < 0.0f) {
            CloseTheMouth(lm);
        } else {
            LowerTheLowerLip(lm, c.lowerLipDrop);
        }
        RefreshDense(face);
        bool open = false;
        const Masks m = BuildFor(face, c.mode, c.withLandmarks, &open);
        // A drop of 0 already counts as open: the reference face has its lips parted.
        EXPECT_EQ(open, c.lowerLipDrop >= 0.0f);
        const std::vector<nuvik::Vector2> outer = OuterLipPolygon(m.lipBox);
        const std::vector<nuvik::Vector2> inner = InnerLipPolygon(m.lipBox);
        // The stack blur (radius 5, 3 in modes 0 and 5) and the smoothed contours move the
        // edge by a few pixels; beyond 8 pixels from an outline the mask is decided (10
        // outside the lower lip, whose dense outline is a coarse chord of the curve).
        const float margin = 8.0f;
        int lipPixels = 0, agree = 0, deepLip = 0, deepLipBad = 0, outsideBad = 0, innerBad = 0;
        int innerMaskBad = 0;
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                const float dOuter = SignedDistance(outer, px, py);
                // SignedDistance is positive inside a polygon. A closed mouth has no inner area to
                // measure, so -1e9 puts each pixel far outside it; onLip then depends on the outer
                // polygon alone and the inner mask must be 0 everywhere.
                const float dInner = open ? SignedDistance(inner, px, py) : -1e9f;
                const uint8_t v = m.lip[static_cast<size_t>(y * m.w + x)];
                const uint8_t in = m.inner[static_cast<size_t>(y * m.w + x)];
                const bool onLip = dOuter > 0.0f && dInner < 0.0f;
                lipPixels += onLip;
                agree += onLip && v >= 128;
                // Deep lip is more than 8 pixels from both outlines. Lips 24 and 33 pixels thick
                // keep strips of about 8 and 17 pixels, where the mask must be close to full.
                if (dOuter > margin && dInner < -margin) {
                    ++deepLip;
                    deepLipBad += v < 250;
                }
                if (dOuter < -(margin + 2.0f)) outsideBad += v != 0;
                // Well inside the open mouth the two masks are opposites: no lip colour, and an
                // inner mask that is nearly full.
                if (dInner > margin) {
                    innerBad += v != 0;
                    innerMaskBad += in < 250;
                }
                if (dInner < -margin) innerMaskBad += in != 0;
            }
        // Without a minimum count the zero-error checks below would also pass if no pixel had
        // qualified.
        EXPECT_GT(deepLip, 300);
        EXPECT_EQ(deepLipBad, 0);
        EXPECT_EQ(outsideBad, 0);
        EXPECT_EQ(innerBad, 0);
        EXPECT_EQ(innerMaskBad, 0);
        // The rasterised lip polygon and the mask above one half agree on 93 % of it.
        EXPECT_GT(agree, lipPixels * 93 / 100) << agree << " of " << lipPixels;
        if (!open) {
            EXPECT_TRUE(std::all_of(m.inner.begin(), m.inner.end(), [](uint8_t v) { return v == 0; }));
        }
        // Gloss mask only in modes 2-5, inside the lip.
        const bool glossMode = c.mode >= 2 && c.mode <= 5;
        // This counts nonzero pixels and doesn't add their values. In modes 0 and 1 the count must
        // be 0, so the builder has to clear the filler even when the mode uses no gloss.
        const int glossSum = static_cast<int>(std::count_if(m.gloss.begin(), m.gloss.end(), [](uint8_t v) { return v > 0; }));
        EXPECT_EQ(glossSum > 0, glossMode);
        // Lower-lip mask: inside the outer polygon, below the inner lip.
        int lowerOutside = 0, lowerCount = 0;
        // Any nonzero value counts here, with one pixel of tolerance beyond the outer polygon.
        for (int y = 0; y < m.h; ++y)
            for (int x = 0; x < m.w; ++x)
                if (m.lower[static_cast<size_t>(y * m.w + x)] > 0) {
                    ++lowerCount;
                    lowerOutside += SignedDistance(outer, x + 0.5f, y + 0.5f) < -1.0f;
                }
        EXPECT_GT(lowerCount, 200);
        EXPECT_EQ(lowerOutside, 0);
    }
}

TEST(LipMasks, NullLipMaskIsLogged) {
    LogCapture log;
    std::vector<uint8_t> inner(100, 3);
    nuvik::Vector2 lip[kLipPointCount];
    // Only the lip mask is required to be non-null. The inner buffer is valid, so a builder that
    // went on after reporting the error would overwrite its 3s.
    BuildMouthMasks(nullptr, nullptr, inner.data(), nullptr, 10, 10, lip, true, nullptr, 0);
    EXPECT_TRUE(log.HasError({"mouth mask null"})) << log.Dump();
    EXPECT_EQ(inner[0], 3) << "nothing is built";
}

TEST(MouthBox, MarginsAndClamping) {
    // Most points sit in the middle; the three moved ones set the left, right, top and bottom
    // extremes.
    std::vector<nuvik::Vector2> lip(kLipPointCount, nuvik::Vector2(100.2f, 60.5f));
    lip[0] = nuvik::Vector2(40.3f, 50.0f);
    lip[8] = nuvik::Vector2(160.6f, 52.0f);
    lip[26] = nuvik::Vector2(100.0f, 80.2f);
    const MouthBox normal = ComputeMouthBox(lip.data(), 1, 640, 480);
    // The low edges round down and the high edges round up before the margin of 15. Left is 40 -
    // 15 = 25 and right is 161 + 15 = 176, so the width is 151; top is 35 and bottom 96, so the
    // height is 61.
    EXPECT_EQ(normal.left, 40 - 15);
    EXPECT_EQ(normal.top, 50 - 15);
    EXPECT_EQ(normal.width, 161 + 15 - 25);
    EXPECT_EQ(normal.height, 81 + 15 - 35);
    // Mode 6 takes a margin of 35, which gives 5 to 196 across.
    const MouthBox wide = ComputeMouthBox(lip.data(), 6, 640, 480);
    EXPECT_EQ(wide.left, 5);
    EXPECT_EQ(wide.top, 15);
    EXPECT_EQ(wide.width, 161 + 35 - 5);
    // In a 150 x 70 frame the right edge 196 and the bottom edge 116 are cut back to the frame
    // size.
    const MouthBox clamped = ComputeMouthBox(lip.data(), 6, 150, 70);
    EXPECT_EQ(clamped.left + clamped.width, 150);
    EXPECT_EQ(clamped.top + clamped.height, 70);
    // A mouth outside the frame leaves an empty box.
    for (auto& p : lip) p.x -= 500.0f;
    // The rightmost point is now at 160.6 - 500 = -339.4, so even with the margin nothing reaches
    // the frame.
    EXPECT_TRUE(ComputeMouthBox(lip.data(), 0, 640, 480).Empty());
}

TEST(MouthOpen, RatioAboveNoughtPointSixFour) {
    // Corners 450 apart (450 / 4.5 = 100), both lips 100 thick: the reference is 100.
    const auto landmarks = [](float gap) {
        // Points 22 and 24 are the corners. Down the middle, 23 and 40 bound the upper lip, 43 and
        // 25 the lower one, so gap is the distance between the lips and gap / 100 is the tested
        // ratio.
        std::vector<float> lm(154, 0.0f);
        auto set = [&](int k, float x, float y) { lm[2 * k] = x; lm[2 * k + 1] = y; };
        set(22, 0, 150);
        set(24, 450, 150);
        set(23, 225, 0);
        set(40, 225, 100);
        set(43, 225, 100 + gap);
        set(25, 225, 200 + gap);
        return lm;
    };
    EXPECT_FALSE(IsLipstickMouthOpen(landmarks(64.0f).data())) << "exactly 0.64 is closed";
    EXPECT_TRUE(IsLipstickMouthOpen(landmarks(65.0f).data()));
    EXPECT_FALSE(IsLipstickMouthOpen(landmarks(0.0f).data()));
    EXPECT_FALSE(IsLipstickMouthOpen(nullptr));
    // With all points at the origin the reference length is 0, and the answer has to be closed
    // instead of a division by it.
    EXPECT_FALSE(IsLipstickMouthOpen(std::vector<float>(154, 0.0f).data())) << "no reference";
}

TEST(LipTone, EmptyLowerLipGivesAFlatCurve) {
    // A pixel is counted only if its mask is above 128, so a mask of exactly 128 leaves the
    // histogram empty.
    std::vector<uint8_t> luma(64, 90), mask(64, 128);  // nothing above 128
    const LipHistogram histogram(luma.data(), mask.data(), 8, 8);
    EXPECT_EQ(histogram.Count(), 0);
    EXPECT_EQ(histogram.Level(0.1f), 255);
    const float colour[4] = {1, 0, 0, 1};
    const LipTone tone = ComputeLipTone(histogram, 1, colour, false);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(tone.curve[i], 255) << i;
    // Mode 1 gives 80 / 255 for the worked histogram below; with no pixels it falls back to 1.
    EXPECT_FLOAT_EQ(tone.factorThreshold, 1.0f);
}

TEST(LipTone, HandWorkedLevelsCurveAndFactors) {
    // 100 lower-lip pixels of luma 0..99: level(q) is 100 - trunc(100 q).
    std::vector<uint8_t> luma(100), mask(100, 255);
    for (int i = 0; i < 100; ++i) luma[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    const LipHistogram h(luma.data(), mask.data(), 10, 10);
    // Level(q) is the luma that the brightest share q of the pixels reaches: for 0.9 these are the
    // 90 pixels of luma 10 to 99.
    EXPECT_EQ(h.Level(0.9f), 10);
    EXPECT_EQ(h.Level(0.7f), 30);
    EXPECT_EQ(h.Level(0.1f), 90);
    const float colour[4] = {200 / 255.0f, 30 / 255.0f, 60 / 255.0f, 1.0f};
    const LipTone t0 = ComputeLipTone(h, 0, colour, false);
    // p10 = 90, p70 = 30, p90 = 10: flat 90 x 1.62 below 30, then down to 10.35 at 255.
    EXPECT_EQ(t0.curve[0], 145);
    EXPECT_EQ(t0.curve[30], 145);
    EXPECT_EQ(t0.curve[255], 16);
    // Index 143 lies halfway down the slope: 143 - 30 = 113 of 226 steps lowers 90 by 40 to 50,
    // and 50 x 1.62 = 81. The inner cast truncates before the factor is applied.
    EXPECT_EQ(t0.curve[143], static_cast<int>(static_cast<int>(90.0f - 113.0f * 80.0f / 226.0f) * 1.62f));
    // The still flag matters in modes 4 and 5. In mode 4 it raises the scale from 0.5 to 0.8,
    // while in mode 5 the scale stays and only the shift changes. The shift may be negative, so it
    // must not be clamped at 0.
    struct Row { int mode; bool still; float scale, shift, shrink, threshold; };
    const std::vector<Row> rows = {
        {0, false, 0.0f, 0.5f, 1.0f, 1.0f},
        {1, false, 0.0f, 0.5f, 1.0f, 80.0f / 255.0f},
        {2, false, 0.25f, (128.0f - 65.0f * 0.25f + 8.0f) / 255.0f, 1.0f, 80.0f / 255.0f},
        {3, false, 0.5f, (128.0f - 50.0f * 0.5f + 8.0f) / 255.0f, 0.5f, 1.0f},
        {4, false, 0.5f, (128.0f - 50.0f * 0.5f + 8.0f) / 255.0f, 0.5f, 1.0f},
        {4, true, 0.8f, (128.0f - 20.0f * 0.8f + 8.0f) / 255.0f, 0.5f, 1.0f},
        // Y = trunc(84.25 + 0.5) = 84, g = level(0.05) = 95:
        // k = 3.5 - 0.009 (95 x 84 / 255 x 50 + 84 x 50) / 100 = 2.9811765
        {5, false, 2.9811765f, -110.0f / 255.0f, 0.3f, 1.0f},   // trunc(128 - 80 k) = -110
        {5, true, 2.9811765f, 38.0f / 255.0f, 0.3f, 1.0f},     // trunc(128 - 30 k) = 38
        {6, false, 0.0f, 0.5f, 1.0f, 1.0f},
    };
    for (const Row& r : rows) {
        const LipTone t = ComputeLipTone(h, r.mode, colour, r.still);
        EXPECT_NEAR(t.factorScale, r.scale, 1e-5f) << "mode " << r.mode;
        EXPECT_NEAR(t.factorShift, r.shift, 1e-5f) << "mode " << r.mode;
        EXPECT_FLOAT_EQ(t.factorShrink, r.shrink) << "mode " << r.mode;
        EXPECT_NEAR(t.factorThreshold, r.threshold, 1e-6f) << "mode " << r.mode;
    }
}

TEST(LipTone, LiveToneTable) {
    EXPECT_EQ(kLipLiveToneTable[200], 221);
    EXPECT_EQ(kLipLiveToneTable[0], 0);
    // The last entry is 254, so the table does not map full white onto itself.
    EXPECT_EQ(kLipLiveToneTable[255], 254);
}

TEST(ShimmerPatch, SizesAreLimitedToTheImage) {
    struct Case { int w, h; float scale; int pw, ph; };
    // Fitting keeps the proportions, as 1200 x 300 becomes 600 x 150. The scale acts after that
    // and each side is then cut on its own: 400 x 100 doubled is 800 x 200 and ends as 600 x 200.
    const std::vector<Case> cases = {
        {89, 50, 1.0f, 89, 50},
        {1200, 300, 1.0f, 600, 150},
        {300, 1200, 1.0f, 150, 600},
        {1500, 1200, 1.0f, 600, 480},  // 600 / 1500 x 1200 = 480, which fits
        {400, 100, 2.0f, 600, 200},    // a frame 320 wide doubles the patch, limited to 600
        {100, 50, 0.5f, 50, 25},
    };
    for (const Case& c : cases) {
        int pw = 0, ph = 0;
        ShimmerPatchSize(c.w, c.h, 600, c.scale, &pw, &ph);
        EXPECT_EQ(pw, c.pw) << c.w << "x" << c.h;
        EXPECT_EQ(ph, c.ph) << c.w << "x" << c.h;
    }
}

TEST(LipGloss, FitsIntoTheMaskBox) {
    LipGlossTexture gloss;
    EXPECT_FALSE(gloss.Ready());
    gloss.Reset();
    ASSERT_TRUE(gloss.Ready()) << LipGlossTexture::TablePath();
    EXPECT_FLOAT_EQ(gloss.Intensity(), 0.7f);
    EXPECT_FLOAT_EQ(gloss.Shape()[0], 0.95f);
    // This has to be a copy, since SetIntensity changes the texture that is read next.
    const std::vector<uint8_t> at07 = gloss.Texture();
    gloss.SetIntensity(1.0f);
    const std::vector<uint8_t>& at1 = gloss.Texture();
    const auto peak = std::max_element(at1.begin(), at1.end()) - at1.begin();
    EXPECT_GT(at1[static_cast<size_t>(peak)], 200);
    // The product is truncated, not rounded: a peak of 201 would give 140.7 and so 140. The
    // brightest pixel is used because the scaling shows most clearly there.
    EXPECT_EQ(at07[static_cast<size_t>(peak)], static_cast<uint8_t>(at1[static_cast<size_t>(peak)] * 0.7f));

    const int w = 60, h = 30;
    // The mask is a 40 x 10 block inside a 60 x 30 image, and the 9s in the output reveal any
    // pixel that Apply leaves alone.
    std::vector<uint8_t> luma(w * h, 100), mask(w * h, 0), out(w * h, 9);
    for (int y = 10; y < 20; ++y)
        for (int x = 5; x < 45; ++x) mask[static_cast<size_t>(y * w + x)] = 255;
    ASSERT_TRUE(gloss.Apply(luma.data(), mask.data(), out.data(), w, h));
    int outside = 0, inside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool box = y >= 10 && y < 20 && x >= 5 && x < 45;
            const uint8_t v = out[static_cast<size_t>(y * w + x)];
            if (!box) outside += v != 0;
            else inside += v > 0;
        }
    EXPECT_EQ(outside, 0);
    // The gloss need not fill the block; more than a quarter of its 400 pixels is enough.
    EXPECT_GT(inside, 100);
    EXPECT_FALSE(gloss.Apply(nullptr, mask.data(), out.data(), w, h));
    // An empty mask clears the output.
    std::fill(mask.begin(), mask.end(), 0);
    // The output still holds the gloss of the call before. An empty mask counts as success, not as
    // an error, but must wipe it.
    ASSERT_TRUE(gloss.Apply(luma.data(), mask.data(), out.data(), w, h));
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t v) { return v == 0; }));
}

}  // namespace
}  // namespace Orvix::Test
