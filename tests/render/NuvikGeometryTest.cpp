// Matrices, projections and vector helpers of the image library.
#include <gtest/gtest.h>

#include <cmath>

#include "nuvik/Matrix4.h"
#include "nuvik/VectorFunctions.h"

namespace {

// Checks the matrix and vector helpers against numbers worked out by hand. The matrix tests send
// points through `operator*`, then look at raw elements for layout and exactness. The vector test
// compares fixed answers first, then tests the defining properties on a vector without a tabulated
// answer.
TEST(NuvikMatrixTest, OrthoMapsPixelsToClipSpace) {
    const nuvik::Matrix4 m = nuvik::setOrthoFrustum(0, 640, 0, 480, -1, 1);
    struct Case {
        float x, y, cx, cy;
    } cases[] = {{0, 0, -1, -1}, {640, 480, 1, 1}, {320, 240, 0, 0}, {160, 360, -0.5f, 0.5f}};
    for (const auto& c : cases) {
        const nuvik::Vector3 clip = m * nuvik::Vector3(c.x, c.y, 0);
        EXPECT_NEAR(clip.x, c.cx, 1e-6);
        EXPECT_NEAR(clip.y, c.cy, 1e-6);
    }
    // Column order for GL: the translation lands in elements 12 and 13.
    const float* columns = m.getTranspose();
    EXPECT_NEAR(columns[0], 2.0f / 640, 1e-9);
    EXPECT_NEAR(columns[12], -1.0f, 1e-6);
    EXPECT_NEAR(columns[13], -1.0f, 1e-6);
    // With near -1 and far 1 the z scale is -2 / (1 - -1) = -1, so z changes sign.
    EXPECT_NEAR(columns[10], -1.0f, 1e-6);
}

TEST(NuvikMatrixTest, TransformsComposeLastAppliedLast) {
    nuvik::Matrix4 m;
    m.scale(2, 3, 1).rotate(90, 0, 0, 1).translate(10, 20, 0);
    // (1, 1) scaled -> (2, 3), rotated 90 degrees -> (-3, 2), moved -> (7, 22)
    const nuvik::Vector3 p = m * nuvik::Vector3(1, 1, 0);
    EXPECT_NEAR(p.x, 7.0f, 1e-5);
    EXPECT_NEAR(p.y, 22.0f, 1e-5);

    nuvik::Matrix4 t = m;
    t.transpose().transpose();
    // Exact equality holds because transposing only moves elements, and the identity product below
    // only multiplies by 1 and adds 0.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(t[i], m[i]);
    const nuvik::Matrix4 identity;
    const nuvik::Matrix4 product = m * identity;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(product[i], m[i]);
}

TEST(NuvikVectorTest, PerpendicularUnitVectors) {
    const float r = 1.0f / std::sqrt(2.0f);
    struct Case {
        float v[3];
        float w[3];
    } cases[] = {
        {{1, 0, 0}, {0, r, r}},
        {{0, 0, 2}, {r, r, 0}},
        {{0, 0, 0}, {0, 1, 0}},
        {{0, 3, 0}, {r, 0, r}},
    };
    // The zero vector has no direction, yet a unit vector, (0, 1, 0), is expected for it.
    for (const auto& c : cases) {
        const auto w = nuvik::MakePerpendicularUnitVector(c.v);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(w[i], c.w[i], 1e-6);
    }
    // Any perpendicular would do here, so the dot product and the length are checked instead.
    const float v[3] = {0.3f, -2.0f, 5.0f};
    const auto w = nuvik::MakePerpendicularUnitVector(v);
    EXPECT_NEAR(w[0] * v[0] + w[1] * v[1] + w[2] * v[2], 0.0f, 1e-5);
    EXPECT_NEAR(std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]), 1.0f, 1e-6);
}

}  // namespace
