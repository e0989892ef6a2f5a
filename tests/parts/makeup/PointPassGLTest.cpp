// The point pass on its own: the copy of its source, points and indexed points in the
// draw colour at their pixels, a line strip between points, and its refusals.
#include <gtest/gtest.h>

#include "MakeupGLTestUtil.h"
#include "filters/SVFilterPoint.h"
#include "render/GLUtils.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// Drives SVFilterPoint directly and checks single pixels of the texture it draws into. The order
// is fixed: Initialize(), BindSource(), then CopySourceToFBO() to fill the target, then the draw
// calls, which add to what the target holds. A successful call returns the texture it worked on
// and a refused one returns 0.
class PointPassGLTest : public PartsGLTest {};

constexpr int kW = 24, kH = 16;

TEST_F(PointPassGLTest, CopyThenPointsAndLines) {
    const Pixels frame = StillFrame(kW, kH);
    GLuint source = CreateTextureEx(frame.data(), kW, kH, GL_RGBA, false, false);
    SVFilterPoint pass;
    pass.Initialize();
    EXPECT_EQ(pass.DrawColor()[0], 0.0f);
    pass.BindSource(source, kW, kH, 0);
    // No target was set, so the pass provides a texture of its own; the later draws return the
    // same one.
    const GLuint own = pass.CopySourceToFBO();
    ASSERT_NE(own, 0u);
    EXPECT_EQ(ReadTexture(own, kW, kH), frame) << "the copy is exact";

    pass.SetDrawColor(1.0f, 0.0f, 1.0f);
    // A point marks the pixel its coordinates fall in: (20.2, 12.7) lands on pixel (20, 12). The
    // third point is beyond the count of 2 and must not appear.
    const float points[6] = {3.5f, 2.5f, 20.2f, 12.7f, 10.5f, 8.5f};
    EXPECT_EQ(pass.DrawPoints(points, 2), own);
    Pixels out = ReadTexture(own, kW, kH);
    const Rgba magenta{255, 0, 255, 255};
    EXPECT_EQ(PixelAt(out, kW, 3, 2), magenta);
    EXPECT_EQ(PixelAt(out, kW, 20, 12), magenta);
    EXPECT_EQ(PixelAt(out, kW, 10, 8), PixelAt(frame, kW, 10, 8)) << "only `count` points";
    EXPECT_EQ(PixelAt(out, kW, 12, 2), PixelAt(frame, kW, 12, 2));

    const uint16_t third[1] = {2};
    pass.SetDrawColor(0.0f, 1.0f, 0.0f);
    // The count is that of the indices, not of the points: one index, 2, selects the third point
    // at (10.5, 8.5).
    pass.DrawIndexedPoints(points, 1, third);
    out = ReadTexture(own, kW, kH);
    EXPECT_EQ(PixelAt(out, kW, 10, 8), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(out, kW, 3, 2), magenta) << "marks land on what the target held";

    // A horizontal line along row 14 from x = 2 to x = 21.
    const float line[4] = {2.0f, 14.5f, 21.0f, 14.5f};
    const uint16_t strip[2] = {0, 1};
    pass.SetDrawColor(0.0f, 0.0f, 1.0f);
    pass.DrawLineStrip(line, 2, strip);
    out = ReadTexture(own, kW, kH);
    // The check stays inside the ends of the line, because which end pixels GL fills depends on
    // its rasterisation rules.
    for (int x = 3; x <= 19; ++x) EXPECT_EQ(PixelAt(out, kW, x, 14), (Rgba{0, 0, 255, 255})) << x;
    EXPECT_EQ(PixelAt(out, kW, 10, 11), PixelAt(frame, kW, 10, 11));
    glDeleteTextures(1, &source);
}

TEST_F(PointPassGLTest, CopyIntoATargetDrawsNothingAndRefusalsAreLogged) {
    const Pixels frame = StillFrame(kW, kH);
    // A constant fill unlike the frame, so that any write to the target would show.
    const Pixels blank(frame.size(), 7);
    GLuint source = CreateTextureEx(frame.data(), kW, kH, GL_RGBA, false, false);
    GLuint target = CreateTextureEx(blank.data(), kW, kH, GL_RGBA, false, false);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    SVFilterPoint pass;
    pass.Initialize();
    pass.BindSource(source, kW, kH, 0);
    pass.SetTargetFrameBuffer(fbo);
    pass.SetTargetTexture(target);
    // With an outside target the call only returns that texture; its content has to be supplied by
    // the caller.
    EXPECT_EQ(pass.CopySourceToFBO(), target);
    EXPECT_EQ(ReadTexture(target, kW, kH), blank);

    LogCapture log;
    EXPECT_EQ(pass.DrawPoints(nullptr, 3), 0u);
    // Only the null index list is under test. The frame bytes merely serve as a non-null point
    // pointer.
    EXPECT_EQ(pass.DrawLineStrip(frame.empty() ? nullptr : reinterpret_cast<const float*>(frame.data()), 2, nullptr), 0u);
    // Counted before the uninitialised pass runs, since that one logs an error of its own.
    EXPECT_EQ(log.ErrorCount(), 2) << log.Dump();
    SVFilterPoint uninitialised;
    uninitialised.BindSource(source, kW, kH, 0);
    const float p[2] = {1, 1};
    EXPECT_EQ(uninitialised.DrawPoints(p, 1), 0u);
    EXPECT_TRUE(log.HasError({"Not initialized!"}));
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &target);
    glDeleteTextures(1, &source);
}

}  // namespace
}  // namespace Orvix::Test
