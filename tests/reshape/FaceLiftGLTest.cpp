// The face-lift renderer and its preview filters on the offscreen context: read-back
// pixels against positions and colours worked out on the CPU.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "face/InterFacePoint.h"
#include "reshape/CGLFaceLiftPreview.h"
#include "reshape/COVFilterEyesBulge.h"
#include "reshape/COVFilterFaceStretch.h"
#include "reshape/COVFilterFaceWarp2.h"
#include "render/GLProgram.h"
#include "reshape/COVPreviewDrawTriangle.h"
#include "reshape/ContourScaleMesh.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

using Pixels = std::vector<uint8_t>;

// Frame texture, scratch texture and a frame buffer, like the suit's double buffer.
class Frame {
public:
    // Both textures start with the same pixels, so a pass that samples the scratch texture before
    // writing it still sees the input picture.
    Frame(int width, int height, const Pixels& rgba) : mWidth(width), mHeight(height) {
        mFrame = CreateTexture(width, height);
        mScratch = CreateTexture(width, height);
        Upload(rgba);
        glBindTexture(GL_TEXTURE_2D, mScratch);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glGenFramebuffers(1, &mFbo);
    }
    // Deleting GL names needs the context, so a Frame has to be a local of the test body and die
    // before TearDown.
    ~Frame() {
        glDeleteFramebuffers(1, &mFbo);
        glDeleteTextures(1, &mFrame);
        glDeleteTextures(1, &mScratch);
    }
    // Refreshes the frame texture alone; the scratch texture keeps what the last pass left in it.
    // `rgba` must hold width x height x 4 bytes, as the size is not checked.
    void Upload(const Pixels& rgba) {
        glBindTexture(GL_TEXTURE_2D, mFrame);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, mWidth, mHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    // Texture rows in memory order: row y = frame row y.
    Pixels Read(GLuint texture) const {
        Pixels out(static_cast<size_t>(mWidth) * mHeight * 4);
        // The texture stays attached to mFbo after the read, so code that draws through fbo() next
        // has to attach its own target. RGBA rows are multiples of four bytes, which suits the
        // default pack alignment.
        glBindFramebuffer(GL_FRAMEBUFFER, mFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        glReadPixels(0, 0, mWidth, mHeight, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return out;
    }
    GLuint frame() const { return mFrame; }
    GLuint scratch() const { return mScratch; }
    GLuint fbo() const { return mFbo; }

private:
    int mWidth, mHeight;
    GLuint mFrame = 0, mScratch = 0, mFbo = 0;
};

// `v` goes to the three colour channels, while alpha is forced to 255 to keep the picture opaque.
Pixels Uniform(int w, int h, uint8_t v) {
    Pixels p(static_cast<size_t>(w) * h * 4, v);
    for (size_t i = 3; i < p.size(); i += 4) p[i] = 255;
    return p;
}

// A white 3 x 3 dot centred on the pixel that holds (x, y).
void DrawDot(Pixels& p, int w, float x, float y) {
    // Flooring picks the pixel, so x = 87.6 fills columns 86 to 88 and the dot's centre lies at
    // 87.5; the tests rebuild that start as floor + 0.5. There is no bounds check: the point must
    // be at least one pixel inside the picture.
    const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            uint8_t* px = &p[(static_cast<size_t>(cy + dy) * w + (cx + dx)) * 4];
            px[0] = px[1] = px[2] = 255;
        }
}

// Brightness-weighted centre (pixel centres) of pixels brighter than the background
// inside a box.
bool DotCentre(const Pixels& p, int w, int x0, int y0, int x1, int y1, uint8_t background,
               float* cx, float* cy) {
    // Red alone is weighed, and x1 and y1 are exclusive. The box must lie inside the picture,
    // because the index is not clamped. Weighting gives a sub-pixel centre for a dot that
    // filtering has smeared over its neighbours: weights 100 and 200 at columns 10 and 11 give
    // (1050 + 2300) / 300 = 11.17.
    double sum = 0, sx = 0, sy = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const int v = p[(static_cast<size_t>(y) * w + x) * 4] - background;
            // Differences up to 8 levels are taken as noise: over a background of 40, a pixel of
            // 48 is dropped and one of 49 counts with weight 9.
            if (v <= 8) continue;
            sum += v;
            sx += v * (x + 0.5);
            sy += v * (y + 0.5);
        }
    // Without a bright pixel the outputs stay untouched, and the division by zero is avoided.
    if (sum <= 0) return false;
    *cx = static_cast<float>(sx / sum);
    *cy = static_cast<float>(sy / sum);
    return true;
}

// Gives the renderer tests a program pool and a set of tracked faces. A test calls AddFaces, reads
// the resulting points through Dense to place marks or work out expected positions, then passes
// &mFaces to CGLFaceLiftPreview::Process. Tests that drive a filter directly add no faces.
class FaceLiftGLTest : public Test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // Set after the base fixture is up and before a test body creates its renderer or filter.
        CGLProgramPool::SetProgramPool(&mPool);
    }
    void TearDown() override {
        // Cleared while mPool is still alive, so the global does not point at a destroyed fixture
        // member.
        CGLProgramPool::SetProgramPool(nullptr);
        GLTest::TearDown();
    }
    // Dense faces of the reference face in slots 0..count-1, side by side.
    void AddFaces(int count, float scale, int width, int height) {
        // RefLandmarks77 is multiplied by the reference frame size and the scale to get pixels,
        // then shifted. With kScale a face is 150 pixels wide: slot 0 starts at x = 10, and slot 1
        // starts at 160 and ends near 310, inside the 320 columns.
        for (int f = 0; f < count; ++f) {
            std::vector<float> landmarks(2 * kLandmarkCount77);
            const float tx = 10.0f + f * kReferenceFrameWidth * scale;
            for (int k = 0; k < kLandmarkCount77; ++k) {
                landmarks[2 * k] = RefLandmarks77[k][0] * kReferenceFrameWidth * scale + tx;
                landmarks[2 * k + 1] = RefLandmarks77[k][1] * kReferenceFrameHeight * scale + 10.0f;
            }
            // ASSERT_TRUE returns from this helper only: on failure SetFaceCount is not reached,
            // while the calling test goes on.
            ASSERT_TRUE(mFaces.UpdateFace(landmarks.data(), f, width, height, kModel77, -1, -1, -1, -1));
        }
        mFaces.SetFaceCount(count);
    }
    // Views the points as interleaved floats: point i is at [2 * i] and [2 * i + 1], in frame
    // pixels. That needs the point type to be two packed floats.
    const float* Dense(int face) const { return reinterpret_cast<const float*>(mFaces.GetFacePoints(face)); }

    CGLProgramPool mPool;
    CInterFacePoint mFaces;
};

// Room for two reference faces side by side: 10 + 2 x 150 = 310 columns and 10 + 225 = 235 rows.
constexpr int kW = 320, kH = 240;
constexpr uint8_t kBackground = 40;
constexpr float kScale = 0.15f;  // reference face 150 x 225 pixels

TEST_F(FaceLiftGLTest, SlimFaceMovesJawDotInwardAndLeavesTheRestAlone) {
    AddFaces(1, kScale, kW, kH);
    const float* L = Dense(0);
    Pixels input = Uniform(kW, kH, kBackground);
    // The dots sit on two contour points whose pull is known, so their centres can be followed
    // through the warp.
    DrawDot(input, kW, L[2 * 93], L[2 * 93 + 1]);
    DrawDot(input, kW, L[2 * 103], L[2 * 103 + 1]);
    Frame frame(kW, kH, input);
    CGLFaceLiftPreview preview;
    ASSERT_TRUE(preview.Init());
    // The arguments ask for one tracked face, type 1104 at strength 1 and, with -1, no single
    // chosen face. The result is read from the frame texture, not from the scratch one.
    preview.Process(&mFaces, 1, kW, kH, frame.fbo(), frame.frame(), frame.scratch(), 1104, {1.0f}, -1);
    const Pixels out = frame.Read(frame.frame());

    // Contour entries 6 (L93) and 16 (L103) have weight 0.94: 6 % towards L48.
    const float cx = L[2 * 48], cy = L[2 * 48 + 1];
    for (int dense : {93, 103}) {
        // The start is the centre of the painted pixel, not the landmark itself. A dot 50 pixels
        // from L48 should end 47 pixels away, a move of 3.
        const float sx = std::floor(L[2 * dense]) + 0.5f, sy = std::floor(L[2 * dense + 1]) + 0.5f;
        const float ex = cx + (sx - cx) * 0.94f, ey = cy + (sy - cy) * 0.94f;
        float ax = 0, ay = 0;
        ASSERT_TRUE(DotCentre(out, kW, int(sx) - 12, int(sy) - 12, int(sx) + 12, int(sy) + 12, kBackground, &ax, &ay));
        EXPECT_NEAR(ax, ex, 1.0f) << "dot at L" << dense;
        EXPECT_NEAR(ay, ey, 1.0f) << "dot at L" << dense;
        // 0.06 x distance must exceed 2, so the dot has to start more than about 33 pixels to the
        // side of L48; with a shorter move the 1-pixel tolerance would prove little.
        EXPECT_GT(std::fabs(sx - ex), 2.0f);  // the move itself is well above the tolerance
    }
    // Far from the face (right part of the frame) nothing changed.
    for (int y = 0; y < kH; ++y)
        for (int x = 220; x < kW; ++x)
            ASSERT_EQ(out[(static_cast<size_t>(y) * kW + x) * 4], kBackground) << x << "," << y;
}

TEST_F(FaceLiftGLTest, StrengthZeroIsIdentity) {
    AddFaces(1, kScale, kW, kH);
    Pixels input(static_cast<size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &input[(static_cast<size_t>(y) * kW + x) * 4];
            // Neighbouring columns differ by 7 in red, apart from the wrap at 256, so sampling
            // even one pixel off would break the tolerance of 1 used below.
            p[0] = static_cast<uint8_t>((x * 7 + y * 3) & 255);
            p[1] = static_cast<uint8_t>((x * 5 ^ y * 11) & 255);
            p[2] = static_cast<uint8_t>(y & 255);
            p[3] = 255;
        }
    Frame frame(kW, kH, input);
    CGLFaceLiftPreview preview;
    ASSERT_TRUE(preview.Init());
    // These types run one after the other on the same frame without a reset, so small errors add
    // up and must still stay within one level. 1313 follows on its own because it takes two
    // values.
    for (int type : {1104, 1106, 1304, 2103})
        preview.Process(&mFaces, 1, kW, kH, frame.fbo(), frame.frame(), frame.scratch(), type, {0.0f}, -1);
    preview.Process(&mFaces, 1, kW, kH, frame.fbo(), frame.frame(), frame.scratch(), 1313, {0.0f, 0.0f}, -1);
    const Pixels out = frame.Read(frame.frame());
    int differing = 0;
    for (size_t i = 0; i < out.size(); ++i) differing += std::abs(int(out[i]) - int(input[i])) > 1;
    EXPECT_EQ(differing, 0);
}

// Ids refused by Process, ids without a builder and broken parameter rules leave the
// frame as it was; 1000 logs its message.
TEST_F(FaceLiftGLTest, RefusedIdsAndBrokenRulesDrawNothing) {
    AddFaces(1, kScale, kW, kH);
    const float* L = Dense(0);
    Pixels input = Uniform(kW, kH, kBackground);
    // 1104 at strength 1 moves a dot on L93, so this mark would show it if a broken parameter list
    // were drawn after all.
    DrawDot(input, kW, L[2 * 93], L[2 * 93 + 1]);
    Frame frame(kW, kH, input);
    CGLFaceLiftPreview preview;
    ASSERT_TRUE(preview.Init());
    Orvix::Test::LogCapture log;
    struct Case {
        int type;
        std::vector<float> params;
    };
    // 1104 takes one value and 1313 two, so the third to fifth entries fail by their count alone.
    // The cases share one frame, which is read once after the loop.
    const Case cases[] = {{2197, {1.0f}}, {1201, {1.0f}}, {1104, {1.0f, 1.0f}}, {1104, {}},
                          {1313, {1.0f}}, {1000, {1.0f}}, {9999, {1.0f}}};
    for (const Case& c : cases)
        preview.Process(&mFaces, 1, kW, kH, frame.fbo(), frame.frame(), frame.scratch(), c.type, c.params, -1);
    // Exact comparison without a rounding allowance, since nothing may have been drawn.
    EXPECT_EQ(frame.Read(frame.frame()), input);
    EXPECT_TRUE(log.HasError({"ScaleAlaNasi Need Face83Point."}));
}

TEST_F(FaceLiftGLTest, EveryFaceIsWarpedOrOnlyTheChosenOne) {
    AddFaces(2, kScale, kW, kH);
    Pixels input = Uniform(kW, kH, kBackground);
    for (int f = 0; f < 2; ++f) DrawDot(input, kW, Dense(f)[2 * 93], Dense(f)[2 * 93 + 1]);
    Frame frame(kW, kH, input);
    CGLFaceLiftPreview preview;
    ASSERT_TRUE(preview.Init());

    // Sorts a dot into moved (within 1 pixel of the 6 % pull) or still (within 0.25 pixel of its
    // start) and fails for a place that is neither. The two do not overlap, as the pull is more
    // than 2 pixels long at this face size. With no dot in the box the centre stays 0, 0 and the
    // check fails too.
    const auto dotMoved = [&](const Pixels& out, int f) {
        const float* L = Dense(f);
        const float sx = std::floor(L[2 * 93]) + 0.5f, sy = std::floor(L[2 * 93 + 1]) + 0.5f;
        float ax = 0, ay = 0;
        EXPECT_TRUE(DotCentre(out, kW, int(sx) - 12, int(sy) - 12, int(sx) + 12, int(sy) + 12, kBackground, &ax, &ay));
        const float ex = L[2 * 48] + (sx - L[2 * 48]) * 0.94f;
        const float ey = L[2 * 48 + 1] + (sy - L[2 * 48 + 1]) * 0.94f;
        const bool moved = std::fabs(ax - ex) <= 1.0f && std::fabs(ay - ey) <= 1.0f;
        const bool still = std::fabs(ax - sx) <= 0.25f && std::fabs(ay - sy) <= 0.25f;
        EXPECT_TRUE(moved || still) << "face " << f << " dot at " << ax << "," << ay;
        return moved;
    };
    // Face index 1 only.
    preview.Process(&mFaces, 2, kW, kH, frame.fbo(), frame.frame(), frame.scratch(), 1104, {1.0f}, 1);
    Pixels out = frame.Read(frame.frame());
    EXPECT_FALSE(dotMoved(out, 0));
    EXPECT_TRUE(dotMoved(out, 1));
    // Every face (-1): face 0 moves now as well; face count 0 changes nothing.
    frame.Upload(input);
    // Face count 0 runs first, while the frame holds the fresh input, so one upload serves both
    // calls.
    preview.Process(&mFaces, 0, kW, kH, frame.fbo(), frame.frame(), frame.scratch(), 1104, {1.0f}, -1);
    EXPECT_EQ(frame.Read(frame.frame()), input);
    preview.Process(&mFaces, 2, kW, kH, frame.fbo(), frame.frame(), frame.scratch(), 1104, {1.0f}, -1);
    out = frame.Read(frame.frame());
    EXPECT_TRUE(dotMoved(out, 0));
    EXPECT_TRUE(dotMoved(out, 1));
}

// Every mesh type with a builder redraws part of the face and nothing far from it; a
// strength of 0 (where the mesh then has target = source) changes nothing.
TEST_F(FaceLiftGLTest, EveryBuiltTypeWarpsOnlyAroundTheFace) {
    AddFaces(1, kScale, kW, kH);
    Pixels input(static_cast<size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &input[(static_cast<size_t>(y) * kW + x) * 4];
            // Red changes by 13 per column and green by 9 per row, so a shift in either direction
            // shows up in the count of changed pixels.
            p[0] = static_cast<uint8_t>((x * 13) & 255);
            p[1] = static_cast<uint8_t>((y * 9) & 255);
            p[2] = static_cast<uint8_t>((x * y) & 255);
            p[3] = 255;
        }
    struct Case {
        int type;
        std::vector<float> params;
        // Values that should leave the picture as it was; an empty list skips the second draw.
        std::vector<float> still;
    };
    // List lengths follow the type: 2105 takes two values, 2108 five and 2195 thirteen. For 1300
    // and 2195 the still list zeroes the first value and keeps the others, so the first one alone
    // has to switch the warp off.
    const Case cases[] = {{1100, {1.0f}, {0.0f}},       {1102, {1.0f}, {0.0f}},   {1103, {1.0f}, {0.0f}},
                          {1104, {1.0f}, {0.0f}},       {1105, {2.0f}, {}},       {1106, {1.0f}, {0.0f}},
                          {1302, {10.0f}, {0.0f}},      {1304, {1.0f}, {0.0f}},   {1312, {3.0f}, {0.0f}},
                          {1313, {1.0f, 1.0f}, {0.0f, 0.0f}}, {2103, {1.0f}, {0.0f}}, {2106, {1.0f}, {0.0f}},
                          {2107, {1.0f}, {0.0f}},
                          {1101, {1.0f}, {0.0f}},       {1303, {1.0f}, {0.0f}},   {1200, {1.0f}, {0.0f}},
                          {1306, {1.0f}, {0.0f}},       {1309, {1.0f}, {0.0f}},   {2199, {1.0f}, {0.0f}},
                          {1305, {1.0f}, {}},           {1307, {1.0f}, {}},       {1308, {1.0f}, {}},
                          {1310, {1.0f}, {}},           {1311, {1.0f}, {0.0f}},   {2102, {1.0f}, {0.0f}},
                          {2100, {1.0f, 1.0f}, {0.0f, 0.0f}}, {2101, {3.0f}, {0.0f}}, {2104, {1.0f}, {0.0f}},
                          {2105, {2.0f, 1.0f}, {0.0f, 0.0f}}, {2400, {3.0f}, {0.0f}},
                          {2111, {1.0f}, {0.0f}},       {2108, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, {0, 0, 0, 0, 0}},
                          {2110, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, {0, 0, 0, 0, 0}},
                          {2109, {1.0f, 1.0f, 1.0f, 1.0f}, {0, 0, 0, 0}},
                          {1001, {1.0f, 1.0f, 1.0f}, {}},
                          {1301, {0.0f, 1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
                          {2195, {1.0f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f},
                           {0.0f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f}},
                          {1300, {1.0f, 0.5f, 1.0f, 0.4f, 0.2f, 0.3f, 0.5f}, {0.0f, 0.5f, 1.0f, 0.4f, 0.2f, 0.3f, 0.5f}}};
    CGLFaceLiftPreview preview;
    ASSERT_TRUE(preview.Init());
    for (const Case& c : cases) {
        // A new Frame per case keeps one type's warp out of the next one's input, in the scratch
        // texture as well.
        Frame frame(kW, kH, input);
        preview.Process(&mFaces, 1, kW, kH, frame.fbo(), frame.frame(), frame.scratch(), c.type, c.params, -1);
        const Pixels out = frame.Read(frame.frame());
        int changed = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const size_t i = (static_cast<size_t>(y) * kW + x) * 4;
                const bool same = out[i] == input[i] && out[i + 1] == input[i + 1] && out[i + 2] == input[i + 2];
                // The contour pull's regions reach twice the nose distance: no far check.
                if (x >= 220 && c.type != 2199 && c.type != 2195) {
                    ASSERT_TRUE(same) << c.type << " far pixel " << x << "," << y;
                }
                changed += !same;
            }
        // More than 50 of the 76800 pixels must differ, so a type that draws nothing fails here.
        EXPECT_GT(changed, 50) << c.type;
        if (c.still.empty()) continue;
        // Scratch still holds what the first draw left there, so an unchanged result also shows
        // that no stale scratch pixels reach the frame.
        frame.Upload(input);
        preview.Process(&mFaces, 1, kW, kH, frame.fbo(), frame.frame(), frame.scratch(), c.type, c.still, -1);
        const Pixels identity = frame.Read(frame.frame());
        int off = 0;
        for (size_t i = 0; i < identity.size(); ++i) off += std::abs(int(identity[i]) - int(input[i])) > 1;
        EXPECT_EQ(off, 0) << c.type;
    }
}

TEST_F(FaceLiftGLTest, TriangleFilterChangesOnlyItsTriangle) {
    const int w = 64, h = 64;
    Pixels red = Uniform(w, h, 0), blue = Uniform(w, h, 0);
    // The source is solid red and the target solid blue, so channel 0 marks drawn pixels and
    // channel 2 untouched ones.
    for (size_t i = 0; i < red.size(); i += 4) red[i] = 255, blue[i + 2] = 255;
    Frame source(w, h, red), target(w, h, blue);
    COVPreviewDrawTriangle filter;
    filter.Initialize();
    ASSERT_TRUE(filter.IsReady());
    // Source, frame buffer and target texture are set before DrawMesh; the end of this test shows
    // that without a source it returns 0.
    filter.BindSource(source.frame(), w, h, 0);
    filter.SetTargetFrameBuffer(target.fbo());
    filter.SetTargetTexture(target.frame());
    const uint16_t indices[3] = {0, 1, 2};
    // Nothing drawn with index count 0; the target texture is still handed back.
    const float positions[6] = {0, 0, 32, 0, 0, 32};
    // Positions are in pixels and texture coordinates in fractions: 32 of 64 is 0.5, so the source
    // is copied at its own scale.
    const float texcoords[6] = {0, 0, 0.5f, 0, 0, 0.5f};
    EXPECT_EQ(filter.DrawMesh(positions, texcoords, indices, 0), target.frame());
    EXPECT_EQ(target.Read(target.frame()), blue);
    EXPECT_EQ(filter.DrawMesh(positions, texcoords, indices, 3), target.frame());
    const Pixels out = target.Read(target.frame());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const uint8_t* p = &out[(static_cast<size_t>(y) * w + x) * 4];
            // The slanted edge is px + py = 32. The sum equals x + y + 1, a whole number, so 31,
            // 32 and 33 go unchecked, close to the edge. Pixel (14, 15) with a sum of 30 must be
            // red, and (16, 17) with 34 must be blue.
            if (px + py < 31.0f) {
                EXPECT_EQ(p[0], 255) << x << "," << y;  // inside
            } else if (px + py > 33.0f) {
                EXPECT_EQ(p[2], 255) << x << "," << y;  // outside
            }
        }
    // No source: "No texture", result 0.
    COVPreviewDrawTriangle empty;
    empty.Initialize();
    Orvix::Test::LogCapture log;
    EXPECT_EQ(empty.DrawMesh(positions, texcoords, indices, 3), 0u);
    EXPECT_TRUE(log.HasError({"No texture"}));
}

// CPU reference of the bulge: the frame sampled (bilinear, clamped) at
// center + (p - center) * (1 - scale * (1 - t^2)) inside the disc, t = |p - c| (x in width
// units, y scaled by height / width) / radius.
float SampleRamp(const Pixels& image, int w, int h, float u, float v, int channel) {
    // Texel centres lie at half positions, so u = 0.5 with w = 256 gives x = 127.5, halfway
    // between columns 127 and 128. Clamping x, and x1 to the last column, imitates clamp-to-edge
    // sampling and keeps the reads inside the image.
    const float x = std::min(std::max(u * w - 0.5f, 0.0f), float(w - 1));
    const float y = std::min(std::max(v * h - 0.5f, 0.0f), float(h - 1));
    const int x0 = int(x), y0 = int(y), x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    const float fx = x - x0, fy = y - y0;
    auto at = [&](int xx, int yy) { return float(image[(static_cast<size_t>(yy) * w + xx) * 4 + channel]); };
    return (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
}

TEST_F(FaceLiftGLTest, BulgeFilterDisplacementMatchesCpuReference) {
    const int w = 256, h = 200;
    Pixels ramp(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &ramp[(static_cast<size_t>(y) * w + x) * 4];
            // Red stores the column and green the row, so an output colour reads directly as the
            // source position it was sampled from. A width of 256 is the most that fits a byte.
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 0;
            p[3] = 255;
        }
    Frame source(w, h, ramp), target(w, h, Uniform(w, h, 0));
    COVFilterEyesBulge bulge;
    bulge.Initialize();
    ASSERT_TRUE(bulge.IsReady());
    // The default has to be checked before the test overwrites it below.
    EXPECT_FLOAT_EQ(bulge.scale, 0.2f);
    const float cx = 0.45f, cy = 0.55f, radius = 0.2f, scale = 0.6f;
    bulge.center[0] = cx;
    bulge.center[1] = cy;
    bulge.radius = radius;
    bulge.scale = scale;
    // The whole frame as two triangles.
    const float positions[8] = {0, 0, float(w), 0, 0, float(h), float(w), float(h)};
    const float texcoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    const uint16_t indices[6] = {0, 1, 2, 1, 2, 3};
    bulge.BindSource(source.frame(), w, h, 0);
    bulge.SetTargetFrameBuffer(target.fbo());
    bulge.SetTargetTexture(target.frame());
    ASSERT_NE(bulge.DrawMesh(positions, texcoords, indices, 6), 0u);
    // The test does not set aspectRatio; the filter works it out, here as 200 / 256 = 0.78125.
    EXPECT_FLOAT_EQ(bulge.aspectRatio, float(h) / float(w));
    const Pixels out = target.Read(target.frame());
    int bad = 0, moved = 0;
    const float aspect = float(h) / float(w);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
            const float dx = u - cx, dy = v - cy;
            // A point 0.1 to the right of the centre has t = 0.1 / 0.2 = 0.5, so f = 1 - 0.6 x
            // 0.75 = 0.55 and it samples 0.055 from the centre. Content near the centre is thus
            // spread outwards and looks larger. At t = 1 the factor is 1, so the disc joins the
            // rest of the picture without a step.
            const float t = std::sqrt(dx * dx + dy * aspect * dy * aspect) / radius;
            float su = u, sv = v;
            if (t < 1.0f) {
                const float f = 1.0f - scale * (1.0f - t * t);
                su = cx + dx * f;
                sv = cy + dy * f;
            }
            // Pixels right at the rim may fall either side; skip a thin band.
            if (std::fabs(t - 1.0f) < 0.02f) continue;
            const uint8_t* p = &out[(static_cast<size_t>(y) * w + x) * 4];
            const float er = SampleRamp(ramp, w, h, su, sv, 0), eg = SampleRamp(ramp, w, h, su, sv, 1);
            // One level on the ramp is one pixel of displacement, so the limit allows a sampling
            // error of 1.5 pixels, which covers 8-bit rounding.
            if (std::fabs(p[0] - er) > 1.5f || std::fabs(p[1] - eg) > 1.5f) ++bad;
            if (std::fabs(er - x) > 3.0f) ++moved;
        }
    EXPECT_EQ(bad, 0);
    EXPECT_GT(moved, 500);  // the reference itself moves a good part of the disc
}

// Eye bulge through the renderer: only the two rectangles around the eyes change; with
// p0 = 0 the rectangles collapse and nothing changes.
TEST_F(FaceLiftGLTest, EyesBulgeTouchesOnlyTheEyeRectangles) {
    AddFaces(1, kScale, kW, kH);
    const float* L = Dense(0);
    Pixels input(static_cast<size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &input[(static_cast<size_t>(y) * kW + x) * 4];
            p[0] = static_cast<uint8_t>((x * 13) & 255);
            p[1] = static_cast<uint8_t>((y * 9) & 255);
            p[2] = 128;
            p[3] = 255;
        }
    Frame frame(kW, kH, input);
    CGLFaceLiftPreview preview;
    ASSERT_TRUE(preview.Init());
    // This call and the next leave the frame at the input, so the same Frame can serve the real
    // draw afterwards.
    preview.Process(&mFaces, 1, kW, kH, frame.fbo(), frame.frame(), frame.scratch(), 2198, {0.0f, 1.0f}, -1);
    EXPECT_EQ(frame.Read(frame.frame()), input);
    preview.Process(&mFaces, 1, kW, kH, frame.fbo(), frame.frame(), frame.scratch(), 2198, {1.0f}, -1);
    EXPECT_EQ(frame.Read(frame.frame()), input);  // fewer than two parameters: skipped

    preview.Process(&mFaces, 1, kW, kH, frame.fbo(), frame.frame(), frame.scratch(), 2198, {1.0f, 1.0f}, -1);
    const Pixels out = frame.Read(frame.frame());
    const float diagonal = std::sqrt(float(kW * kW + kH * kH));
    // Works out the expected radius: the distance from L0 to L5 as a fraction of the frame
    // diagonal, which is 400 here, times 1.5. A distance of 30 pixels gives 0.1125, and times 320
    // a half side of 36, to which one pixel of margin is added.
    const float r = std::hypot(L[0] - L[10], L[1] - L[11]) / diagonal * 1.5f;
    const float halfX = r * kW + 1.0f, halfY = r * kW + 1.0f;  // a square in pixels
    int changedInside = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // L169 and L170 are the rectangle centres; a pixel inside either rectangle may change.
            bool inside = false;
            for (int e = 0; e < 2; ++e)
                inside |= std::fabs(x + 0.5f - L[2 * (169 + e)]) <= halfX &&
                          std::fabs(y + 0.5f - L[2 * (169 + e) + 1]) <= halfY;
            const size_t i = (static_cast<size_t>(y) * kW + x) * 4;
            const bool same = out[i] == input[i] && out[i + 1] == input[i + 1];
            if (!inside) ASSERT_TRUE(same) << x << "," << y;
            else changedInside += !same;
        }
    EXPECT_GT(changedInside, 20);
}

// Head focus: degree and edge from a three-value list, else 0.6 and 0.72; the centre is
// the blend of the forehead-arc points, the radius max(|L88 - L84|, |L98 - L80|) x p0; only
// the rectangle around the disc changes.
TEST_F(FaceLiftGLTest, HeadFocusValuesAndRegion) {
    AddFaces(1, kScale, kW, kH);
    const float* L = Dense(0);
    Pixels input(static_cast<size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &input[(static_cast<size_t>(y) * kW + x) * 4];
            p[0] = static_cast<uint8_t>((x * 13) & 255);
            p[1] = static_cast<uint8_t>((y * 9) & 255);
            p[2] = 50;
            p[3] = 255;
        }
    CGLFaceLiftPreview preview;
    ASSERT_TRUE(preview.Init());
    struct Case {
        std::vector<float> params;
        float degree, edge;
    };
    // The two-value list falls back to both defaults, so its 0.3 is not used as the degree.
    for (const Case& c : {Case{{0.5f}, 0.6f, 0.72f}, Case{{0.5f, 0.3f, 0.9f}, 0.3f, 0.9f}, Case{{0.5f, 0.3f}, 0.6f, 0.72f}}) {
        Frame frame(kW, kH, input);
        preview.Process(&mFaces, 1, kW, kH, frame.fbo(), frame.frame(), frame.scratch(), 2196, c.params, -1);
        // The filter keeps its values after the draw, which lets the test check them apart from
        // the pixels.
        ASSERT_NE(preview.HeadFocusFilter(), nullptr);
        EXPECT_FLOAT_EQ(preview.HeadFocusFilter()->degree, c.degree);
        EXPECT_FLOAT_EQ(preview.HeadFocusFilter()->edge, c.edge);
        // The weights 0.1 + 0.4 + 0.4 + 0.1 add up to 1, so the blend stays a position in frame
        // pixels.
        const float cx = 0.1f * L[2 * 83] + 0.4f * L[2 * 84] + 0.4f * L[2 * 88] + 0.1f * L[2 * 87];
        const float cy = 0.1f * L[2 * 83 + 1] + 0.4f * L[2 * 84 + 1] + 0.4f * L[2 * 88 + 1] + 0.1f * L[2 * 87 + 1];
        // L[176] is the x of L88, L[168] that of L84, L[196] that of L98 and L[160] that of L80;
        // the factor 0.5 is p0. Distances of 60 and 80 give a radius of 40. It is compared in
        // pixels, whereas the centre is divided by the frame size.
        const float radius = std::max(std::hypot(L[176] - L[168], L[177] - L[169]), std::hypot(L[196] - L[160], L[197] - L[161])) * 0.5f;
        EXPECT_NEAR(preview.HeadFocusFilter()->center[0], cx / kW, 1e-5f);
        EXPECT_NEAR(preview.HeadFocusFilter()->center[1], cy / kH, 1e-5f);
        EXPECT_NEAR(preview.HeadFocusFilter()->radius, radius, 1e-3f);
        const Pixels out = frame.Read(frame.frame());
        int inside = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const size_t i = (static_cast<size_t>(y) * kW + x) * 4;
                const bool same = out[i] == input[i] && out[i + 1] == input[i + 1];
                // The bound is the square around the disc with one pixel of margin, not the disc
                // itself.
                if (std::fabs(x + 0.5f - cx) > radius + 1.0f || std::fabs(y + 0.5f - cy) > radius + 1.0f) {
                    ASSERT_TRUE(same) << x << "," << y;
                } else {
                    inside += !same;
                }
            }
        EXPECT_GT(inside, 50);
    }
}

// Colours encode position: red is the column and green the row. Sizes above 256 would wrap and
// make positions ambiguous.
Pixels Ramp(int w, int h) {
    Pixels ramp(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &ramp[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = 0;
            p[3] = 255;
        }
    return ramp;
}

// The point warp against a CPU reference: one point pulled from (0.5, 0.5) towards
// (0.6, 0.45); inside the circle of the pull's length the sampling moves back by
// pull x size x scale^2 x (cos(pi d / r) + 1) / 2.
TEST_F(FaceLiftGLTest, WarpFilterDisplacementMatchesCpuReference) {
    const int w = 256, h = 200;
    const Pixels ramp = Ramp(w, h);
    Frame source(w, h, ramp), target(w, h, Uniform(w, h, 0));
    COVFilterFaceWarp2 warp;
    warp.Initialize();
    EXPECT_EQ(warp.count, 0);
    const float from[2] = {0.5f, 0.5f}, to[2] = {0.6f, 0.45f}, size[1] = {0.8f};
    // The points are fractions of the frame. The last argument is the scale in the formula above,
    // so 1.2 enters the reference below as 1.44.
    ASSERT_TRUE(warp.SetWarpPoints(from, to, size, 1, 1.2f));
    ASSERT_NE(warp.Program(), nullptr);
    EXPECT_EQ(warp.Program()->Type(), 70);
    // Twenty-six points are refused, and this has to happen before the arrays are read, since they
    // hold one. The refusal must also leave the accepted point in place, because the draw below
    // uses it.
    EXPECT_FALSE(warp.SetWarpPoints(from, to, size, 26, 1.0f));
    warp.BindSource(source.frame(), w, h, 0);
    warp.SetTargetFrameBuffer(target.fbo());
    warp.SetTargetTexture(target.frame());
    ASSERT_NE(warp.FilterToFBO(), 0u);
    const Pixels out = target.Read(target.frame());
    const float aspect = float(w) / float(h);
    const float px = to[0] - from[0], py = to[1] - from[1];
    // Horizontal distances are stretched by 256 / 200 = 1.28 so that the circle is round in
    // pixels. The pull (0.1, -0.05) gives 0.128 x 0.128 + 0.05 x 0.05 = 0.018884, a radius of
    // about 0.137 of the frame height.
    const float r2 = px * aspect * px * aspect + py * py;
    int bad = 0, moved = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float u = (x + 0.5f) / w, v = (y + 0.5f) / h;
            const float dx = (u - from[0]) * aspect, dy = v - from[1];
            const float q = dx * dx + dy * dy;
            if (std::fabs(std::sqrt(q / r2) - 1.0f) < 0.02f) continue;  // rim
            if (q < r2) {
                // The cosine runs from 1 at the start point to -1 at the rim, so f falls from 1 to
                // 0 and the warp ends without a step. At the start point u moves back by 0.1 x 0.8
                // x 1.44 = 0.1152, about 29.5 columns.
                const float f = (std::cos(3.1415927f * std::sqrt(q / r2)) + 1.0f) * 0.5f;
                u -= px * 0.8f * f * 1.44f;
                v -= py * 0.8f * f * 1.44f;
                ++moved;
            }
            const uint8_t* p = &out[(static_cast<size_t>(y) * w + x) * 4];
            if (std::fabs(p[0] - SampleRamp(ramp, w, h, u, v, 0)) > 1.5f || std::fabs(p[1] - SampleRamp(ramp, w, h, u, v, 1)) > 1.5f) ++bad;
        }
    EXPECT_EQ(bad, 0);
    EXPECT_GT(moved, 500);
}

// The stretch filter keeps the values it was given: two draws after one set-up agree.
TEST_F(FaceLiftGLTest, StretchFilterDrawsRepeatably) {
    const int w = 256, h = 200;
    const Pixels ramp = Ramp(w, h);
    Frame source(w, h, ramp), target(w, h, Uniform(w, h, 0));
    COVFilterFaceStretch stretch;
    stretch.Initialize();
    stretch.BindSource(source.frame(), w, h, 0);
    stretch.SetTargetFrameBuffer(target.fbo());
    stretch.SetTargetTexture(target.frame());
    {
        Orvix::Test::LogCapture log;
        // With null lists there is nothing to draw from: FilterToFBO returns 0 instead of a
        // texture name. The filter stays usable, as the same object gets real points below.
        stretch.SetStretchPoints(nullptr, nullptr, nullptr, 1.0f, 0, 0);
        EXPECT_EQ(stretch.FilterToFBO(), 0u);
        EXPECT_TRUE(log.HasError({"face stretch points error"}));
    }
    float points[22], sizes[11], factors[11];
    for (int i = 0; i < 11; ++i) {
        // Eleven points in pixels, not fractions, on row 150, from x = 40 to 40 + 16 x 10 = 200.
        points[2 * i] = 40.0f + 16.0f * i;
        points[2 * i + 1] = 150.0f;
        sizes[i] = 0.6f;
        factors[i] = 0.5f;
    }
    stretch.SetStretchPoints(points, sizes, factors, 1.0f, 128.0f, 80.0f);
    ASSERT_NE(stretch.FilterToFBO(), 0u);
    const Pixels first = target.Read(target.frame());
    // Draws again without another SetStretchPoints. Were the draw to convert its points in place,
    // 40 would turn into a fraction of 256 and the second picture would differ.
    ASSERT_NE(stretch.FilterToFBO(), 0u);
    EXPECT_EQ(target.Read(target.frame()), first);
    int changed = 0;
    for (size_t i = 0; i < first.size(); ++i) changed += first[i] != ramp[i];
    EXPECT_GT(changed, 200);
    EXPECT_EQ(stretch.points[0], 40.0f);  // stored values unchanged by the draws
}

// The renderer's warp and stretch operations: drawn for usable lists, nothing otherwise.
TEST_F(FaceLiftGLTest, WarpAndStretchOperations) {
    AddFaces(1, kScale, kW, kH);
    const float* L = Dense(0);
    Pixels input(static_cast<size_t>(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &input[(static_cast<size_t>(y) * kW + x) * 4];
            p[0] = static_cast<uint8_t>((x * 13) & 255);
            p[1] = static_cast<uint8_t>((y * 9) & 255);
            p[2] = 77;
            p[3] = 255;
        }
    CGLFaceLiftPreview preview;
    ASSERT_TRUE(preview.Init());
    // A leading 1 and fifty zeros: the zero weights alone must be enough to keep warp2 from
    // changing the frame.
    std::vector<float> zeroWeights(51, 0.0f);
    zeroWeights[0] = 1.0f;
    // Thirteen values: the leading 1, six of 0.6 and six of 0.4. The cases below drop or add one
    // at the end, and either change must stop the stretch from drawing.
    const std::vector<float> stretch13 = {1.0f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f};
    struct Case {
        const char* name;
        int op;  // 2, 3 warps, 0 stretch
        std::vector<float> params;
        bool draws;
    };
    const Case cases[] = {{"warp2 defaults", 2, {1.0f}, true},
                          {"warp3 defaults", 3, {1.0f}, true},
                          {"warp2 zero weights", 2, zeroWeights, false},
                          {"warp3 strength 0", 3, {0.0f}, false},
                          {"stretch", 0, stretch13, true},
                          {"stretch 12", 0, std::vector<float>(stretch13.begin(), stretch13.end() - 1), false},
                          {"stretch 14", 0, [&] { auto p = stretch13; p.push_back(1.0f); return p; }(), false}};
    for (const Case& c : cases) {
        // Built anew for each case, so the comparison with the input sees one operation at a time.
        Frame frame(kW, kH, input);
        // These operations take the dense points directly, so no type id or face index is
        // involved.
        if (c.op == 2) preview.ApplyFaceWarp2(L, kW, kH, frame.fbo(), frame.frame(), frame.scratch(), c.params);
        else if (c.op == 3) preview.ApplyFaceWarp3(L, kW, kH, frame.fbo(), frame.frame(), frame.scratch(), c.params);
        else preview.ApplyFaceStretch(L, kW, kH, frame.fbo(), frame.frame(), frame.scratch(), c.params);
        const Pixels out = frame.Read(frame.frame());
        int changed = 0;
        // Counts differing bytes rather than pixels, and without a tolerance, so even a rounding
        // change fails a case that must not draw.
        for (size_t i = 0; i < out.size(); ++i) changed += out[i] != input[i];
        if (c.draws) EXPECT_GT(changed, 50) << c.name;
        else EXPECT_EQ(changed, 0) << c.name;
    }
}

}  // namespace
}  // namespace Orvix
