// The distance field of a processed mask texture: its build is kept for an unchanged
// mask, and its band regions hold every texel where a band can show, leave out the far
// background and the solid person, and grow with the band's reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "SegmaskTestUtil.h"
#include "filters/MaskDistanceField.h"

namespace Orvix::Test {
namespace {

constexpr int kMask = 480;

class MaskDistanceFieldGLTest : public SegmaskGLTest {
protected:
    // A soft box of person in the middle of the mask.
    GLuint BoxMask(uint8_t fill = 0) {
        mPlane = Plane(kMask, kMask, fill);
        if (fill == 0)
            for (int y = 120; y < 400; ++y)
                for (int x = 180; x < 300; ++x) mPlane.at(x, y) = (y == 120 || y == 399 || x == 180 || x == 299) ? 128 : 255;
        return Texture(GreyRgba(mPlane), kMask, kMask);
    }
    // Area of the rectangles in texture units.
    static double Area(const std::vector<float>& rects) {
        double a = 0;
        for (size_t r = 0; r + 3 < rects.size(); r += 4) a += (rects[r + 2] - rects[r]) * (rects[r + 3] - rects[r + 1]);
        return a;
    }
    static bool Inside(const std::vector<float>& rects, double u, double v) {
        for (size_t r = 0; r + 3 < rects.size(); r += 4)
            if (u >= rects[r] && u <= rects[r + 2] && v >= rects[r + 1] && v <= rects[r + 3]) return true;
        return false;
    }
    Plane mPlane;
};

TEST_F(MaskDistanceFieldGLTest, RegionsHoldEveryTexelWhereABandCanShow) {
    MaskDistanceField field;
    const GLuint mask = BoxMask();
    ASSERT_NE(field.Update(mask, kMask, kMask, 160, 90, 1), 0u);
    ASSERT_EQ(field.Width(), 480);
    ASSERT_EQ(field.Height(), 270);
    for (float reach : {0.05f, 0.2f}) {
        SCOPED_TRACE(reach);
        const std::vector<float> rects = field.BandRegions(reach);
        int missing = 0;
        for (int y = 0; y < field.Height(); ++y)
            for (int x = 0; x < field.Width(); ++x) {
                const double u = (x + 0.5) / field.Width(), v = (y + 0.5) / field.Height();
                const bool solid = mPlane.Nearest(u, v) == 255 && mPlane.Bilinear(u, v) == 255;
                if (field.Grid().At(x, y) < reach && !solid && !Inside(rects, u, v)) ++missing;
            }
        EXPECT_EQ(missing, 0);
        EXPECT_LT(Area(rects), 0.9) << "the far background is left out";
    }
    EXPECT_LT(Area(field.BandRegions(0.05f)), Area(field.BandRegions(0.2f)));
    // The solid middle of the box is left out.
    EXPECT_FALSE(Inside(field.BandRegions(0.05f), 240.5 / 480, 140.5 / 270));
}

TEST_F(MaskDistanceFieldGLTest, MasksWithoutAnEdgeHaveNoRegions) {
    for (uint8_t fill : {uint8_t(1), uint8_t(255)}) {
        MaskDistanceField field;
        ASSERT_NE(field.Update(BoxMask(fill), kMask, kMask, 160, 90, 1), 0u);
        EXPECT_TRUE(field.BandRegions(0.3f).empty()) << int(fill);
    }
}

TEST_F(MaskDistanceFieldGLTest, UnchangedMaskIsNotBuiltAgain) {
    MaskDistanceField field;
    const GLuint mask = BoxMask();
    struct Step {
        int targetWidth, targetHeight;
        uint64_t serial;
        uint64_t builds;
    };
    const Step steps[] = {
        {160, 90, 1, 1}, {160, 90, 1, 1},    // the same mask
        {320, 180, 1, 1},                    // the same aspect: the same grid
        {90, 160, 1, 2},                     // another aspect
        {90, 160, 2, 3},                     // new contents
        {90, 160, 0, 4}, {90, 160, 0, 5},    // no serial: every call
    };
    for (const Step& s : steps) {
        EXPECT_NE(field.Update(mask, kMask, kMask, s.targetWidth, s.targetHeight, s.serial), 0u);
        EXPECT_EQ(field.Builds(), s.builds) << s.targetWidth << "x" << s.targetHeight << " serial " << s.serial;
    }
    EXPECT_EQ(field.Update(0, kMask, kMask, 160, 90, 9), 0u) << "no mask";
}

// The mask's texels handed in give the field the read-back gives.
TEST_F(MaskDistanceFieldGLTest, TexelsGivenGiveTheSameField) {
    const GLuint mask = BoxMask();
    MaskDistanceField read, given;
    ASSERT_NE(read.Update(mask, kMask, kMask, 160, 90, 1), 0u);
    ASSERT_NE(given.Update(mask, kMask, kMask, 160, 90, 1, GreyRgba(mPlane).data()), 0u);
    EXPECT_EQ(given.Grid().values, read.Grid().values);
    EXPECT_EQ(given.BandRegions(0.2f), read.BandRegions(0.2f));
}

// A grid built from the same texels elsewhere (the live view's worker) is taken in place
// of a build when it has this mask's and target's grid size, and gives the same field,
// regions and coverage; one of another size, or one given without the texels, is not.
TEST_F(MaskDistanceFieldGLTest, AGridBuiltElsewhereIsTakenWhenItFits) {
    const GLuint mask = BoxMask();
    const Rgba texels = GreyRgba(mPlane);
    const float ranges[] = {0.03f, 0.09f};
    MaskDistanceField own;
    ASSERT_NE(own.Update(mask, kMask, kMask, 160, 90, 1, texels.data()), 0u);
    const Rgba ownCoverage = ReadTexture(own.UpdateCoverage(ranges, 2, 0.02f), kMask, kMask);
    EXPECT_EQ(own.GridsTaken(), 0u);

    const SignedDistanceGrid fits = BuildSignedDistanceGrid(texels.data(), 4, kMask * 4, kMask, kMask, 320, 180);
    const SignedDistanceGrid upright = BuildSignedDistanceGrid(texels.data(), 4, kMask * 4, kMask, kMask, 90, 160);
    struct Case {
        const SignedDistanceGrid* grid;
        bool texels;
        uint64_t taken;
    };
    for (const Case& c : {Case{&fits, true, 1}, Case{&upright, true, 0}, Case{&fits, false, 0}}) {
        SCOPED_TRACE(testing::Message() << c.grid->width << "x" << c.grid->height << (c.texels ? "" : ", no texels"));
        MaskDistanceField field;
        ASSERT_NE(field.Update(mask, kMask, kMask, 160, 90, 1, c.texels ? texels.data() : nullptr, c.grid), 0u);
        EXPECT_EQ(field.GridsTaken(), c.taken);
        EXPECT_EQ(field.Builds(), 1u);
        EXPECT_EQ(field.Grid().values, own.Grid().values);
        EXPECT_EQ(field.BandRegions(0.2f), own.BandRegions(0.2f));
        EXPECT_TRUE(ReadTexture(field.UpdateCoverage(ranges, 2, 0.02f), kMask, kMask) == ownCoverage);
    }
}

// The coverage texture made with the field: the mask's red texel for texel, and each
// layer's cover from the grid read linearly at the texel's centre (a missing layer 0);
// kept while the build, the widths and the edge stay.
TEST_F(MaskDistanceFieldGLTest, CoverageHoldsTheMaskAndTheLayersCovers) {
    MaskDistanceField field;
    EXPECT_EQ(field.UpdateCoverage(nullptr, 0, 0.01f), 0u) << "before a build";
    const GLuint mask = BoxMask();
    ASSERT_NE(field.Update(mask, kMask, kMask, 160, 90, 1), 0u);
    const float ranges[] = {0.03f, 0.09f};
    constexpr float edge = 0.02f;
    const GLuint coverage = field.UpdateCoverage(ranges, 2, edge);
    ASSERT_NE(coverage, 0u);
    const Rgba got = ReadTexture(coverage, kMask, kMask);
    const SignedDistanceGrid& grid = field.Grid();
    const auto distance = [&](int x, int y) {
        const double gx = std::clamp((x + 0.5) * grid.width / kMask - 0.5, 0.0, grid.width - 1.0);
        const double gy = std::clamp((y + 0.5) * grid.height / kMask - 0.5, 0.0, grid.height - 1.0);
        const int x0 = std::min(static_cast<int>(gx), grid.width - 2), y0 = std::min(static_cast<int>(gy), grid.height - 2);
        const double fx = gx - x0, fy = gy - y0;
        return (grid.At(x0, y0) * (1 - fx) + grid.At(x0 + 1, y0) * fx) * (1 - fy) +
               (grid.At(x0, y0 + 1) * (1 - fx) + grid.At(x0 + 1, y0 + 1) * fx) * fy;
    };
    const auto cover = [&](double r, double d) {
        const double t = std::clamp((d - (r - edge)) / (2 * edge), 0.0, 1.0);
        return 255.0 * (1.0 - t * t * (3.0 - 2.0 * t));
    };
    int bad = 0, partial = 0;
    for (int y = 0; y < kMask; y += 3)
        for (int x = 0; x < kMask; x += 3) {
            const uint8_t* p = &got[(static_cast<size_t>(y) * kMask + x) * 4];
            const double d = distance(x, y);
            const bool same = p[0] == static_cast<uint8_t>(mPlane.at(x, y)) && std::abs(p[1] - cover(ranges[0], d)) <= 1.0 &&
                              std::abs(p[2] - cover(ranges[1], d)) <= 1.0 && p[3] == 0;
            if (!same && bad++ < 3)
                ADD_FAILURE() << "(" << x << "," << y << ") got " << int(p[0]) << "," << int(p[1]) << "," << int(p[2])
                              << "," << int(p[3]) << " at distance " << d;
            partial += p[2] > 0 && p[2] < 255;
        }
    EXPECT_EQ(bad, 0);
    EXPECT_GT(partial, 100) << "the soft edges are sampled";
    const uint64_t builds = field.CoverageBuilds();
    EXPECT_EQ(field.UpdateCoverage(ranges, 2, edge), coverage);
    EXPECT_EQ(field.CoverageBuilds(), builds) << "unchanged: kept";
    const float wider[] = {0.03f, 0.1f};
    field.UpdateCoverage(wider, 2, edge);
    EXPECT_EQ(field.CoverageBuilds(), builds + 1) << "a width changed";
    ASSERT_NE(field.Update(mask, kMask, kMask, 160, 90, 2), 0u);
    field.UpdateCoverage(wider, 2, edge);
    EXPECT_EQ(field.CoverageBuilds(), builds + 2) << "a new build";
    // Without a soft edge a layer covers fully up to its width and nothing beyond it.
    const Rgba hard = ReadTexture(field.UpdateCoverage(ranges, 2, 0.0f), kMask, kMask);
    int wrongHard = 0;
    for (int y = 0; y < kMask; y += 3)
        for (int x = 0; x < kMask; x += 3) {
            const double d = distance(x, y);
            if (std::abs(d - ranges[1]) < 1e-4) continue;
            wrongHard += hard[(static_cast<size_t>(y) * kMask + x) * 4 + 2] != (d < ranges[1] ? 255 : 0);
        }
    EXPECT_EQ(wrongHard, 0);
}

// The colour layers laid with the field: per texel the layers' covers (as in the coverage
// texture) laid from the last layer to the first over black, under the mask, premultiplied
// for the blend (one, source alpha); kept while nothing changes.
TEST_F(MaskDistanceFieldGLTest, CompositeLaysTheColourLayersUnderTheMask) {
    MaskDistanceField field;
    const float ranges[] = {0.03f, 0.09f, 0.2f};
    const float colors[] = {1.0f, 1.0f, 1.0f, 1.0f, 0.8f, 0.1f, 0.2f, 1.0f, 0.1f, 0.4f, 0.9f, 0.5f};
    EXPECT_EQ(field.UpdateComposite(ranges, colors, 3, 0.01f), 0u) << "before a build";
    const GLuint mask = BoxMask();
    ASSERT_NE(field.Update(mask, kMask, kMask, 160, 90, 1), 0u);
    constexpr float edge = 0.015f;
    const GLuint composite = field.UpdateComposite(ranges, colors, 3, edge);
    ASSERT_NE(composite, 0u);
    const Rgba got = ReadTexture(composite, kMask, kMask);
    const Rgba coverage = ReadTexture(field.UpdateCoverage(ranges, 3, edge), kMask, kMask);
    int bad = 0, layered = 0;
    for (int y = 0; y < kMask; y += 2)
        for (int x = 0; x < kMask; x += 2) {
            const size_t p = (static_cast<size_t>(y) * kMask + x) * 4;
            const double m = mPlane.at(x, y) / 255.0;
            double c[3] = {0, 0, 0}, keep = 1;
            for (int i = 2; i >= 0; --i) {
                const double a = coverage[p + 1 + i] / 255.0 * colors[i * 4 + 3];
                for (int k = 0; k < 3; ++k) c[k] += (colors[i * 4 + k] - c[k]) * a;
                keep *= 1 - a;
            }
            const double want[4] = {(1 - m) * c[0] * 255, (1 - m) * c[1] * 255, (1 - m) * c[2] * 255,
                                    ((1 - m) * keep + m) * 255};
            bool same = true;
            for (int k = 0; k < 4; ++k) same = same && std::abs(got[p + k] - want[k]) <= 1.5;
            if (!same && bad++ < 3)
                ADD_FAILURE() << "(" << x << "," << y << ") got " << int(got[p]) << "," << int(got[p + 1]) << ","
                              << int(got[p + 2]) << "," << int(got[p + 3]) << " want " << want[0] << "," << want[1]
                              << "," << want[2] << "," << want[3];
            layered += got[p + 3] < 250;
        }
    EXPECT_EQ(bad, 0);
    EXPECT_GT(layered, 1000) << "the layers show";
    const uint64_t builds = field.CompositeBuilds();
    EXPECT_EQ(field.UpdateComposite(ranges, colors, 3, edge), composite);
    EXPECT_EQ(field.CompositeBuilds(), builds) << "unchanged: kept";
    float redder[12];
    std::copy(colors, colors + 12, redder);
    redder[4] = 1.0f;
    field.UpdateComposite(ranges, redder, 3, edge);
    EXPECT_EQ(field.CompositeBuilds(), builds + 1) << "a colour changed";
    ASSERT_NE(field.Update(mask, kMask, kMask, 160, 90, 2), 0u);
    field.UpdateComposite(ranges, redder, 3, edge);
    EXPECT_EQ(field.CompositeBuilds(), builds + 2) << "a new build";
}

}  // namespace
}  // namespace Orvix::Test
