// The two frame sources: the looping video file and the camera (without a camera here).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

extern "C" {
#include <libavutil/log.h>
}

#include "TestClips.h"
#include "capture/VideoCaptureOpenCV.h"
#include "capture/VideoCaptureQirvo.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

namespace OvTest = ::Orvix::Test;

class FrameSourcesTest : public ::testing::Test {
protected:
    // The folder carries the name of the running test, so the clips of different tests do not
    // collide. The FFmpeg log level holds for the whole process.
    void SetUp() override {
        av_log_set_level(AV_LOG_QUIET);
        mDir = OvTest::OutputDir(std::string("capture_sources/") +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    std::string mDir;
};

TEST_F(FrameSourcesTest, VideoFileLoopsThroughANullFrame) {
    constexpr int kWidth = 32, kHeight = 24, kFrames = 4;
    const std::string path = mDir + "/loop.mp4";
    ASSERT_TRUE(OvTest::RecordClip(path, kWidth, kHeight, kFrames, 25));

    // Held through the base type, so the test goes through the same interface as the camera test
    // below.
    std::unique_ptr<VideoCaptureMapper> source = std::make_unique<VideoCaptureQirvo>();
    ASSERT_EQ(source->Open(path.c_str()), 0);
    EXPECT_EQ(source->GetWidth(), kWidth);
    EXPECT_EQ(source->GetHeight(), kHeight);

    std::vector<std::vector<uint8_t>> firstPass;
    for (int i = 0; i < kFrames; ++i) {
        const uint8_t* rgba = source->ReadFrame();
        ASSERT_NE(rgba, nullptr) << "frame " << i;
        // The pixels are copied, 32 * 24 * 4 = 3072 bytes a frame, because the comparison happens
        // only after more frames were read.
        firstPass.emplace_back(rgba, rgba + kWidth * kHeight * 4);
        // At 25 frames per second the four frames are due at 0, 0.04, 0.08 and 0.12 seconds.
        EXPECT_NEAR(source->GetFrameTime(), i * 0.04, 1e-3);
    }
    EXPECT_NEAR(source->GetFrameInterval(), 0.04, 1e-3);
    // The end: a null frame; the caller restarts and the same frames come again.
    EXPECT_EQ(source->ReadFrame(), nullptr);
    // The second round shows that a restart also works after an end that was itself reached
    // through a restart.
    for (int loop = 0; loop < 2; ++loop) {
        EXPECT_GE(source->Restart(), 0);
        for (int i = 0; i < kFrames; ++i) {
            const uint8_t* rgba = source->ReadFrame();
            ASSERT_NE(rgba, nullptr) << "loop " << loop << " frame " << i;
            EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + kWidth * kHeight * 4), firstPass[i]);
        }
        EXPECT_EQ(source->ReadFrame(), nullptr);
    }
    EXPECT_EQ(source->Close(), 0);
    EXPECT_EQ(source->ReadFrame(), nullptr);
}

TEST_F(FrameSourcesTest, MissingVideoFileFailsWithItsName) {
    // Must exist before Open, since the error is logged during that call.
    OvTest::LogCapture log;
    VideoCaptureQirvo source;
    const std::string path = mDir + "/none.mp4";
    EXPECT_LT(source.Open(path.c_str()), 0);
    EXPECT_TRUE(log.HasError({path})) << log.Dump();
    EXPECT_EQ(source.ReadFrame(), nullptr);
    EXPECT_EQ(source.Restart(), -1);
}

TEST_F(FrameSourcesTest, CameraThatCannotOpenReportsItAndTheCallerGoesOn) {
    if (std::filesystem::exists("/dev/video0")) GTEST_SKIP() << "a camera is attached";
    OvTest::LogCapture log;
    std::unique_ptr<VideoCaptureMapper> source = std::make_unique<VideoCaptureOpenCV>();
    // Open reports success even though no camera opens; the failure shows in the log, in the zero
    // size and in the null frames. A missing video file, by contrast, gives a negative result.
    EXPECT_EQ(source->Open(nullptr), 0);
    EXPECT_TRUE(log.HasError({"camera 0"})) << log.Dump();
    EXPECT_EQ(source->GetWidth(), 0);
    EXPECT_EQ(source->GetHeight(), 0);
    EXPECT_EQ(source->ReadFrame(), nullptr);
    EXPECT_EQ(source->Restart(), 0);
    // The interval stays usable without a camera, while the frame time stays at 0.
    EXPECT_FLOAT_EQ(source->GetFrameInterval(), 0.041f);
    EXPECT_EQ(source->GetFrameTime(), 0.0);
    EXPECT_EQ(source->Close(), 1);
}

TEST_F(FrameSourcesTest, CameraFramesAreMirroredIntoRgba) {
    // 3 x 2 BGR picture; each pixel has its own colour.
    cv::Mat bgr(2, 3, CV_8UC3);
    for (int y = 0; y < 2; ++y) {
        // Blue and red change with the column and green with the row, so a wrong flip or a swapped
        // channel shows up. The pixel at row 0, column 2 is B 20, G 100, R 202 and must come out
        // at column 0 as 202, 100, 20, 255.
        for (int x = 0; x < 3; ++x) bgr.at<cv::Vec3b>(y, x) = cv::Vec3b(uint8_t(10 * x), uint8_t(100 + y), uint8_t(200 + x));
    }
    cv::Mat rgba;
    ASSERT_TRUE(VideoCaptureOpenCV::MirrorToRgba(bgr, rgba));
    ASSERT_EQ(rgba.type(), CV_8UC4);
    ASSERT_EQ(rgba.cols, 3);
    ASSERT_EQ(rgba.rows, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const cv::Vec3b source = bgr.at<cv::Vec3b>(y, 2 - x);  // left edge of the sensor -> right edge
            const cv::Vec4b out = rgba.at<cv::Vec4b>(y, x);
            EXPECT_EQ(out[0], source[2]);
            EXPECT_EQ(out[1], source[1]);
            EXPECT_EQ(out[2], source[0]);
            EXPECT_EQ(out[3], 255);
        }
    }
    // An empty read gives no frame (and no exception).
    EXPECT_FALSE(VideoCaptureOpenCV::MirrorToRgba(cv::Mat(), rgba));
    // The picture from the conversion above must be gone, so that a failed read cannot pass for
    // the previous frame.
    EXPECT_TRUE(rgba.empty());
}

}  // namespace
}  // namespace Orvix
