// The teeth-whitening mesh pass against a CPU reference of its formula, with the curve
// picture of the resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../FilterTestUtil.h"
#include "filters/FilterResources.h"
#include "filters/SVFilterTeethWhite.h"
#include "render/ImageLoader.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// Small enough that the picture's ramps, 150 + x, 140 + y and 90 + x + y, stay below 256 and need
// no clamp.
constexpr int kW = 48, kH = 40;

class TeethWhitePassGLTest : public FilterGLTest {};

TEST_F(TeethWhitePassGLTest, WhitensThroughTheMaskInsideTheMeshOnly) {
    const std::string lutPath = FilterResources::ResolveResourcePath(SVFilterTeethWhite::kTeethWhiteLut);
    int lw = 0, lh = 0;
    std::unique_ptr<uint8_t[]> lut = LoadImagePixels(lutPath, &lw, &lh);
    ASSERT_TRUE(lut) << lutPath;
    ASSERT_EQ(lw, 256);
    ASSERT_EQ(lh, 1);
    for (int i = 0; i < 256; ++i) {
        // The curve never lowers a value, which is what lets the test count raised pixels further
        // down.
        ASSERT_GE(lut[i * 4], i);
        ASSERT_GE(lut[i * 4 + 2], lut[i * 4]) << "blue rises at least as much";
    }

    Pixels picture(kW * kH * 4), mask(kW * kH * 4), target(kW * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &picture[(y * kW + x) * 4];
            p[0] = static_cast<uint8_t>(150 + x);
            p[1] = static_cast<uint8_t>(140 + y);
            p[2] = static_cast<uint8_t>(90 + x + y);
            p[3] = 255;
            uint8_t* m = &mask[(y * kW + x) * 4];
            // A ramp from 0 that saturates at x = 32, so the mesh covers both partial and full
            // mask values.
            m[0] = m[1] = m[2] = static_cast<uint8_t>(std::min(255, x * 8));
            m[3] = 255;
            uint8_t* t = &target[(y * kW + x) * 4];
            // The target holds a flat colour far from the picture, so an untouched pixel and a
            // drawn one cannot be confused.
            t[0] = 10;
            t[1] = 20;
            t[2] = 30;
            t[3] = 255;
        }
    SVFilterTeethWhite pass;
    pass.Initialize();
    pass.LoadMaterialFile(lutPath.c_str(), 0);
    ASSERT_NE(pass.Material(0), 0u);
    pass.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    pass.SetOpacity(0.3f);
    pass.BindSource(Texture(picture, kW, kH), kW, kH, 0);
    pass.SetMaskTexture(Texture(mask, kW, kH));
    const GLuint out = Texture(target, kW, kH);
    pass.SetTargetFrameBuffer(Framebuffer());
    pass.SetTargetTexture(out);
    // Mesh over pixels 8..40 x 4..36, positions in pixels; source and mask coordinates
    // the same points normalised.
    const float positions[8] = {8, 4, 40, 4, 8, 36, 40, 36};
    // Positions stay in pixels while the texture coordinates are divided by the picture size; 8 of
    // 48 becomes 0.1667.
    float uv[8];
    for (int i = 0; i < 8; i += 2) {
        uv[i] = positions[i] / kW;
        uv[i + 1] = positions[i + 1] / kH;
    }
    const GLushort indices[6] = {0, 1, 2, 2, 1, 3};
    // Additive blending is left on deliberately. If the pass drew with it, the target's 10, 20, 30
    // would be added to the result and the comparison would fail.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    ASSERT_EQ(pass.FilterToFBOMesh(positions, uv, nullptr, uv, 6, indices), out);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    const Pixels got = ReadTexture(out, kW, kH);
    int bad = 0, raised = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const size_t o = static_cast<size_t>(y * kW + x) * 4;
            const bool inside = x >= 8 && x < 40 && y >= 4 && y < 36;
            for (int k = 0; k < 4; ++k) {
                int want = target[o + k];
                if (inside) {
                    // The weight is mask times opacity: at x = 20 the mask is 160, which gives 160
                    // / 255 * 0.3, about 0.19 of the way to the curve.
                    const float m = mask[o] / 255.0f * 0.3f;
                    // Each colour channel is looked up in its own channel of the curve; alpha
                    // passes through.
                    const float white = k < 3 ? lut[picture[o + k] * 4 + k] : picture[o + k];
                    want = static_cast<int>(std::lround(picture[o + k] + (white - picture[o + k]) * m));
                    if (k < 3) raised += got[o + k] > picture[o + k];
                }
                bad += std::abs(got[o + k] - want) > (inside ? 2 : 0);
            }
        }
    EXPECT_EQ(bad, 0);
    // The mesh covers 32 x 32 pixels, or 3072 colour values. The minimum guards against a pass
    // that merely copies the picture, which could stay within the tolerance where the weight is
    // small.
    EXPECT_GT(raised, 1000);
}

TEST_F(TeethWhitePassGLTest, MissingSourceMeshOrProgramIsLogged) {
    LogCapture log;
    SVFilterTeethWhite pass;
    const float p[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    const GLushort idx[3] = {0, 1, 2};
    // The source is checked before the program: with both missing, the message is about the
    // texture.
    EXPECT_EQ(pass.FilterToFBOMesh(p, p, nullptr, p, 3, idx), 0u);
    EXPECT_TRUE(log.HasError({"No texture"}));
    Pixels one(4, 255);
    pass.BindSource(Texture(one, 1, 1), 1, 1, 0);
    EXPECT_EQ(pass.FilterToFBOMesh(p, p, nullptr, p, 3, idx), 0u);
    EXPECT_TRUE(log.HasError({"Not initialized"}));
    pass.Initialize();
    pass.BindSource(Texture(one, 1, 1), 1, 1, 0);
    // Here only the mask coordinates are null. They count as part of the mesh, whereas the third
    // argument is null in every call of this file, including the one that draws.
    EXPECT_EQ(pass.FilterToFBOMesh(p, p, nullptr, nullptr, 3, idx), 0u);
    EXPECT_TRUE(log.HasError({"no mesh"}));
}

}  // namespace
}  // namespace Orvix::Test
