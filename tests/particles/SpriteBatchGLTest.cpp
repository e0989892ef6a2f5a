// Sprite batch with GL: sprites land where the CPU places them (read back at their
// centres) showing the right cell of a sprite sheet times their colour; spin, mirrored
// centres, batch growth and the index limit.
#include <gtest/gtest.h>

#include <cmath>

#include "TestImages.h"
#include "nuvik/Matrix4.h"
#include "particles/MGLMeshBatch.h"
#include "particles/MGLSpriteBatch.h"
#include "particles/MGLTechnique.h"
#include "render/GLProgramPool.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// A 2 x 2 sheet of 16-pixel cells: red, green (top row), blue, yellow (bottom row).
const Rgb kCells[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};

std::string SheetPath() {
    return WritePpm("sprite_sheet.ppm", 32, 32, [](int x, int y) { return kCells[(y / 16) * 2 + x / 16]; });
}

class SpriteBatchGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        CGLProgramPool::SetProgramPool(&mPool);
        glViewport(0, 0, kGLTestWidth, kGLTestHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
    }
    void TearDown() override {
        CGLProgramPool::SetProgramPool(nullptr);
        GLTest::TearDown();
    }
    // Pixels of the framebuffer map 1:1 to scene units (orthographic projection).
    static void UsePixelCamera(MGLSpriteBatch& batch) {
        batch.Technique()->SetProjectionMatrix(nuvik::setOrthoFrustum(0, kGLTestWidth, 0, kGLTestHeight, -1, 1));
        batch.Technique()->SetViewMatrix(nuvik::Matrix4());
        batch.Technique()->SetModelMatrix(nuvik::Matrix4());
    }
    CGLProgramPool mPool;
};

const Vec3f kX = {1, 0, 0}, kY = {0, 1, 0}, kZ = {0, 0, 1};
const float kPivot[2] = {0.5f, 0.5f};

TEST_F(SpriteBatchGLTest, SpritesShowTheirSheetCellAtTheirCentres) {
    MGLSpriteBatch batch;
    ASSERT_TRUE(batch.Init(SheetPath(), 8));
    EXPECT_EQ(batch.TextureWidth(), 32);
    UsePixelCamera(batch);
    struct Sprite {
        float x, y;
        int cell;
        float colour[4];
    };
    const Sprite sprites[] = {
        {40, 40, 0, {1, 1, 1, 1}},   {120, 60, 1, {1, 1, 1, 1}}, {200, 200, 2, {1, 1, 1, 1}},
        {60, 190, 3, {1, 1, 1, 1}},  {180, 100, 3, {0.5f, 1, 0, 1}},
    };
    batch.Restart();
    for (const Sprite& s : sprites) {
        const float u0 = (s.cell % 2) * 0.5f, v0 = (s.cell / 2) * 0.5f;
        batch.Draw({s.x, s.y, 0}, kX, kY, kZ, 24, 24, u0, v0, u0 + 0.5f, v0 + 0.5f, s.colour, kPivot, 0.0f, true,
                   true, kX, kY);
    }
    batch.Finish();
    EXPECT_EQ(batch.MeshBatch()->IndexCount(), 30u);
    batch.Flush();
    for (const Sprite& s : sprites) {
        const auto px = ReadPixel(static_cast<int>(s.x), static_cast<int>(s.y));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(px[k], kCells[s.cell][k] * s.colour[k], 2) << "sprite at " << s.x << ", " << s.y;
        // 14 pixels off the centre lies outside the 24-pixel sprite.
        EXPECT_EQ(ReadPixel(static_cast<int>(s.x) + 14, static_cast<int>(s.y))[0], 0);
    }
}

TEST_F(SpriteBatchGLTest, SpinTurnsAboutThePivotAndKeepXMirrors) {
    MGLSpriteBatch batch;
    ASSERT_TRUE(batch.Init(SheetPath(), 4));
    UsePixelCamera(batch);
    const float white[4] = {1, 1, 1, 1};
    batch.Restart();
    // A 60 x 10 bar turned by 90 degrees about z stands upright at (128, 128).
    batch.Draw({128, 128, 0}, kX, kY, kZ, 60, 10, 0, 0, 0.5f, 0.5f, white, kPivot, 90.0f, true, true, kX, kY);
    // keepX false: centred at (-40, 40) it is drawn at (40, 40).
    batch.Draw({-40, 40, 0}, kX, kY, kZ, 10, 10, 0, 0, 0.5f, 0.5f, white, kPivot, 0.0f, true, false, kX, kY);
    batch.Finish();
    batch.Flush();
    EXPECT_EQ(ReadPixel(128, 150)[0], 255);  // inside the upright bar
    EXPECT_EQ(ReadPixel(150, 128)[0], 0);    // where the unturned bar would be
    EXPECT_EQ(ReadPixel(40, 40)[0], 255);
}

TEST_F(SpriteBatchGLTest, UprightAxesAreUsedWhenAxesABAreNot) {
    MGLSpriteBatch batch;
    ASSERT_TRUE(batch.Init(SheetPath(), 4));
    UsePixelCamera(batch);
    const float white[4] = {1, 1, 1, 1};
    batch.Restart();
    // Axes A, B along x and y would make a wide bar; the upright axes swap them.
    batch.Draw({128, 128, 0}, kX, kY, kZ, 60, 10, 0, 0, 0.5f, 0.5f, white, kPivot, 0.0f, false, true, kY, kX);
    batch.Finish();
    batch.Flush();
    EXPECT_EQ(ReadPixel(128, 150)[0], 255);
    EXPECT_EQ(ReadPixel(150, 128)[0], 0);
}

TEST_F(SpriteBatchGLTest, BatchGrowthAndLimits) {
    LogCapture log;
    MGLSpriteBatch big;
    ASSERT_TRUE(big.Init(SheetPath(), 10000));
    EXPECT_EQ(big.MeshBatch()->Capacity(), 10000u);
    MGLSpriteBatch tooBig;
    EXPECT_FALSE(tooBig.Init(SheetPath(), 10923));
    EXPECT_TRUE(log.HasError({"Index capacity is greater than the maximum unsigned short value (65538 > 65535)."}));
    EXPECT_EQ(tooBig.MeshBatch()->Capacity(), 0u);
    EXPECT_EQ(tooBig.MeshBatch()->Vertices(), nullptr);

    MGLSpriteBatch batch;
    ASSERT_TRUE(batch.Init(SheetPath(), 500));
    const float white[4] = {1, 1, 1, 1};
    batch.Restart();
    for (int i = 0; i < 501; ++i)
        batch.Draw({float(i), 0, 0}, kX, kY, kZ, 1, 1, 0, 0, 1, 1, white, kPivot, 0.0f, true, true, kX, kY);
    EXPECT_EQ(batch.MeshBatch()->Capacity(), 1000u);
    EXPECT_EQ(batch.MeshBatch()->VertexCount(), 2004u);
    // The first quads survived the reallocation.
    for (int i : {0, 250, 499, 500})
        EXPECT_FLOAT_EQ(batch.MeshBatch()->Vertices()[4 * i].position[0], float(i) - 0.5f);
    EXPECT_EQ(batch.MeshBatch()->Indices()[6 * 500], 2000);

    // An empty batch draws nothing and leaves no GL error.
    batch.Restart();
    batch.Finish();
    batch.Flush();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SpriteBatchGLTest, MissingTextureIsLoggedAndNothingIsDrawn) {
    LogCapture log;
    MGLSpriteBatch batch;
    EXPECT_FALSE(batch.Init(::testing::TempDir() + "no_such_sheet.png", 4));
    EXPECT_TRUE(log.HasError({"MGLTechnique Load Texture Failed !"}));
    const float white[4] = {1, 1, 1, 1};
    batch.Restart();
    batch.Draw({40, 40, 0}, kX, kY, kZ, 20, 20, 0, 0, 1, 1, white, kPivot, 0.0f, true, true, kX, kY);
    batch.Finish();
    batch.Flush();
    EXPECT_EQ(ReadPixel(40, 40)[0], 0);
}

}  // namespace
}  // namespace Orvix::Test
