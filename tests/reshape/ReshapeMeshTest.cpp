// Warp meshes of the reshape types, checked against values worked out by hand from the
// weight tables and formulas of each mesh (GL-free).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "reshape/ContourPullMesh.h"
#include "reshape/ContourScaleMesh.h"
#include "reshape/EyeRingMesh.h"
#include "reshape/EyeScaleMesh.h"
#include "reshape/EyeShapeMesh.h"
#include "reshape/EyeStripMesh.h"
#include "reshape/FaceMesh.h"
#include "reshape/FaceOutlineMesh.h"
#include "reshape/ForeheadArcMesh.h"
#include "reshape/JawContourMesh.h"
#include "reshape/JawLiftMesh.h"
#include "reshape/JawPullMesh.h"
#include "reshape/JawStretchMesh.h"
#include "reshape/LowerFaceMesh.h"
#include "reshape/NoseMesh.h"
#include "reshape/NoseShapeMesh.h"
#include "reshape/MeshGeometry.h"
#include "reshape/MouthMlsMesh.h"
#include "reshape/MouthRegionMesh.h"
#include "reshape/MouthShapeMesh.h"
#include "nuvik/MlsRigid.h"
#include "reshape/ReshapeTypes.h"
#include "ReshapeTestFaces.h"

namespace Orvix {

using namespace Reshape;  // mesh points and the shared mesh routines
namespace {

using Test::At;
using Test::ReferenceDenseFace;

constexpr float kEps = 1e-3f;

nuvik::Vector2 MeshSource(const Reshape::FaceMesh& m, int i) { return {m.sourcePoints[2 * i], m.sourcePoints[2 * i + 1]}; }
nuvik::Vector2 MeshTarget(const Reshape::FaceMesh& m, int i) { return {m.targetPoints[2 * i], m.targetPoints[2 * i + 1]}; }

void ExpectNear(nuvik::Vector2 actual, nuvik::Vector2 expected, float eps, const char* what, int i) {
    EXPECT_NEAR(actual.x, expected.x, eps) << what << " " << i;
    EXPECT_NEAR(actual.y, expected.y, eps) << what << " " << i;
}

void ExpectValidTriangles(const Reshape::FaceMesh& m) {
    ASSERT_GT(m.indexCount, 0);
    EXPECT_EQ(m.indexCount % 3, 0);
    for (int k = 0; k < m.indexCount; ++k) ASSERT_LT(m.indices[k], m.pointCount) << k;
}

TEST(FaceMeshTest, ResetZeroesEverythingReleaseKeepsReserved) {
    Reshape::FaceMesh mesh;
    mesh.sourcePoints = new float[4];
    mesh.targetPoints = new float[4];
    mesh.extraPoints = new float[2];
    mesh.indices = new uint16_t[3];
    mesh.pointCount = 2;
    mesh.indexCount = 3;
    mesh.reserved[0] = {1.0f, 2.0f};
    mesh.Release();
    EXPECT_EQ(mesh.sourcePoints, nullptr);
    EXPECT_EQ(mesh.extraPoints, nullptr);
    EXPECT_EQ(mesh.indices, nullptr);
    EXPECT_EQ(mesh.pointCount, 0);
    EXPECT_EQ(mesh.indexCount, 0);
    EXPECT_EQ(mesh.reserved[0].x, 1.0f);
    mesh.Reset();
    EXPECT_EQ(mesh.reserved[0].x, 0.0f);
    EXPECT_EQ(mesh.reserved[0].y, 0.0f);
}

// Every builder refuses a missing face or record and attaches nothing.
TEST(ReshapeMeshTest, NullInputBuildsNothing) {
    const std::vector<float> dense = ReferenceDenseFace(0.3f, 10.0f, 10.0f);
    Reshape::MeshFaceInput face;
    face.points = dense.data();
    Reshape::MeshFaceInput noPoints;
    for (ReshapeMeshBuilder builder :
         {BuildContourSlimMesh, BuildJawAngleWidenMesh, BuildJawWidenChinMesh, BuildLowerJawNarrowMesh,
          BuildJawLiftMesh, BuildJawPullMesh, BuildJawPullWideMesh, BuildEyeHeightenMesh,
          BuildEyeCornerRaiseMesh, BuildEyeCornerRaiseMesh2, BuildEyeCornerLowerMesh,
          BuildEyeCornerLowerMesh2, BuildFaceMesh1305, BuildFaceMesh1307, BuildFaceMesh1308,
          BuildFaceMesh1310, BuildFaceMesh2100, BuildFaceMesh2101, BuildFaceMesh2104, BuildFaceMesh2105,
          BuildFaceMesh2400, BuildFaceMesh2111, BuildEyeShapeMesh, BuildNoseShapeMesh, BuildMouthShapeMesh,
          BuildMouthMlsMesh, BuildFaceOutlineMesh, BuildFaceMesh1311, BuildFaceMesh2102, BuildFaceMesh1306, BuildFaceMesh1309, BuildEyeScaleMesh, BuildEyeScaleMesh2, BuildEyeRatioEnlargeMesh}) {
        Reshape::FaceMesh mesh;
        EXPECT_FALSE(builder(&noPoints, &mesh, {1.0f, 1.0f}));
        EXPECT_FALSE(builder(nullptr, &mesh, {1.0f, 1.0f}));
        EXPECT_FALSE(builder(&face, nullptr, {1.0f, 1.0f}));
        EXPECT_EQ(mesh.sourcePoints, nullptr);
        EXPECT_EQ(mesh.pointCount, 0);
        EXPECT_EQ(mesh.indexCount, 0);
    }
}

// Contour scale meshes: every third point of the smoothed contour is a contour landmark,
// so contour point i is drawn at C + (L[K[i]] - C) x ((W[i] - 1) x s + 1).
struct ContourCase {
    int type;
    ReshapeMeshBuilder builder;
    float p0;
    float s;           // strength the builder uses
    int entry;         // contour entry
    int dense;         // its dense index
    float weight;      // table value of the entry (hand-copied)
};

class ContourScaleTest : public ::testing::TestWithParam<ContourCase> {};

TEST_P(ContourScaleTest, ContourPointMovesByItsWeight) {
    const ContourCase& c = GetParam();
    // A frontal face: the turn correction changes the weights by the ratio of two mirror
    // distances, which the reference face keeps at 1 within 1e-3.
    const std::vector<float> dense = ReferenceDenseFace(0.3f, 20.0f, 15.0f);
    Reshape::MeshFaceInput face;
    face.points = dense.data();
    Reshape::FaceMesh mesh;
    ASSERT_TRUE(c.builder(&face, &mesh, {c.p0}));
    ExpectValidTriangles(mesh);
    ASSERT_EQ(mesh.pointCount % 3, 0);
    const int n = mesh.pointCount / 3;
    const nuvik::Vector2 centre = At(dense.data(), 48);
    const nuvik::Vector2 landmark = At(dense.data(), c.dense);
    const float f = (c.weight - 1.0f) * c.s + 1.0f;
    const nuvik::Vector2 expected(centre.x + (landmark.x - centre.x) * f,
                                  centre.y + (landmark.y - centre.y) * f);
    const float turnSlack = std::fabs(landmark.x - centre.x) * 2e-3f + kEps;
    ExpectNear(MeshSource(mesh, 3 * c.entry), landmark, kEps, "source", c.entry);
    ExpectNear(MeshTarget(mesh, 3 * c.entry), expected, turnSlack, "target", c.entry);
    // Rings 1 and 2 are fixed (same in both arrays) and follow the contour rings.
    for (int i = 0; i < n; ++i) {
        ExpectNear(MeshSource(mesh, n + i), MeshTarget(mesh, n + i), 0.0f, "ring 1", i);
        ExpectNear(MeshSource(mesh, 2 * n + i), MeshTarget(mesh, 2 * n + i), 0.0f, "ring 2", i);
        const nuvik::Vector2 t0 = MeshTarget(mesh, i), s0 = MeshSource(mesh, i);
        ExpectNear(MeshSource(mesh, n + i),
                   {centre.x + (t0.x - centre.x) * 1.25f, centre.y + (t0.y - centre.y) * 1.25f}, kEps, "ring 1 place", i);
        ExpectNear(MeshSource(mesh, 2 * n + i),
                   {centre.x + (s0.x - centre.x) * 0.8f, centre.y + (s0.y - centre.y) * 0.8f}, kEps, "ring 2 place", i);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ContourScaleTest,
    ::testing::Values(
        ContourCase{1104, BuildContourSlimMesh, 1.0f, 1.0f, 6, 93, 0.94f},   // 6 % in
        ContourCase{1104, BuildContourSlimMesh, 2.0f, 2.0f, 8, 95, 0.955f},  // 9 % in
        ContourCase{1104, BuildContourSlimMesh, 1.0f, 1.0f, 11, 98, 1.0f},   // chin tip fixed
        ContourCase{1104, BuildContourSlimMesh, -1.0f, 0.0f, 6, 93, 0.94f},  // negative: none
        ContourCase{1105, BuildJawAngleWidenMesh, 0.0f, 1.0f, 6, 93, 1.1f},  // acts as 1
        ContourCase{1105, BuildJawAngleWidenMesh, 0.5f, 1.0f, 16, 103, 1.1f},
        ContourCase{1105, BuildJawAngleWidenMesh, 2.0f, 2.0f, 5, 92, 1.09f},
        ContourCase{1106, BuildJawWidenChinMesh, 1.0f, 1.0f, 11, 98, 0.97f},
        ContourCase{2103, BuildJawWidenChinMesh, 1.0f, 1.0f, 10, 97, 0.96f},
        ContourCase{1304, BuildLowerJawNarrowMesh, 1.0f, 1.0f, 9, 96, 0.93f},
        ContourCase{1304, BuildLowerJawNarrowMesh, 1.0f, 1.0f, 6, 93, 1.04f},
        ContourCase{1306, BuildFaceMesh1306, 1.0f, 1.0f, 9, 96, 0.94f},     // 6 % beside the chin
        ContourCase{1306, BuildFaceMesh1306, 2.0f, 2.0f, 13, 100, 0.94f},   // extrapolated: 0.88
        ContourCase{1306, BuildFaceMesh1306, 1.0f, 1.0f, 11, 98, 0.98f},
        ContourCase{1309, BuildFaceMesh1309, 1.0f, 1.0f, 6, 93, 1.1f},
        ContourCase{1309, BuildFaceMesh1309, -2.0f, 0.0f, 6, 93, 1.1f}));

TEST(ContourScaleMeshTest, ZeroStrengthIsIdentityAndCentreNeverIndexed) {
    const std::vector<float> dense = ReferenceDenseFace(0.3f, 20.0f, 15.0f);
    Reshape::MeshFaceInput face;
    face.points = dense.data();
    for (ReshapeMeshBuilder builder : {BuildContourSlimMesh, BuildJawWidenChinMesh, BuildLowerJawNarrowMesh,
                                       BuildFaceMesh1306, BuildFaceMesh1309}) {
        Reshape::FaceMesh mesh;
        ASSERT_TRUE(builder(&face, &mesh, {0.0f}));
        for (int i = 0; i < 2 * mesh.pointCount; ++i)
            ASSERT_EQ(mesh.sourcePoints[i], mesh.targetPoints[i]) << i;
        ExpectValidTriangles(mesh);  // the extra centre point (index 3n) is never used
    }
}

TEST(ContourScaleMeshTest, JawAngleWidenBelowOneActsAsOne) {
    const std::vector<float> dense = ReferenceDenseFace(0.3f, 20.0f, 15.0f);
    Reshape::MeshFaceInput face;
    face.points = dense.data();
    Reshape::FaceMesh a, b;
    ASSERT_TRUE(BuildJawAngleWidenMesh(&face, &a, {0.0f}));
    ASSERT_TRUE(BuildJawAngleWidenMesh(&face, &b, {1.0f}));
    ASSERT_EQ(a.pointCount, b.pointCount);
    for (int i = 0; i < 2 * a.pointCount; ++i) ASSERT_EQ(a.targetPoints[i], b.targetPoints[i]);
}

// A head turned so that Area(L48, L84, L98) >= Area(L48, L89, L98): entries 1..10 are
// corrected by r = |L105 - L48| / |L91 - L48|; the other side keeps the table.
TEST(ContourScaleMeshTest, TurnCorrectsOneSide) {
    std::vector<float> dense = ReferenceDenseFace(0.3f, 20.0f, 15.0f);
    const nuvik::Vector2 c = At(dense.data(), 48);
    // Push L105 out to twice its distance from the centre: r = 2 on the corrected side.
    const nuvik::Vector2 p91 = At(dense.data(), 91);
    dense[2 * 105] = c.x + (c.x - p91.x) * 2.0f;
    dense[2 * 105 + 1] = p91.y;
    // And make the first side's triangle the larger one: Area(L48, L84, L98) is 1.5 x
    // Area(L48, L89, L98) with L84 on the ray from L48 through L89.
    const nuvik::Vector2 p89 = At(dense.data(), 89);
    dense[2 * 84] = c.x + (p89.x - c.x) * 1.5f;
    dense[2 * 84 + 1] = c.y + (p89.y - c.y) * 1.5f;
    Reshape::MeshFaceInput face;
    face.points = dense.data();
    Reshape::FaceMesh mesh;
    ASSERT_TRUE(BuildLowerJawNarrowMesh(&face, &mesh, {1.0f}));
    const float r = std::hypot(dense[2 * 105] - c.x, dense[2 * 105 + 1] - c.y) /
                    std::hypot(p91.x - c.x, p91.y - c.y);
    // Entry 6 (L93): table 1.04 -> 1 + 0.04 r; entry 16 (L103): table 1.04 unchanged.
    const nuvik::Vector2 l93 = At(dense.data(), 93), l103 = At(dense.data(), 103);
    const float f6 = 1.0f + 0.04f * r;
    ExpectNear(MeshTarget(mesh, 18), {c.x + (l93.x - c.x) * f6, c.y + (l93.y - c.y) * f6}, kEps, "entry", 6);
    ExpectNear(MeshTarget(mesh, 48), {c.x + (l103.x - c.x) * 1.04f, c.y + (l103.y - c.y) * 1.04f}, kEps, "entry", 16);
}

TEST(ContourScaleMeshTest, CoincidentLandmarksStayFinite) {
    std::vector<float> dense = ReferenceDenseFace(0.3f, 20.0f, 15.0f);
    for (int i : {84, 89, 91, 98, 105}) {
        dense[2 * i] = dense[2 * 48];
        dense[2 * i + 1] = dense[2 * 48 + 1];
    }
    Reshape::MeshFaceInput face;
    face.points = dense.data();
    Reshape::FaceMesh mesh;
    ASSERT_TRUE(BuildJawWidenChinMesh(&face, &mesh, {1.0f}));
    for (int i = 0; i < 2 * mesh.pointCount; ++i) ASSERT_TRUE(std::isfinite(mesh.targetPoints[i])) << i;
}

// Jaw lift: 66 points, 94 fixed triangles; hand-worked moves of both parameters.
TEST(JawLiftMeshTest, LayoutAndMoves) {
    const std::vector<float> dense = ReferenceDenseFace(0.3f, 20.0f, 15.0f);
    const float* L = dense.data();
    Reshape::MeshFaceInput face;
    face.points = L;
    const nuvik::Vector2 c = At(L, 48);

    Reshape::FaceMesh identity;
    ASSERT_TRUE(BuildJawLiftMesh(&face, &identity, {0.0f, 0.0f}));
    ASSERT_EQ(identity.pointCount, 66);
    ASSERT_EQ(identity.indexCount, 282);
    std::set<int> used(identity.indices, identity.indices + identity.indexCount);
    EXPECT_EQ(used.size(), 66u);
    for (int i = 0; i < 132; ++i) ASSERT_EQ(identity.sourcePoints[i], identity.targetPoints[i]);
    // Jaw point 94 (mesh 36) lies 3 % further from L48 than the landmark.
    const nuvik::Vector2 l94 = At(L, 94);
    ExpectNear(MeshSource(identity, 36), {l94.x + (l94.x - c.x) * 0.03f, l94.y + (l94.y - c.y) * 0.03f}, kEps, "jaw", 36);
    // Inner line entry 7 is the midpoint of L42 and L45.
    ExpectNear(MeshSource(identity, 7), {(L[84] + L[90]) * 0.5f, (L[85] + L[91]) * 0.5f}, kEps, "inner", 7);

    // p0 = 1: jaw 89 (mesh 15) moves 0.15 of the way to the point 20 % from S0 to S1.
    Reshape::FaceMesh pull;
    ASSERT_TRUE(BuildJawLiftMesh(&face, &pull, {1.0f, 0.0f}));
    const nuvik::Vector2 s0 = MeshSource(pull, 0), s1 = MeshSource(pull, 1), s15 = MeshSource(pull, 15);
    const nuvik::Vector2 aim(s0.x + (s1.x - s0.x) * 0.2f, s0.y + (s1.y - s0.y) * 0.2f);
    ExpectNear(MeshTarget(pull, 15), {s15.x + (aim.x - s15.x) * 0.15f, s15.y + (aim.y - s15.y) * 0.15f}, kEps, "pull", 15);
    // The outer ring (45..65) never moves.
    for (int i = 45; i < 66; ++i) ExpectNear(MeshTarget(pull, i), MeshSource(pull, i), 0.0f, "ring", i);

    // p0 = 0, p1 != 0: only the nine chin points move; b = 1 puts them on their partner.
    Reshape::FaceMesh lift;
    ASSERT_TRUE(BuildJawLiftMesh(&face, &lift, {0.0f, 1.0f / 0.15f}));
    const int partner[9] = {20, 21, 22, 23, 25, 27, 28, 29, 30};
    for (int i = 0; i < 66; ++i) {
        if (i >= 36 && i <= 44) {
            ExpectNear(MeshTarget(lift, i), MeshSource(lift, partner[i - 36]), kEps, "chin", i);
        } else {
            ExpectNear(MeshTarget(lift, i), MeshSource(lift, i), 0.0f, "still", i);
        }
    }
}

// Jaw pull: 45 points, 58 fixed triangles; only the jaw ring moves, s = p0 x k of the
// way to its inner-ring partner.
TEST(JawPullMeshTest, JawRingMovesToItsPartner) {
    const std::vector<float> dense = ReferenceDenseFace(0.3f, 20.0f, 15.0f);
    const float* L = dense.data();
    Reshape::MeshFaceInput face;
    face.points = L;
    const nuvik::Vector2 c = At(L, 48);
    struct Case {
        ReshapeMeshBuilder builder;
        float p0;       // s = 1
        float jawOut;   // e1
        float ringOut;  // e2
    };
    for (const Case& k : {Case{BuildJawPullMesh, 25.0f, 0.0f, 0.3f}, Case{BuildJawPullWideMesh, 6.25f, 0.17f, 0.39f}}) {
        Reshape::FaceMesh still, full, half;
        ASSERT_TRUE(k.builder(&face, &still, {0.0f}));
        ASSERT_TRUE(k.builder(&face, &full, {k.p0}));
        ASSERT_TRUE(k.builder(&face, &half, {k.p0 * 0.5f}));
        ASSERT_EQ(full.pointCount, 45);
        ASSERT_EQ(full.indexCount, 174);
        ExpectValidTriangles(full);
        for (int i = 0; i < 90; ++i) ASSERT_EQ(still.sourcePoints[i], still.targetPoints[i]);
        const nuvik::Vector2 l93 = At(L, 93);  // jaw ring entry 3
        ExpectNear(MeshSource(full, 18), {l93.x + (l93.x - c.x) * k.jawOut, l93.y + (l93.y - c.y) * k.jawOut}, kEps, "jaw", 18);
        ExpectNear(MeshSource(full, 33), {l93.x + (l93.x - c.x) * k.ringOut, l93.y + (l93.y - c.y) * k.ringOut}, kEps, "outer", 33);
        ExpectNear(MeshSource(full, 7), {(L[84] + L[90]) * 0.5f, (L[85] + L[91]) * 0.5f}, kEps, "inner", 7);
        for (int i = 0; i < 15; ++i) {
            ExpectNear(MeshTarget(full, 15 + i), MeshSource(full, i), 1e-2f, "on partner", i);
            const nuvik::Vector2 s = MeshSource(half, 15 + i), p = MeshSource(half, i);
            ExpectNear(MeshTarget(half, 15 + i), {(s.x + p.x) * 0.5f, (s.y + p.y) * 0.5f}, 1e-2f, "half way", i);
            ExpectNear(MeshTarget(full, i), MeshSource(full, i), 0.0f, "inner fixed", i);
            ExpectNear(MeshTarget(full, 30 + i), MeshSource(full, 30 + i), 0.0f, "outer fixed", i);
        }
    }
}

// Eye-ring family: the 122-point layout, the 200 triangles and the hand-worked moves.
TEST(EyeRingMeshTest, TrianglesStayWithinOneEye) {
    const std::vector<uint16_t>& t = EyeRingTriangles();
    ASSERT_EQ(t.size(), 600u);
    auto eyeOf = [](int i) {
        if (i < 40) return i < 20 ? 0 : 1;
        if (i < 42) return i - 40;
        return ((i - 42) % 40) < 20 ? 0 : 1;
    };
    std::set<int> used;
    for (size_t k = 0; k < t.size(); k += 3) {
        ASSERT_LT(t[k], 122);
        ASSERT_LT(t[k + 1], 122);
        ASSERT_LT(t[k + 2], 122);
        EXPECT_EQ(eyeOf(t[k]), eyeOf(t[k + 1]));
        EXPECT_EQ(eyeOf(t[k]), eyeOf(t[k + 2]));
        used.insert({t[k], t[k + 1], t[k + 2]});
    }
    EXPECT_EQ(used.size(), 122u);
    // Triangles the stored table starts with, as vertex sets.
    const std::set<std::set<int>> expected = {{0, 53, 42}, {53, 0, 11}, {1, 43, 44}, {43, 1, 0}, {43, 0, 42}, {2, 1, 44}};
    std::set<std::set<int>> all;
    for (size_t k = 0; k < t.size(); k += 3) all.insert({t[k], t[k + 1], t[k + 2]});
    for (const auto& tri : expected) EXPECT_TRUE(all.count(tri)) << *tri.begin();
}

TEST(EyeRingMeshTest, CornersAndLidsMoveByTheirWeights) {
    const std::vector<float> dense = ReferenceDenseFace(0.4f, 20.0f, 15.0f);
    Reshape::MeshFaceInput face;
    face.points = dense.data();
    struct Case {
        ReshapeMeshBuilder builder;
        float pos0;   // move of contour position 0 in units of V (centre -> position 5)
        float pos11;  // move of position 11
    };
    const Case cases[] = {{BuildEyeCornerRaiseMesh, 0.22f * 1.8f, 0.18f * 1.8f},
                          {BuildEyeCornerRaiseMesh2, 0.44f, 0.36f},
                          {BuildEyeCornerLowerMesh, -0.22f * 1.8f, -0.18f * 1.8f},
                          {BuildEyeCornerLowerMesh2, -0.44f, -0.36f}};
    for (const Case& c : cases) {
        Reshape::FaceMesh mesh, still;
        ASSERT_TRUE(c.builder(&face, &mesh, {1.0f}));
        ASSERT_TRUE(c.builder(&face, &still, {-1.0f}));
        ASSERT_EQ(mesh.pointCount, 122);
        ASSERT_EQ(mesh.indexCount, 600);
        for (int i = 0; i < 244; ++i) ASSERT_EQ(still.sourcePoints[i], still.targetPoints[i]);
        ExpectNear(MeshSource(mesh, 40), At(dense.data(), 169), 0.0f, "centre", 40);
        ExpectNear(MeshSource(mesh, 41), At(dense.data(), 170), 0.0f, "centre", 41);
        for (int e = 0; e < 2; ++e) {
            const nuvik::Vector2 o = MeshSource(mesh, 40 + e), up = MeshSource(mesh, 20 * e + 5);
            const nuvik::Vector2 v(up.x - o.x, up.y - o.y);
            for (auto [pos, w] : {std::pair<int, float>{0, c.pos0}, {11, c.pos11}}) {
                const int i = 20 * e + pos;
                const nuvik::Vector2 s = MeshSource(mesh, i);
                ExpectNear(MeshTarget(mesh, i), {s.x + v.x * w, s.y + v.y * w}, kEps, "contour", i);
                const nuvik::Vector2 s1 = MeshSource(mesh, 42 + i);
                ExpectNear(MeshTarget(mesh, 42 + i), {s1.x + v.x * w * 0.92f, s1.y + v.y * w * 0.92f}, kEps, "ring 1", i);
            }
        }
        for (int i = 82; i < 122; ++i) ExpectNear(MeshTarget(mesh, i), MeshSource(mesh, i), 0.0f, "ring 2", i);
        // Ring spacing: 0.41 x the first eye's outer-corner distance, for both eyes.
        const float r = 0.41f * std::hypot(mesh.sourcePoints[0] - mesh.sourcePoints[80], mesh.sourcePoints[1] - mesh.sourcePoints[81]);
        for (int i : {3, 27}) {
            const nuvik::Vector2 o = MeshSource(mesh, i < 20 ? 40 : 41), s = MeshSource(mesh, i);
            const float d = std::hypot(s.x - o.x, s.y - o.y);
            const nuvik::Vector2 r2 = MeshSource(mesh, 82 + i);
            EXPECT_NEAR(std::hypot(r2.x - o.x, r2.y - o.y), d + 2 * r, kEps) << i;
        }
    }
}

TEST(EyeRingMeshTest, HeightenOpensEachEyeAlongItsAxis) {
    const std::vector<float> dense = ReferenceDenseFace(0.4f, 20.0f, 15.0f);
    Reshape::MeshFaceInput face;
    face.points = dense.data();
    Reshape::FaceMesh mesh;
    ASSERT_TRUE(BuildEyeHeightenMesh(&face, &mesh, {1.0f}));
    for (int e = 0; e < 2; ++e) {
        const nuvik::Vector2 top = MeshSource(mesh, 20 * e + 5), bottom = MeshSource(mesh, 20 * e + 15);
        const nuvik::Vector2 a((top.x - bottom.x) * 0.5f, (top.y - bottom.y) * 0.5f);
        // Middle of the upper lid by 2 x 0.23, of the lower lid by 2 x 0.165 the other way,
        // the corner by 2 x 0.01; ring 1 by 0.62 of its contour point's move.
        for (auto [pos, w] : {std::pair<int, float>{5, 0.46f}, {15, -0.33f}, {0, 0.02f}}) {
            const int i = 20 * e + pos;
            const nuvik::Vector2 s = MeshSource(mesh, i), s1 = MeshSource(mesh, 42 + i);
            ExpectNear(MeshTarget(mesh, i), {s.x + a.x * w, s.y + a.y * w}, kEps, "lid", i);
            ExpectNear(MeshTarget(mesh, 42 + i), {s1.x + a.x * w * 0.62f, s1.y + a.y * w * 0.62f}, kEps, "ring 1", i);
        }
    }
}

// Eye scale: every third smoothed point is a loop landmark, scaled about the eye centre
// by its transformed weight; the ring lies at the ring factor x the target contour.
TEST(EyeScaleMeshTest, LidMiddlesAndCornersScaleByTheirWeights) {
    const std::vector<float> dense = ReferenceDenseFace(0.4f, 20.0f, 15.0f);
    const float* L = dense.data();
    Reshape::MeshFaceInput face;
    face.points = L;
    struct Case {
        ReshapeMeshBuilder builder;
        float middle, corner, ring;
    };
    for (const Case& c : {Case{BuildEyeScaleMesh, 1.25f, 1.05f, 1.5f}, Case{BuildEyeScaleMesh2, 1.5625f, 1.3125f, 2.0f}}) {
        Reshape::FaceMesh mesh, still;
        ASSERT_TRUE(c.builder(&face, &mesh, {1.0f}));
        ASSERT_TRUE(c.builder(&face, &still, {0.0f}));
        for (int i = 0; i < 2 * still.pointCount; ++i) ASSERT_EQ(still.sourcePoints[i], still.targetPoints[i]);
        ASSERT_EQ(mesh.pointCount % 4, 0);
        const int n = mesh.pointCount / 4;
        ExpectValidTriangles(mesh);
        for (int e = 0; e < 2; ++e) {
            const int base = 2 * n * e;
            const nuvik::Vector2 centre(
                (At(L, 10 * e + 2).x + At(L, 10 * e + 3).x + At(L, 10 * e + 7).x + At(L, 10 * e + 8).x) / 4,
                (At(L, 10 * e + 2).y + At(L, 10 * e + 3).y + At(L, 10 * e + 7).y + At(L, 10 * e + 8).y) / 4);
            for (auto [j, f] : {std::pair<int, float>{2, c.middle}, {0, c.corner}}) {
                const nuvik::Vector2 s = MeshSource(mesh, base + 3 * j);
                ExpectNear(s, At(L, 10 * e + j), kEps, "loop", j);
                ExpectNear(MeshTarget(mesh, base + 3 * j), {centre.x + (s.x - centre.x) * f, centre.y + (s.y - centre.y) * f}, kEps, "scaled", j);
            }
            for (int i = 0; i < n; ++i) {
                const nuvik::Vector2 t = MeshTarget(mesh, base + i);
                ExpectNear(MeshSource(mesh, base + n + i), {centre.x + (t.x - centre.x) * c.ring, centre.y + (t.y - centre.y) * c.ring}, kEps, "ring", i);
                ExpectNear(MeshTarget(mesh, base + n + i), MeshSource(mesh, base + n + i), 0.0f, "ring fixed", i);
            }
        }
        // The two eyes never share a triangle.
        for (int k = 0; k < mesh.indexCount; k += 3) {
            const bool first = mesh.indices[k] < 2 * n;
            EXPECT_EQ(mesh.indices[k + 1] < 2 * n, first);
            EXPECT_EQ(mesh.indices[k + 2] < 2 * n, first);
        }
    }
}

// Eye ratio: eye widths adding up to 0.45 of the jaw length give k = 0.08 at p0 = 1
// (every contour point 8 % further from its centre); 0.85 gives no move.
TEST(EyeScaleMeshTest, RatioEnlargeFollowsTheEyeToJawRatio) {
    std::vector<float> dense = ReferenceDenseFace(0.4f, 20.0f, 15.0f);
    const float eyes = std::hypot(dense[10] - dense[0], dense[11] - dense[1]) +
                       std::hypot(dense[30] - dense[20], dense[31] - dense[21]);
    for (auto [ratio, k] : {std::pair<float, float>{0.45f, 0.08f}, {0.85f, 0.0f}, {1.05f, -0.04f}}) {
        dense[2 * 107] = dense[2 * 89] + eyes / ratio;
        dense[2 * 107 + 1] = dense[2 * 89 + 1];
        Reshape::MeshFaceInput face;
        face.points = dense.data();
        Reshape::FaceMesh mesh;
        ASSERT_TRUE(BuildEyeRatioEnlargeMesh(&face, &mesh, {1.0f}));
        ASSERT_EQ(mesh.pointCount, 80);
        ExpectValidTriangles(mesh);
        const float* L = dense.data();
        const nuvik::Vector2 c0((L[4] + L[14] + L[6] + L[16]) / 4, (L[5] + L[15] + L[7] + L[17]) / 4);
        for (int i : {0, 5, 14}) {
            const nuvik::Vector2 s = MeshSource(mesh, i);
            ExpectNear(MeshTarget(mesh, i), {s.x + (s.x - c0.x) * k, s.y + (s.y - c0.y) * k}, kEps, "contour", i);
            ExpectNear(MeshSource(mesh, 20 + i), {s.x + (s.x - c0.x) * 0.63f, s.y + (s.y - c0.y) * 0.63f}, kEps, "ring", i);
            ExpectNear(MeshTarget(mesh, 20 + i), MeshSource(mesh, 20 + i), 0.0f, "ring fixed", i);
        }
        ExpectNear(MeshSource(mesh, 0), At(L, 0), kEps, "corner", 0);
        ExpectNear(MeshSource(mesh, 40), At(L, 10), kEps, "corner", 40);
        for (int t = 0; t < mesh.indexCount; t += 3) {
            const bool first = mesh.indices[t] < 40;
            EXPECT_EQ(mesh.indices[t + 1] < 40, first);
            EXPECT_EQ(mesh.indices[t + 2] < 40, first);
        }
    }
}

// Contour pull (2199): 12 active control points with the built-in tables (744 vertices);
// one active point alone moves its own vertex by (B - A) x gain x s0^2 and a ring at
// 0.45 of its radius by the cosine falloff (cos(0.45 pi) + 1) / 2 of that.
TEST(ContourPullMeshTest, RingsAndCosineFalloff) {
    const std::vector<float> dense = ReferenceDenseFace(0.4f, 20.0f, 15.0f);
    const float* L = dense.data();
    Reshape::MeshFaceInput face;
    face.points = L;
    Reshape::FaceMesh defaults, negative, still;
    ASSERT_TRUE(BuildFaceMesh2199(&face, &defaults, {1.0f}, 640, 480));
    EXPECT_EQ(defaults.pointCount, 744);
    ExpectValidTriangles(defaults);
    ASSERT_TRUE(BuildFaceMesh2199(&face, &negative, {-1.0f}, 640, 480));
    for (int i = 0; i < 2 * 744; ++i) ASSERT_EQ(defaults.targetPoints[i], negative.targetPoints[i]);
    ASSERT_TRUE(BuildFaceMesh2199(&face, &still, {0.0f, 7.0f}, 640, 480));
    for (int i = 0; i < 2 * still.pointCount; ++i) ASSERT_EQ(still.sourcePoints[i], still.targetPoints[i]);
    Reshape::FaceMesh none;
    EXPECT_FALSE(BuildFaceMesh2199(&face, &none, {}, 640, 480));

    // Only control point 8 (dense 94): weight 1 (70-point set), gain 0.2, strength 1.5.
    std::vector<float> params(51, 0.0f);
    params[0] = 1.5f;
    params[1 + 8] = 1.0f;
    params[26 + 8] = 0.2f;
    Reshape::FaceMesh one;
    ASSERT_TRUE(BuildFaceMesh2199(&face, &one, params, 640, 480));
    ASSERT_EQ(one.pointCount, 70);
    const nuvik::Vector2 a = At(L, 94), c = At(L, 41);
    const nuvik::Vector2 pull((c.x - a.x) * 2.0f, (c.y - a.y) * 2.0f);  // B - A
    const float k = 0.2f * 1.5f * 1.5f;
    ExpectNear(MeshSource(one, 0), a, 0.0f, "centre", 0);
    ExpectNear(MeshTarget(one, 0), {a.x + pull.x * k, a.y + pull.y * k}, 1e-2f, "centre", 0);
    // Rings: 24 at 1.1 (1..24, not moved), 18 at 0.95, 12 at 0.7, 9 at 0.45 (55..63).
    for (int i = 1; i <= 24; ++i) ExpectNear(MeshTarget(one, i), MeshSource(one, i), 0.0f, "outer ring", i);
    const float f = (std::cos(3.1415927f * 0.45f) + 1.0f) * 0.5f;
    for (int i = 55; i <= 63; ++i) {
        const nuvik::Vector2 s = MeshSource(one, i);
        EXPECT_NEAR(std::hypot(s.x - a.x, s.y - a.y), 0.45f * std::hypot(pull.x, pull.y), 1e-2f);
        ExpectNear(MeshTarget(one, i), {s.x + pull.x * k * f, s.y + pull.y * k * f}, 2e-2f, "ring 0.45", i);
    }
}

TEST(MlsRigidTest, RotationTranslationAndIdentity) {
    // Controls rotated by 90 degrees about (10, 10) and moved by (5, 0).
    const float srcX[3] = {20, 10, 0}, srcY[3] = {10, 20, 10};
    float dstX[3], dstY[3];
    for (int i = 0; i < 3; ++i) {
        dstX[i] = 10 - (srcY[i] - 10) + 5;
        dstY[i] = 10 + (srcX[i] - 10);
    }
    const float px[3] = {10, 13, 20}, py[3] = {10, 11, 10};
    float ox[3], oy[3];
    ASSERT_TRUE(nuvik::MLSD2DpointsDefRigid(py, px, 3, srcY, srcX, dstY, dstX, 3, oy, ox));
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(ox[k], 10 - (py[k] - 10) + 5, 1e-3f) << k;
        EXPECT_NEAR(oy[k], 10 + (px[k] - 10), 1e-3f) << k;
    }
    ASSERT_TRUE(nuvik::MLSD2DpointsDefRigid(py, px, 3, srcY, srcX, srcY, srcX, 3, oy, ox));
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(ox[k], px[k], 1e-4f);
        EXPECT_NEAR(oy[k], py[k], 1e-4f);
    }
    EXPECT_FALSE(nuvik::MLSD2DpointsDefRigid(py, px, 0, srcY, srcX, dstY, dstX, 3, oy, ox));
}

// Mouth-region meshes: the border never moves, the strength shift is the last step
// (hand-worked vector), and the fixed shrink factors of each member.
TEST(MouthRegionMeshTest, BorderShiftAndShrink) {
    const std::vector<float> dense = ReferenceDenseFace(0.4f, 20.0f, 15.0f);
    const float* L = dense.data();
    Reshape::MeshFaceInput face;
    face.points = L;
    const nuvik::Vector2 d((L[98] - (L[124] + L[108]) * 0.5f) * 0.15f, (L[99] - (L[125] + L[109]) * 0.5f) * 0.15f);
    for (ReshapeMeshBuilder builder : {BuildFaceMesh1305, BuildFaceMesh1307, BuildFaceMesh1308, BuildFaceMesh1310}) {
        Reshape::FaceMesh zero, one, minus;
        ASSERT_TRUE(builder(&face, &zero, {0.0f}));
        ASSERT_TRUE(builder(&face, &one, {1.0f}));
        ASSERT_TRUE(builder(&face, &minus, {-1.0f}));
        ASSERT_EQ(one.pointCount, 74);
        ExpectValidTriangles(one);
        for (int i = 0; i < 74; ++i) {
            const bool border = (i >= 52 && i <= 63) || i == 72 || i == 73;
            const bool ring = i >= 30 && i <= 51;
            const float k = border ? 0.0f : ring ? 0.73f : 1.0f;
            const nuvik::Vector2 z = MeshTarget(zero, i);
            ExpectNear(MeshTarget(one, i), {z.x + d.x * k, z.y + d.y * k}, kEps, "shift", i);
            ExpectNear(MeshTarget(minus, i), {z.x - d.x * k, z.y - d.y * k}, kEps, "shift back", i);
            if (border) ExpectNear(z, MeshSource(zero, i), 0.0f, "border", i);
        }
        // Sources: the lips and the ring are the dense points themselves.
        ExpectNear(MeshSource(zero, 0), At(L, 50), 0.0f, "lip", 0);
        ExpectNear(MeshSource(zero, 31), At(L, 153), 0.0f, "ring", 31);
        ExpectNear(MeshSource(zero, 53), At(L, 49), 0.0f, "border", 53);
    }
    // 1305 at strength 0: lips 9..22 shrunk to 0.86 and the untouched ring points to 0.8866
    // of their distance from the mouth centre (midpoint of L69 and L62).
    Reshape::FaceMesh m;
    ASSERT_TRUE(BuildFaceMesh1305(&face, &m, {0.0f}));
    const nuvik::Vector2 c((L[138] + L[124]) * 0.5f, (L[139] + L[125]) * 0.5f);
    for (int i = 9; i <= 22; ++i) {
        const nuvik::Vector2 s = MeshSource(m, i);
        ExpectNear(MeshTarget(m, i), {c.x + (s.x - c.x) * 0.86f, c.y + (s.y - c.y) * 0.86f}, kEps, "lip", i);
    }
    for (int i : {37, 38, 39, 49, 50, 51}) {
        const nuvik::Vector2 s = MeshSource(m, i);
        ExpectNear(MeshTarget(m, i), {c.x + (s.x - c.x) * 0.8866f, c.y + (s.y - c.y) * 0.8866f}, kEps, "ring", i);
    }
    // 1307 and 1310 at strength 0: the corners go to s + v, then the mild shrink (0.956)
    // about the midpoint of the final points 19 and 12 (which that shrink keeps in place).
    for (auto [builder, factor] : {std::pair<ReshapeMeshBuilder, float>{BuildFaceMesh1307, 0.143f}, {BuildFaceMesh1310, -0.25f}}) {
        Reshape::FaceMesh mesh;
        ASSERT_TRUE(builder(&face, &mesh, {0.0f}));
        const nuvik::Vector2 v((L[98] - L[108]) * factor, (L[99] - L[109]) * factor);
        const nuvik::Vector2 t19 = MeshTarget(mesh, 19), t12 = MeshTarget(mesh, 12);
        const nuvik::Vector2 cc((t19.x + t12.x) * 0.5f, (t19.y + t12.y) * 0.5f);
        for (int i : {0, 8}) {
            const nuvik::Vector2 s = MeshSource(mesh, i);
            ExpectNear(MeshTarget(mesh, i), {cc.x + (s.x + v.x - cc.x) * 0.956f, cc.y + (s.y + v.y - cc.y) * 0.956f}, kEps, "corner", i);
        }
        for (int i : {40, 45}) {
            const nuvik::Vector2 s = MeshSource(mesh, i);
            ExpectNear(MeshTarget(mesh, i), {cc.x + (s.x - cc.x) * 0.967f, cc.y + (s.y - cc.y) * 0.967f}, kEps, "ring", i);
        }
    }
}

// Eye strips: four blocks of outer ring, lid curve and middle line (15 columns each).
TEST(EyeStripMeshTest, EnlargeMovesLidsByColumnWeights) {
    const std::vector<float> dense = ReferenceDenseFace(0.4f, 20.0f, 15.0f);
    Reshape::MeshFaceInput face;
    face.points = dense.data();
    const nuvik::Vector2 centres[2] = {At(dense.data(), 169), At(dense.data(), 170)};
    // p0 1, p1 0.5 (k = 0.5), p2 taper, p3 0.4, p4 0.2, p5 0.3, p6 end weight.
    for (auto [p2, p6] : {std::pair<float, float>{1.0f, 1.0f}, {0.0f, 0.0f}}) {
        Reshape::FaceMesh mesh, still;
        ASSERT_TRUE(BuildEyeEnlargeMesh(&face, &mesh, {1.0f, 0.5f, p2, 0.4f, 0.2f, 0.3f, p6}));
        ASSERT_TRUE(BuildEyeEnlargeMesh(&face, &still, {0.0f, 0.5f, p2, 0.4f, 0.2f, 0.3f, p6}));
        ASSERT_EQ(mesh.pointCount, 180);
        ASSERT_EQ(mesh.indexCount, 672);
        ExpectValidTriangles(mesh);
        for (int i = 0; i < 360; ++i) ASSERT_EQ(still.sourcePoints[i], still.targetPoints[i]);
        for (int strip = 0; strip < 4; ++strip) {
            const int o = 45 * strip;
            const nuvik::Vector2 c = centres[strip / 2];
            const bool lower = strip % 2 == 1;
            for (int n = 0; n < 15; ++n) ExpectNear(MeshTarget(mesh, o + n), MeshSource(mesh, o + n), 0.0f, "boundary", o + n);
            // Column 7: weight 1; the lower lid's taper there is p2.
            const nuvik::Vector2 k7 = MeshSource(mesh, o + 22);
            const float f = 0.5f * (lower ? p2 : 1.0f);
            ExpectNear(MeshTarget(mesh, o + 22), {k7.x + (k7.x - c.x) * f, k7.y + (k7.y - c.y) * f}, kEps, "lid column 7", strip);
            // Column 0: weight p6; column 14: (1/7)(1 - p6) + p6.
            const nuvik::Vector2 k0 = MeshSource(mesh, o + 15), k14 = MeshSource(mesh, o + 29);
            const float w14 = (1.0f / 7.0f) * (1.0f - p6) + p6;
            const float t14 = lower ? 1.0f - (1.0f / 7.0f) * (1.0f - p2) : 1.0f;
            ExpectNear(MeshTarget(mesh, o + 15), {k0.x + (k0.x - c.x) * 0.5f * p6, k0.y + (k0.y - c.y) * 0.5f * p6}, kEps, "column 0", strip);
            ExpectNear(MeshTarget(mesh, o + 29), {k14.x + (k14.x - c.x) * 0.5f * w14 * t14, k14.y + (k14.y - c.y) * 0.5f * w14 * t14}, kEps, "column 14", strip);
        }
        // The middle line of each eye is present twice, equal in both arrays.
        for (int n = 30; n < 45; ++n) {
            ExpectNear(MeshSource(mesh, n), MeshSource(mesh, 45 + n), 0.0f, "middle twice", n);
            ExpectNear(MeshTarget(mesh, n), MeshTarget(mesh, 45 + n), 0.0f, "middle twice", n);
        }
    }
}

TEST(EyeStripMeshTest, LidRingTypes) {
    const std::vector<float> dense = ReferenceDenseFace(0.4f, 20.0f, 15.0f);
    Reshape::MeshFaceInput face;
    face.points = dense.data();
    for (auto [builder, g] : {std::pair<ReshapeMeshBuilder, float>{BuildFaceMesh1311, 0.24f}, {BuildFaceMesh2102, 0.25f}}) {
        Reshape::FaceMesh mesh, still;
        ASSERT_TRUE(builder(&face, &mesh, {1.0f}));
        ASSERT_TRUE(builder(&face, &still, {-1.0f}));
        ASSERT_EQ(mesh.pointCount, 180);
        ASSERT_EQ(mesh.indexCount, 672);
        for (int i = 0; i < 360; ++i) ASSERT_EQ(still.sourcePoints[i], still.targetPoints[i]);
        const float d = g;
        const nuvik::Vector2 c = At(dense.data(), 169);
        // Middle line: point 0 (the corner control point A itself) moves by 0.03 d (c - A)
        // towards A for 1311 and not at all for 2102.
        const nuvik::Vector2 a = MeshSource(mesh, 30);
        const float a0 = builder == BuildFaceMesh1311 ? 0.03f : 0.0f;
        ExpectNear(MeshTarget(mesh, 30), {a.x - (c.x - a.x) * d * a0, a.y - (c.y - a.y) * d * a0}, kEps, "middle 0", 30);
        // Middle points 7 and 8 take s = 1: d x a(1) x 0.25 towards A and C.
        const nuvik::Vector2 m7 = MeshSource(mesh, 37), cc = MeshSource(mesh, 44);
        ExpectNear(MeshTarget(mesh, 37), {m7.x - (c.x - a.x) * d * 0.25f, m7.y - (c.y - a.y) * d * 0.25f}, kEps, "middle 7", 37);
        const nuvik::Vector2 m8 = MeshSource(mesh, 38);
        ExpectNear(MeshTarget(mesh, 38), {m8.x - (c.x - cc.x) * d * 0.25f, m8.y - (c.y - cc.y) * d * 0.25f}, kEps, "middle 8", 38);
        for (int n = 0; n < 15; ++n) ExpectNear(MeshTarget(mesh, 90 + n), MeshSource(mesh, 90 + n), 0.0f, "outer", n);
    }
    // 2102, first lid, column 7: u = 1, so the lid point moves d (L - c) away from c.
    Reshape::FaceMesh m;
    ASSERT_TRUE(BuildFaceMesh2102(&face, &m, {2.0f}));
    const nuvik::Vector2 l7 = MeshSource(m, 22), c = At(dense.data(), 169);
    ExpectNear(MeshTarget(m, 22), {l7.x + (l7.x - c.x) * 0.5f, l7.y + (l7.y - c.y) * 0.5f}, kEps, "lid 7", 22);
    // 1311, second eye, first lid, column 0 takes the last weight of W1 (1): u = (0.97/7 + 0.03)(1 - 0.19/7).
    Reshape::FaceMesh r;
    ASSERT_TRUE(BuildFaceMesh1311(&face, &r, {1.0f}));
    const float u = (0.97f / 7.0f + 0.03f) * (1.0f - 0.19f / 7.0f);
    const nuvik::Vector2 l0 = MeshSource(r, 105), c2 = At(dense.data(), 170);
    ExpectNear(MeshTarget(r, 105), {l0.x + (l0.x - c2.x) * 0.24f * u, l0.y + (l0.y - c2.y) * 0.24f * u}, kEps, "second eye lid 0", 105);
}

// Jaw contour (2100): identity at (0, 0); the outer ring and inner line never move; the
// chin end of each contour follows p1 along the line from L48 (0.1 p1 out, 0.05 |p1| in).
TEST(JawContourMeshTest, ChinAndIdentity) {
    std::vector<float> dense = ReferenceDenseFace(0.4f, 20.0f, 15.0f);
    const float* L = dense.data();
    Reshape::MeshFaceInput face;
    face.points = L;
    Reshape::FaceMesh still;
    ASSERT_TRUE(BuildFaceMesh2100(&face, &still, {0.0f, 0.0f}));
    ASSERT_EQ(still.pointCount, 240);
    ASSERT_EQ(still.indexCount, 936);
    ExpectValidTriangles(still);
    for (int i = 0; i < 480; ++i) ASSERT_NEAR(still.sourcePoints[i], still.targetPoints[i], 1e-4f) << i;
    const nuvik::Vector2 p48 = At(L, 48), p98 = At(L, 98);
    const nuvik::Vector2 x98(p98.x - (p48.x - p98.x) * 0.09f, p98.y - (p48.y - p98.y) * 0.09f);
    for (auto [p1, q] : {std::pair<float, float>{2.0f, 0.2f}, {-2.0f, -0.1f}}) {
        Reshape::FaceMesh mesh;
        ASSERT_TRUE(BuildFaceMesh2100(&face, &mesh, {0.0f, p1}));
        for (int side = 0; side < 2; ++side) {
            const int b = 120 * side;
            ExpectNear(MeshSource(mesh, b + 79), x98, 1e-2f, "chin source", side);
            ExpectNear(MeshTarget(mesh, b + 79), {x98.x - (p48.x - x98.x) * q, x98.y - (p48.y - x98.y) * q}, 1e-2f, "chin", side);
            for (int i = 0; i < 40; ++i) {
                ExpectNear(MeshTarget(mesh, b + i), MeshSource(mesh, b + i), 0.0f, "outer", i);
                ExpectNear(MeshTarget(mesh, b + 80 + i), MeshSource(mesh, b + 80 + i), 0.0f, "inner", i);
            }
        }
    }
    EXPECT_NEAR(JawTurnShare(L), 0.5f, 0.02f);  // the reference face looks straight on
    // Turned so that dA >= 3 dB: the first side keeps its widened points (share 0).
    const nuvik::Vector2 n((L[88] + L[94]) * 0.5f, (L[89] + L[95]) * 0.5f);
    dense[2 * 91] = n.x + (L[2 * 105] - n.x) * -3.5f;
    dense[2 * 91 + 1] = n.y + (L[2 * 105 + 1] - n.y) * -3.5f;
    EXPECT_FLOAT_EQ(JawTurnShare(dense.data()), 0.0f);
}

// Nose: only the five pairs move, each about its weighted centre by (1 - rate x s); the
// bridge pair's sources carry the 1.3 spread.
TEST(NoseMeshTest, PairsMoveByTheirRates) {
    const std::vector<float> dense = ReferenceDenseFace(0.4f, 20.0f, 15.0f);
    const float* L = dense.data();
    Reshape::MeshFaceInput face;
    face.points = L;
    Reshape::FaceMesh narrow, wide, still;
    ASSERT_TRUE(BuildFaceMesh2101(&face, &narrow, {1.0f}));
    ASSERT_TRUE(BuildFaceMesh2104(&face, &wide, {1.0f}));
    ASSERT_TRUE(BuildFaceMesh2101(&face, &still, {-1.0f}));
    ASSERT_EQ(narrow.pointCount, 32);
    ASSERT_EQ(narrow.indexCount, 120);
    ExpectValidTriangles(narrow);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(still.sourcePoints[i], still.targetPoints[i]);
    const std::set<int> moving = {6, 8, 9, 11, 12, 14, 15, 29, 30, 31};
    for (int i = 0; i < 32; ++i)
        if (!moving.count(i)) ExpectNear(MeshTarget(narrow, i), MeshSource(narrow, i), 0.0f, "still", i);
    std::set<int> used(narrow.indices, narrow.indices + narrow.indexCount);
    EXPECT_FALSE(used.count(12));
    EXPECT_FALSE(used.count(14));
    // Bridge pair 6, 8 about point 7 (0.34 L41 + 0.66 L48): weighted centre c, spread 1.3,
    // then pulled by 1 - 0.13 (2101) or 1 - 0.33 (2104).
    const nuvik::Vector2 p41 = At(L, 41), p48 = At(L, 48), a = At(L, 43), b = At(L, 46);
    const nuvik::Vector2 r(0.34f * p41.x + 0.66f * p48.x, 0.34f * p41.y + 0.66f * p48.y);
    const float da = std::hypot(a.x - r.x, a.y - r.y), db = std::hypot(b.x - r.x, b.y - r.y);
    const nuvik::Vector2 c((a.x * db + b.x * da) / (da + db), (a.y * db + b.y * da) / (da + db));
    const nuvik::Vector2 s6(c.x + (a.x - c.x) * 1.3f, c.y + (a.y - c.y) * 1.3f);
    ExpectNear(MeshSource(narrow, 6), s6, kEps, "spread", 6);
    ExpectNear(MeshTarget(narrow, 6), {c.x + (s6.x - c.x) * 0.87f, c.y + (s6.y - c.y) * 0.87f}, kEps, "2101", 6);
    ExpectNear(MeshTarget(wide, 6), {c.x + (s6.x - c.x) * 0.67f, c.y + (s6.y - c.y) * 0.67f}, kEps, "2104", 6);
}

// Lower-face ring (2400): the middle ring moves 0.1 p0 of the way to the inner ring.
TEST(LowerFaceMeshTest, MiddleRingTowardsInnerRing) {
    const std::vector<float> dense = ReferenceDenseFace(0.4f, 20.0f, 15.0f);
    Reshape::MeshFaceInput face;
    face.points = dense.data();
    for (float p0 : {0.0f, 10.0f, 3.0f, -2.0f}) {
        Reshape::FaceMesh mesh;
        ASSERT_TRUE(BuildFaceMesh2400(&face, &mesh, {p0}));
        ASSERT_EQ(mesh.pointCount, 51);
        ASSERT_EQ(mesh.indexCount, 186);
        ExpectValidTriangles(mesh);
        for (int i = 0; i < 51; ++i) {
            const nuvik::Vector2 s = MeshSource(mesh, i);
            if (i >= 17 && i <= 33) {
                const nuvik::Vector2 in = MeshSource(mesh, i - 17);
                ExpectNear(MeshTarget(mesh, i), {s.x - (s.x - in.x) * 0.1f * p0, s.y - (s.y - in.y) * 0.1f * p0}, kEps, "middle", i);
            } else {
                ExpectNear(MeshTarget(mesh, i), s, 0.0f, "fixed", i);
            }
        }
        std::set<int> used(mesh.indices, mesh.indices + mesh.indexCount);
        EXPECT_FALSE(used.count(17));
        EXPECT_FALSE(used.count(33));
    }
    const std::vector<uint16_t> t = LowerFaceRingTriangles();
    std::set<std::set<int>> all;
    for (size_t k = 0; k < t.size(); k += 3) all.insert({t[k], t[k + 1], t[k + 2]});
    for (const std::set<int>& row : std::vector<std::set<int>>{{34, 35, 0}, {0, 18, 35}, {25, 42, 41}, {25, 43, 42}, {25, 26, 43},
                                                             {3, 2, 19}, {18, 2, 19}, {1, 18, 2}, {0, 1, 18}})
        EXPECT_TRUE(all.count(row)) << *row.begin();
    Reshape::FaceMesh none;
    EXPECT_FALSE(BuildFaceMesh2400(&face, &none, {}));
    // Coincident anchors (L84 = L88 = L48) leave no line to measure against.
    std::vector<float> flat = dense;
    for (int i : {84, 88}) flat[2 * i] = flat[2 * 48], flat[2 * i + 1] = flat[2 * 48 + 1];
    Reshape::MeshFaceInput degenerate;
    degenerate.points = flat.data();
    EXPECT_FALSE(BuildFaceMesh2400(&degenerate, &none, {1.0f}));
}

// Lip mesh (2105): outline drawn 0.13 m0 of the way to the mouth centre, the outer ring
// fixed, the centre moved only by p1.
TEST(LowerFaceMeshTest, LipOutlineAndShift) {
    std::vector<float> dense = ReferenceDenseFace(0.4f, 20.0f, 15.0f);
    const float* L = dense.data();
    Reshape::MeshFaceInput face;
    face.points = L;
    const float g = LipTurnFactor(L);
    EXPECT_NEAR(g, 1.0f, 0.05f);
    Reshape::FaceMesh still, squeeze, shift;
    ASSERT_TRUE(BuildFaceMesh2105(&face, &still, {0.0f, 0.0f}));
    for (int i = 0; i < 2 * still.pointCount; ++i) ASSERT_EQ(still.sourcePoints[i], still.targetPoints[i]);
    ASSERT_TRUE(BuildFaceMesh2105(&face, &squeeze, {1.0f, 0.0f}));
    ASSERT_TRUE(BuildFaceMesh2105(&face, &shift, {0.0f, 1.0f}));
    ASSERT_EQ((squeeze.pointCount - 1) % 3, 0);
    const int K = (squeeze.pointCount - 1) / 3;
    ExpectValidTriangles(squeeze);
    const nuvik::Vector2 z((L[124] + L[138]) * 0.5f, (L[125] + L[139]) * 0.5f);
    ExpectNear(MeshSource(squeeze, 2 * K), z, 0.0f, "centre", 2 * K);
    ExpectNear(MeshTarget(squeeze, 2 * K), z, 0.0f, "centre still", 2 * K);
    EXPECT_GT(std::hypot(MeshTarget(shift, 2 * K).x - z.x, MeshTarget(shift, 2 * K).y - z.y), 0.5f);
    for (int i = 0; i < K; ++i) {
        const nuvik::Vector2 q = MeshSource(squeeze, i);
        ExpectNear(MeshTarget(squeeze, i), {q.x + (z.x - q.x) * 0.13f * g, q.y + (z.y - q.y) * 0.13f * g}, kEps, "outline", i);
        ExpectNear(MeshTarget(squeeze, 2 * K + 1 + i), MeshSource(squeeze, 2 * K + 1 + i), 0.0f, "outer", i);
        ExpectNear(MeshTarget(shift, 2 * K + 1 + i), MeshSource(shift, 2 * K + 1 + i), 0.0f, "outer", i);
    }
    // A closed distance (L94 on L50) gives the factor 0: no move.
    dense[2 * 94] = dense[2 * 50];
    dense[2 * 94 + 1] = dense[2 * 50 + 1];
    EXPECT_EQ(LipTurnFactor(dense.data()), 0.0f);
}

// Forehead band (2111): hand-worked moves at column 6 (profile 0.9).
TEST(ForeheadArcMeshTest, RowsMoveByTheirFactors) {
    const std::vector<float> dense = ReferenceDenseFace(0.4f, 20.0f, 15.0f);
    Reshape::MeshFaceInput face;
    face.points = dense.data();
    const nuvik::Vector2 c = At(dense.data(), 40);
    struct Case {
        float s0, row0, row1, row3;
    };
    for (const Case& k : {Case{1.0f, 0.18f, 0.162f, 0.063f}, Case{-1.0f, -0.18f, -0.162f, -0.117f}, Case{0.0f, 0, 0, 0}}) {
        Reshape::FaceMesh mesh;
        ASSERT_TRUE(BuildFaceMesh2111(&face, &mesh, {k.s0}));
        ASSERT_EQ(mesh.pointCount, 66);
        ASSERT_EQ(mesh.indexCount, 324);
        ExpectValidTriangles(mesh);
        for (auto [row, f] : {std::pair<int, float>{0, k.row0}, {1, k.row1}, {3, k.row3}, {2, 0.0f}, {4, 0.0f}}) {
            const nuvik::Vector2 s = MeshSource(mesh, row * 13 + 6);
            ExpectNear(MeshTarget(mesh, row * 13 + 6), {s.x + (c.x - s.x) * f, s.y + (c.y - s.y) * f}, kEps, "column 6", row);
            for (int column : {0, 12}) ExpectNear(MeshTarget(mesh, row * 13 + column), MeshSource(mesh, row * 13 + column), 0.0f, "end", column);
        }
        ExpectNear(MeshTarget(mesh, 65), c, 0.0f, "centre", 65);
        // Row 0 is the smoothed arc through dense 83 .. 87 (every second point a landmark).
        ExpectNear(MeshSource(mesh, 0), At(dense.data(), 83), kEps, "arc", 0);
        ExpectNear(MeshSource(mesh, 6), At(dense.data(), 80), kEps, "arc", 6);
    }
    const std::vector<uint16_t> t = ForeheadBandTriangles();
    std::set<std::set<int>> all;
    for (size_t i = 0; i < t.size(); i += 3) all.insert({t[i], t[i + 1], t[i + 2]});
    for (const std::set<int>& row : std::vector<std::set<int>>{{2, 15, 14}, {14, 1, 2}, {0, 40, 1}, {40, 0, 39}, {26, 27, 65}})
        EXPECT_TRUE(all.count(row)) << *row.begin();
}

// Stretch and warp point meshes.
TEST(JawStretchMeshTest, VerticesAndMoves) {
    const std::vector<float> dense = ReferenceDenseFace(0.4f, 20.0f, 15.0f);
    const float* L = dense.data();
    Reshape::MeshFaceInput face;
    face.points = L;
    nuvik::Vector2 stretch[11];
    Reshape::FaceMesh one;
    // Weights (0, 0, 0, 0, 0, 0.5): only stretch point 5 (dense 98 pushed out) with 58 vertices.
    ASSERT_TRUE(BuildFaceStretchMesh(&face, &one, {1, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0.3f}, stretch));
    EXPECT_EQ(one.pointCount, 58);
    const nuvik::Vector2 c = At(L, 48), p98 = At(L, 98);
    ExpectNear(stretch[5], {p98.x + (p98.x - c.x) * 0.1f, p98.y + (p98.y - c.y) * 0.1f}, kEps, "pushed", 5);
    ExpectNear(stretch[0], At(L, 89), 0.0f, "stretch", 0);
    for (int i = 0; i < 2 * one.pointCount; ++i) ASSERT_EQ(one.sourcePoints[i], one.targetPoints[i]);
    Reshape::FaceMesh ends;
    ASSERT_TRUE(BuildFaceStretchMesh(&face, &ends, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, stretch));
    EXPECT_EQ(ends.pointCount, 140);
    Reshape::FaceMesh none;
    EXPECT_FALSE(BuildFaceStretchMesh(&face, &none, std::vector<float>(13, 0.0f), stretch));
    EXPECT_FALSE(BuildFaceStretchMesh(&face, &none, std::vector<float>(12, 1.0f), stretch));

    // 2195: the stretch point's own vertex moves half way to L48 x gain x strength.
    Reshape::FaceMesh moved;
    ASSERT_TRUE(BuildFaceMesh2195(&face, &moved, {0.8f, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0.3f}, 640, 480));
    ASSERT_EQ(moved.pointCount, 58);
    const nuvik::Vector2 s5 = stretch[5];
    const float k = 0.3f * 0.8f * 0.5f;
    ExpectNear(MeshTarget(moved, 0), {s5.x + (c.x - s5.x) * k, s5.y + (c.y - s5.y) * k}, 2e-2f, "2195", 0);
    for (int i = 1; i <= 24; ++i) ExpectNear(MeshTarget(moved, i), MeshSource(moved, i), 0.0f, "outside", i);
    Reshape::FaceMesh still;
    ASSERT_TRUE(BuildFaceMesh2195(&face, &still, {0.0f, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0.3f}, 640, 480));
    for (int i = 0; i < 2 * still.pointCount; ++i) ASSERT_EQ(still.sourcePoints[i], still.targetPoints[i]);

    // Warp meshes with the default pull weights: 12 moved points, 48 and 552 vertices.
    std::vector<float> weights(ContourPullDefaultWeights(), ContourPullDefaultWeights() + 25);
    nuvik::Vector2 from[25], to[25];
    Reshape::FaceMesh warp2, warp3;
    ASSERT_TRUE(BuildFaceWarp2Mesh(&face, &warp2, weights, from, to));
    ASSERT_TRUE(BuildFaceWarp3Mesh(&face, &warp3, weights, from, to));
    EXPECT_EQ(warp2.pointCount, 48);
    EXPECT_EQ(warp3.pointCount, 552);
    const nuvik::Vector2 c41 = At(L, 41);
    ExpectNear(to[4], {2 * c41.x - from[4].x, 2 * c41.y - from[4].y}, kEps, "reflection", 4);  // weight 1
    ExpectNear(to[3], c41, kEps, "centre", 3);                                              // weight 0.5
    ExpectNear(to[0], from[0], 0.0f, "still", 0);
    ExpectNear(from[0], At(L, 82), 0.0f, "from", 0);
}

// Eye shape (2108): controls one at a time against hand-worked moves.
TEST(EyeShapeMeshTest, Controls) {
    const std::vector<float> dense = ReferenceDenseFace(0.4f, 20.0f, 15.0f);
    Reshape::MeshFaceInput face;
    face.points = dense.data();
    auto build = [&face](std::vector<float> p, Reshape::FaceMesh& mesh) { ASSERT_TRUE(BuildEyeShapeMesh(&face, &mesh, p)); };
    Reshape::FaceMesh still;
    build({0, 0, 0, 0, 0}, still);
    ASSERT_EQ(still.pointCount, 162);
    ASSERT_EQ(still.indexCount, 840);
    ExpectValidTriangles(still);
    for (int i = 0; i < 324; ++i) ASSERT_EQ(still.sourcePoints[i], still.targetPoints[i]);
    EXPECT_EQ(EyeShapeTriangles().size(), 840u);

    // Size: the three inner rings scale by 1 + 0.2 p0 m about the eye centre.
    Reshape::FaceMesh big;
    build({1, 0, 0, 0, 0}, big);
    for (int e = 0; e < 2; ++e) {
        const int b = 80 * e;
        const nuvik::Vector2 o = MeshSource(big, 160 + e);
        float m = 10000.0f;
        for (int j = 0; j < 20; ++j) {
            const nuvik::Vector2 r2 = MeshSource(big, b + 40 + j), r3 = MeshSource(big, b + 60 + j);
            m = std::min(m, std::hypot(r2.x - o.x, r2.y - o.y) / std::hypot(r3.x - o.x, r3.y - o.y));
        }
        const float f = 1.0f + 0.2f * m;
        for (int i : {b + 3, b + 25, b + 47}) {
            const nuvik::Vector2 s = MeshSource(big, i);
            ExpectNear(MeshTarget(big, i), {o.x + (s.x - o.x) * f, o.y + (s.y - o.y) * f}, kEps, "size", i);
        }
    }
    // Every control leaves ring 3 alone; distance moves the centres apart.
    Reshape::FaceMesh all;
    build({0.5f, 0.5f, 1.0f, 1.0f, 0.5f}, all);
    for (int e = 0; e < 2; ++e)
        for (int j = 0; j < 20; ++j) ExpectNear(MeshTarget(all, 80 * e + 60 + j), MeshSource(all, 80 * e + 60 + j), 0.0f, "ring 3", j);
    const float before = std::hypot(MeshSource(all, 161).x - MeshSource(all, 160).x, MeshSource(all, 161).y - MeshSource(all, 160).y);
    const float after = std::hypot(MeshTarget(all, 161).x - MeshTarget(all, 160).x, MeshTarget(all, 161).y - MeshTarget(all, 160).y);
    EXPECT_GT(after, before + 0.5f);
    // Tilt: the two eyes turn by opposite angles.
    Reshape::FaceMesh tilt;
    build({0, 0, 2, 0, 0}, tilt);
    float angle[2];
    for (int e = 0; e < 2; ++e) {
        const nuvik::Vector2 o = MeshSource(tilt, 160 + e), s = MeshSource(tilt, 80 * e + 20), t = MeshTarget(tilt, 80 * e + 20);
        angle[e] = std::atan2(t.y - o.y, t.x - o.x) - std::atan2(s.y - o.y, s.x - o.x);
    }
    EXPECT_NEAR(angle[0], 0.12f, 1e-3f);  // y' = y cos - x sin: a turn by -theta = 0.12 in these axes
    EXPECT_NEAR(angle[1], -0.12f, 1e-3f);
    // Given radii (six values): the inner ring sits at 0.7 x the contour distance when the
    // radius exceeds it.
    Reshape::FaceMesh radii;
    build({0, 0, 0, 0, 1000.0f, 1000.0f}, radii);
    const nuvik::Vector2 o = MeshSource(radii, 160), c = MeshSource(radii, 20);
    ExpectNear(MeshSource(radii, 0), {o.x + (c.x - o.x) * 0.7f, o.y + (c.y - o.y) * 0.7f}, kEps, "inner", 0);
}

// Nose shape (2110): pulls towards the foot on the nose axis or the bridge line.
TEST(NoseShapeMeshTest, PullsTowardsLines) {
    std::vector<float> dense = ReferenceDenseFace(0.4f, 20.0f, 15.0f);
    Reshape::MeshFaceInput face;
    face.points = dense.data();
    auto foot = [](nuvik::Vector2 a, nuvik::Vector2 b, nuvik::Vector2 p) {
        const float t = ((p.x - a.x) * (b.x - a.x) + (p.y - a.y) * (b.y - a.y)) /
                        ((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
        return nuvik::Vector2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    };
    Reshape::FaceMesh still;
    ASSERT_TRUE(BuildNoseShapeMesh(&face, &still, {0, 0, 0, 0, 0}));
    ASSERT_EQ(still.pointCount, 64);
    ASSERT_EQ(still.indexCount, 300);
    for (int i = 0; i < 128; ++i) ASSERT_EQ(still.sourcePoints[i], still.targetPoints[i]);
    std::set<int> used(still.indices, still.indices + still.indexCount);
    EXPECT_EQ(used.size(), 64u);
    // Side width p0 = 1: point 10 (L44) moves 0.11 of the way to its foot on C1-C3.
    Reshape::FaceMesh side;
    ASSERT_TRUE(BuildNoseShapeMesh(&face, &side, {1, 0, 0, 0, 0}));
    const nuvik::Vector2 s10 = MeshSource(side, 10), f10 = foot(MeshSource(side, 1), MeshSource(side, 3), s10);
    ExpectNear(MeshTarget(side, 10), {s10.x + (f10.x - s10.x) * 0.11f, s10.y + (f10.y - s10.y) * 0.11f}, kEps, "side", 10);
    // Length p3 = +1 and -1: the tip region (point 2) by 0.08 and -0.06 of the way to C7-C19.
    for (auto [p3, w] : {std::pair<float, float>{1.0f, 0.08f}, {-1.0f, -0.06f}}) {
        Reshape::FaceMesh len;
        ASSERT_TRUE(BuildNoseShapeMesh(&face, &len, {0, 0, 0, p3, 0}));
        const nuvik::Vector2 s2 = MeshSource(len, 2), f2 = foot(MeshSource(len, 7), MeshSource(len, 19), s2);
        ExpectNear(MeshTarget(len, 2), {s2.x + (f2.x - s2.x) * w, s2.y + (f2.y - s2.y) * w}, kEps, "length", 2);
    }
    // Coincident C1 and C3 (L41 on the nose base): no pull on the nose axis, nothing flung away.
    for (int i : {43, 46}) {
        dense[2 * i] = dense[2 * 41];
        dense[2 * i + 1] = dense[2 * 41 + 1];
    }
    Reshape::FaceMesh flat;
    ASSERT_TRUE(BuildNoseShapeMesh(&face, &flat, {1, 1, 1, 0, 0}));
    for (int i = 0; i < 64; ++i)
        if (i < 30 || i > 37) ExpectNear(MeshTarget(flat, i), MeshSource(flat, i), kEps, "no axis", i);
}

// Mouth shape (2109): size scales the lips by 0.054 s p0 about the mouth centre, height
// shifts them by (L49 - mid(L54, L62)) x 0.15 s p3; the anchor curves never move.
TEST(MouthShapeMeshTest, SizeHeightAndAnchors) {
    const std::vector<float> dense = ReferenceDenseFace(0.4f, 20.0f, 15.0f);
    const float* L = dense.data();
    Reshape::MeshFaceInput face;
    face.points = L;
    const float s = LipTurnFactor(L);
    Reshape::FaceMesh still, size, height, all;
    ASSERT_TRUE(BuildMouthShapeMesh(&face, &still, {0, 0, 0, 0}));
    for (int i = 0; i < 2 * still.pointCount; ++i) ASSERT_EQ(still.sourcePoints[i], still.targetPoints[i]);
    ExpectValidTriangles(still);
    ASSERT_TRUE(BuildMouthShapeMesh(&face, &size, {1, 0, 0, 0}));
    ASSERT_TRUE(BuildMouthShapeMesh(&face, &height, {0, 0, 0, 1}));
    ASSERT_TRUE(BuildMouthShapeMesh(&face, &all, {1, 1, 1, 1}));
    const nuvik::Vector2 m((L[124] + L[138]) * 0.5f, (L[125] + L[139]) * 0.5f);
    const nuvik::Vector2 d((L[98] - (L[108] + L[124]) * 0.5f) * 0.15f * s, (L[99] - (L[109] + L[125]) * 0.5f) * 0.15f * s);
    for (int j : {0, 5, 9}) {  // points of the first lip line
        const nuvik::Vector2 p = MeshSource(size, j);
        ExpectNear(MeshTarget(size, j), {p.x + (p.x - m.x) * 0.054f * s, p.y + (p.y - m.y) * 0.054f * s}, kEps, "size", j);
        ExpectNear(MeshTarget(height, j), {p.x + d.x, p.y + d.y}, kEps, "height", j);
    }
    // The last 32 points are the cheek curve (17) and the inner chin curve (15).
    for (int j = all.pointCount - 32; j < all.pointCount; ++j) ExpectNear(MeshTarget(all, j), MeshSource(all, j), 0.0f, "anchor", j);
    Reshape::FaceMesh none;
    EXPECT_FALSE(BuildMouthShapeMesh(&face, &none, {1, 1, 1}));
}

// Lip reshape (1001): p0 = 1 shrinks the lips to 0.8 and the ring to 0.85 of their
// distance from the mouth centre; p2 shifts by (L49 - mid(L62, L54)) x 0.15 p2; the
// border never moves.
TEST(MouthMlsMeshTest, SizeHeightBorder) {
    const std::vector<float> dense = ReferenceDenseFace(0.4f, 20.0f, 15.0f);
    const float* L = dense.data();
    Reshape::MeshFaceInput face;
    face.points = L;
    Reshape::FaceMesh shrink, shifted, base;
    ASSERT_TRUE(BuildMouthMlsMesh(&face, &shrink, {1, 0, 0}));
    ASSERT_EQ(shrink.pointCount, 74);
    ExpectValidTriangles(shrink);
    const nuvik::Vector2 c((L[124] + L[138]) * 0.5f, (L[125] + L[139]) * 0.5f);
    for (int i : {9, 12, 15, 20}) {
        const nuvik::Vector2 s = MeshSource(shrink, i);
        ExpectNear(MeshTarget(shrink, i), {c.x + (s.x - c.x) * 0.8f, c.y + (s.y - c.y) * 0.8f}, kEps, "lip", i);
    }
    for (int i : {30, 33, 40, 51}) {
        const nuvik::Vector2 s = MeshSource(shrink, i);
        ExpectNear(MeshTarget(shrink, i), {c.x + (s.x - c.x) * 0.85f, c.y + (s.y - c.y) * 0.85f}, kEps, "ring", i);
    }
    ASSERT_TRUE(BuildMouthMlsMesh(&face, &base, {-0.5f, 0.7f, 0}));
    ASSERT_TRUE(BuildMouthMlsMesh(&face, &shifted, {-0.5f, 0.7f, 2}));
    const nuvik::Vector2 v((L[98] - (L[124] + L[108]) * 0.5f) * 0.3f, (L[99] - (L[125] + L[109]) * 0.5f) * 0.3f);
    for (int i = 0; i < 74; ++i) {
        const bool border = (i >= 52 && i <= 63) || i == 72 || i == 73;
        const float k = border ? 0.0f : (i >= 30 && i <= 51) ? 0.73f : 1.0f;
        const nuvik::Vector2 b = MeshTarget(base, i);
        ExpectNear(MeshTarget(shifted, i), {b.x + v.x * k, b.y + v.y * k}, kEps, "height", i);
        if (border) ExpectNear(b, MeshSource(base, i), 0.0f, "border", i);
    }
}

// Face outline (1301): neighbour rule of the controls, identity at 0, fixed rings.
TEST(FaceOutlineMeshTest, ControlsAndRings) {
    float c[4];
    FaceOutlineControls(1, 0, 0, 0, c);
    EXPECT_FLOAT_EQ(c[0], 1.5f);
    EXPECT_FLOAT_EQ(c[3], 0.6f);
    EXPECT_FLOAT_EQ(c[2], 0.24f);
    EXPECT_FLOAT_EQ(c[1], 0.096f);
    FaceOutlineControls(0, 2, 0, 0, c);  // b = 0.3: c = 0.12, d = 0.048, a = 0.0192
    EXPECT_FLOAT_EQ(c[1], 0.45f);
    EXPECT_FLOAT_EQ(c[2], 1.5f * 0.12f);
    EXPECT_FLOAT_EQ(c[3], 1.5f * 0.048f);
    EXPECT_NEAR(c[0], 1.5f * 0.0192f, 1e-6f);

    const std::vector<float> dense = ReferenceDenseFace(0.4f, 20.0f, 15.0f);
    Reshape::MeshFaceInput face;
    face.points = dense.data();
    Reshape::FaceMesh still, slim;
    ASSERT_TRUE(BuildFaceOutlineMesh(&face, &still, {7, 0, 0, 0, 0}));
    ASSERT_EQ(still.pointCount, 231);
    ExpectValidTriangles(still);
    std::set<int> used(still.indices, still.indices + still.indexCount);
    EXPECT_EQ(used.size(), 231u);
    for (int i = 0; i < 462; ++i) ASSERT_NEAR(still.sourcePoints[i], still.targetPoints[i], 1e-3f) << i;
    ASSERT_TRUE(BuildFaceOutlineMesh(&face, &slim, {0, 1, 0, 0, 0}));
    for (int i = 138; i < 231; ++i) ExpectNear(MeshTarget(slim, i), MeshSource(slim, i), 0.0f, "fixed ring", i);
    for (int i : {0, 1, 9}) ExpectNear(MeshTarget(slim, i), MeshSource(slim, i), 0.0f, "kept", i);
    const nuvik::Vector2 centre = At(dense.data(), 48), s31 = MeshSource(slim, 31), t31 = MeshTarget(slim, 31);
    EXPECT_LT(std::hypot(t31.x - centre.x, t31.y - centre.y) + 1.0f, std::hypot(s31.x - centre.x, s31.y - centre.y));
}

TEST(ReshapeTypesTest, AcceptedIdsAndParameterRules) {
    for (int id : {1000, 1001, 1100, 1106, 1200, 1201, 1300, 1313, 2100, 2111, 2195, 2196, 2198, 2199, 2400})
        EXPECT_TRUE(IsAcceptedReshapeType(id)) << id;
    for (int id : {-1, 0, 999, 1107, 1199, 1202, 1299, 1314, 2099, 2112, 2194, 2197, 2200, 2399, 2401})
        EXPECT_FALSE(IsAcceptedReshapeType(id)) << id;
    struct RuleCase {
        int id;
        size_t count;
        bool fits;
    };
    const RuleCase cases[] = {{1100, 1, true},  {1100, 2, false}, {1100, 0, false}, {2108, 4, false},
                              {2108, 5, true},  {2108, 9, true},  {1313, 2, true},  {1313, 1, false},
                              {2198, 1, false}, {2198, 2, true},  {2196, 0, false}, {2196, 1, true},
                              {2109, 3, false}, {2400, 0, true},  {1201, 7, true}};
    for (const RuleCase& c : cases) EXPECT_EQ(ParametersFit(*FindReshapeType(c.id), c.count), c.fits) << c.id << " " << c.count;
    EXPECT_FALSE(FindReshapeType(1201)->HasBuilder());
    EXPECT_TRUE(FindReshapeType(2199)->HasBuilder());
    EXPECT_EQ(FindReshapeType(2103)->builder, FindReshapeType(1106)->builder);
    EXPECT_TRUE(IsLocalEffectType(2196));
    EXPECT_TRUE(IsLocalEffectType(2198));
    EXPECT_FALSE(IsLocalEffectType(2199));
}

TEST(MeshGeometryTest, TwoGroupsKeepTheirOwnIndexRanges) {
    const std::vector<nuvik::Vector2> group = {{0, 0}, {10, 0}, {0, 10}, {10, 10}, {5, 4}};
    std::vector<uint16_t> indices;
    AppendDelaunayIndices(group.data(), 5, 0, nullptr, 0, indices);
    const size_t firstCount = indices.size();
    ASSERT_GT(firstCount, 0u);
    AppendDelaunayIndices(group.data(), 5, 5, nullptr, 0, indices);
    ASSERT_EQ(indices.size(), 2 * firstCount);
    for (size_t k = 0; k < firstCount; ++k) EXPECT_LT(indices[k], 5);
    for (size_t k = firstCount; k < indices.size(); ++k) {
        EXPECT_GE(indices[k], 5);
        EXPECT_LT(indices[k], 10);
    }
    // A refused point (not finite) joins no triangle and shifts no index.
    std::vector<nuvik::Vector2> withNan = group;
    withNan.insert(withNan.begin() + 1, nuvik::Vector2(NAN, 0.0f));
    std::vector<uint16_t> nanIndices;
    AppendDelaunayIndices(withNan.data(), 6, 0, nullptr, 0, nanIndices);
    for (uint16_t i : nanIndices) EXPECT_NE(i, 1);
    EXPECT_EQ(nanIndices.size(), firstCount);
}

TEST(MeshGeometryTest, SmoothPolylinePassesThroughItsPointsAndEmptiesOnFailure) {
    std::vector<nuvik::Vector2> out = {{1, 1}};
    EXPECT_EQ(SmoothPolyline(out, {{0, 0}}, 0.5f), 0);
    EXPECT_TRUE(out.empty());
    const std::vector<nuvik::Vector2> in = {{0, 0}, {10, 5}, {20, 0}, {30, 5}, {40, 0}, {50, 5}};
    const int n = SmoothPolyline(out, in, 0.5f);
    ASSERT_GE(n, 15);  // the eye meshes read smoothed positions up to 14
    for (size_t i = 0; i < in.size(); ++i) ExpectNear(out[3 * i], in[i], 1e-4f, "through", static_cast<int>(i));
    std::vector<nuvik::Vector2> fitted;
    ASSERT_EQ(ResamplePolyline(in, fitted, 15), 15);
    ExpectNear(fitted.front(), in.front(), 1e-3f, "first", 0);
    ExpectNear(fitted.back(), in.back(), 1e-3f, "last", 14);
}

}  // namespace
}  // namespace Orvix
