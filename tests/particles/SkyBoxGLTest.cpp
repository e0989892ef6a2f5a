// Sky-box pass with GL: with the device turned so that the view centre looks along each
// axis, the centre pixel shows that cube face's colour; corner-ray depth, blending and
// the pass without a cube texture, or with faces that differ.
#include <gtest/gtest.h>

#include <cmath>

#include "TestImages.h"
#include "nuvik/Matrix4.h"
#include "particles/MGLSkyBox.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"
#include "support/TestTextures.h"

namespace Orvix::Test {
namespace {

// Face colours in the order +X, -X, +Y, -Y, +Z, -Z.
const Rgb kFaces[6] = {{255, 0, 0}, {0, 255, 255}, {0, 255, 0}, {255, 0, 255}, {0, 0, 255}, {255, 255, 0}};

std::array<std::string, 6> FacePaths() {
    std::array<std::string, 6> paths;
    for (size_t i = 0; i < 6; ++i) paths[i] = WriteSolidPpm("sky_face_" + std::to_string(i) + ".ppm", kFaces[i]);
    return paths;
}

nuvik::Matrix4 Turn(float degrees, float x, float y, float z) {
    nuvik::Matrix4 m;
    m.rotate(degrees, x, y, z);
    return m;
}

class SkyBoxGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        CGLProgramPool::SetProgramPool(&mPool);
        mSource = CreateTexture(kW, kH);
    }
    void TearDown() override {
        if (mSource) glDeleteTextures(1, &mSource);
        CGLProgramPool::SetProgramPool(nullptr);
        GLTest::TearDown();
    }
    static constexpr int kW = 48, kH = 32;
    CGLProgramPool mPool;
    GLuint mSource = 0;
};

TEST_F(SkyBoxGLTest, CentrePixelShowsTheFaceTheViewLooksAt) {
    MGLSkyBox sky;
    sky.Initialize();
    sky.SetCubeTexture(CreateCubeTexture(FacePaths()));
    ASSERT_NE(sky.CubeTexture(), 0u);
    sky.BindSource(mSource, kW, kH, 0);
    // The view centre looks along -Y with the identity rotation; worked out by hand, the
    // device turns below point it along each axis: the centre ray before the fixed turn
    // is R (0, 0, -1), and RotX(-90) RotZ(180) maps (x, y, z) to (-x, z, y).
    struct Case {
        const char* name;
        nuvik::Matrix4 rotation;
        int face;
    };
    const Case cases[] = {
        {"+X", Turn(90, 0, 1, 0), 0},  {"-X", Turn(-90, 0, 1, 0), 1}, {"+Y", Turn(180, 0, 1, 0), 2},
        {"-Y", nuvik::Matrix4(), 3},   {"+Z", Turn(90, 1, 0, 0), 4},  {"-Z", Turn(-90, 1, 0, 0), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GLuint out = sky.Render(c.rotation, nuvik::Matrix4());
        ASSERT_NE(out, 0u);
        std::vector<uint8_t> pixels(kW * kH * 4);
        ASSERT_TRUE(sky.ReadPixels(pixels.data()));
        const uint8_t* centre = &pixels[((kH / 2) * kW + kW / 2) * 4];
        for (int k = 0; k < 3; ++k) EXPECT_EQ(centre[k], kFaces[c.face][k]);
    }
}

TEST_F(SkyBoxGLTest, CornerRaysLieAtTheDepthOfTheArcTangent) {
    MGLSkyBox sky;
    sky.Initialize();
    GLuint source = CreateTexture(720, 1280);
    sky.BindSource(source, 720, 1280, 0);
    sky.ComputeCornerRays(nuvik::Matrix4(), nuvik::Matrix4());
    // FovY 90: d = 1280 / 2 / atan(pi / 4) = 814.9; the top-left corner (-360, 640, -d)
    // turned to (360, -d, 640).
    const double d = 640.0 / std::atan(3.14159265358979 / 4.0);
    const double n = std::sqrt(360.0 * 360.0 + 640.0 * 640.0 + d * d);
    const auto& ray = sky.CornerRays()[0];
    EXPECT_NEAR(ray[0], 360.0 / n, 1e-4);
    EXPECT_NEAR(ray[1], -d / n, 1e-4);
    EXPECT_NEAR(ray[2], 640.0 / n, 1e-4);
    glDeleteTextures(1, &source);
}

TEST_F(SkyBoxGLTest, BlendingOverTheTargetAndNoCubeTexture) {
    // Target pre-filled with grey 64; the sky (-Y face, magenta) is blended with
    // GL_ONE, GL_ONE, which adds the colours.
    std::vector<uint8_t> grey(kW * kH * 4, 64);
    GLuint target = CreateTextureEx(grey.data(), kW, kH, GL_RGBA, false, false);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    MGLSkyBox sky;
    sky.Initialize();
    sky.SetCubeTexture(CreateCubeTexture(FacePaths()));
    sky.BindSource(mSource, kW, kH, 0);
    sky.SetTargetFrameBuffer(fbo);
    sky.SetTargetTexture(target);
    sky.SetBlend({{GL_ONE, GL_ONE, 0, 0}});
    EXPECT_EQ(sky.Render(nuvik::Matrix4(), nuvik::Matrix4()), target);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    auto px = ReadPixel(kW / 2, kH / 2);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 64);
    EXPECT_EQ(px[2], 255);

    // Without a cube texture nothing is drawn.
    sky.SetCubeTexture(0);
    sky.SetBlend({{0, 0, 0, 0}});
    std::vector<uint8_t> blue(kW * kH * 4, 0);
    for (size_t i = 2; i < blue.size(); i += 4) blue[i] = 200;
    UpdateTexture(target, blue.data(), kW, kH);
    sky.Render(nuvik::Matrix4(), nuvik::Matrix4());
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    px = ReadPixel(3, 3);
    EXPECT_EQ(px[2], 200);
    EXPECT_EQ(px[0], 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &target);
}

TEST_F(SkyBoxGLTest, ACubeOfFacesThatDifferIsNotDrawn) {
    // Faces of 4 x 4 but -Y 2 x 2: an incomplete cube, which would read opaque black. The
    // target keeps its picture and the refusal names the face and the sizes once.
    std::vector<uint8_t> grey(kW * kH * 4, 64);
    GLuint target = CreateTextureEx(grey.data(), kW, kH, GL_RGBA, false, false);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    GLuint cube = 0;
    glGenTextures(1, &cube);
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
    const std::vector<uint8_t> white(4 * 4 * 4, 255);
    for (GLenum face = 0; face < 6; ++face) {
        const int side = face == 3 ? 2 : 4;
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     white.data());
    }
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    LogCapture log;
    MGLSkyBox sky;
    sky.Initialize();
    sky.SetCubeTexture(cube);
    EXPECT_EQ(log.Count(LogLevel::Error, {"MGLSkyBox", "picture 4 (bottom)", "is 2x2", "4x4", "square"}), 1)
        << log.Dump();
    sky.BindSource(mSource, kW, kH, 0);
    sky.SetTargetFrameBuffer(fbo);
    sky.SetTargetTexture(target);
    sky.SetBlend({{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA}});
    for (int i = 0; i < 2; ++i) sky.Render(nuvik::Matrix4(), nuvik::Matrix4());
    EXPECT_EQ(ReadTexture(target, kW, kH), grey);
    EXPECT_EQ(log.ErrorCount(), 1) << log.Dump();
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &target);
}

}  // namespace
}  // namespace Orvix::Test
