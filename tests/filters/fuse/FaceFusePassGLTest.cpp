// The face-fusion pass as the face-fuse part drives it: source 0 the material picture,
// source 1 the user's frame, source 2 the mask; the background is the material and the
// mesh blends the user in by mask x alpha blend.
#include <gtest/gtest.h>

#include <cmath>

#include "filters/FilterTestUtil.h"
#include "filters/SVFilterFaceFuse.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

constexpr int kSize = 64;

class FaceFusePassGLTest : public FilterGLTest {};

TEST_F(FaceFusePassGLTest, BlendsTheUserIntoTheMaterialThroughTheMaskWhereTheMeshCovers) {
    const Pixels material = MaterialPattern(kSize, kSize);
    const Pixels user = SourcePattern(kSize, kSize);
    const Pixels mask = MaskPattern(kSize, kSize);
    Pixels garbage(size_t(kSize) * kSize * 4, 13);
    const GLuint target = Texture(garbage, kSize, kSize);

    SVFilterFaceFuse fuse;
    fuse.Initialize();
    EXPECT_FLOAT_EQ(fuse.AlphaBlend(), 0.2f);
    fuse.BindSource(Texture(material, kSize, kSize), kSize, kSize, 0);
    fuse.BindSource(Texture(user, kSize, kSize), kSize, kSize, 1);
    fuse.BindSource(Texture(mask, kSize, kSize), kSize, kSize, 2);
    fuse.SetTargetFrameBuffer(Framebuffer());
    fuse.SetTargetTexture(target);
    fuse.SetAlphaBlend(0.7f);
    ASSERT_EQ(fuse.DrawBackGround(), target);
    EXPECT_EQ(MaxDifference(ReadTexture(target, kSize, kSize), material), 0);

    // The left half of the picture: clip x -1..0, texture u 0..0.5, for all three inputs.
    const float positions[8] = {-1, -1, 0, -1, -1, 1, 0, 1};
    const float coords[8] = {0, 0, 0.5f, 0, 0, 1, 0.5f, 1};
    const GLushort indices[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_EQ(fuse.FilterFuse(positions, coords, coords, coords, indices, 6), target);
    const Pixels out = ReadTexture(target, kSize, kSize);
    int bad = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const size_t i = (size_t(y) * kSize + size_t(x)) * 4;
            for (int c = 0; c < 3; ++c) {
                double want = material[i + size_t(c)];
                if (x < kSize / 2) {
                    const double k = mask[i] / 255.0 * user[i + 3] / 255.0 * 0.7;
                    want += (user[i + size_t(c)] - want) * k;
                }
                if (std::fabs(want - out[i + size_t(c)]) > 1.5) ++bad;
            }
            // The fused half is opaque; the background keeps the material's alpha.
            if (out[i + 3] != (x < kSize / 2 ? 255 : material[i + 3])) ++bad;
        }
    }
    EXPECT_EQ(bad, 0);
}

TEST_F(FaceFusePassGLTest, MissingSourcesOrMeshAreRefused) {
    const Pixels picture = SourcePattern(8, 8);
    SVFilterFaceFuse fuse;
    fuse.Initialize();
    fuse.BindSource(Texture(picture, 8, 8), 8, 8, 0);
    fuse.BindSource(Texture(picture, 8, 8), 8, 8, 1);
    const float v[8] = {};
    const GLushort indices[3] = {0, 1, 2};
    LogCapture log;
    EXPECT_EQ(fuse.FilterFuse(v, v, v, v, indices, 3), 0u);
    EXPECT_TRUE(log.HasError({"SVFilterFaceFuse::FilterFuse: RefSourceID error !", "MaskID = 0"}));
    fuse.BindSource(Texture(picture, 8, 8), 8, 8, 2);
    EXPECT_EQ(fuse.FilterFuse(v, v, v, v, nullptr, 3), 0u);
    EXPECT_EQ(fuse.FilterFuse(v, v, v, v, indices, 0), 0u);
    EXPECT_EQ(log.Count(LogLevel::Error, {"SVFilterFaceFuse::FilterFuse: parameters is nullptr !"}), 2);
}

}  // namespace
}  // namespace Orvix::Test
