// The 106-point face contour of 77 tracked landmarks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "face/FaceContour.h"
#include "FaceFixtures.h"

namespace Orvix {
namespace {

using nuvik::Vector2;

// Runs the builder on an output filled with a marker value that no real coordinate here takes, so
// a slot that was never written can be recognised afterwards. The output holds x and y in turn for
// each contour point.
std::vector<float> Contour(const std::vector<float>& landmarks) {
    std::vector<float> out(2 * kFaceContourPointCount, -12345.0f);
    BuildFaceContour(landmarks.data(), out.data());
    return out;
}

// Shortest distance from (x, y) to the segments of the line. Each segment is measured at the foot
// of the perpendicular, held between its two ends. A line with fewer than two points has no
// segment and gives 1e30.
double DistanceToPolyline(const std::vector<Vector2>& line, double x, double y) {
    double best = 1e30;
    for (size_t i = 1; i < line.size(); ++i) {
        const double ax = line[i - 1].x, ay = line[i - 1].y, dx = line[i].x - ax, dy = line[i].y - ay;
        const double len2 = dx * dx + dy * dy;
        // For the segment (0, 0) to (10, 0) and the point (12, 3), t is 120 / 100 = 1.2 and is cut
        // to 1, which gives the distance to the end point, about 3.6. A segment of no length takes
        // t = 0 to avoid dividing by zero.
        double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0.0;
        t = std::min(1.0, std::max(0.0, t));
        best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
    }
    return best;
}

TEST(HermiteRun, EndsOnTheLastControlAndPassesTheMiddleOne) {
    const std::vector<Vector2> run = HermiteRun(Vector2(0, 0), Vector2(10, 5), Vector2(20, 0), 3, 0.5f);
    // Three points for each of the two spans. The first control is not part of the run, so the
    // middle control is at index 2 and the last at index 5.
    ASSERT_EQ(run.size(), 6u);
    EXPECT_FLOAT_EQ(run[2].x, 10.0f);
    EXPECT_FLOAT_EQ(run[2].y, 5.0f);
    EXPECT_FLOAT_EQ(run[5].x, 20.0f);
    EXPECT_FLOAT_EQ(run[5].y, 0.0f);
    // Straight controls give points on the line, evenly advancing in x.
    const std::vector<Vector2> line = HermiteRun(Vector2(0, 0), Vector2(10, 10), Vector2(20, 20), 4, 0.5f);
    for (size_t i = 0; i < line.size(); ++i) EXPECT_NEAR(line[i].x, line[i].y, 1e-4) << i;
    for (size_t i = 1; i < line.size(); ++i) EXPECT_GT(line[i].x, line[i - 1].x);
}

TEST(FaceContour, JawRunsInOrderAlongTheFaceOutline) {
    // This transform shifts, shrinks to 0.7 and turns by 24 degrees, so the checks below use
    // distances and angles rather than plain x or y order.
    const std::vector<float> lm = FaceFixture::Transformed(FaceFixture::CanonicalLandmarks(kLandmarkCount77),
                                                           FaceFixture::Transforms()[5]);
    const std::vector<float> o = Contour(lm);
    const auto L = [&lm](int k) { return Vector2(lm[2 * k], lm[2 * k + 1]); };
    const auto O = [&o](int k) { return Vector2(o[2 * k], o[2 * k + 1]); };
    // The jaw passes its landmarks at fixed places.
    const int at[][2] = {{0, 26}, {5, 27}, {10, 28}, {16, 29}, {22, 30}, {27, 31}, {32, 32}};
    // Each pair is a contour point and the landmark it must meet.
    for (const auto& p : at) {
        EXPECT_NEAR(O(p[0]).x, L(p[1]).x, 1e-3) << p[0];
        EXPECT_NEAR(O(p[0]).y, L(p[1]).y, 1e-3) << p[0];
    }
    // Every jaw point lies on the tracker's face outline (landmarks 26..32) and the
    // points run in order from one temple over the chin to the other.
    std::vector<Vector2> outline;
    for (int k = 26; k <= 32; ++k) outline.push_back(L(k));
    // Temple to temple, so that the tolerance below grows and shrinks with the face.
    const double faceWidth = FaceFixture::Distance(L(26), L(32));
    const Vector2 centre = L(21);
    double previous = -1e9;
    for (int i = 0; i <= 32; ++i) {
        EXPECT_LT(DistanceToPolyline(outline, O(i).x, O(i).y), 0.03 * faceWidth) << i;
        // Angle about the nose, measured from the first jaw point, grows along the jaw.
        const double a0 = std::atan2(L(26).y - centre.y, L(26).x - centre.x);
        // atan2 jumps by a full turn at the negative x axis, so the difference is brought back by
        // adding 2 pi: -3.0 - 3.0 = -6.0 becomes about 0.28. The small slack in the loop keeps the
        // first point near 0 when rounding makes it slightly negative.
        double a = a0 - std::atan2(O(i).y - centre.y, O(i).x - centre.x);
        while (a < -1e-6) a += 2 * M_PI;
        if (i > 0) {
            EXPECT_GT(a, previous) << i;
        }
        previous = a;
    }
}

TEST(FaceContour, CopiedPointsAreExactAndEveryPointIsWritten) {
    const std::vector<float> lm = FaceFixture::Transformed(FaceFixture::CanonicalLandmarks(kLandmarkCount77),
                                                           FaceFixture::Transforms()[3]);
    const std::vector<float> o = Contour(lm);
    for (float v : o) EXPECT_NE(v, -12345.0f);
    // Pairs of contour point and source landmark. Landmarks 22 and 24 each feed two contour
    // points: 86 and 98, 92 and 102.
    const int copies[][2] = {{0, 26},  {22, 30}, {33, 0},  {38, 2},  {46, 9},  {59, 8},  {51, 4},
                             {69, 17}, {61, 15}, {74, 21}, {77, 18}, {80, 19}, {83, 20}, {86, 22},
                             {87, 33}, {88, 34}, {89, 23}, {90, 35}, {91, 36}, {92, 24}, {94, 37},
                             {95, 25}, {96, 38}, {98, 22}, {99, 39}, {100, 40}, {101, 41},
                             {102, 24}, {103, 42}, {104, 43}, {105, 44}};
    for (const auto& c : copies) {
        // Compared exactly, since a copied coordinate goes through no arithmetic; the computed
        // points further down get a tolerance.
        EXPECT_EQ(o[2 * c[0]], lm[2 * c[1]]) << c[0];
        EXPECT_EQ(o[2 * c[0] + 1], lm[2 * c[1] + 1]) << c[0];
    }
    // Eye centres are the means of the four eye points.
    EXPECT_NEAR(o[2 * 60], (lm[8] + lm[10] + lm[12] + lm[14]) * 0.25f, 1e-3);
    // The point extrapolated beyond the first brow: X = L2 + 0.9 (L1 - L3).
    EXPECT_NEAR(o[2 * 37], lm[4] + 0.9f * (lm[2] - lm[6]), 1e-3);
}

TEST(FaceContour, AllLandmarksAtOnePlaceGiveOnePlace) {
    const std::vector<float> lm(2 * kLandmarkCount77, 0.0f);
    std::vector<float> same(2 * kLandmarkCount77);
    for (size_t i = 0; i < same.size(); i += 2) {
        same[i] = 123.5f;
        same[i + 1] = -7.25f;
    }
    // With all landmarks together every curve span has zero length. A division by such a length
    // would give NaN, which fails the comparisons below.
    const std::vector<float> o = Contour(same);
    for (int i = 0; i < kFaceContourPointCount; ++i) {
        EXPECT_NEAR(o[2 * i], 123.5f, 1e-3) << i;
        EXPECT_NEAR(o[2 * i + 1], -7.25f, 1e-3) << i;
    }
    (void)lm;
}

TEST(FaceContour, NullArgumentsLeaveTheOutputUntouched) {
    std::vector<float> out(2 * kFaceContourPointCount, 4.0f);
    // The output keeps its fill of 4, so a missing input must be noticed before anything is
    // written.
    BuildFaceContour(nullptr, out.data());
    for (float v : out) ASSERT_EQ(v, 4.0f);
    const std::vector<float> lm = FaceFixture::CanonicalLandmarks(kLandmarkCount77);
    BuildFaceContour(lm.data(), nullptr);  // no crash, nothing to write
}

}  // namespace
}  // namespace Orvix
