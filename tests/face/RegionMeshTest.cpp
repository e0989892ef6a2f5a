// Triangle meshes by region type: valid output for every type, coverage of the named
// region (CPU rasterisation against the landmark polygon), clipping against the
// material rectangle, and eye meshes on open, half-open and shut eyes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <cmath>
#include <cstring>
#include <limits>

#include "face/InterFacePoint.h"
#include "nuvik/MathUtils.h"
#include "FaceFixtures.h"

namespace Orvix {
namespace {

using FaceFixture::CanonicalLandmarks;
using FaceFixture::Cross;
using FaceFixture::RefDense;
using FaceFixture::Transformed;
using FaceFixture::Transforms;

// Output buffers of one mesh call together with its request. The buffers have the maximum size and
// start with 0xFFFF and -7, so a test can tell entries the call wrote from entries it left alone.
struct Mesh {
    std::vector<uint16_t> indices = std::vector<uint16_t>(kMaxMeshIndices, 0xFFFF);
    std::vector<FacePoint> positions = std::vector<FacePoint>(kMaxMeshVertices, FacePoint(-7, -7));
    std::vector<FacePoint> uv = std::vector<FacePoint>(kMaxMeshVertices, FacePoint(-7, -7));
    // Holds raw pointers into the vectors above. Moving a Mesh keeps them valid, but in a copy
    // they still point at the buffers of the source, so set them anew before passing a copied
    // request to GetTriangleMesh.
    TriangleMeshRequest request;
    int result = 0;
};

// Runs one request for a material rectangle. The rectangle is given in the coordinates of the
// reference face, not of the live one, so the same numbers serve a face that has moved or turned.
// Alignment and centre lists are not filled in; types that need them build their request by hand.
Mesh Build(CInterFacePoint& dense, int type, float left, float top, float right, float bottom,
           bool mouthOpen = false) {
    Mesh m;
    m.request.indices = m.indices.data();
    m.request.positions = m.positions.data();
    m.request.texCoords = m.uv.data();
    m.request.left = left;
    m.request.top = top;
    m.request.right = right;
    m.request.bottom = bottom;
    m.request.width = right - left;
    m.request.height = bottom - top;
    m.request.leaveMouthOpen = mouthOpen ? 1 : 0;
    m.request.regionType = type;
    m.result = dense.GetTriangleMesh(m.request);
    // Returning by value moves or elides the Mesh, and a moved vector keeps its heap block, so the
    // request's pointers still fit the returned buffers.
    return m;
}

// Puts the landmarks into slot 0; a count other than 106 selects the 77-point model. ASSERT_TRUE
// leaves just this helper on failure, so the calling test runs on with the failure recorded.
void Place(CInterFacePoint& dense, const std::vector<float>& lm, int count, int w = 1000, int h = 1500) {
    ASSERT_TRUE(dense.UpdateFace(lm.data(), 0, w, h, count == kLandmarkCount106 ? kModel106 : kModel77,
                                 0, 0, 100, 100));
}

// A point is outside when it lies left of one edge and right of another. Testing for mixed signs
// instead of a fixed sign accepts both windings, and a zero, meaning a point on an edge line,
// counts for either side.
bool InTriangle(const FacePoint& p, const FacePoint& a, const FacePoint& b, const FacePoint& c) {
    const double d1 = Cross(a, b, p), d2 = Cross(b, c, p), d3 = Cross(c, a, p);
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

// Share of the polygon's sample points (every `step` pixels) covered by the mesh.
double Coverage(const Mesh& m, const std::vector<FacePoint>& polygon, float step = 4.0f) {
    // Samples start half a step inside the bounding box: with step 4 and a box from x = 10 they
    // lie at 12, 16, 20 and so on. This keeps them off the box edges, where the polygon test could
    // go either way.
    const nuvik::OvRectF box = nuvik::CMathUtils::GetOutSideRect(polygon.data(), static_cast<int>(polygon.size()));
    int inside = 0, covered = 0;
    for (float y = box.y + step / 2; y < box.y + box.height; y += step) {
        for (float x = box.x + step / 2; x < box.x + box.width; x += step) {
            if (!nuvik::CMathUtils::InsidePolygon(polygon.data(), static_cast<int>(polygon.size()), x, y)) continue;
            ++inside;
            for (int t = 0; t + 2 < m.result; t += 3) {
                if (InTriangle(FacePoint(x, y), m.positions[m.indices[t]], m.positions[m.indices[t + 1]],
                               m.positions[m.indices[t + 2]])) {
                    // Stopping at the first hit counts a sample once even where triangles overlap,
                    // so the share cannot exceed 1.
                    ++covered;
                    break;
                }
            }
        }
    }
    // A polygon that catches no sample yields 0, which fails the lower bounds the tests set,
    // rather than passing as fully covered.
    return inside > 0 ? static_cast<double>(covered) / inside : 0.0;
}

std::vector<FacePoint> Hull(const std::vector<float>& lm, const std::vector<int>& which) {
    std::vector<FacePoint> pts;
    for (int k : which) pts.push_back(FacePoint(lm[2 * k], lm[2 * k + 1]));
    // The hull can have as many corners as there are points, so the buffer gets that size first
    // and is cut to the returned count afterwards. Landmarks are stored as x, y pairs, hence the 2
    // * k above.
    std::vector<FacePoint> hull(pts.size());
    hull.resize(static_cast<size_t>(nuvik::CMathUtils::CalcConvexHull(pts.data(), static_cast<int>(pts.size()), hull.data())));
    return hull;
}

// Both ends are included: Range(0, 68) gives 69 indices.
std::vector<int> Range(int from, int to) {
    std::vector<int> r;
    for (int i = from; i <= to; ++i) r.push_back(i);
    return r;
}

// Checks a mesh before its content is used: the returned count equals the one in the request, the
// indices form whole triangles and they stay below vertexCount. Coverage and ExpectNoFold look up
// positions by these indices without checks of their own, so call this first.
void ExpectValid(const Mesh& m, const char* what) {
    ASSERT_GT(m.result, 0) << what;
    EXPECT_EQ(m.result, m.request.indexCount) << what;
    EXPECT_EQ(m.result % 3, 0) << what;
    ASSERT_GT(m.request.vertexCount, 0) << what;
    ASSERT_LE(m.request.vertexCount, kMaxMeshVertices) << what;
    for (int i = 0; i < m.result; ++i) ASSERT_LT(m.indices[static_cast<size_t>(i)], m.request.vertexCount) << what;
    // Stops at vertexCount because the entries behind it still hold their start value of -7, which
    // is finite and would prove nothing.
    for (int v = 0; v < m.request.vertexCount; ++v) {
        ASSERT_TRUE(std::isfinite(m.positions[static_cast<size_t>(v)].x) && std::isfinite(m.positions[static_cast<size_t>(v)].y)) << what;
        ASSERT_TRUE(std::isfinite(m.uv[static_cast<size_t>(v)].x) && std::isfinite(m.uv[static_cast<size_t>(v)].y)) << what;
    }
}

// Triangles keep the turn they have in the material (texture) space.
void ExpectNoFold(const Mesh& m, const std::string& what) {
    for (int t = 0; t + 2 < m.result; t += 3) {
        const FacePoint* p[3];
        const FacePoint* u[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = &m.positions[m.indices[static_cast<size_t>(t + k)]];
            u[k] = &m.uv[m.indices[static_cast<size_t>(t + k)]];
        }
        // The product of the two signed areas is positive when both triangles turn the same way,
        // whichever way that is. A triangle with area in the material but none on the face gives 0
        // and fails too.
        const double a = Cross(*p[0], *p[1], *p[2]), b = Cross(*u[0], *u[1], *u[2]);
        if (std::fabs(b) < 1e-9) continue;  // a degenerate material triangle has no turn
        EXPECT_GT(a * b, 0.0) << what << " triangle " << t / 3;
    }
}

TEST(RegionMesh, EveryRegionTypeGivesAValidMeshOnBothModels) {
    for (int count : {kLandmarkCount77, kLandmarkCount106}) {
        CInterFacePoint dense;
        Place(dense, CanonicalLandmarks(count), count);
        for (int type = 0; type <= 26; ++type) {
            Mesh m;
            // These two types place their quad by lists of dense points, which Build does not set,
            // so the request is written out here.
            if (type == 3 || type == 14) {
                static const uint16_t align[3] = {48, 84, 88}, centre[2] = {0, 5};
                Mesh s;
                s.request.alignIndices = align;
                s.request.alignCount = 3;
                s.request.centreIndices = centre;
                s.request.centreCount = 2;
                s.request.indices = s.indices.data();
                s.request.positions = s.positions.data();
                s.request.texCoords = s.uv.data();
                s.request.left = 200; s.request.top = 300; s.request.right = 800; s.request.bottom = 1100;
                s.request.width = 600; s.request.height = 800;
                s.request.regionType = type;
                s.result = dense.GetTriangleMesh(s.request);
                // Copies the filled buffers into m, which outlives s. From here on just the counts
                // of m.request are read, not its pointers.
                m = s;
            } else if (type == 6 || type == 7 || type == 12 || type == 13) {
                // Left and right rectangles mirror each other about x = 500: 240 to 440 against
                // 560 to 760 for the eyes, 230 to 470 against 530 to 770 for the brows.
                const bool left = type == 6 || type == 12;
                m = Build(dense, type, left ? 240 : 560, 480, left ? 440 : 760, 620);
            } else if (type == 8 || type == 9) {
                const bool left = type == 8;
                m = Build(dense, type, left ? 230 : 530, 400, left ? 470 : 770, 520);
            } else {
                m = Build(dense, type, 150, 100, 850, 1250);
            }
            ExpectValid(m, ("type " + std::to_string(type)).c_str());
            // Four vertices mean a quad, which takes two triangles and so six indices.
            if (m.request.vertexCount == 4) {
                EXPECT_EQ(m.result, 6);
            }
        }
    }
}

TEST(RegionMesh, TypesOutsideTheRangeAndMissingInputsWriteNothing) {
    CInterFacePoint dense;
    Place(dense, CanonicalLandmarks(kLandmarkCount77), kLandmarkCount77);
    // 27 and -1 are the nearest values on either side of the accepted 0 to 26. The start values in
    // the buffers show that a refused type leaves them untouched.
    for (int type : {27, -1, 100}) {
        Mesh m = Build(dense, type, 0, 0, 1000, 1500);
        EXPECT_EQ(m.result, 0);
        EXPECT_EQ(m.request.indexCount, 0);
        EXPECT_EQ(m.indices[0], 0xFFFF);
        EXPECT_EQ(m.positions[0].x, -7.0f);
    }
    CInterFacePoint empty;  // no face made current: face types give nothing, screen types work
    empty.SetFrameSize(640, 480);
    EXPECT_EQ(Build(empty, 2, 0, 0, 1000, 1500).result, 0);
    EXPECT_EQ(Build(empty, 12, 0, 0, 1000, 1500).result, 0);
    EXPECT_EQ(Build(empty, 11, 0, 0, 1000, 1500).result, 6);
    // The request has just produced a mesh, so with positions as the one thing taken away, the 0
    // below comes from the missing buffer.
    Mesh null = Build(dense, 2, 0, 0, 1000, 1500);
    null.request.positions = nullptr;
    EXPECT_EQ(dense.GetTriangleMesh(null.request), 0);
    EXPECT_EQ(Build(dense, 2, 100, 100, 100, 400).result, 0);  // zero-width rectangle
}

TEST(RegionMesh, DenseClipCountsAndScreenQuads) {
    CInterFacePoint dense;
    Place(dense, CanonicalLandmarks(kLandmarkCount77), kLandmarkCount77);
    // The rectangle spans the whole reference face, so clipping drops nothing and 545 triangles
    // remain. Leaving the mouth open takes out 14 of them: 545 - 14 = 531.
    EXPECT_EQ(Build(dense, 2, 0, 0, 1000, 1500).result, 3 * 545);
    EXPECT_EQ(Build(dense, 2, 0, 0, 1000, 1500, true).result, 3 * 531);

    dense.SetFrameSize(1280, 720);
    // The quad ends at the right frame edge, 920 + 360 = 1280, and keeps the material's shape: 500
    // x 250 is 2:1, so a width of 360 goes with a height of 180. Vertices 0 and 1 are its upper
    // corners.
    Mesh corner = Build(dense, 18, 0, 0, 500, 250);
    EXPECT_FLOAT_EQ(corner.positions[1].x - corner.positions[0].x, 360.0f);
    EXPECT_FLOAT_EQ(corner.positions[0].x, 920.0f);
    EXPECT_FLOAT_EQ(corner.positions[2].y, 180.0f);
    // Texture coordinates depend on the frame's orientation: the first corner reads u = 1 on the
    // landscape frame but u = 0 on the portrait frame below.
    Mesh landscape = Build(dense, 25, 0, 0, 100, 100);
    EXPECT_EQ(landscape.uv[0].x, 1.0f);
    EXPECT_EQ(landscape.uv[0].y, 0.0f);
    dense.SetFrameSize(720, 1280);
    Mesh portrait = Build(dense, 25, 0, 0, 100, 100);
    EXPECT_EQ(portrait.uv[0].x, 0.0f);
    EXPECT_EQ(portrait.uv[3].y, 1.0f);
    EXPECT_FLOAT_EQ(portrait.positions[3].x, 720.0f);
    // Centred quad of a 2:1 material on a portrait frame takes the larger scale.
    Mesh centred = Build(dense, 1, 0, 0, 200, 100);
    // The two scales are 720 / 200 = 3.6 and 1280 / 100 = 12.8. With 12.8 the quad is 2560 wide
    // and exactly as high as the frame, so it starts at y = 0.
    EXPECT_FLOAT_EQ(centred.positions[1].x - centred.positions[0].x, 2560.0f);
    EXPECT_FLOAT_EQ(centred.positions[0].y, 0.0f);
    // Fit (15) stays inside the frame, fill (16) covers it.
    Mesh fit = Build(dense, 15, 0, 0, 100, 400);
    // With the aspect kept, the scales are 7.2 and 3.2, and the smaller one gives 320 x 1280. For
    // the fill below they are 1.8 and 12.8, and the larger one gives 5120 x 1280. The 1e-3 allows
    // for float rounding.
    EXPECT_LE(fit.positions[3].y - fit.positions[0].y, 1280.0f + 1e-3f);
    EXPECT_LE(fit.positions[3].x - fit.positions[0].x, 720.0f + 1e-3f);
    Mesh fill = Build(dense, 16, 0, 0, 400, 100);
    EXPECT_GE(fill.positions[3].y - fill.positions[0].y, 1280.0f - 1e-3f);
    EXPECT_GE(fill.positions[3].x - fill.positions[0].x, 720.0f - 1e-3f);
}

TEST(RegionMesh, FaceMeshesCoverTheFaceAsItMoves) {
    const std::vector<int> face77 = Range(0, 68);  // every landmark the tracker places on the face
    std::vector<FaceFixture::PlaneTransform> cases = {{"canonical", 0, 0, 1, 0}, Transforms()[5]};
    for (const auto& t : cases) {
        for (int count : {kLandmarkCount77, kLandmarkCount106}) {
            const std::vector<float> lm = Transformed(CanonicalLandmarks(count), t);
            CInterFacePoint dense;
            Place(dense, lm, count);
            const std::vector<FacePoint> hull = Hull(lm, count == kLandmarkCount77 ? face77 : Range(0, 105));
            const std::string what = std::string(t.name) + (count == 77 ? " 77" : " 106");
            // The re-triangulated clip (type 10) covers the inner face: eyes, brows, nose, lips.
            std::vector<int> inner = count == kLandmarkCount77 ? Range(0, 25) : Range(33, 105);
            if (count == kLandmarkCount77) {
                // Landmarks 26 to 32 are left out of the inner hull; they serve as the outline for
                // the quad check at the end of the loop.
                const std::vector<int> more = Range(33, 46);
                inner.insert(inner.end(), more.begin(), more.end());
            }
            const std::vector<FacePoint> innerHull = Hull(lm, inner);
            // Types 2 and 5 must reach the hull of the whole face, while type 10 is measured
            // against the smaller inner hull. The bound of 0.999 leaves room for a few samples
            // that fall on the rim.
            for (int type : {2, 5, 10}) {
                Mesh m = Build(dense, type, 0, 0, 1000, 1500);
                ExpectValid(m, what.c_str());
                EXPECT_GE(Coverage(m, type == 10 ? innerHull : hull, 6.0f), 0.999) << what << " type " << type;
                if (type != 10) {
                    ExpectNoFold(m, what + " type " + std::to_string(type));
                }
            }
            // Type 0 is a single quad with a rectangle of its own, so it is held to a part of the
            // landmarks instead of the full hull.
            Mesh quad = Build(dense, 0, 150, 350, 850, 1100);
            EXPECT_GE(Coverage(quad, Hull(lm, count == 77 ? Range(26, 32) : Range(1, 31))), 0.999) << what;
        }
    }
}

TEST(RegionMesh, FeatureAndEyeMeshesCoverTheirFeature) {
    // 77-point numbering of the eye and brow outlines.
    const std::vector<int> leftEye = {4, 53, 5, 54, 6, 55, 7, 56}, rightEye = {13, 57, 14, 58, 15, 59, 16, 60};
    const std::vector<int> leftBrow = {0, 1, 2, 3, 45}, rightBrow = {9, 10, 11, 12, 46};
    for (const auto& t : {FaceFixture::PlaneTransform{"canonical", 0, 0, 1, 0}, Transforms()[4], Transforms()[5]}) {
        const std::vector<float> lm = Transformed(CanonicalLandmarks(kLandmarkCount77), t);
        CInterFacePoint dense;
        Place(dense, lm, kLandmarkCount77);
        // Pairs a region type with the landmarks it has to cover and its material rectangle. The
        // rectangle stays the same for the three placements, since it belongs to the reference
        // face; just the landmarks move.
        struct Case { int type; const std::vector<int>* outline; float l, tp, r, b; };
        const Case cases[] = {{6, &leftEye, 240, 480, 440, 620}, {7, &rightEye, 560, 480, 760, 620},
                              {12, &leftEye, 240, 480, 440, 620}, {13, &rightEye, 560, 480, 760, 620},
                              {8, &leftBrow, 230, 400, 470, 520}, {9, &rightBrow, 530, 400, 770, 520}};
        for (const Case& c : cases) {
            Mesh m = Build(dense, c.type, c.l, c.tp, c.r, c.b);
            const std::string what = std::string(t.name) + " type " + std::to_string(c.type);
            ExpectValid(m, what.c_str());
            // Eyes and brows are small, so the samples are one pixel apart; the default step of 4
            // would leave too few for a share of 0.99 to mean much.
            EXPECT_GE(Coverage(m, Hull(lm, *c.outline), 1.0f), 0.99) << what;
            ExpectNoFold(m, what);
            if (c.type == 12 || c.type == 13) {
                // Eye types 12 and 13 have a fixed layout of 22 triangles, 22 x 3 = 66 indices,
                // whatever the pose.
                EXPECT_EQ(m.result, 66);
            }
        }
    }
}

TEST(RegionMesh, EyeMeshesHandleHalfOpenAndShutEyes) {
    const std::vector<float> base = CanonicalLandmarks(kLandmarkCount77);
    // Upper-lid points lowered towards the lower lid: open, half open, nearly shut, shut.
    for (float closing : {0.0f, 0.6f, 0.93f, 1.0f}) {
        std::vector<float> lm = base;
        // Entries at the same position face each other across the eye, such as 53 above 56 and 5
        // above 7. The corners 4, 6, 13 and 15 are in neither list, so the eye keeps its width
        // while it closes.
        const int upper[3] = {53, 5, 54}, lower[3] = {56, 7, 55};
        const int upperR[3] = {58, 14, 57}, lowerR[3] = {59, 16, 60};
        for (int k = 0; k < 3; ++k) {
            for (int c = 0; c < 2; ++c) {
                // Moves an upper point along the line to its partner: 0 leaves it in place, 0.6
                // leaves 40 percent of the gap, 0.93 leaves 7 percent and 1 puts both points on
                // the same spot.
                lm[2 * upper[k] + c] += (lm[2 * lower[k] + c] - lm[2 * upper[k] + c]) * closing;
                lm[2 * upperR[k] + c] += (lm[2 * lowerR[k] + c] - lm[2 * upperR[k] + c]) * closing;
            }
        }
        for (const auto& t : {FaceFixture::PlaneTransform{"canonical", 0, 0, 1, 0}, Transforms()[4]}) {
            const std::vector<float> moved = Transformed(lm, t);
            CInterFacePoint dense;
            Place(dense, moved, kLandmarkCount77);
            for (int type : {12, 13}) {
                Mesh m = Build(dense, type, type == 12 ? 240 : 560, 480, type == 12 ? 440 : 760, 620);
                const std::string what = std::string(t.name) + " closing " + std::to_string(closing) +
                                         " type " + std::to_string(type);
                ExpectValid(m, what.c_str());
                EXPECT_EQ(m.result, 66);
                // ExpectNoFold asks for a product above zero, so even with closing at 1, where the
                // lid landmarks coincide, triangles that have area in the material may not
                // collapse on the face.
                ExpectNoFold(m, what);
                // The lid lines stay between the eye corners.
                const FacePoint c0 = m.positions[0], c1 = m.positions[5];
                // Landmarks 4 and 15 are the corners where vertex 0 has to lie, for the left and
                // the right eye. Vertex 5 must be more than 50 pixels away, so a lid line that
                // shrinks to a point fails.
                const FacePoint outer(moved[2 * (type == 12 ? 4 : 15)], moved[2 * (type == 12 ? 4 : 15) + 1]);
                EXPECT_LT(FaceFixture::Distance(c0, outer), 20.0f) << what;
                EXPECT_GT(FaceFixture::Distance(c0, c1), 50.0f) << what;
            }
        }
    }
}

TEST(RegionMesh, DenseClipKeepsWhatTouchesTheRectangleOnly) {
    CInterFacePoint dense;
    Place(dense, CanonicalLandmarks(kLandmarkCount77), kLandmarkCount77);
    const float l = 380, t = 950, r = 620, b = 1040;  // around the mouth
    Mesh m = Build(dense, 2, l, t, r, b);
    ExpectValid(m, "mouth clip");
    EXPECT_LT(m.result, 3 * 545);
    std::vector<bool> kept(kDenseFaceTriangleCount, false);
    for (int i = 0; i + 2 < m.result; i += 3) {
        for (int k = 0; k < kDenseFaceTriangleCount; ++k) {
            // Vertices are compared in order, so the mesh has to pass on the table's triangles as
            // they stand. A rotated triple would match nothing and show up below as a dropped
            // triangle.
            if (DenseFaceTriangles[k][0] == m.indices[static_cast<size_t>(i)] &&
                DenseFaceTriangles[k][1] == m.indices[static_cast<size_t>(i + 1)] &&
                DenseFaceTriangles[k][2] == m.indices[static_cast<size_t>(i + 2)])
                kept[static_cast<size_t>(k)] = true;
        }
    }
    for (int k = 0; k < kDenseFaceTriangleCount; ++k) {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        int inside = 0;
        for (int v = 0; v < 3; ++v) {
            // Whether a triangle is kept is judged on the reference points, since the rectangle is
            // given in their coordinates.
            const FacePoint p = RefDense(RefDenseFace77, DenseFaceTriangles[k][v]);
            x0 = std::min(x0, p.x); x1 = std::max(x1, p.x); y0 = std::min(y0, p.y); y1 = std::max(y1, p.y);
            if (p.x >= l && p.x <= r && p.y >= t && p.y <= b) ++inside;
        }
        // Just the two clear cases are tested: three corners inside means kept, and a bounding box
        // beyond one side means dropped. Triangles that straddle the border or pass close by a
        // corner may go either way.
        if (inside == 3) {
            EXPECT_TRUE(kept[static_cast<size_t>(k)]) << k;
        }
        if (x1 < l || x0 > r || y1 < t || y0 > b) {
            EXPECT_FALSE(kept[static_cast<size_t>(k)]) << k;
        }
    }
    // Texture coordinates put the rectangle's corners at 0 and 1.
    const FacePoint p54 = RefDense(RefDenseFace77, 54);
    // The clipped mesh keeps the dense numbering, so vertex 54 is still at index 54. A point at x
    // = 500 would get (500 - 380) / (620 - 380) = 0.5.
    EXPECT_NEAR(m.uv[54].x, (p54.x - l) / (r - l), 1e-5);
    EXPECT_NEAR(m.uv[54].y, (p54.y - t) / (b - t), 1e-5);
}

TEST(RegionMesh, PosedMeshLeavesTheSlotAsItWasAndSelectionsPlaceQuads) {
    const std::vector<float> lm = Transformed(CanonicalLandmarks(kLandmarkCount77), Transforms()[3]);
    CInterFacePoint dense;
    Place(dense, lm, kLandmarkCount77);
    // Copies the points, because GetFacePoints returns a pointer into the slot itself and a
    // comparison through it would miss any change.
    const std::vector<FacePoint> before(dense.GetFacePoints(0), dense.GetFacePoints(0) + kDensePointCount);
    Mesh posed = Build(dense, 5, 0, 0, 1000, 1500, true);
    // Type 5 has 408 triangles, and the open mouth leaves out 14, as it does for type 2.
    EXPECT_EQ(posed.result, 3 * (408 - 14));
    EXPECT_EQ(0, std::memcmp(before.data(), dense.GetFacePoints(0), sizeof(FacePoint) * kDensePointCount));
    // Building the posed mesh must also leave the slot's own points current, otherwise later calls
    // would work on other data.
    EXPECT_EQ(dense.CurrentDensePoints(), dense.GetFacePoints(0));

    static const uint16_t align[5] = {48, 84, 94, 102, 88}, centre[3] = {50, 58, 54};
    Mesh s;
    s.request.indices = s.indices.data();
    s.request.positions = s.positions.data();
    s.request.texCoords = s.uv.data();
    s.request.left = 400; s.request.top = 900; s.request.right = 600; s.request.bottom = 1000;
    s.request.width = 200; s.request.height = 100;
    s.request.alignIndices = align;
    s.request.alignCount = 5;
    s.request.centreIndices = centre;
    s.request.centreCount = 3;
    s.request.regionType = 14;
    ASSERT_EQ(dense.GetTriangleMesh(s.request), 6);
    const FacePoint* d = dense.GetFacePoints(0);
    const float cx = (d[50].x + d[58].x + d[54].x) / 3, cy = (d[50].y + d[58].y + d[54].y) / 3;
    // The mean of the four corners is the middle of the quad, and it has to fall on the mean of
    // the three centre points 50, 58 and 54.
    EXPECT_NEAR((s.positions[0].x + s.positions[1].x + s.positions[2].x + s.positions[3].x) / 4, cx, 1e-3);
    EXPECT_NEAR((s.positions[0].y + s.positions[1].y + s.positions[2].y + s.positions[3].y) / 4, cy, 1e-3);
    // The quad turns with the face (12 degrees).
    const double angle = std::atan2(s.positions[1].y - s.positions[0].y, s.positions[1].x - s.positions[0].x);
    EXPECT_NEAR(angle * 180.0 / M_PI, 12.0, 0.05);
    // Index 48 was accepted above, so 400 is what makes the request fail: one unusable index gives
    // no mesh at all instead of being skipped.
    static const uint16_t bad[2] = {48, 400};
    s.request.alignIndices = bad;
    s.request.alignCount = 2;
    EXPECT_EQ(dense.GetTriangleMesh(s.request), 0);
}

}  // namespace
}  // namespace Orvix

namespace Orvix {
namespace {

// Makes meshes comparable regardless of triangle order, starting vertex and winding by sorting the
// three indices. Repeated triangles merge in the set, so the index counts have to be compared as
// well.
std::set<std::array<int, 3>> TriangleSet(const Mesh& m) {
    std::set<std::array<int, 3>> out;
    for (int i = 0; i + 2 < m.result; i += 3) {
        std::array<int, 3> t = {m.indices[static_cast<size_t>(i)], m.indices[static_cast<size_t>(i + 1)],
                                m.indices[static_cast<size_t>(i + 2)]};
        std::sort(t.begin(), t.end());
        out.insert(t);
    }
    return out;
}

TEST(RegionMesh, TriangulationsKeptBetweenFramesMatchFreshOnes) {
    // One object follows a face through turns and mouth movements; every frame its
    // re-triangulated and feature meshes equal those of an object that sees the frame first.
    const std::vector<float> base = CanonicalLandmarks(kLandmarkCount77);
    CInterFacePoint follower;
    for (int frame = 0; frame < 8; ++frame) {
        // The last value switches between -4 and 7, so neighbouring frames differ clearly and a
        // triangulation kept without checking would no longer fit.
        std::vector<float> lm = Transformed(base, {"frame", 5.0f * frame, -3.0f * frame,
                                                   1.0f + 0.03f * frame, frame % 2 ? 7.0f : -4.0f});
        // Runs through 0, 6 and 12 and starts over, so the mouth also closes again in frames 3 and
        // 6. The offset is added to y after the transform and is therefore in frame pixels, not
        // scaled with the face.
        const float open = 6.0f * (frame % 3);  // the lower lip and chin drop
        for (int k : {25, 37, 38, 42, 43, 44, 61, 62, 67, 68, 27, 28, 29, 30, 31, 48, 49, 50, 51}) lm[2 * k + 1] += open;
        Place(follower, lm, kLandmarkCount77);
        // Created anew for each frame, so it has no earlier triangulation to reuse and shows what
        // the frame gives by itself.
        CInterFacePoint fresh;
        Place(fresh, lm, kLandmarkCount77);
        for (int type : {10, 6, 9}) {
            const bool eye = type == 6;
            const float l = eye ? 240 : type == 9 ? 530 : 0, t = eye ? 480 : type == 9 ? 400 : 0;
            const float r = eye ? 440 : type == 9 ? 770 : 1000, b = eye ? 620 : type == 9 ? 520 : 1500;
            const Mesh kept = Build(follower, type, l, t, r, b);
            const Mesh once = Build(fresh, type, l, t, r, b);
            ASSERT_GT(kept.result, 0);
            EXPECT_EQ(kept.result, once.result) << "frame " << frame << " type " << type;
            // Feature meshes must match triangle for triangle. Type 10 goes on to the weaker test
            // below, because two different triangulations can both be right there.
            if (type != 10) {
                EXPECT_EQ(TriangleSet(kept), TriangleSet(once)) << "frame " << frame << " type " << type;
                continue;
            }
            // The same vertices, and every inner edge locally Delaunay on the live points
            // (cocircular points on the symmetric face allow either diagonal).
            std::set<int> kv, ov;
            for (int i = 0; i < kept.result; ++i) kv.insert(kept.indices[static_cast<size_t>(i)]);
            for (int i = 0; i < once.result; ++i) ov.insert(once.indices[static_cast<size_t>(i)]);
            EXPECT_EQ(kv, ov);
            // Maps a directed edge to the third vertex of its triangle, the one across from the
            // edge.
            std::map<std::pair<int, int>, int> far;
            for (int i = 0; i + 2 < kept.result; i += 3) {
                int tri[3] = {kept.indices[static_cast<size_t>(i)], kept.indices[static_cast<size_t>(i + 1)],
                              kept.indices[static_cast<size_t>(i + 2)]};
                // With a positive turn for both neighbours, a shared edge runs one way in one
                // triangle and the opposite way in the other. The lookup of the reversed edge
                // relies on this, and so does the sign of the circle test.
                if (Cross(kept.positions[tri[0]], kept.positions[tri[1]], kept.positions[tri[2]]) < 0) std::swap(tri[1], tri[2]);
                for (int k = 0; k < 3; ++k) far[{tri[k], tri[(k + 1) % 3]}] = tri[(k + 2) % 3];
            }
            for (const auto& e : far) {
                const auto twin = far.find({e.first.second, e.first.first});
                // An edge without a twin lies on the outline and has no second triangle to test
                // against.
                if (twin == far.end()) continue;
                const FacePoint &a = kept.positions[e.first.first], &bb = kept.positions[e.first.second];
                const FacePoint &c = kept.positions[e.second], &d = kept.positions[twin->second];
                // d against the circle through a, b, c (positive turn): inside means not Delaunay.
                const double adx = a.x - d.x, ady = a.y - d.y, bdx = bb.x - d.x, bdy = bb.y - d.y;
                const double cdx = c.x - d.x, cdy = c.y - d.y;
                // Positive when d is inside the circle. With a = (1, 0), b = (0, 1), c = (-1, 0)
                // and d = (0, 0) it is 1 - 0 + 1 = 2; with d = (0, -1), which is on the circle, it
                // is 4 - 8 + 4 = 0.
                const double det = (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) -
                                   (bdx * bdx + bdy * bdy) * (adx * cdy - cdx * ady) +
                                   (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
                // The determinant grows with the fourth power of length, and so does the square of
                // this sum. The tolerance is therefore relative and suits any face size, while
                // points on one circle pass in spite of rounding.
                const double scale = adx * adx + ady * ady + bdx * bdx + bdy * bdy + cdx * cdx + cdy * cdy;
                EXPECT_LE(det, 1e-8 * scale * scale) << "frame " << frame;
            }
        }
    }
}

}  // namespace
}  // namespace Orvix

namespace Orvix {
namespace {

TEST(RegionMesh, DegenerateLandmarksGiveNoCrashAndValidIndices) {
    const std::vector<float> base = CanonicalLandmarks(kLandmarkCount77);
    // The first two faces have their landmarks all on one spot, so there is no area, direction or
    // scale to derive anything from.
    std::vector<std::vector<float>> faces = {std::vector<float>(2 * 77, 0.0f), std::vector<float>(2 * 77, 321.0f)};
    std::vector<float> nan = base;
    // One x that is not a number and one infinite y, in different landmarks, while the rest of the
    // face is normal.
    nan[2 * 21] = std::nanf("");
    nan[2 * 5 + 1] = std::numeric_limits<float>::infinity();
    faces.push_back(nan);
    std::vector<float> huge = base;
    for (float& v : huge) v *= 1e7f;
    faces.push_back(huge);
    for (size_t f = 0; f < faces.size(); ++f) {
        CInterFacePoint dense;
        // The results of both calls are ignored on purpose: refusing such a face is as good as
        // accepting it. Place would not do here, since it asserts success.
        dense.Run(faces[f].data(), 1, kLandmarkCount77);
        dense.UpdateFace(faces[f].data(), 0, 640, 480, kModel77, 0, 0, 10, 10);
        for (int type = 0; type <= 26; ++type) {
            Mesh m = Build(dense, type, 240, 400, 760, 1100);
            // No mesh is a valid answer. If there is one, its indices must stay within the
            // vertices; positions are not checked for being finite, as ExpectValid would do.
            if (m.result <= 0) continue;
            ASSERT_LE(m.request.vertexCount, kMaxMeshVertices);
            for (int i = 0; i < m.result; ++i)
                ASSERT_LT(m.indices[static_cast<size_t>(i)], m.request.vertexCount) << "face " << f << " type " << type;
        }
    }
}

}  // namespace
}  // namespace Orvix
