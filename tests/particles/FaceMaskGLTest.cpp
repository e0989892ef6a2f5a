// Face mask and feature transfer with GL: the mask is transparent inside the chosen
// region and opaque outside, soft only near the region's edge and untouched outside
// its grown box; the transfer puts the live feature where the record's anchors say,
// and refuses records of another position or a renderer without a mask.
#include <gtest/gtest.h>

#include <vector>

#include "particles/CTransferFeaturesRender.h"
#include "particles/MGLFaceMask.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// 310 dense points, all at (0, 0) but one eye (points 10..19) drawn as a 200 x 100
// almond around (200, 150): upper lid 10..15 (10 and 15 the corners), lower lid 16..19.
std::vector<float> EyePoints(float cx = 200.0f, float cy = 150.0f) {
    std::vector<float> p(310 * 2, 0.0f);
    const float eye[10][2] = {{-100, 0}, {-60, -40}, {0, -50}, {60, -40}, {90, -20},
                              {100, 0},  {-60, 40},  {0, 50},  {60, 40},  {90, 20}};
    for (int i = 0; i < 10; ++i) {
        p[2 * (10 + i)] = cx + eye[i][0];
        p[2 * (10 + i) + 1] = cy + eye[i][1];
    }
    return p;
}

std::vector<uint8_t> ReadTexture(GLuint texture, int w, int h) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<uint8_t> out(static_cast<size_t>(w * h * 4));
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    return out;
}

const uint8_t* At(const std::vector<uint8_t>& img, int w, int x, int y) { return &img[(y * w + x) * 4]; }

class FaceMaskGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        CGLProgramPool::SetProgramPool(&mPool);
    }
    void TearDown() override {
        CGLProgramPool::SetProgramPool(nullptr);
        GLTest::TearDown();
    }
    CGLProgramPool mPool;
};

TEST_F(FaceMaskGLTest, MaskIsClearInsideTheRegionAndOpaqueOutside) {
    constexpr int W = 400, H = 300;
    MGLFaceMask mask;
    mask.Initialize();
    const std::vector<float> points = EyePoints();
    mask.Render(W, H, points.data(), 2);
    ASSERT_TRUE(mask.Ready());
    EXPECT_EQ(mask.Bounds(), (std::array<float, 4>{{100, 300, 100, 200}}));
    const std::vector<uint8_t> img = ReadTexture(mask.TextureA(), W, H);
    // The blur spreads about 6 pixels (taps 0.625 pixels apart, five rounds): deep
    // inside the almond alpha stays near 0, well outside it near 1.
    EXPECT_LT(At(img, W, 200, 150)[3], 5);
    EXPECT_LT(At(img, W, 150, 150)[3], 5);
    EXPECT_GT(At(img, W, 200, 220)[3], 250);
    EXPECT_GT(At(img, W, 40, 150)[3], 250);
    // Outside the box grown by its size (0..400 x 0..300 here: all of it) colour stays 1.
    EXPECT_EQ(At(img, W, 200, 150)[0], 255);
    // Soft edge: on the lid the alpha lies between.
    const int edge = At(img, W, 200, 200)[3];
    EXPECT_GT(edge, 40);
    EXPECT_LT(edge, 215);
    // Alpha rises monotonically from the centre out across the lower lid.
    int last = -1;
    for (int y = 150; y < 230; y += 5) {
        const int a = At(img, W, 200, y)[3];
        EXPECT_GE(a, last - 1) << "y " << y;
        last = a;
    }
}

TEST_F(FaceMaskGLTest, SizeChangesAndZeroWidth) {
    MGLFaceMask mask;
    LogCapture log;
    const std::vector<float> points = EyePoints(60, 50);
    mask.Render(120, 100, points.data(), 2);
    EXPECT_FALSE(mask.Ready());  // not initialised
    EXPECT_TRUE(log.HasError({"MGLFaceMask::Ready: this is not initialize !"}));
    mask.Initialize();
    mask.Render(120, 100, points.data(), 2);
    ASSERT_TRUE(mask.Ready());
    mask.Render(160, 120, points.data(), 2);
    ASSERT_TRUE(mask.Ready());
    EXPECT_EQ(mask.Width(), 160);
    EXPECT_EQ(mask.Blur().Width(), 160);
    log.Clear();
    mask.Render(0, 120, points.data(), 2);
    EXPECT_EQ(mask.TextureA(), 0u);
    EXPECT_TRUE(log.HasError({"MGLFaceMask::Ready: _width <= 0 || _height <= 0 !"}));
    EXPECT_TRUE(log.HasError({"MGLFaceMask::Render: this is not ready !"}));
}

TEST_F(FaceMaskGLTest, RegionTables) {
    struct Case {
        int bit, count;
    };
    for (const Case c : {Case{1, 24}, Case{2, 24}, Case{4, 24}, Case{8, 24}, Case{16, 126}, Case{32, 84}, Case{64, 30}}) {
        int count = 0;
        ASSERT_NE(MGLFaceMask::RegionIndices(c.bit, &count), nullptr);
        EXPECT_EQ(count, c.count);
    }
    int count = -1;
    EXPECT_EQ(MGLFaceMask::RegionIndices(3, &count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST_F(FaceMaskGLTest, TransferPutsTheLiveFeatureAtTheRecordedAnchors) {
    constexpr int W = 400, H = 300;
    // Live frame: green; target picture: blue.
    std::vector<uint8_t> green(W * H * 4), blue(W * H * 4);
    for (size_t i = 0; i < green.size(); i += 4) {
        green[i + 1] = 200;
        green[i + 3] = 255;
        blue[i + 2] = 200;
        blue[i + 3] = 255;
    }
    GLuint live = CreateTextureEx(green.data(), W, H, GL_RGBA, false, false);
    GLuint target = CreateTextureEx(blue.data(), W, H, GL_RGBA, false, false);
    CTransferFeaturesRender render;
    render.Initialize();
    const std::vector<float> points = EyePoints();
    render.ClearUpdated();
    render.Update(W, H, points.data(), 1);
    // The record moves the eye's anchors (100, 150) and (300, 150) to half size at
    // (50, 75)-(150, 75): the eye centre lands at (100, 75).
    TransferFeatureRecord record;
    record.position = 1;
    record.anchor1[0] = 50;
    record.anchor1[1] = 75;
    record.anchor2[0] = 150;
    record.anchor2[1] = 75;
    render.Render(target, W, H, live, W, H, points.data(), record);
    std::vector<uint8_t> img = ReadTexture(target, W, H);
    EXPECT_GT(At(img, W, 100, 75)[1], 190);  // the live feature
    EXPECT_LT(At(img, W, 100, 75)[2], 10);
    EXPECT_EQ(At(img, W, 100, 120)[2], 200);  // below the shrunken eye: the picture
    EXPECT_EQ(At(img, W, 300, 250)[2], 200);  // far away: untouched
    EXPECT_EQ(At(img, W, 300, 250)[1], 0);

    // A record of another position, or a renderer not updated this frame: nothing.
    LogCapture log;
    UpdateTexture(target, blue.data(), W, H);
    record.position = 2;
    render.Render(target, W, H, live, W, H, points.data(), record);
    EXPECT_TRUE(log.HasError({"CTransferFeaturesRender::Render: _eType != data.eType"}));
    render.ClearUpdated();
    record.position = 1;
    render.Render(target, W, H, live, W, H, points.data(), record);
    EXPECT_TRUE(log.HasError({"CTransferFeaturesRender::Ready: this is not update !"}));
    render.Update(W, H, points.data(), 3);
    EXPECT_TRUE(log.HasError({"CTransferFeaturesRender::Update: position = 0 !"}));
    img = ReadTexture(target, W, H);
    EXPECT_EQ(At(img, W, 100, 75)[2], 200);
    glDeleteTextures(1, &live);
    glDeleteTextures(1, &target);
}

}  // namespace
}  // namespace Orvix::Test
