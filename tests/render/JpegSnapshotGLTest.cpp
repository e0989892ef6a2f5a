// JPEG snapshots of a rendered frame, decoded back with OpenCV.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <opencv2/imgcodecs.hpp>

#include "RenderTestUtil.h"
#include "render/GLProgramPool.h"
#include "render/JpegSnapshot.h"
#include "render/SVFilterBase.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace OvTest = ::Orvix::Test;
namespace {

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

class JpegSnapshotGLTest : public OvTest::GLTest {
protected:
    OvTest::TempDir mDir;
};

TEST_F(JpegSnapshotGLTest, WrittenFileDecodesToTheRenderedPicture) {
    // A smooth picture with a distinct top-left quadrant, rendered through a pass.
    const int w = 64, h = 48;
    std::vector<uint8_t> picture(w * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &picture[(y * w + x) * 4];
            const bool topLeft = x < w / 2 && y < h / 2;
            p[0] = topLeft ? 230 : static_cast<uint8_t>(40 + x);
            p[1] = topLeft ? 30 : static_cast<uint8_t>(60 + 2 * y);
            p[2] = topLeft ? 40 : 120;
            p[3] = static_cast<uint8_t>(x * 4);  // alpha has no effect on the file
        }
    }
    CGLProgramPool pool;
    CGLProgramPool::SetProgramPool(&pool);
    const GLuint source = OvTest::MakeTexture(picture, w, h);
    SVFilterBase pass;
    pass.Initialize();
    pass.BindSource(source, w, h, 0);
    ASSERT_NE(pass.FilterToFBO(), 0u);
    std::vector<uint8_t> frame(w * h * 4);
    ASSERT_TRUE(pass.ReadPixels(frame.data()));
    ASSERT_EQ(frame, picture);

    const std::string path = mDir.File("snapshot.jpg");
    ASSERT_EQ(saveGLToJPEG(path.c_str(), frame.data(), w, h), 0);
    const cv::Mat decoded = cv::imread(path, cv::IMREAD_COLOR);
    ASSERT_EQ(decoded.cols, w);
    ASSERT_EQ(decoded.rows, h);
    // Quality 100 with 4:2:0 chroma: small errors, larger only in a band of two pixels
    // along the colour edge of the quadrant, where the chroma is shared and smoothed.
    double sum = 0;
    int worst = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const bool nearEdge = (std::abs(x - w / 2) <= 2 && y < h / 2 + 3) ||
                                  (std::abs(y - h / 2) <= 2 && x < w / 2 + 3);
            const cv::Vec3b bgr = decoded.at<cv::Vec3b>(y, x);
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(int(bgr[2 - c]) - int(frame[(y * w + x) * 4 + c]));
                sum += d;
                if (!nearEdge) worst = std::max(worst, d);
            }
        }
    }
    EXPECT_LT(sum / (w * h * 3), 2.0);
    EXPECT_LE(worst, 6);
    // Row 0 of the buffer is the top of the file: the red quadrant is at the top left.
    const cv::Vec3b corner = decoded.at<cv::Vec3b>(2, 2);
    EXPECT_NEAR(corner[2], 230, 3);
    EXPECT_NEAR(corner[1], 30, 3);
    glDeleteTextures(1, &source);
}

TEST_F(JpegSnapshotGLTest, WhitePixelsStayWhite) {
    const std::vector<uint8_t> white = {255, 255, 255, 255, 255, 255, 255, 0,
                                        255, 255, 255, 9,   255, 255, 255, 255};
    const std::string path = mDir.File("white.jpg");
    ASSERT_EQ(saveGLToJPEG(path.c_str(), white.data(), 2, 2), 0);
    const cv::Mat decoded = cv::imread(path, cv::IMREAD_COLOR);
    ASSERT_EQ(decoded.size(), cv::Size(2, 2));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(decoded.at<cv::Vec3b>(i / 2, i % 2), cv::Vec3b(255, 255, 255));
}

TEST_F(JpegSnapshotGLTest, FailuresAreLoggedAndReturned) {
    const std::vector<uint8_t> pixels(4 * 4 * 4, 128);
    struct Case {
        std::string path;
        const uint8_t* data;
        int width, height;
        const char* fragment;
    } cases[] = {
        {mDir.File("no/such/folder/a.jpg"), pixels.data(), 4, 4, "a.jpg"},
        {"/dev/full", pixels.data(), 4, 4, "/dev/full"},  // the disk is full
        {mDir.File("null.jpg"), nullptr, 4, 4, "null.jpg"},
        {mDir.File("zero.jpg"), pixels.data(), 0, 4, "zero.jpg"},
        {mDir.File("huge.jpg"), pixels.data(), 70000, 1, "huge.jpg"},
    };
    for (const auto& c : cases) {
        OvTest::LogCapture log;
        EXPECT_EQ(saveGLToJPEG(c.path.c_str(), c.data, c.width, c.height), -1) << c.path;
        EXPECT_TRUE(log.HasError({c.fragment})) << log.Dump();
        if (c.path != "/dev/full") {
            EXPECT_FALSE(Exists(c.path)) << c.path;
        }
    }
    EXPECT_TRUE(Exists("/dev/full"));
}

}  // namespace
}  // namespace Orvix
