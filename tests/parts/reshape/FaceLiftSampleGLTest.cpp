// The face_lift sample material: the jaw is drawn in and the eyes are magnified, the rest
// of the frame is untouched.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/MaterialConfig.h"
#include "parts/PartsGLTestUtil.h"
#include "parts/PartsTestUtil.h"

namespace Orvix::Test {
namespace {

using FaceLiftSampleGLTest = PartsGLTest;

TEST_F(FaceLiftSampleGLTest, SlimFaceAndBigEyes) {
    constexpr int kW = 256, kH = 256;
    SuitScene scene(kW, kH);
    SyntheticFace face(0.14f, 50.0f, 20.0f, kW, kH);
    SuitFlags flags;
    PartList parts = LoadMaterial(SampleMaterial("face_lift"), &flags);
    ASSERT_EQ(parts.size(), 2u);
    scene.Suit().SetParts(Pointers(parts), flags);
    const Pixels out = scene.Render({face.Get()}, 33.0f);
    const FacePoint* L = face.Dense().Points().GetFacePoints(0);

    // Jaw point 93: weight 0.94 at strength 1.5 -> 9 % towards L48; the pixel there shows
    // the frame colour found at the landmark (the still frame's red is x * 255 / 255).
    const FacePoint s = L[93], c = L[48];
    const FacePoint t(c.x + (s.x - c.x) * 0.91f, c.y + (s.y - c.y) * 0.91f);
    const int px = int(std::floor(t.x)), py = int(std::floor(t.y));
    EXPECT_NEAR(PixelAt(out, kW, px, py)[0], px + 0.5f + (s.x - t.x) - 0.5f, 1.5f);

    // Eye centres: magnified by the bulge (radius |L0 - L5| / diagonal x 1.2 x 1.5 of the
    // width, scale 1.0 / 2): a pixel right of the centre samples the frame at
    // centre + offset x (1 - 0.5 x (1 - t^2)); the frame's red is the sampled x - 0.5.
    const float radiusPx = std::hypot(L[0].x - L[5].x, L[0].y - L[5].y) /
                           std::sqrt(float(kW * kW + kH * kH)) * 1.2f * 1.5f * kW;
    for (int e = 0; e < 2; ++e) {
        const FacePoint eye = L[169 + e];
        const int ex = int(eye.x) + 8, ey = int(eye.y);
        const float dx = ex + 0.5f - eye.x, dy = ey + 0.5f - eye.y;
        const float t = std::sqrt(dx * dx + dy * dy) / radiusPx;
        ASSERT_LT(t, 0.9f);
        const float f = 1.0f - 0.5f * (1.0f - t * t);
        const float expectedRed = eye.x + dx * f - 0.5f;
        EXPECT_NEAR(PixelAt(out, kW, ex, ey)[0], expectedRed, 1.0f) << "eye " << e;
        EXPECT_GT(PixelAt(scene.Frame(), kW, ex, ey)[0] - expectedRed, 2.5f) << "eye " << e;
    }
    // Corners untouched.
    EXPECT_EQ(PixelAt(out, kW, 0, 0), PixelAt(scene.Frame(), kW, 0, 0));
    EXPECT_EQ(PixelAt(out, kW, kW - 1, kH - 1), PixelAt(scene.Frame(), kW, kW - 1, kH - 1));
}

}  // namespace
}  // namespace Orvix::Test
