// The face-fuse mesh: frame points, the affine map between the faces, vertex positions and
// texture coordinates, the fixed triangle tables.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "face/FaceFuseMesh.h"
#include "face/InterFacePoint.h"
#include "FaceFixtures.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

// The first 171 dense points of the canonical face scaled by s and moved by (dx, dy).
std::vector<float> FacePoints(float s, float dx, float dy) {
    // The dense points are built once in the reference frame and only then scaled and moved, so
    // faces made with different arguments have the same shape apart from rounding. A scale of 0.5
    // gives a face for a 500 x 750 picture.
    std::vector<float> lm = FaceFixture::CanonicalLandmarks(kLandmarkCount77);
    CInterFacePoint dense;
    dense.Run(lm.data(), 1, kLandmarkCount77);
    std::vector<float> out;
    for (int i = 0; i < CFaceFuseMesh::kFacePointCount; ++i) {
        out.push_back(dense.GetFacePoints(0)[i].x * s + dx);
        out.push_back(dense.GetFacePoints(0)[i].y * s + dy);
    }
    return out;
}

// Signed area, half the cross product of the edges from a to b and from a to c. The points (0, 0),
// (1, 0), (0, 1) give 0.5, and swapping the last two gives -0.5, so the sign tells the winding.
double TriangleArea(const float* p, int a, int b, int c) {
    return 0.5 * ((double(p[2 * b]) - p[2 * a]) * (double(p[2 * c + 1]) - p[2 * a + 1]) -
                  (double(p[2 * b + 1]) - p[2 * a + 1]) * (double(p[2 * c]) - p[2 * a]));
}

TEST(FaceFuseMesh, MissingInputsAreRefusedWithTheirLine) {
    const std::vector<float> m = FacePoints(0.5f, 0, 0);
    CFaceFuseMesh mesh(true);
    Orvix::Test::LogCapture log;
    // One bad argument per call: no material points, no user points, a zero material width and a
    // negative user height. All four report the same log line.
    EXPECT_FALSE(mesh.CalcFaceFuseMesh(nullptr, 500, 750, m.data(), 500, 750, 0.5f));
    EXPECT_FALSE(mesh.CalcFaceFuseMesh(m.data(), 500, 750, nullptr, 500, 750, 0.5f));
    EXPECT_FALSE(mesh.CalcFaceFuseMesh(m.data(), 0, 750, m.data(), 500, 750, 0.5f));
    EXPECT_FALSE(mesh.CalcFaceFuseMesh(m.data(), 500, 750, m.data(), 500, -1, 0.5f));
    EXPECT_EQ(log.Count(LogLevel::Error, {"CFaceFuseMesh::CalcFaceFuseMesh: parameter is nullptr !"}), 4);
    // A refused call must leave the mesh as constructed, with all positions zero.
    for (int i = 0; i < 2 * CFaceFuseMesh::kVertexCount; ++i) ASSERT_EQ(mesh.Positions()[i], 0.0f);
}

TEST(FaceFuseMesh, AlphaZeroKeepsTheMaterialShapeAndFrameVerticesNeverMove) {
    const std::vector<float> material = FacePoints(0.5f, 0, 0);   // 500 x 750 picture
    const std::vector<float> user = FacePoints(0.8f, 130, 40);    // 1280 x 1400 frame
    CFaceFuseMesh mesh(true);
    std::vector<float> frameAtZero;
    // The same mesh object serves all three passes, so each call has to replace the results of the
    // one before.
    for (float alpha : {0.0f, 0.48f, 1.0f}) {
        ASSERT_TRUE(mesh.CalcFaceFuseMesh(material.data(), 500, 750, user.data(), 1280, 1400, alpha));
        for (int i = 0; i < CFaceFuseMesh::kVertexCount; ++i) {
            const float u = mesh.MaterialTexCoords()[2 * i], v = mesh.MaterialTexCoords()[2 * i + 1];
            EXPECT_EQ(mesh.SecondMaterialTexCoords()[2 * i], u);
            EXPECT_EQ(mesh.SecondMaterialTexCoords()[2 * i + 1], v);
            if (i < CFaceFuseMesh::kFacePointCount) {
                // Texture coordinates are pixels over the size of their own picture: the
                // material's points over 500 x 750, the user's over 1280 x 1400.
                EXPECT_FLOAT_EQ(u, material[2 * i] / 500.0f);
                EXPECT_FLOAT_EQ(mesh.UserTexCoords()[2 * i + 1], user[2 * i + 1] / 1400.0f);
            }
            if (alpha == 0.0f || i >= CFaceFuseMesh::kFacePointCount) {
                // Positions run from -1 to 1 where texture coordinates run from 0 to 1: x = 250 of
                // 500 gives u = 0.5 and position 0. The y axis is not flipped.
                EXPECT_FLOAT_EQ(mesh.Positions()[2 * i], u * 2 - 1) << i;
                EXPECT_FLOAT_EQ(mesh.Positions()[2 * i + 1], v * 2 - 1) << i;
            }
        }
        // The eight frame vertices, 171 to 178, follow the 171 face points. The first pass stores
        // them and the later ones must match them exactly, whatever the alpha.
        std::vector<float> frame(mesh.Positions() + 2 * 171, mesh.Positions() + 2 * 179);
        if (frameAtZero.empty()) frameAtZero = frame;
        EXPECT_EQ(frame, frameAtZero);
    }
}

TEST(FaceFuseMesh, AlphaOneCarriesTheUsersShapeIntoTheMaterialFrame) {
    // The user is the material face twice as large and moved, with the mouth opened by
    // 30 user pixels (15 material pixels) and a cheek point moved.
    const std::vector<float> material = FacePoints(0.5f, 0, 0);
    std::vector<float> user = FacePoints(1.0f, 100, 60);
    std::vector<float> offset(user.size(), 0.0f);
    // The moved points leave out 48, 80, 90, 98 and 106, from which the frame square is computed.
    // Both squares therefore still describe the plain scale and shift, and the offsets remain as
    // pure shape differences.
    for (int i = 66; i <= 79; ++i) offset[2 * i + 1] = 30.0f;
    offset[2 * 100 + 1] = 24.0f;
    for (size_t i = 0; i < user.size(); ++i) user[i] += offset[i];
    CFaceFuseMesh mesh(true);
    ASSERT_TRUE(mesh.CalcFaceFuseMesh(material.data(), 500, 750, user.data(), 1200, 1600, 1.0f));
    for (int i = 0; i < CFaceFuseMesh::kFacePointCount; ++i) {
        // Where the material's point i is drawn (the frame's half side is a whole number, so
    // the doubled face's map is off by up to half a percent): the user's point in material pixels.
        const float x = (mesh.Positions()[2 * i] + 1) * 0.5f * 500.0f;
        // Undoes the step from 0..1 to -1..1 and returns to material pixels.
        const float y = (mesh.Positions()[2 * i + 1] + 1) * 0.5f * 750.0f;
        // The user face is twice as large, so a user offset counts half here: 30 becomes 15 for
        // the mouth and 24 becomes 12 for the cheek point.
        EXPECT_NEAR(x, material[2 * i] + offset[2 * i] * 0.5f, 2.5f) << i;
        EXPECT_NEAR(y, material[2 * i + 1] + offset[2 * i + 1] * 0.5f, 2.5f) << i;
    }
    // Half way.
    ASSERT_TRUE(mesh.CalcFaceFuseMesh(material.data(), 500, 750, user.data(), 1200, 1600, 0.5f));
    const float y75 = (mesh.Positions()[2 * 75 + 1] + 1) * 0.5f * 750.0f;
    // Point 75 is one of the mouth points. Half of its 15 material pixels is 7.5.
    EXPECT_NEAR(y75, material[2 * 75 + 1] + 7.5f, 1.0f);
}

TEST(FaceFuseMesh, EqualFacesGiveTheIdentityWhateverTheAlpha) {
    const std::vector<float> face = FacePoints(0.6f, 20, 10);
    CFaceFuseMesh a(true), b(true);
    ASSERT_TRUE(a.CalcFaceFuseMesh(face.data(), 640, 960, face.data(), 640, 960, 0.0f));
    ASSERT_TRUE(b.CalcFaceFuseMesh(face.data(), 640, 960, face.data(), 640, 960, 1.0f));
    // For equal faces the blend runs between a point and itself, so alpha may change the result
    // only by rounding.
    for (int i = 0; i < 2 * CFaceFuseMesh::kVertexCount; ++i)
        EXPECT_NEAR(a.Positions()[i], b.Positions()[i], 1e-5) << i;
}

TEST(FaceFuseMesh, ADegenerateUserFaceKeepsTheIdentityMap) {
    // Every user point at one place: the user frame has no extent, the map stays the
    // identity and the mesh still builds.
    const std::vector<float> material = FacePoints(0.5f, 0, 0);
    std::vector<float> user(material.size());
    for (size_t i = 0; i < user.size(); i += 2) {
        user[i] = 100.0f;
        user[i + 1] = 150.0f;
    }
    CFaceFuseMesh mesh(true);
    ASSERT_TRUE(mesh.CalcFaceFuseMesh(material.data(), 500, 750, user.data(), 500, 750, 1.0f));
    for (int i = 0; i < CFaceFuseMesh::kFacePointCount; ++i) {
        // With the identity map and alpha 1 each vertex lands on the user's own pixel: 100 / 500 *
        // 2 - 1 = -0.6, and 150 / 750 * 2 - 1 gives the same in y.
        EXPECT_FLOAT_EQ(mesh.Positions()[2 * i], 100.0f / 500.0f * 2 - 1);
        EXPECT_FLOAT_EQ(mesh.Positions()[2 * i + 1], 150.0f / 750.0f * 2 - 1);
    }
}

TEST(FaceFuseMesh, FrameIsASquareAroundTheNoseTip) {
    const std::vector<float> face = FacePoints(0.5f, 0, 0);
    float frame[16];
    CFaceFuseMesh::BuildFrame(face.data(), frame);
    const float v = face[2 * 98 + 1] - face[2 * 80 + 1], h = face[2 * 106] - face[2 * 90];
    // The square has three times the area of height times width, and its half side is cut to a
    // whole number. A height of 200 and a width of 150 give sqrt(90000) = 300, so half is 150. The
    // absolute value keeps the root valid if one of the differences is negative.
    const float half = float(int(std::sqrt(3.0f * std::fabs(v * h)) * 0.5f));
    const float cx = face[2 * 48], cy = face[2 * 48 + 1];
    // Corners and edge middles in turn, starting at the top left and going clockwise on the
    // screen. The same order holds for vertices 171 to 178, which makes 175 the corner opposite
    // 171.
    const float want[16] = {cx - half, cy - half, cx, cy - half, cx + half, cy - half, cx + half, cy,
                            cx + half, cy + half, cx, cy + half, cx - half, cy + half, cx - half, cy};
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(frame[i], want[i], 1e-3) << i;
}

TEST(FaceFuseMesh, TablesCoverTheirVerticesWithoutOverlap) {
    const std::vector<float> face = FacePoints(0.5f, 0, 0);
    for (bool useFrame : {true, false}) {
        CFaceFuseMesh mesh(useFrame);
        ASSERT_TRUE(mesh.CalcFaceFuseMesh(face.data(), 500, 750, face.data(), 500, 750, 0.0f));
        // That is 344 triangles with the frame and 310 without.
        EXPECT_EQ(mesh.IndexCount(), useFrame ? 1032 : 930);
        std::set<int> used;
        const float* p = mesh.Positions();
        double area = 0.0;
        for (int t = 0; t < mesh.IndexCount(); t += 3) {
            const int a = mesh.Indices()[t], b = mesh.Indices()[t + 1], c = mesh.Indices()[t + 2];
            used.insert(a);
            used.insert(b);
            used.insert(c);
            const double ta = TriangleArea(p, a, b, c);
            EXPECT_GT(ta, 0.0) << "triangle " << t / 3;  // one winding, none degenerate
            area += ta;
        }
        if (useFrame) {
            // All 179 vertices except the two face points 169 and 170, which no triangle uses.
            EXPECT_EQ(used.size(), 177u);
            EXPECT_EQ(used.count(169), 0u);
            EXPECT_EQ(used.count(170), 0u);
            EXPECT_EQ(*used.rbegin(), 178);
            // The triangles tile the frame square exactly (no overlap, no gap).
            const double side = p[2 * 175] - p[2 * 171];
            // The square is square in pixels only. In -1..1 units a 500 x 750 picture stretches x
            // and y differently, so both sides are measured.
            EXPECT_NEAR(area, side * (p[2 * 175 + 1] - p[2 * 171 + 1]), 1e-4);
        } else {
            // Without the frame, triangles may refer only to face points, whose last index is 170.
            EXPECT_LE(*used.rbegin(), 170);
        }
    }
}

TEST(FaceFuseMesh, InvertMatrix3) {
    double m[9] = {2, 0, 0, 0, 4, 0, 1, 1, 1};
    ASSERT_TRUE(CFaceFuseMesh::InvertMatrix3(m));
    // The inverse replaces the input. The scales 2 and 4 become 0.5 and 0.25, and the shift in the
    // last row becomes -1 * 0.5 and -1 * 0.25.
    const double want[9] = {0.5, 0, 0, 0, 0.25, 0, -0.5, -0.25, 1};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(m[i], want[i], 1e-12) << i;
    // The second row is twice the first, so the determinant is zero and no inverse exists.
    double singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
    const std::vector<double> before(singular, singular + 9);
    EXPECT_FALSE(CFaceFuseMesh::InvertMatrix3(singular));
    // On failure the matrix must come back unchanged, so the caller still holds its input.
    EXPECT_EQ(std::vector<double>(singular, singular + 9), before);
}

}  // namespace
}  // namespace Orvix
