/*
 * Supplies the main function and shared fixture for GL test programs. One global environment
 * creates a single context before the tests and destroys it after them. Each test borrows that
 * context through the fixture, which resets the bindings on entry and checks for leftover errors
 * on exit.
 */
#include "support/GLTest.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <memory>

#include "support/TestRandomSeed.h"

namespace Orvix::Test {
namespace {

std::unique_ptr<OffscreenGLContext>& Holder() {
    static std::unique_ptr<OffscreenGLContext> sContext;
    return sContext;
}

class GLEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string error;
        Holder() = OffscreenGLContext::Create(kGLTestWidth, kGLTestHeight, &error);
        // A fatal failure here makes GoogleTest skip the tests, so none runs without a context.
        ASSERT_TRUE(Holder()) << "no offscreen GL context: " << error;
    }
    void TearDown() override { Holder().reset(); }
};

}  // namespace

OffscreenGLContext* SharedGLContext() { return Holder().get(); }

void GLTest::SetUp() {
    ASSERT_NE(SharedGLContext(), nullptr);
    ASSERT_TRUE(SharedGLContext()->MakeCurrent());
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    glViewport(0, 0, kGLTestWidth, kGLTestHeight);
    // GL may hold several error flags and returns one per call, so a single read could leave one
    // to fail this test's TearDown.
    while (glGetError() != GL_NO_ERROR) {
    }
}

void GLTest::TearDown() {
    // EXPECT rather than ASSERT, so the unbinding below still runs after a failure.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "GL error left behind";
    glUseProgram(0);
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
}

std::array<uint8_t, 4> GLTest::ReadPixel(int x, int y) {
    std::array<uint8_t, 4> pixel{};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

std::vector<uint8_t> GLTest::ReadPixels(int x, int y, int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    // Rows must be packed tightly to fit the vector: under an alignment of 8, a 3-pixel row of 12
    // bytes would be padded to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::string GLTest::SaveImage(const std::string& name, const std::vector<uint8_t>& rgba,
                              int width, int height) {
    std::filesystem::create_directories(OV_TEST_OUTPUT_DIR);
    // The Mat borrows the vector's memory without copying, so rgba must hold width * height * 4
    // bytes; the cast is harmless because cvtColor writes to bgra.
    cv::Mat image(height, width, CV_8UC4, const_cast<uint8_t*>(rgba.data()));
    cv::Mat bgra, flipped;
    cv::cvtColor(image, bgra, cv::COLOR_RGBA2BGRA);
    // Code 0 flips vertically, since image files start with the top row.
    cv::flip(bgra, flipped, 0);
    const std::string path = std::string(OV_TEST_OUTPUT_DIR) + "/" + name + ".png";
    cv::imwrite(path, flipped);
    return path;
}

}  // namespace Orvix::Test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new Orvix::Test::GLEnvironment());
    Orvix::Test::FixTestRandomSeed();
    return RUN_ALL_TESTS();
}
