// Face-region masks and the feature-free mask: each mask against a CPU rasterisation of
// the same polygons of a synthetic dense face; differences are allowed only within a band
// along the polygon edges (the blur or curve smoothing the mask applies).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "face/CalFaceMask.h"
#include "face/FaceFeatureMask.h"
#include "face/InterFacePoint.h"
#include "FaceFixtures.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

using nuvik::Vector2;

// Checks the face masks by rebuilding the expected picture from the same points the masks are made
// from. A synthetic face goes through the landmark interpolator, and its dense points and
// landmarks are handed to a CCalFaceMask or straight to a free function. The tests then list point
// indices in polygon order, describe the wanted value of a pixel as a function of its centre, and
// let Compare count the pixels that differ away from the edges. The point numbers are the shared
// contract: a change in the dense layout breaks the polygons here as well. SetFaceData has to run
// before a mask is asked for, since an object without a face gives none.
constexpr int kWidth = 400;
constexpr int kHeight = 600;
constexpr float kScale = 0.4f;  // reference frame (1000 x 1500) to the image

// The canonical face in a 400 x 600 image: its 106 landmarks and its dense face.
struct SyntheticFace {
    std::vector<float> landmarks;  // 106 pairs
    std::vector<float> dense;      // 310 pairs

    // The shift is in image pixels and is added after scaling but before interpolation, so
    // landmarks and dense points move together. The border and outside tests use this to push the
    // face over or past the image edge.
    static SyntheticFace Make(float dx = 0.0f, float dy = 0.0f) {
        SyntheticFace face;
        face.landmarks = FaceFixture::CanonicalLandmarks(kLandmarkCount106);
        for (size_t i = 0; i < face.landmarks.size(); i += 2) {
            face.landmarks[i] = face.landmarks[i] * kScale + dx;
            face.landmarks[i + 1] = face.landmarks[i + 1] * kScale + dy;
        }
        CInterFacePoint interpolator;
        interpolator.Run(face.landmarks.data(), 1, kLandmarkCount106);
        // The points are copied into `dense` while the interpolator still exists, so the returned
        // face does not depend on it.
        const FacePoint* d = interpolator.GetFacePoints(0);
        for (int i = 0; i < kDensePointCount; ++i) {
            face.dense.push_back(d[i].x);
            face.dense.push_back(d[i].y);
        }
        return face;
    }
    // D and L number different point sets, so the same index means different points: L(59) is the
    // pupil in the iris test, while D(59) is a point on the edge of the mouth opening.
    Vector2 D(int k) const { return Vector2(dense[2 * k], dense[2 * k + 1]); }
    Vector2 L(int k) const { return Vector2(landmarks[2 * k], landmarks[2 * k + 1]); }
};

// ---- independent geometry of the reference rasterisation -----------------------------

double DistanceToEdges(const std::vector<Vector2>& polygon, double x, double y) {
    double best = 1e30;
    // j trails i and starts at the last point, so the polygon is closed without repeating its
    // first point. A list of two points works too, as the same segment walked in both directions;
    // the under-eye test relies on that. An empty list skips the loop and returns 1e30.
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const double ax = polygon[j].x, ay = polygon[j].y, bx = polygon[i].x, by = polygon[i].y;
        const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        // t is the position of the point's projection along the segment, and clamping it makes the
        // ends count as corners. For the segment (0,0) to (10,0) and the point (13,4), t is 1.3,
        // becomes 1, and the distance is hypot(3,4) = 5. A zero-length segment uses t = 0 instead
        // of dividing by zero.
        double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0.0;
        t = std::min(1.0, std::max(0.0, t));
        best = std::min(best, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
    }
    return best;
}

using FaceFixture::InsideEvenOdd;
using FaceFixture::ConvexHull;

// The order of `idx` is the order of the polygon's corners, so a wrong order gives a self-crossing
// shape and a different even-odd fill. `scale` takes the points to an output that is larger or
// smaller than the image.
std::vector<Vector2> Points(const SyntheticFace& f, std::initializer_list<int> idx, float scale = 1.0f) {
    std::vector<Vector2> out;
    for (int i : idx) out.emplace_back(f.D(i).x * scale, f.D(i).y * scale);
    return out;
}

// Takes `count` dense points starting at `first`, so (80, 28) covers 80 to 107. This suits point
// runs that already go round their region, or whose order does not matter because a hull is built
// from them.
std::vector<Vector2> Range(const SyntheticFace& f, int first, int count, float scale = 1.0f) {
    std::vector<Vector2> out;
    for (int i = first; i < first + count; ++i) out.emplace_back(f.D(i).x * scale, f.D(i).y * scale);
    return out;
}

// Compares a mask (w x h, placed at (ox, oy) in image pixels) against expected(x, y)
// (pixel centre in image pixels); pixels nearer than `band` to any edge of `edges` are
// not checked. Returns the mismatch count.
int Compare(const uint8_t* mask, int w, int h, int ox, int oy,
            const std::function<int(double, double)>& expected,
            const std::vector<std::vector<Vector2>>& edges, double band, int tolerance,
            std::string* first) {
    int bad = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The mask's own coordinates are moved by the box origin, and 0.5 puts the sample at
            // the pixel centre: mask pixel (0,0) of a box at (100,300) is tested at (100.5,
            // 300.5).
            const double cx = ox + x + 0.5, cy = oy + y + 0.5;
            const int want = expected(cx, cy);
            const int got = mask[static_cast<size_t>(y) * size_t(w) + size_t(x)];
            // Pixels that agree leave here, so the distance to the edges, the costly part, is
            // worked out just for pixels that differ. A matching pixel inside the band is
            // therefore not treated specially.
            if (std::abs(want - got) <= tolerance) continue;
            bool near = false;
            for (const auto& e : edges) near = near || DistanceToEdges(e, cx, cy) < band;
            if (near) continue;
            // The post-increment makes the text describe the first bad pixel in row order, while
            // later ones are merely counted.
            if (bad++ == 0 && first)
                *first = "(" + std::to_string(ox + x) + ", " + std::to_string(oy + y) + ") want " +
                         std::to_string(want) + " got " + std::to_string(got);
        }
    }
    return bad;
}

class FaceMaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        face = SyntheticFace::Make();
        // One entry per face, and there is one face here. The iris test repeats 6 and 7 as its own
        // radii for sides 0 and 1, and the bad-data test expects 6 from EyeRadius1(0), so these
        // numbers have to change together.
        const float r1[1] = {6.0f}, r2[1] = {7.0f};
        masks.SetFaceData(face.dense.data(), face.landmarks.data(), 1, kWidth, kHeight, r1, r2);
    }
    SyntheticFace face;
    CCalFaceMask masks;
};

// ---- face hull by region flags ----------------------------------------------------------

struct HullCase {
    // Becomes the suffix of the test name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    // A sum of region bits, read in the test body: 1 and 2 are the eyes, 4 and 8 the brows, 16 the
    // lips, 32 the area outside the face outline, 64 the first six points of the first eye. The
    // skin value 47 is 32 + 8 + 4 + 2 + 1, so it leaves the lips alone.
    int flags;
    float scale;  // output size over the stored size
};

class FaceHullMaskTest : public FaceMaskTest, public ::testing::WithParamInterface<HullCase> {};

TEST_P(FaceHullMaskTest, ClearsTheSelectedRegionsOfA255Mask) {
    const HullCase& c = GetParam();
    // The output size may differ from the size given to SetFaceData. At scale 0.5 the mask is 200
    // x 300, and the expected polygons are scaled by the same 0.5.
    const int w = int(kWidth * c.scale), h = int(kHeight * c.scale);
    // Starts at 255 because the call is expected to write zeros into the selected regions and
    // leave the rest as it was; a buffer of zeros would hide the result.
    std::vector<uint8_t> mask(size_t(w) * size_t(h), 255);
    masks.CalcFaceHullMask(mask.data(), w, h, c.flags);

    std::vector<std::vector<Vector2>> cleared;  // regions made 0 (inside)
    if (c.flags & 1) cleared.push_back(ConvexHull(Range(face, 0, 10, c.scale)));
    if (c.flags & 2) cleared.push_back(ConvexHull(Range(face, 10, 10, c.scale)));
    if (c.flags & 4) cleared.push_back(ConvexHull(Range(face, 20, 10, c.scale)));
    if (c.flags & 8) cleared.push_back(ConvexHull(Range(face, 30, 10, c.scale)));
    // The lips are compared as the polygon itself, not as its hull, so a dip in the lip line
    // counts as outside. The upper edge runs from 50 to 58 and the lower edge returns from 79 to
    // 73.
    if (c.flags & 16)
        cleared.push_back(Points(face, {50, 51, 52, 53, 54, 55, 56, 57, 58, 79, 78, 77, 76, 75, 74, 73},
                                 c.scale));
    // These six points are part of the first eye's ten, so their hull lies inside the eye's hull.
    // With flags 127 this region adds no further cleared area.
    if (c.flags & 64) cleared.push_back(ConvexHull(Range(face, 0, 6, c.scale)));
    const std::vector<Vector2> outline = ConvexHull(Range(face, 80, 28, c.scale));
    std::vector<std::vector<Vector2>> edges = cleared;
    // The outline is kept out of `cleared` because it works the other way round: flag 32 clears
    // what lies outside it. Its edge still needs the tolerance band, so it is added to the edges.
    if (c.flags & 32) edges.push_back(outline);

    const auto expected = [&](double x, double y) {
        // A pixel is kept when it passes both tests. With flags 47, an eye pixel is inside the
        // outline but inside a cleared region and gives 0, while a lip pixel passes both and gives
        // 255.
        if ((c.flags & 32) && !InsideEvenOdd(outline, x, y)) return 0;
        for (const auto& region : cleared)
            if (InsideEvenOdd(region, x, y)) return 0;
        return 255;
    };
    std::string first;
    // The band of 1.0 is in output pixels at each scale, and no difference in value is allowed
    // beyond it, so the fill has to be hard-edged.
    EXPECT_EQ(Compare(mask.data(), w, h, 0, 0, expected, edges, 1.0, 0, &first), 0) << first;
    // The mask holds only the two values.
    for (uint8_t v : mask) ASSERT_TRUE(v == 0 || v == 255);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, FaceHullMaskTest,
    ::testing::Values(HullCase{"face", 32, 1.0f}, HullCase{"first_eye", 1, 1.0f},
                      HullCase{"second_eye", 2, 1.0f}, HullCase{"first_brow", 4, 1.0f},
                      HullCase{"second_brow", 8, 1.0f}, HullCase{"mouth", 16, 1.0f},
                      HullCase{"upper_lid", 64, 1.0f}, HullCase{"skin", 47, 1.0f},
                      HullCase{"everything", 127, 1.0f}, HullCase{"skin_at_double_size", 47, 2.0f},
                      HullCase{"skin_at_half_size", 47, 0.5f}),
    [](const ::testing::TestParamInfo<HullCase>& info) { return std::string(info.param.name); });

TEST_F(FaceMaskTest, SkinFlagsKeepTheMouthAndClearEyesAndBrows) {
    std::vector<uint8_t> mask(size_t(kWidth) * kHeight, 255);
    masks.CalcFaceHullMask(mask.data(), kWidth, kHeight, CCalFaceMask::kSkinFlags);
    // Truncates the point to the pixel that contains it; the point has to lie inside the image,
    // which holds for the unshifted face.
    const auto at = [&](const Vector2& p) { return mask[size_t(p.y) * kWidth + size_t(p.x)]; };
    EXPECT_EQ(at(face.D(54)), 255);                   // upper lip centre: mouth kept
    EXPECT_EQ(at(face.D(169)), 0);                    // eye centres
    EXPECT_EQ(at(face.D(170)), 0);
    EXPECT_EQ(at(Vector2(2, 2)), 0);                  // outside the face
    EXPECT_EQ(at(face.D(48)), 255);                   // nose tip: skin
}

TEST_F(FaceMaskTest, OutlineHullClearsTheWholeFace) {
    std::vector<uint8_t> mask(size_t(kWidth) * kHeight, 255);
    masks.CalcOutlineHullMask(mask.data(), kWidth, kHeight);
    const std::vector<Vector2> outline = ConvexHull(Range(face, 80, 28));
    std::string first;
    // The reverse of flag 32 in the hull test: here the inside of the outline becomes 0 and the
    // outside keeps its 255.
    EXPECT_EQ(Compare(mask.data(), kWidth, kHeight, 0, 0,
                      [&](double x, double y) { return InsideEvenOdd(outline, x, y) ? 0 : 255; },
                      {outline}, 1.0, 0, &first),
              0)
        << first;
}

// ---- lips ---------------------------------------------------------------------------------

TEST_F(FaceMaskTest, LipMaskFollowsTheLipPolygonAndItsOpening) {
    const std::vector<Vector2> lips =
        Points(face, {50, 51, 52, 53, 54, 55, 56, 57, 58, 79, 78, 77, 76, 75, 74, 73});
    // Shares the mouth corners 50 and 58 with the lip polygon, so cutting it out leaves an upper
    // and a lower lip that meet at the corners.
    const std::vector<Vector2> opening =
        Points(face, {50, 59, 60, 61, 62, 63, 64, 65, 58, 72, 71, 70, 69, 68, 67});
    // The outline is a smooth curve through the lip points, the lower lip pushed down by
    // 2 step (5 % of the lip height): allow that band along the edges.
    const float step = 0.025f * FaceFixture::Distance(face.D(54), face.D(76));
    // Two steps cover the push of the lower lip and 2 more pixels the smoothing. With 40 pixels
    // between points 54 and 76, step is 1 and the band is 4.
    const double band = 2.0 * step + 2.0;
    for (bool exclude : {false, true}) {
        MaskBox box;
        MaskBytes mask = masks.CalcLipMask(box, exclude);
        ASSERT_TRUE(mask);
        // The box: lips grown by 15 pixels sideways, 3 step + 15 up and down.
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (int i = 50; i < 80; ++i) {
            minX = std::min(minX, face.D(i).x);
            maxX = std::max(maxX, face.D(i).x);
            minY = std::min(minY, face.D(i).y);
            maxY = std::max(maxY, face.D(i).y);
        }
        EXPECT_NEAR(box.left, minX - 15.0f, 1.0f);
        EXPECT_NEAR(box.right, maxX + 15.0f, 1.0f);
        EXPECT_NEAR(box.top, minY - 3 * step - 15.0f, 1.0f);
        EXPECT_NEAR(box.bottom, maxY + 3 * step + 15.0f, 1.0f);
        // right and bottom are the last column and row inside the box, hence the + 1: a box from
        // 85 to 214 is 130 wide. The mask buffer is indexed with this width as its row length.
        EXPECT_EQ(box.width, box.right - box.left + 1);
        EXPECT_EQ(box.height, box.bottom - box.top + 1);

        std::vector<std::vector<Vector2>> edges = {lips};
        // The opening's edges are excused just when the opening is cut. For whole lips a pixel
        // along the opening must still be 255, which shows that the mouth is filled through.
        if (exclude) edges.push_back(opening);
        const auto expected = [&](double x, double y) {
            if (!InsideEvenOdd(lips, x, y)) return 0;
            return exclude && InsideEvenOdd(opening, x, y) ? 0 : 255;
        };
        std::string first;
        EXPECT_EQ(Compare(mask.get(), box.width, box.height, box.left, box.top, expected, edges, band,
                          0, &first),
                  0)
            << (exclude ? "opening cut: " : "whole lips: ") << first;
    }
}

TEST_F(FaceMaskTest, MouthInteriorIsItsEightPointPolygon) {
    const int left = 100, top = 300, w = 200, h = 150;
    // Here the caller chooses the window instead of receiving a box, so the same left and top go
    // to Compare as the mask's origin. Pixels of the window outside the polygon have to be 0.
    MaskBytes mask = masks.FillPolygon8(left, top, w, h);
    ASSERT_TRUE(mask);
    const std::vector<Vector2> polygon = Points(face, {67, 68, 69, 70, 71, 78, 77, 76});
    std::string first;
    EXPECT_EQ(Compare(mask.get(), w, h, left, top,
                      [&](double x, double y) { return InsideEvenOdd(polygon, x, y) ? 255 : 0; },
                      {polygon}, 1.0, 0, &first),
              0)
        << first;
}

// ---- eyes ---------------------------------------------------------------------------------

TEST_F(FaceMaskTest, EyeRegionIsTheGrownEyeBlurred) {
    for (int side : {0, 1}) {
        MaskBox box;
        MaskBytes mask = masks.CalcBlurredRectMask(box, side);
        ASSERT_TRUE(mask);
        const int o = side == 0 ? 0 : 10;
        Vector2 c;
        // Each of the ten points adds a tenth of itself, giving the mean point about which the eye
        // is grown.
        for (int i = 0; i < 10; ++i) c = Vector2(c.x + face.D(o + i).x / 10, c.y + face.D(o + i).y / 10);
        std::vector<Vector2> polygon;
        // Both lids are numbered in the same direction, so the lower one is walked backwards, 9 to
        // 6, to close the loop without crossing it. The factor 1.13 moves a point 10 pixels from
        // the centre to 11.3 pixels.
        for (int i : {0, 1, 2, 3, 4, 5, 9, 8, 7, 6})
            polygon.emplace_back(c.x + (face.D(o + i).x - c.x) * 1.13f, c.y + (face.D(o + i).y - c.y) * 1.13f);
        // A box blur of radius 5 moves values only within 5 pixels of an edge; the eye is
        // thin, so check only points at least 6 pixels from every edge.
        std::string first;
        // The band of 7.6 covers the corner of a square blur window of radius 5, which reaches 5
        // times the square root of 2, about 7.07 pixels.
        EXPECT_EQ(Compare(mask.get(), box.width, box.height, box.left, box.top,
                          [&](double x, double y) { return InsideEvenOdd(polygon, x, y) ? 255 : 0; },
                          {polygon}, 7.6, 0, &first),
                  0)
            << "side " << side << ": " << first;
        // In a thin eye the band can cover the whole inside, and then Compare would accept a mask
        // of zeros. This check at the eye's centre rules that out.
        EXPECT_GT(mask[size_t(c.y - box.top) * size_t(box.width) + size_t(c.x - box.left)], 0);
    }
}

TEST_F(FaceMaskTest, IrisDiskIsTheCircleInsideTheEye) {
    const float radius[2] = {6.0f, 7.0f};
    for (int side : {0, 1}) {
        MaskBox box;
        Vector2 centre;
        MaskBytes mask = side == 0 ? masks.CalcEllipseMaskLeft(kWidth, box, centre, 1.0f, 1.0f)
                                   : masks.CalcEllipseMaskRight(kWidth, box, centre, 1.0f, 1.0f);
        ASSERT_TRUE(mask);
        // The pupil comes from the 106 landmarks, not from the dense points, and the returned
        // centre has to match it.
        const Vector2 pupil = face.L(side == 0 ? 59 : 69);
        EXPECT_FLOAT_EQ(centre.x, pupil.x);
        EXPECT_FLOAT_EQ(centre.y, pupil.y);
        // The box leaves 10 pixels beyond the radius on each side: with radius 6 it runs from
        // about pupil.x - 16 to pupil.x + 16.
        EXPECT_NEAR(box.left, pupil.x - radius[side] - 10, 1.0);
        EXPECT_NEAR(box.right, pupil.x + radius[side] + 10, 1.0);
        // Outside the circle (beyond the blur of radius 3) nothing; deep inside the circle
        // and the eye (beyond 5 + 3 blur) full.
        const int o = side == 0 ? 0 : 10;
        const std::vector<Vector2> eye = Points(face, {o + 0, o + 1, o + 2, o + 3, o + 4, o + 5,
                                                        o + 9, o + 8, o + 7, o + 6});
        std::vector<Vector2> circle;
        for (int i = 0; i < 64; ++i)
            circle.emplace_back(pupil.x + radius[side] * std::cos(i * 0.0981748f),
                                pupil.y + radius[side] * std::sin(i * 0.0981748f));
        int outsideBad = 0, insideFull = 0;
        for (int y = 0; y < box.height; ++y) {
            for (int x = 0; x < box.width; ++x) {
                const double cx = box.left + x + 0.5, cy = box.top + y + 0.5;
                const uint8_t v = mask[size_t(y) * size_t(box.width) + size_t(x)];
                // A square window of radius 3 reaches about 4.24 pixels along its diagonal, so
                // from 4.5 pixels beyond the circle the blur can no longer bring in any of the
                // disk.
                if (std::hypot(cx - pupil.x, cy - pupil.y) > radius[side] + 4.5 && v != 0) ++outsideBad;
                // Full value is expected only where both shapes are solid: well inside the circle
                // and more than 9 pixels from the eye's edge, because the eye cuts the disk and
                // its border is blurred too.
                if (std::hypot(cx - pupil.x, cy - pupil.y) < radius[side] - 4.0 &&
                    InsideEvenOdd(eye, cx, cy) && DistanceToEdges(eye, cx, cy) > 9.0) {
                    EXPECT_EQ(v, 255) << "(" << cx << ", " << cy << ")";
                    ++insideFull;
                }
            }
        }
        EXPECT_EQ(outsideBad, 0);
        (void)insideFull;
    }
}

TEST_F(FaceMaskTest, EyeWhiteSamplerWithoutPixelsGivesGrey) {
    MaskBox box;
    MaskBytes eye = masks.CalcBlurredRectMask(box, 0);
    ASSERT_TRUE(eye);
    std::vector<uint8_t> white(size_t(kWidth) * kHeight * 4, 250);  // every pixel too bright
    // Starting at 0 shows that the grey of 50 is written by the call when no pixel qualifies; the
    // call still reports success in that case. The image has four bytes per pixel.
    int r = 0, g = 0, b = 0;
    EXPECT_TRUE(masks.CalcErodedPolygonMask(white.data(), eye.get(), box.left, box.top, box.width,
                                            box.height, 6, 0, r, g, b));
    EXPECT_EQ(r, 50);
    EXPECT_EQ(g, 50);
    EXPECT_EQ(b, 50);

    std::vector<uint8_t> mid(size_t(kWidth) * kHeight * 4, 180);
    // The second run gets a newly made eye mask, so it does not matter whether the first call
    // changed the buffer it was given.
    MaskBytes eye2 = masks.CalcBlurredRectMask(box, 0);
    EXPECT_TRUE(masks.CalcErodedPolygonMask(mid.data(), eye2.get(), box.left, box.top, box.width,
                                            box.height, 6, 0, r, g, b));
    EXPECT_EQ(r, 180);
}

// ---- brows --------------------------------------------------------------------------------

TEST_F(FaceMaskTest, BrowMaskOnAWhiteImageIsTheGrownBrowPolygon) {
    const std::vector<uint8_t> white(size_t(kWidth) * kHeight, 255);
    const std::vector<uint8_t> black(size_t(kWidth) * kHeight, 0);
    for (bool left : {true, false}) {
        MaskBox box;
        MaskBytes mask = left ? masks.CalcBezierMaskLeft(white.data(), kWidth, kHeight, box)
                              : masks.CalcBezierMaskRight(white.data(), kWidth, kHeight, box);
        ASSERT_TRUE(mask);
        // The left brow uses points 30 to 39 and the right one 20 to 29, the reverse of the eyes,
        // where left is 0 to 9 and right is 10 to 19.
        const int o = left ? 30 : 20;
        std::vector<Vector2> b = Range(face, o, 10);
        // h is the spacing of the first two points and v the brow's thickness between points 2 and
        // 7; half of each is the growth. With h = 12 and v = 10, the first point moves 6 left and
        // 5 up, points 1 to 4 move 5 up, point 5 moves 6 right, and points 6 to 9 move 5 down.
        const float h = std::fabs(b[1].x - b[0].x), v = std::fabs(b[7].y - b[2].y);
        std::vector<Vector2> polygon = {Vector2(b[0].x - h / 2, b[0].y - v / 2)};
        for (int i = 1; i <= 4; ++i) polygon.emplace_back(b[i].x, b[i].y - v / 2);
        polygon.emplace_back(b[5].x + h / 2, b[5].y);
        for (int i = 6; i <= 9; ++i) polygon.emplace_back(b[i].x, b[i].y + v / 2);  // right to left
        // Two square box blurs of radius r with a steep tone curve between them: values
        // move within about 2 sqrt(2) r of the edges.
        const int r = std::min(box.width, box.height) / 4;
        std::string first;
        // The band follows the box size. A box of 90 x 40 gives r = 10 by integer division and a
        // band of 2.9 * 10 + 2 = 31 pixels, a little more than the 28.3 the two blurs can reach.
        EXPECT_EQ(Compare(mask.get(), box.width, box.height, box.left, box.top,
                          [&](double x, double y) { return InsideEvenOdd(polygon, x, y) ? 255 : 0; },
                          {polygon}, 2.9 * r + 2.0, 0, &first),
                  0)
            << (left ? "left: " : "right: ") << first;

        // On a black image the skin shading is 0 from the brow's first point to the box's
        // right edge: no brow there; the columns before it keep the brow.
        MaskBox box2;
        MaskBytes dark = left ? masks.CalcBezierMaskLeft(black.data(), kWidth, kHeight, box2)
                              : masks.CalcBezierMaskRight(black.data(), kWidth, kHeight, box2);
        ASSERT_TRUE(dark);
        // Turns an image column into a box column: a first point at x = 120.4 in a box starting at
        // 105 gives column 15, so columns 0 to 14 stay out of the count and are what the last
        // check expects to be lit.
        const int firstColumn = int(std::lround(b[0].x)) - box2.left;
        int lit = 0;
        for (int y = 0; y < box2.height; ++y)
            for (int x = std::max(firstColumn, 0); x < box2.width; ++x) lit += dark[size_t(y) * box2.width + size_t(x)] != 0;
        EXPECT_EQ(lit, 0);
        EXPECT_GT(*std::max_element(dark.get(), dark.get() + size_t(box2.width) * box2.height), 0);
    }
}

// ---- under-eye bands ----------------------------------------------------------------------

TEST_F(FaceMaskTest, UnderEyeBandsTakeTheImageMeansColumnByColumn) {
    for (bool left : {true, false}) {
        const int o = left ? 0 : 10;
        // A quad below the eye, as the still-image tool places it.
        const Vector2 e0 = face.D(o), e5 = face.D(o + 5);
        const float drop = 40.0f;
        // The corners go from beside point 5 down, across, and up again beside point 0. The quad
        // is 10 pixels wider than the eye at both ends, and its upper corners keep the heights of
        // the two eye corners.
        const Vector2 quad[4] = {Vector2(e5.x + 10, e5.y), Vector2(e5.x + 10, e5.y + drop),
                                 Vector2(e0.x - 10, e0.y + drop), Vector2(e0.x - 10, e0.y)};
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (int i = 0; i < 10; ++i) {
            minX = std::min(minX, face.D(o + i).x);
            maxX = std::max(maxX, face.D(o + i).x);
            minY = std::min(minY, face.D(o + i).y);
            maxY = std::max(maxY, face.D(o + i).y);
        }
        // Goes on from the limits of the eye's points without resetting them, so the expected box
        // encloses the eye and the quad together. It is then rounded outwards: 120.3 to 180.2
        // becomes 120 to 181.
        for (const Vector2& q : quad) {
            minX = std::min(minX, q.x);
            maxX = std::max(maxX, q.x);
            minY = std::min(minY, q.y);
            maxY = std::max(maxY, q.y);
        }
        // A uniform image gives its value everywhere in the box.
        std::vector<uint8_t> image(size_t(kWidth) * kHeight, 90);
        MaskBox box;
        MaskBytes mask = left ? masks.CalcRectMaskLeft(image.data(), kWidth, kHeight, box, quad)
                              : masks.CalcRectMaskRight(image.data(), kWidth, kHeight, box, quad);
        ASSERT_TRUE(mask);
        EXPECT_EQ(box.left, int(std::floor(minX)));
        EXPECT_EQ(box.right, int(std::ceil(maxX)));
        EXPECT_EQ(box.top, int(std::floor(minY)));
        EXPECT_EQ(box.bottom, int(std::ceil(maxY)));
        // The mean of a uniform strip is 90 and blurring equal values changes nothing, so the
        // value must hold right up to the box edges.
        for (size_t i = 0; i < size_t(box.width) * box.height; ++i) ASSERT_EQ(mask[i], 90);

        // Two tones split at the middle lid point: the strips left of it take the dark
        // mean, those right of it the bright one (columns beyond the blur radius).
        const int split = int(std::lround(face.D(o + 7).x));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) image[size_t(y) * kWidth + size_t(x)] = x < split ? 50 : 150;
        MaskBytes toned = left ? masks.CalcRectMaskLeft(image.data(), kWidth, kHeight, box, quad)
                               : masks.CalcRectMaskRight(image.data(), kWidth, kHeight, box, quad);
        ASSERT_TRUE(toned);
        std::string first;
        // A two-point polygon standing for a vertical line. Its ends lie far above and below the
        // image, so the distance to it is simply the horizontal distance from the split column.
        const std::vector<Vector2> splitLine = {Vector2(float(split), -1e4f), Vector2(float(split), 1e4f)};
        EXPECT_EQ(Compare(toned.get(), box.width, box.height, box.left, box.top,
                          [&](double x, double) { return x < split ? 50 : 150; }, {splitLine}, 12.0, 1,
                          &first),
                  0)
            << (left ? "left: " : "right: ") << first;
    }
}

// ---- shaped region, mouth test, reference tilt --------------------------------------------

TEST_F(FaceMaskTest, RotatedRegionStaysInsideTheRegionsNeighbourhood) {
    const int w = 200, h = 200;
    std::vector<uint8_t> mask(size_t(w) * h, 0);
    // The region is a bar of 120 x 20 pixels, covering columns 40 to 159 and rows 90 to 109.
    for (int y = 90; y < 110; ++y)
        for (int x = 40; x < 160; ++x) mask[size_t(y) * w + size_t(x)] = 255;
    // The mask is both input and result.
    masks.CalcRotatedRegionMask(mask.data(), w, h, 0.0f);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Allows the result to spread about 20 pixels beyond the bar: 90 - 20 = 70 and 110 +
            // 20 = 130 for rows, and likewise 20 and 180 for columns. Further out it has to be 0.
            if (y < 70 || y > 130 || x < 20 || x > 180) {
                ASSERT_EQ(mask[size_t(y) * w + size_t(x)], 0) << x << "," << y;
            }
        }
    }
    EXPECT_GT(mask[size_t(100) * w + 100], 128);
}

TEST(FaceMaskMouth, MouthRatioIsLimitedByTheMouthWidth) {
    SyntheticFace face = SyntheticFace::Make();
    const auto set = [&face](int k, float x, float y) {
        face.landmarks[2 * k] = x;
        face.landmarks[2 * k + 1] = y;
    };
    // Mouth 90 wide (L86 to L92): the thickness limit is 20.
    set(86, 155, 400);
    set(92, 245, 400);
    const auto ratioOpen = [&face](float gap, float lipThickness) {
        // Works on a copy, so the lip points of one call do not carry over into the next, while
        // the mouth corners set above are kept.
        SyntheticFace f = face;
        const auto put = [&f](int k, float x, float y) {
            f.landmarks[2 * k] = x;
            f.landmarks[2 * k + 1] = y;
        };
        // Places the four lip points in one column around y = 400. A gap of 3 with lips of 10 puts
        // the inner points at 398.5 and 401.5 and the outer ones at 388.5 and 411.5; the ratio is
        // 3 / 10 = 0.30.
        put(100, 200, 400 - gap / 2);
        put(104, 200, 400 + gap / 2);
        put(89, 200, 400 - gap / 2 - lipThickness);
        put(95, 200, 400 + gap / 2 + lipThickness);
        CCalFaceMask m;
        m.SetFaceData(f.dense.data(), f.landmarks.data(), 1, kWidth, kHeight, nullptr, nullptr);
        return m.CalcMouthRatio();
    };
    EXPECT_FALSE(ratioOpen(0.0f, 10.0f));
    EXPECT_FALSE(ratioOpen(2.8f, 10.0f));  // 0.28
    EXPECT_TRUE(ratioOpen(3.0f, 10.0f));   // 0.30
    // Thick lips (50) are limited to 20: a gap of 6 is 0.30, open.
    EXPECT_TRUE(ratioOpen(6.0f, 50.0f));
    // With the limit of 20 this is 5.6 / 20 = 0.28, closed. Without the limit even the gap of 6
    // above would give 6 / 50 = 0.12 and count as closed.
    EXPECT_FALSE(ratioOpen(5.6f, 50.0f));
}

TEST_F(FaceMaskTest, ReferenceOffsetsMeasureTheTiltAgainstTheReference) {
    EXPECT_NEAR(masks.GetReferenceOffsets(1, 0), 0.0f, 1e-3f);  // the canonical face is upright
    EXPECT_NEAR(masks.GetReferenceOffsets(0, 8), 0.0f, 1e-3f);
    EXPECT_EQ(masks.GetReferenceOffsets(0, 3), 0.0f);
    // Turned by 10 degrees about the image centre.
    SyntheticFace turned = face;
    const double a = 10.0 * M_PI / 180.0;
    // Only the dense points are turned and the landmarks stay upright, so the measured tilt has to
    // come from the dense points.
    for (size_t i = 0; i < turned.dense.size(); i += 2) {
        const double x = turned.dense[i] - 200, y = turned.dense[i + 1] - 300;
        turned.dense[i] = float(200 + x * std::cos(a) - y * std::sin(a));
        turned.dense[i + 1] = float(300 + x * std::sin(a) + y * std::cos(a));
    }
    CCalFaceMask m;
    m.SetFaceData(turned.dense.data(), turned.landmarks.data(), 1, kWidth, kHeight, nullptr, nullptr);
    // The result is in radians, about 0.1745 for 10 degrees. With y pointing down, this rotation
    // is clockwise on the screen, which fixes the sign: clockwise is positive.
    EXPECT_NEAR(m.GetReferenceOffsets(1, 2), a, 1e-3);
    EXPECT_NEAR(m.GetReferenceOffsets(0, 1), a, 1e-3);
}

// ---- failures and edges -------------------------------------------------------------------

TEST_F(FaceMaskTest, BadFaceDataKeepsThePreviousFace) {
    masks.SetFaceData(nullptr, face.landmarks.data(), 1, kWidth, kHeight, nullptr, nullptr);
    masks.SetFaceData(face.dense.data(), face.landmarks.data(), 0, kWidth, kHeight, nullptr, nullptr);
    masks.SetFaceData(face.dense.data(), face.landmarks.data(), 1, 0, kHeight, nullptr, nullptr);
    // After a null pointer, a face count of 0 and a width of 0, the first face is still in place
    // along with its radii, although these calls passed null for the radii.
    EXPECT_EQ(masks.FaceCount(), 1);
    EXPECT_EQ(masks.ImageWidth(), kWidth);
    EXPECT_FLOAT_EQ(masks.EyeRadius1(0), 6.0f);
    // More than five faces are cut to five.
    std::vector<float> denses, marks;
    // Several faces are passed as one block after another, 310 pairs each for the dense points and
    // 106 pairs each for the landmarks.
    for (int f = 0; f < 7; ++f) {
        denses.insert(denses.end(), face.dense.begin(), face.dense.end());
        marks.insert(marks.end(), face.landmarks.begin(), face.landmarks.end());
    }
    CCalFaceMask many;
    many.SetFaceData(denses.data(), marks.data(), 7, kWidth, kHeight, nullptr, nullptr);
    EXPECT_EQ(many.FaceCount(), 5);
    EXPECT_TRUE(many.SetCurrentFace(4));
    // After the cut to five, the valid indices are 0 to 4.
    EXPECT_FALSE(many.SetCurrentFace(5));
    CCalFaceMask empty;
    EXPECT_EQ(empty.CurrentFace(), -1);
    EXPECT_EQ(empty.FaceCount(), 0);
    MaskBox box;
    EXPECT_FALSE(empty.CalcLipMask(box, false));
    masks.CalcFaceHullMask(nullptr, kWidth, kHeight, 47);  // nothing to write into
}

TEST(FaceMaskEdges, AFaceOutsideTheImageGivesNoMaskAndAtTheBorderAClampedBox) {
    const SyntheticFace outside = SyntheticFace::Make(2000.0f, 0.0f);
    CCalFaceMask m;
    m.SetFaceData(outside.dense.data(), outside.landmarks.data(), 1, kWidth, kHeight, nullptr, nullptr);
    MaskBox box;
    EXPECT_FALSE(m.CalcLipMask(box, true));
    EXPECT_FALSE(m.CalcBlurredRectMask(box, 0));

    // The face moved so that its mouth crosses the left border.
    const SyntheticFace border = SyntheticFace::Make(-200.0f, 0.0f);
    // Uses the same object again: the new data replaces the outside face, so the empty results
    // above do not stick.
    m.SetFaceData(border.dense.data(), border.landmarks.data(), 1, kWidth, kHeight, nullptr, nullptr);
    MaskBytes lips = m.CalcLipMask(box, false);
    ASSERT_TRUE(lips);
    EXPECT_EQ(box.left, 0);
    // Follows from the inclusive right edge once left is held at 0: a right edge of 30 gives a
    // width of 31.
    EXPECT_EQ(box.width, box.right + 1);
}

// ---- feature-free mask and template quad --------------------------------------------------

TEST_F(FaceMaskTest, FeatureFreeMaskIsZeroOnEyesBrowsAndMouth) {
    // The start value 7 is neither 0 nor 255, so a pixel the call fails to write shows up as a
    // mismatch; the whole mask has to be filled, not just the regions.
    std::vector<uint8_t> mask(size_t(kWidth) * kHeight, 7);
    ASSERT_TRUE(FillEyebrowPolygons(face.dense.data(), kWidth, kHeight, mask.data()));
    std::vector<std::vector<Vector2>> regions = {
        Points(face, {0, 1, 2, 3, 4, 5, 9, 8, 7, 6}), Points(face, {10, 11, 12, 13, 14, 15, 19, 18, 17, 16}),
        Range(face, 20, 10),  // brows run round: upper edge, then the lower edge back
        Range(face, 30, 10),
        Points(face, {50, 51, 52, 53, 54, 55, 56, 57, 58, 79, 78, 77, 76, 75, 74, 73})};
    std::string first;
    EXPECT_EQ(Compare(mask.data(), kWidth, kHeight, 0, 0,
                      [&](double x, double y) {
                          for (const auto& r : regions)
                              if (InsideEvenOdd(r, x, y)) return 0;
                          return 255;
                      },
                      regions, 1.0, 0, &first),
              0)
        << first;
}

TEST(FeatureFreeMask, RefusesBadArgumentsAndIsWhiteForAFaceOutside) {
    const SyntheticFace outside = SyntheticFace::Make(-3000.0f, -3000.0f);
    std::vector<uint8_t> mask(size_t(kWidth) * kHeight, 3);
    EXPECT_FALSE(FillEyebrowPolygons(nullptr, kWidth, kHeight, mask.data()));
    EXPECT_FALSE(FillEyebrowPolygons(outside.dense.data(), kWidth, kHeight, nullptr));
    EXPECT_FALSE(FillEyebrowPolygons(outside.dense.data(), 0, kHeight, mask.data()));
    EXPECT_FALSE(FillEyebrowPolygons(outside.dense.data(), kWidth, -1, mask.data()));
    // The four refused calls leave the buffer as it was.
    EXPECT_EQ(mask[0], 3);
    // A face outside the image is valid input here: the call succeeds and the mask is 255
    // throughout, unlike CalcLipMask, which returns no mask for such a face.
    ASSERT_TRUE(FillEyebrowPolygons(outside.dense.data(), kWidth, kHeight, mask.data()));
    for (uint8_t v : mask) ASSERT_EQ(v, 255);
}

TEST(MapPointsByMLS, EqualControlsLeaveThePointsWhereTheScalingPutsThem) {
    float source[20], target[20];
    // Ten control points in two rows of five, with i / 5 as the row. The i % 3 term keeps the rows
    // from being straight lines: point 7 is at (0.38, 0.41). The targets are the same points
    // multiplied by 1000 and 1500.
    for (int i = 0; i < 10; ++i) {
        source[2 * i] = 0.3f + 0.04f * float(i % 5);
        source[2 * i + 1] = 0.35f + 0.05f * float(i / 5) + 0.01f * float(i % 3);
        target[2 * i] = source[2 * i] * 1000.0f;
        target[2 * i + 1] = source[2 * i + 1] * 1500.0f;
    }
    const float points[4] = {0.41f, 0.38f, 0.55f, 0.6f};
    float out[4] = {};
    // As the targets are a pure scaling of the sources, the mapping must reduce to that scaling:
    // (0.41, 0.38) gives (410, 570) and (0.55, 0.6) gives (550, 900).
    EXPECT_EQ(MapPointsByMLS(source, points, target, out), 2);
    EXPECT_NEAR(out[0], 410.0f, 0.05f);
    EXPECT_NEAR(out[1], 570.0f, 0.05f);
    EXPECT_NEAR(out[2], 550.0f, 0.05f);
    EXPECT_NEAR(out[3], 900.0f, 0.05f);
}

TEST(TemplateQuad, OnTheReferenceFaceTheTemplateKeepsItsRectangle) {
    // The canonical face in the reference frame itself: a template lands where it was drawn.
    std::vector<float> landmarks = FaceFixture::CanonicalLandmarks(kLandmarkCount106);
    // Replaces the fixture's values with the reference table itself, scaled to the reference
    // frame, so face and reference coincide and the mapping should change nothing.
    for (int k = 0; k < kLandmarkCount106; ++k) {
        landmarks[2 * k] = RefLandmarks106[k][0] * kReferenceFrameWidth;
        landmarks[2 * k + 1] = RefLandmarks106[k][1] * kReferenceFrameHeight;
    }
    CInterFacePoint interpolator;
    interpolator.Run(landmarks.data(), 1, kLandmarkCount106);
    std::vector<float> dense;
    for (int i = 0; i < kDensePointCount; ++i) {
        dense.push_back(interpolator.GetFacePoints(0)[i].x);
        dense.push_back(interpolator.GetFacePoints(0)[i].y);
    }
    CCalFaceMask m;
    m.SetFaceData(dense.data(), landmarks.data(), 1, 1000, 1500, nullptr, nullptr);
    for (int side : {0, 1}) {
        float quad[8] = {};
        ASSERT_TRUE(BuildTemplateRegionMask(m, quad, 300, 560, 120, 80, side));
        // Corners run from top left to top right, bottom right and bottom left. The rectangle at
        // (300, 560), 120 wide and 80 high, ends at 420 and 640.
        const float want[8] = {300, 560, 420, 560, 420, 640, 300, 640};
        for (int i = 0; i < 8; ++i) EXPECT_NEAR(quad[i], want[i], 1.0f) << "side " << side << " value " << i;
    }
    float untouched[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // Sides other than 0 and 1 are tried with 2: the call refuses it and leaves the caller's quad
    // alone.
    EXPECT_FALSE(BuildTemplateRegionMask(m, untouched, 300, 560, 120, 80, 2));
    EXPECT_EQ(untouched[0], -1.0f);

    // The same face at half size and shifted: the corners follow.
    for (float& v : landmarks) v *= 0.5f;
    for (float& v : dense) v *= 0.5f;
    // The shift has to follow the halving, otherwise the 40 would be halved too. It is applied to
    // x alone, and equally to both point sets so that they still describe one face.
    for (size_t i = 0; i < landmarks.size(); i += 2) landmarks[i] += 40.0f;
    for (size_t i = 0; i < dense.size(); i += 2) dense[i] += 40.0f;
    m.SetFaceData(dense.data(), landmarks.data(), 1, 600, 800, nullptr, nullptr);
    float quad[8] = {};
    ASSERT_TRUE(BuildTemplateRegionMask(m, quad, 300, 560, 120, 80, 0));
    // Each corner is halved and x then moved by 40: 300 becomes 190, 420 becomes 250, 560 becomes
    // 280 and 640 becomes 320. The image size of 600 x 800 is not half of the first one, so the
    // corners have to follow the face and not the image.
    const float want[8] = {190, 280, 250, 280, 250, 320, 190, 320};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(quad[i], want[i], 1.0f) << i;
}

}  // namespace
}  // namespace Orvix
