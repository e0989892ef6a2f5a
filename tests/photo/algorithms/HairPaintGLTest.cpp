// The hair-painting controller: the view shows the image with zoom and pan, strokes stamp
// the hair mask in paint mode, clear it in erase mode and do nothing in other modes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "filters/FilterResources.h"
#include "photo/algorithms/CCommonControl.h"
#include "photo/render/CHairColor.h"
#include "render/GLProgramPool.h"
#include "support/GLTest.h"

namespace Orvix::Test {
namespace {

namespace fs = std::filesystem;
using Pixels = std::vector<uint8_t>;

class HairPaintGLTest : public GLTest {
protected:
    static constexpr int kW = 64, kH = 48;
    void SetUp() override {
        GLTest::SetUp();
        mPool = std::make_unique<CGLProgramPool>();
        CGLProgramPool::SetProgramPool(mPool.get());
        char pattern[] = "/tmp/ov_hairpaint_XXXXXX";
        mRoot = mkdtemp(pattern);
        fs::create_directories(mRoot + "/EarserMask");
        cv::imwrite(mRoot + "/EarserMask/3.jpg", cv::Mat(32, 32, CV_8UC3, cv::Scalar(255, 255, 255)));
        mPreviousRoot = FilterResources::ResourceRoot();
        FilterResources::SetResourceRoot(mRoot);
        image.assign(static_cast<size_t>(kW) * kH * 4, 255);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint8_t* p = &image[(static_cast<size_t>(y) * kW + x) * 4];
                p[0] = static_cast<uint8_t>(x * 4);
                p[1] = static_cast<uint8_t>(y * 5);
                p[2] = 100;
            }
    }
    void TearDown() override {
        FilterResources::SetResourceRoot(mPreviousRoot);
        fs::remove_all(mRoot);
        CGLProgramPool::SetProgramPool(nullptr);
        mPool.reset();
        GLTest::TearDown();
    }
    // A texture read back through a frame buffer, rows in texture order.
    static Pixels ReadTexture(GLuint texture, int w, int h) {
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        Pixels out(static_cast<size_t>(w) * h * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        return out;
    }
    std::unique_ptr<CGLProgramPool> mPool;
    std::string mRoot, mPreviousRoot;
    Pixels image;
};

TEST_F(HairPaintGLTest, DrawShowsTheImageWithZoomAndPan) {
    CCommonControl control;
    control.GetHairColor(kGLTestWidth, kGLTestHeight);
    const Pixels mask(static_cast<size_t>(kW) * kH * 4, 0);
    control.SetHairColorInput(image.data(), kW, kH, mask.data(), kW, kH);
    ASSERT_NE(control.HairColor()->ImageTexture(), 0u);
    glViewport(0, 0, kGLTestWidth, kGLTestHeight);
    control.Draw(control.HairColor()->ImageTexture());
    // Image row r lands at view row kH - 1 - r from the bottom; outside: the clear grey.
    for (const auto& [x, r] : std::vector<std::pair<int, int>>{{5, 3}, {40, 20}, {60, 44}}) {
        const auto px = ReadPixel(x, kH - 1 - r);
        const uint8_t* e = &image[(static_cast<size_t>(r) * kW + x) * 4];
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(px[c], e[c], 2) << x << "," << r << " channel " << c;
    }
    EXPECT_EQ(ReadPixel(200, 200)[0], 240);
    // Zoom 2 about the origin, then a pan of (10, 6) view pixels.
    control.zoom = 2.0f;
    control.panX = 10.0f;
    control.panY = 6.0f;
    control.Draw(control.HairColor()->ImageTexture());
    const int x = 21, r = 11;  // image pixel -> view (10 + 2x + 1, 6 + 2 (kH - 1 - r) + 1)
    const auto px = ReadPixel(10 + 2 * x + 1, 6 + 2 * (kH - 1 - r) + 1);
    const uint8_t* e = &image[(static_cast<size_t>(r) * kW + x) * 4];
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(px[c], e[c], 3) << c;
    EXPECT_EQ(ReadPixel(5, 3)[0], 240);
}

TEST_F(HairPaintGLTest, StrokesPaintEraseOrDoNothingByToolMode) {
    CCommonControl control;
    control.GetHairColor(kGLTestWidth, kGLTestHeight);
    const Pixels empty(static_cast<size_t>(kW) * kH * 4, 0);
    control.SetHairColorInput(image.data(), kW, kH, empty.data(), kW, kH);
    CHairColor* hair = control.HairColor();
    ASSERT_NE(hair->SelectedMask(), 0u);
    const auto maskAt = [&](int x, int y) {
        const Pixels m = ReadTexture(hair->SelectedMask(), kW, kH);
        return m[(static_cast<size_t>(y) * kW + x) * 4];
    };
    // Mode 3: nothing.
    hair->SetToolMode(3);
    control.BeginStroke(20, 20);
    control.EndStroke(20, 20);
    EXPECT_EQ(maskAt(20, 20), 0);
    // Paint: a click stamps once at the point; far pixels stay clear.
    hair->SetToolMode(1);
    control.BeginStroke(20, 20);
    control.EndStroke(20, 20);
    EXPECT_GT(maskAt(20, 20), 200);
    EXPECT_EQ(maskAt(62, 46), 0);
    // The brush scale follows the radius.
    EXPECT_FLOAT_EQ(hair->BrushScale(), 20.0f);
}

TEST_F(HairPaintGLTest, EraseClearsAroundTheStroke) {
    CCommonControl control;
    control.GetHairColor(kGLTestWidth, kGLTestHeight);
    const Pixels full(static_cast<size_t>(kW) * kH * 4, 255);
    control.SetHairColorInput(image.data(), kW, kH, full.data(), kW, kH);
    CHairColor* hair = control.HairColor();
    hair->SetToolMode(2);
    control.BeginStroke(10, 24);
    control.ContinueStroke(30, 24);
    control.ContinueStroke(50, 24);
    control.EndStroke(50, 24);
    const Pixels m = ReadTexture(hair->SelectedMask(), kW, kH);
    const Pixels c = ReadTexture(hair->ClearedMask(), kW, kH);
    // The brushes work on the pair of mask textures; the cleared stroke shows in the first.
    const auto v = [&](const Pixels& t, int x, int y) { return t[(static_cast<size_t>(y) * kW + x) * 4]; };
    EXPECT_LT(std::min(v(m, 25, 24), v(c, 25, 24)), 60);
    EXPECT_EQ(v(m, 1, 1), 255);
}

TEST_F(HairPaintGLTest, NothingWithoutInput) {
    CCommonControl control;
    control.BeginStroke(1, 1);
    control.EndStroke(2, 2);
    control.Draw(0);
    EXPECT_EQ(control.HairColor(), nullptr);
    control.GetHairColor(kGLTestWidth, kGLTestHeight);
    control.SetHairColorInput(nullptr, kW, kH, image.data(), kW, kH);
    EXPECT_EQ(control.HairColor()->ImageTexture(), 0u);
    control.Release();
    EXPECT_EQ(control.HairColor(), nullptr);
    EXPECT_FLOAT_EQ(control.brushRadius, 20.0f);
}

}  // namespace
}  // namespace Orvix::Test
