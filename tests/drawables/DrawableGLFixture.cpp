/*
 * Gives each drawable test a fresh program pool, an empty scratch folder and a GL target whose
 * pixels can be compared. A test typically writes its source images, makes a solid texture, binds
 * it as the target, draws, and checks the read-back pixels with At and Difference. Textures and
 * the single frame buffer are kept in members, so TearDown releases them and tests never delete
 * them.
 */
#include "DrawableGLFixture.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <filesystem>

#include "platform/GLContext.h"

namespace Orvix::Test {

// The base class goes first, before the pool is made. The suite and test name form the folder, so
// tests do not share files, and leftovers of an earlier run are removed.
void DrawableGLTest::SetUp() {
    GLTest::SetUp();
    mPool = std::make_unique<CGLProgramPool>();
    CGLProgramPool::SetProgramPool(mPool.get());
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    mScratch = std::string(OV_TEST_OUTPUT_DIR) + "/drawables/" + info->test_suite_name() + "." + info->name();
    std::filesystem::remove_all(mScratch);
    std::filesystem::create_directories(mScratch);
}

void DrawableGLTest::TearDown() {
    for (GLuint t : mTextures) glDeleteTextures(1, &t);
    mTextures.clear();
    if (mFramebuffer != 0) glDeleteFramebuffers(1, &mFramebuffer);
    mFramebuffer = 0;
    glDisable(GL_BLEND);
    // Deleting a bound frame buffer leaves binding 0, which need not be the platform's view frame
    // buffer.
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    mPool.reset();
    GLTest::TearDown();
}

std::string DrawableGLTest::WriteImage(const std::string& name, int width, int height,
                                       const std::function<Rgba(int, int)>& f) {
    cv::Mat image(height, width, CV_8UC4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgba c = f(x, y);
            // OpenCV indexes by row first, hence (y, x).
            image.at<cv::Vec4b>(y, x) = cv::Vec4b(c[2], c[1], c[0], c[3]);  // BGRA on disk
        }
    }
    const std::string path = mScratch + "/" + name;
    cv::imwrite(path, image);
    return path;
}

GLuint DrawableGLTest::SolidTexture(int width, int height, Rgba colour) {
    Pixels pixels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        for (size_t c = 0; c < 4; ++c) pixels[i + c] = colour[c];
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // GL's default minifying filter needs mipmaps, and this texture has none. Nearest also keeps
    // colours unmixed.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    mTextures.push_back(texture);
    return texture;
}

void DrawableGLTest::BindTarget(GLuint texture, int width, int height, Rgba clear) {
    // Created on first use, then reused; a later call swaps the attached texture.
    if (mFramebuffer == 0) glGenFramebuffers(1, &mFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glViewport(0, 0, width, height);
    glClearColor(clear[0] / 255.0f, clear[1] / 255.0f, clear[2] / 255.0f, clear[3] / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

Rgba DrawableGLTest::At(const Pixels& pixels, int width, int x, int y) {
    // Four bytes a pixel, row by row: at width 64, pixel (16, 8) starts at (8 * 64 + 16) * 4 =
    // 2112.
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

int Difference(const Rgba& a, const Rgba& b) {
    int worst = 0;
    // Widened to int so the difference can be negative before abs. Alpha counts too.
    for (size_t c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(a[c]) - int(b[c])));
    return worst;
}

}  // namespace Orvix::Test
