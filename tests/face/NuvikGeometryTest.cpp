// Geometry operations of the image library that the face model relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "nuvik/MathUtils.h"
#include "nuvik/Mls.h"
#include "nuvik/PoseSolver.h"
#include "nuvik/Subdiv2D.h"

#include <limits>

using nuvik::CMathUtils;
using nuvik::Vector2;

namespace {

// Checks geometry routines against answers the tests work out themselves: a known curve, affine
// map, similarity or pose is applied to points, and the routine has to reproduce or recover it
// within a tolerance. Most tests then try degenerate input such as collinear or coincident points,
// null pointers or huge values. The tests keep no common state and share only Rotate(), which
// turns a point about a centre in double precision and rounds to float at the end.
Vector2 Rotate(const Vector2& p, float degrees, const Vector2& about) {
    const double a = degrees * M_PI / 180.0;
    const double x = p.x - about.x, y = p.y - about.y;
    return Vector2(static_cast<float>(about.x + x * std::cos(a) - y * std::sin(a)),
                   static_cast<float>(about.y + x * std::sin(a) + y * std::cos(a)));
}

TEST(NuvikLagrange, ResamplesAParabolaThroughItsEndsInAnyOrientation) {
    for (float angle : {0.0f, 30.0f, 90.0f, 200.0f}) {
        // y = 0.01 (x - 50)^2 in the chord frame, from (0, 25) to (100, 25).
        Vector2 ctrl[3] = {Vector2(0, 25), Vector2(50, 0), Vector2(100, 25)};
        // At 90 degrees the curve is no longer a function of x, so the fit passes only if it works
        // along the chord between the end points.
        for (Vector2& p : ctrl) p = Rotate(p, angle, Vector2(10, 20));
        Vector2 out[11];
        ASSERT_EQ(CMathUtils::LagrangePolyfit(ctrl, 3, out, 11), 11);
        EXPECT_NEAR(out[0].x, ctrl[0].x, 1e-3);
        EXPECT_NEAR(out[10].y, ctrl[2].y, 1e-3);
        EXPECT_NEAR(out[5].x, ctrl[1].x, 1e-3);
        EXPECT_NEAR(out[5].y, ctrl[1].y, 1e-3);
        for (int k = 0; k < 11; ++k) {
            // Turning a sample back allows a check against the plain formula. Sample 3 must return
            // to x = 30, y = 0.01 * 20 * 20 = 4.
            const Vector2 back = Rotate(out[k], -angle, Vector2(10, 20));
            EXPECT_NEAR(back.x, 10.0f * k, 1e-3) << angle << " " << k;
            EXPECT_NEAR(back.y, 0.01f * (back.x - 50) * (back.x - 50), 1e-3);
        }
    }
}

TEST(NuvikLagrange, TwoPointsDivideTheSegmentAndBadInputGivesNothing) {
    const Vector2 line[2] = {Vector2(0, 0), Vector2(30, 60)};
    Vector2 out[4];
    ASSERT_EQ(CMathUtils::LagrangePolyfit(line, 2, out, 4), 4);
    // Four samples cut the segment into thirds: (0, 0), (10, 20), (20, 40), (30, 60).
    EXPECT_NEAR(out[1].x, 10.0f, 1e-4);
    EXPECT_NEAR(out[2].y, 40.0f, 1e-4);
    EXPECT_EQ(CMathUtils::LagrangePolyfit(nullptr, 2, out, 4), 0);
    // A single output point could not hold both ends, so the call is refused.
    EXPECT_EQ(CMathUtils::LagrangePolyfit(line, 2, out, 1), 0);
    // Coincident ends: the chord length is kept at 0.001, nothing becomes NaN.
    const Vector2 same[3] = {Vector2(5, 5), Vector2(6, 5), Vector2(5, 5)};
    ASSERT_EQ(CMathUtils::LagrangePolyfit(same, 3, out, 4), 4);
    for (const Vector2& p : out) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(NuvikSmoothLines, CountsSegmentsAndPassesThroughTheControlPoints) {
    const Vector2 ctrl[7] = {Vector2(0, 0), Vector2(10, 5), Vector2(20, 8), Vector2(30, 9),
                             Vector2(40, 8), Vector2(50, 5), Vector2(60, 0)};
    // With a null output only the count is returned, so a caller can size its buffer first: 6
    // segments of 6 steps plus the last point make 37.
    EXPECT_EQ(CMathUtils::SmoothLines2(ctrl, 7, 0.5f, 6, nullptr), 37);
    std::vector<Vector2> out(37);
    ASSERT_EQ(CMathUtils::SmoothLines2(ctrl, 7, 0.5f, 6, out.data()), 37);
    // With 6 steps to a segment, control point k is sample 6 * k.
    for (int k = 0; k < 7; ++k) {
        EXPECT_NEAR(out[static_cast<size_t>(6 * k)].x, ctrl[k].x, 1e-4);
        EXPECT_NEAR(out[static_cast<size_t>(6 * k)].y, ctrl[k].y, 1e-4);
    }
    // Sample 15 is halfway between sample 12 at (20, 8) and sample 18 at (30, 9).
    EXPECT_GT(out[15].y, 8.0f);  // between 20,8 and 30,9 the curve stays above the lower end
    EXPECT_EQ(CMathUtils::SmoothLines2(ctrl, 1, 0.5f, 6, nullptr), 0);
}

TEST(NuvikAffine, RecoversAnAffineMapAndRefusesCollinearPoints) {
    const double m[6] = {1.2, -0.3, 15.0, 0.4, 0.9, -7.0};
    const Vector2 src[3] = {Vector2(0, 0), Vector2(100, 10), Vector2(20, 80)};
    Vector2 dst[3];
    CMathUtils::transform(src, 3, m, dst);
    double got[6];
    ASSERT_TRUE(CMathUtils::getAffineTransform(src, dst, got));
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[i], m[i], 1e-5);
    const Vector2 line[3] = {Vector2(0, 0), Vector2(1, 1), Vector2(2, 2)};
    EXPECT_FALSE(CMathUtils::getAffineTransform(line, dst, got));
    // A refused call still writes its output: the entries checked here read as in an identity map,
    // not as the 1.2 and 15 of the earlier result.
    EXPECT_EQ(got[0], 1.0);
    EXPECT_EQ(got[2], 0.0);
}

TEST(NuvikSegments, IntersectAndInsidePolygon) {
    struct Case { Vector2 a, b, c, d; bool meet; };
    const Case cases[] = {
        {Vector2(0, 0), Vector2(10, 10), Vector2(0, 10), Vector2(10, 0), true},   // cross
        {Vector2(0, 0), Vector2(10, 0), Vector2(10, 0), Vector2(10, 5), true},    // touch at an end
        {Vector2(0, 0), Vector2(10, 0), Vector2(0, 1), Vector2(10, 1), false},    // parallel
        {Vector2(0, 0), Vector2(10, 0), Vector2(5, 0), Vector2(15, 0), true},     // overlap
        {Vector2(0, 0), Vector2(4, 4), Vector2(5, 5), Vector2(9, 0), false},      // apart
    };
    for (const Case& c : cases) EXPECT_EQ(CMathUtils::intersect(c.a, c.b, c.c, c.d), c.meet);
    // The first corner is repeated at the end to close the outline, so four corners take five
    // entries.
    const Vector2 square[5] = {Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(0, 10),
                               Vector2(0, 0)};
    EXPECT_TRUE(CMathUtils::InsidePolygon(square, 5, 5, 5));
    EXPECT_FALSE(CMathUtils::InsidePolygon(square, 5, 15, 5));
    EXPECT_FALSE(CMathUtils::InsidePolygon(square, 5, -1, 5));
    EXPECT_FALSE(CMathUtils::InsidePolygon(nullptr, 5, 5, 5));
}

TEST(NuvikMls, ReproducesAGlobalAffineMapAndHitsControlPoints) {
    const float srcX[4] = {0, 100, 100, 0}, srcY[4] = {0, 0, 80, 80};
    float dstX[4], dstY[4];
    const auto map = [](float x, float y, float& ox, float& oy) {
        ox = 1.1f * x + 0.2f * y + 30.0f;
        oy = -0.3f * x + 0.9f * y + 5.0f;
    };
    for (int i = 0; i < 4; ++i) map(srcX[i], srcY[i], dstX[i], dstY[i]);
    // The points include one on a control point, (0, 0), where distance weights would divide by
    // zero, and one outside the control rectangle, (130, -20).
    float px[5] = {50, 10, 90, 0, 130}, py[5] = {40, 70, 5, 0, -20};
    float ox[5], oy[5];
    // The call takes y before x in every pair, for points, sources, targets and results alike. A
    // swapped pair would still compile.
    ASSERT_TRUE(nuvik::MLS::MLSD2DpointsDefAffine(py, px, 5, srcY, srcX, dstY, dstX, 4, oy, ox));
    for (int k = 0; k < 5; ++k) {
        float ex, ey;
        // For (50, 40) the map gives x = 55 + 8 + 30 = 93 and y = -15 + 36 + 5 = 26.
        map(px[k], py[k], ex, ey);
        EXPECT_NEAR(ox[k], ex, 1e-3);
        EXPECT_NEAR(oy[k], ey, 1e-3);
    }
    // A non-affine move: control points still go exactly to their targets.
    dstX[2] += 25.0f;
    ASSERT_TRUE(nuvik::MLS::MLSD2DpointsDefAffine(srcY, srcX, 4, srcY, srcX, dstY, dstX, 4, oy, ox));
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(ox[i], dstX[i]);
    EXPECT_FALSE(nuvik::MLS::MLSD2DpointsDefAffine(py, px, 5, srcY, srcX, dstY, nullptr, 4, oy, ox));
}

TEST(NuvikPose, SolvePnPRecoversAKnownPose) {
    const double object[6][3] = {{-60, -60, 16}, {60, -60, 16}, {0, 0, -25},
                                 {-28, 32, 11}, {28, 32, 11}, {0, 75, 2}};
    // Axis times angle in radians: the length is about 0.274, a turn of nearly 16 degrees.
    const double rvec[3] = {0.1, -0.25, 0.05};
    const double tvec[3] = {10, -20, 900};
    double rot[9];
    nuvik::RodriguesV2M(rvec, rot);
    const double f = 800, cx = 320, cy = 240;
    double image[12];
    for (int i = 0; i < 6; ++i) {
        double p[3];
        for (int r = 0; r < 3; ++r)
            p[r] = rot[3 * r] * object[i][0] + rot[3 * r + 1] * object[i][1] +
                   rot[3 * r + 2] * object[i][2] + tvec[r];
        // Divides by depth and adds the image centre. The object's origin, at camera position (10,
        // -20, 900), would land at x = 800 * 10 / 900 + 320, about 328.9.
        image[2 * i] = f * p[0] / p[2] + cx;
        image[2 * i + 1] = f * p[1] / p[2] + cy;
    }
    const double camera[9] = {f, 0, cx, 0, f, cy, 0, 0, 1};
    double r[3], t[3];
    ASSERT_TRUE(nuvik::SolvePnP(6, &object[0][0], image, camera, r, t));
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(r[i], rvec[i], 1e-4);
        EXPECT_NEAR(t[i], tvec[i], 1e-2);
    }
    // Three points are too few for this solver and must be refused.
    EXPECT_FALSE(nuvik::SolvePnP(3, &object[0][0], image, camera, r, t));
    // From a nearby guess the refinement reaches the same pose; a guess behind the camera
    // makes the solver start from scratch.
    for (const double dz : {60.0, -1800.0}) {
        // rg and tg carry the guess in and the result out, so they are set anew for each run. With
        // dz = -1800 the guessed depth is 900 - 1800 = -900.
        double rg[3] = {rvec[0] + 0.08, rvec[1] - 0.1, rvec[2] + 0.05};
        double tg[3] = {tvec[0] + 15, tvec[1] - 10, tvec[2] + dz};
        ASSERT_TRUE(nuvik::SolvePnP(6, &object[0][0], image, camera, rg, tg, true));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(rg[i], rvec[i], 1e-4) << dz;
            EXPECT_NEAR(tg[i], tvec[i], 1e-2) << dz;
        }
    }
    const double quarter[3] = {0, 0, M_PI / 2};
    // A quarter turn about z takes the x axis onto the y axis, so the first column is (0, 1, 0).
    // This fixes the sign convention and the row-major layout.
    nuvik::RodriguesV2M(quarter, rot);
    EXPECT_NEAR(rot[0], 0.0, 1e-12);
    EXPECT_NEAR(rot[1], -1.0, 1e-12);
    EXPECT_NEAR(rot[3], 1.0, 1e-12);
}

TEST(NuvikPose, PosEstimatorFitsASimilarity) {
    const Vector2 src[4] = {Vector2(0, 0), Vector2(100, 0), Vector2(100, 50), Vector2(0, 50)};
    Vector2 dst[4];
    for (int i = 0; i < 4; ++i) {
        const Vector2 r = Rotate(src[i], 25.0f, Vector2(0, 0));
        // Scales by 1.5 and shifts after the turn: (100, 0) turns to about (90.6, 42.3) and ends
        // near (175.9, 53.4).
        dst[i] = Vector2(r.x * 1.5f + 40.0f, r.y * 1.5f - 10.0f);
    }
    nuvik::PosEstimator pose;
    ASSERT_TRUE(pose.Run(4, src, dst));
    Vector2 out[4];
    pose.GetPoints(4, src, out);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(out[i].x, dst[i].x, 1e-3);
        EXPECT_NEAR(out[i].y, dst[i].y, 1e-3);
    }
    nuvik::PosEstimator degenerate;
    const Vector2 same[2] = {Vector2(3, 3), Vector2(3, 3)};
    // Coincident source points determine neither an angle nor a scale, so the fit must fail.
    EXPECT_FALSE(degenerate.Run(2, same, dst));
}

TEST(NuvikSubdiv, HugeAndNonFiniteCoordinatesAreRefusedNotOverflowed) {
    const float huge = 1e30f;
    nuvik::Subdiv2D subdiv(nuvik::OvRectF(-huge, -huge, 2 * huge, 2 * huge));
    EXPECT_EQ(subdiv.insert(Vector2(0, 0)), 0);
    EXPECT_EQ(subdiv.insert(Vector2(huge, huge)), -1);
    // An infinite width must not spoil an ordinary point, which still gets index 0.
    nuvik::Subdiv2D infinite(nuvik::OvRectF(0, 0, std::numeric_limits<float>::infinity(), 10));
    EXPECT_EQ(infinite.insert(Vector2(5, 5)), 0);

    nuvik::CUniquePointSet unique(0.01f);
    // In steps of 0.01 this coordinate is 1e32, beyond any 64-bit integer. Equal points must still
    // match, and points of opposite sign must stay apart.
    EXPECT_EQ(unique.Add(Vector2(huge, -huge)), 0);
    EXPECT_EQ(unique.Add(Vector2(huge, -huge)), 0);
    EXPECT_EQ(unique.Add(Vector2(-huge, huge)), 1);
}

TEST(NuvikSubdiv, TriangulatesInsertedPointsByIndex) {
    nuvik::Subdiv2D subdiv(nuvik::OvRectF(-10, -10, 120, 120));
    const Vector2 pts[5] = {Vector2(0, 0), Vector2(100, 0), Vector2(100, 100), Vector2(0, 100),
                            Vector2(50, 50)};
    // insert() returns the running number of the point, which the triangle list uses later.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(subdiv.insert(pts[i]), i);
    EXPECT_EQ(subdiv.insert(Vector2(500, 500)), -1);
    std::vector<int> tri;
    subdiv.getTrianglePointListt(tri);
    int valid = 0;
    std::set<int> used;
    for (size_t t = 0; t + 2 < tri.size(); t += 3) {
        // A negative entry means that this corner is not an inserted point, so the triangle is not
        // counted.
        if (tri[t] < 0 || tri[t + 1] < 0 || tri[t + 2] < 0) continue;
        ++valid;
        for (int k = 0; k < 3; ++k) used.insert(tri[t + k]);
    }
    // The centre point splits the square into four triangles, and together they use all five
    // points.
    EXPECT_EQ(valid, 4);
    EXPECT_EQ(used.size(), 5u);

    nuvik::CUniquePointSet unique(0.01f);
    EXPECT_EQ(unique.Add(Vector2(1, 1)), 0);
    EXPECT_EQ(unique.Add(Vector2(2, 1)), 1);
    EXPECT_EQ(unique.Add(Vector2(1.005f, 1)), 0);
    // The offsets from (2, 1) are 0.005 and 0.009. Each is below 0.01 although the straight
    // distance is about 0.0103, so a match does not require the straight distance to stay within
    // the tolerance.
    EXPECT_EQ(unique.Add(Vector2(1.995f, 1.009f)), 1);  // across a cell border
    EXPECT_EQ(unique.Size(), 2);
    // A coordinate that is not a number matches no stored point and gets the next number, whereas
    // the subdivision refuses it.
    EXPECT_EQ(unique.Add(Vector2(std::nanf(""), 1)), 2);
    EXPECT_EQ(subdiv.insert(Vector2(std::nanf(""), 5)), -1);
}

TEST(NuvikBoxes, HullAndBoundingBox) {
    const Vector2 pts[5] = {Vector2(0, 0), Vector2(10, 0), Vector2(5, 3), Vector2(10, 8),
                            Vector2(0, 8)};
    Vector2 hull[5];
    // (5, 3) lies inside the rectangle formed by the other four points, so the hull leaves it out.
    EXPECT_EQ(CMathUtils::CalcConvexHull(pts, 5, hull), 4);
    const nuvik::OvRectF box = CMathUtils::GetOutSideRect(pts, 5);
    EXPECT_FLOAT_EQ(box.width, 10.0f);
    EXPECT_FLOAT_EQ(box.height, 8.0f);
    // The difference is (3, 4) with length 5, which gives (0.6, 0.8).
    const Vector2 u = CMathUtils::CalcUnitVector(Vector2(1, 1), Vector2(4, 5));
    EXPECT_FLOAT_EQ(u.x, 0.6f);
    EXPECT_FLOAT_EQ(u.y, 0.8f);
}

}  // namespace
