// The look-up images, brush and default mask shipped in resources/ (written by
// scripts/gen_beauty_resources.py): sizes, the overlay formula, every colour grade changes
// a skin colour by a grade's amount, and the beautifier finds them under the resource root.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "BeautyTestUtil.h"
#include "nuvik/PhotoAdjust.h"
#include "photo/algorithms/FaceBeautyMakeupV3_1.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// The trailing slash matters: Load appends file names straight onto this string, and the
// beautifier tests pass the same string to SetResourceRoot.
const std::string kRoot = std::string(OV_SOURCE_ROOT) + "/resources/";

// IMREAD_UNCHANGED keeps the channel count stored in the file, which the size test depends on. A
// missing or unreadable file gives an empty Mat rather than an exception, so callers check empty()
// before touching pixels.
cv::Mat Load(const std::string& name) { return cv::imread(kRoot + name, cv::IMREAD_UNCHANGED); }

// Expands a grey or BGR image to tightly packed RGBA. cvtColor throws on an empty image, so check
// that first. The result is a copy, so it outlives the local Mat.
std::vector<uint8_t> Rgba(const cv::Mat& image) {
    cv::Mat rgba;
    cv::cvtColor(image, rgba, image.channels() == 1 ? cv::COLOR_GRAY2RGBA : cv::COLOR_BGR2RGBA);
    return std::vector<uint8_t>(rgba.data, rgba.data + rgba.total() * 4);
}

TEST(BeautyResources, EveryImageLoadsAtItsSize) {
    struct Case {
        const char* name;
        int width, height, channels;
    };
    for (const Case& c : {Case{"Overlay/PSOverlay.png", 256, 256, 1}, Case{"BeautyResource/flash.png", 512, 512, 3},
                          Case{"BeautyResource/7+tone.png", 512, 512, 3},
                          Case{"BeautyResource/skinBeautyTune1.png", 512, 512, 3},
                          Case{"BeautyResource/skinBeautyTune2.png", 512, 512, 3},
                          Case{"BeautyResource/skinBeautyTune3.png", 512, 512, 3},
                          Case{"BeautyResource/mouthzr.png", 512, 512, 3}, Case{"BeautyResource/LUT64.bmp", 512, 512, 3},
                          Case{"BeautyResource/TeethWhiteLut.png", 256, 1, 3}, Case{"EarserMask/3.jpg", 64, 64, 1},
                          Case{"BGSkyBox/mask_00000.png", 400, 712, 4}}) {
        const cv::Mat image = Load(c.name);
        // A missing file ends the whole test here, while a wrong size or channel count is recorded
        // and the loop goes on to the next image.
        ASSERT_FALSE(image.empty()) << c.name;
        EXPECT_EQ(image.cols, c.width) << c.name;
        EXPECT_EQ(image.rows, c.height) << c.name;
        EXPECT_EQ(image.channels(), c.channels) << c.name;
    }
}

TEST(BeautyResources, OverlayTableIsTheOverlayBlend) {
    const cv::Mat table = Load("Overlay/PSOverlay.png");
    ASSERT_FALSE(table.empty());
    // 15 and 17 both divide 255, so the samples include the first and last row and column. The row
    // picks the branch: u=60, v=102 gives 2*60*102/255 = 48, and u=195, v=204 gives 255 -
    // 2*60*51/255 = 231. One level of tolerance absorbs rounding.
    for (int u = 0; u < 256; u += 15)
        for (int v = 0; v < 256; v += 17) {
            const double a = u / 255.0, b = v / 255.0;
            const double expected = a <= 0.5 ? 2 * a * b : 1 - 2 * (1 - a) * (1 - b);
            EXPECT_NEAR(table.at<uint8_t>(u, v), expected * 255, 1.0) << u << "," << v;
        }
}

// Each grade moves a skin colour, a lip red and a hair brown by a few levels to a few tens,
// and keeps black and white where a grade keeps them.
TEST(BeautyResources, ColourGradesChangeColoursByAGradesAmount) {
    const uint8_t colours[3][3] = {{205, 150, 130}, {170, 60, 70}, {90, 60, 40}};
    for (const char* name : {"BeautyResource/flash.png", "BeautyResource/7+tone.png", "BeautyResource/skinBeautyTune1.png",
                             "BeautyResource/skinBeautyTune2.png", "BeautyResource/skinBeautyTune3.png",
                             "BeautyResource/mouthzr.png", "BeautyResource/LUT64.bmp"}) {
        const cv::Mat image = Load(name);
        ASSERT_FALSE(image.empty()) << name;
        const std::vector<uint8_t> lut = Rgba(image);
        std::vector<uint8_t> pixels;
        // Builds a 4 by 1 RGBA strip: bytes 0 to 11 hold the three colours with their alpha, and
        // bytes 12 to 15 hold an opaque black pixel.
        for (const auto& c : colours) pixels.insert(pixels.end(), {c[0], c[1], c[2], 255});
        pixels.insert(pixels.end(), {0, 0, 0, 255});
        const std::vector<uint8_t> before = pixels;
        // The grade is applied in place, hence the copy in before.
        ASSERT_TRUE(nuvik::SFDSP_Photo::OVLut3D(pixels.data(), lut.data(), 4, 1, 512, 512, nullptr)) << name;
        int largest = 0;
        // Takes the biggest single-byte change over all three colours, alpha included, so one
        // channel going from 205 to 208 already meets the lower bound of 3. A change above 60 in
        // just one byte fails.
        for (size_t i = 0; i < 12; ++i) largest = std::max(largest, std::abs(pixels[i] - before[i]));
        EXPECT_GE(largest, 3) << name;
        EXPECT_LE(largest, 60) << name;
        for (size_t i = 12; i < 15; ++i) EXPECT_LE(pixels[i], 8) << name;
    }
}

TEST(BeautyResources, BrushAndPersonMaskAreSoftShapes) {
    const cv::Mat brush = Load("EarserMask/3.jpg");
    ASSERT_FALSE(brush.empty());
    EXPECT_GE(brush.at<uint8_t>(32, 32), 250);
    EXPECT_LE(brush.at<uint8_t>(0, 0), 5);
    // at() takes row then column, so this is 24 pixels right of the centre, on the brush's fading
    // part.
    const uint8_t middle = brush.at<uint8_t>(32, 56);
    EXPECT_GT(middle, 5);
    EXPECT_LT(middle, 250);

    const cv::Mat mask = Load("BGSkyBox/mask_00000.png");
    ASSERT_FALSE(mask.empty());
    // Takes x before y and swaps them for at(). Reading Vec4b is only valid because the mask has
    // four 8-bit channels; index 3 is alpha.
    const auto alpha = [&](int x, int y) { return mask.at<cv::Vec4b>(y, x)[3]; };
    EXPECT_EQ(alpha(200, 235), 255);  // head
    EXPECT_EQ(alpha(200, 650), 255);  // chest
    EXPECT_EQ(alpha(5, 5), 0);
    EXPECT_EQ(alpha(395, 100), 0);
    int soft = 0;
    // Counts the partly transparent pixels along the row used for the head check; a hard cut-out
    // would give 0.
    for (int x = 0; x < 400; ++x) soft += alpha(x, 235) > 0 && alpha(x, 235) < 255;
    EXPECT_GE(soft, 8);  // both edges of the head fade
}

// With the shipped resources the smoothing runs (no "FaceBeautify file miss!") and makes
// noisy skin smoother.
TEST(BeautyResources, SkinSmoothingRunsWithTheShippedTables) {
    // Created before the beautifier so that messages logged during setup are captured too.
    LogCapture log;
    const int w = 120, h = 90;
    const uint8_t skin[3] = {200, 150, 130};
    std::vector<uint8_t> img = NoisyImage(w, h, skin, 6.0f, 5);
    const std::vector<uint8_t> before = img;
    // One byte per pixel, all 255, so the mask leaves out no part of the image.
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 255);
    FaceBeautyMakeupV3_1 beauty;
    beauty.SetResourceRoot(kRoot);
    beauty.skinLuma = 160;
    auto faces = std::make_unique<StillImageFaceInfo>();
    ASSERT_TRUE(beauty.SmoothSkinFull(img.data(), w, h, faces.get(), mask.data()));
    EXPECT_FALSE(log.HasError({"file miss"})) << log.Dump();
    // Compares each colour channel's spread with its own starting value instead of a fixed limit:
    // a spread of 6 must fall below 4.2.
    for (int c = 0; c < 3; ++c)
        EXPECT_LT(ChannelStd(img, w, 10, 10, 110, 80, c), 0.7 * ChannelStd(before, w, 10, 10, 110, 80, c)) << c;
}

// The pre-process pipeline's look-up stages (flash, tone) change a face-less photo only
// when their tables are found.
TEST(BeautyResources, PipelineTablesChangeThePhoto) {
    const uint8_t skin[3] = {190, 140, 120};
    const std::vector<uint8_t> photo = NoisyImage(64, 48, skin, 2.0f, 9);
    // Both runs start from the same noisy pixels and use the same default parameters, so the
    // resource root is the only input that differs.
    std::vector<uint8_t> without = photo, with = photo;
    {
        FaceBeautyMakeupV3_1 beauty;
        // A root that does not exist makes this the baseline without tables. Each run has its own
        // beautifier and face info, so nothing loaded in one carries into the other.
        beauty.SetResourceRoot("/nonexistent/ov_beauty_resources");
        auto faces = std::make_unique<StillImageFaceInfo>();
        FaceBeautyMakeupV3_1::SetDefaults(&faces->beautyParams, false);
        beauty.BeautyWithPreProcess(without.data(), 64, 48, faces.get());
    }
    {
        FaceBeautyMakeupV3_1 beauty;
        beauty.SetResourceRoot(kRoot);
        auto faces = std::make_unique<StillImageFaceInfo>();
        FaceBeautyMakeupV3_1::SetDefaults(&faces->beautyParams, false);
        beauty.BeautyWithPreProcess(with.data(), 64, 48, faces.get());
    }
    double moved = 0;
    // Steps over whole RGBA pixels and skips alpha. The bytes promote to int before subtracting,
    // so a negative difference does not wrap.
    for (size_t i = 0; i < with.size(); i += 4)
        for (int c = 0; c < 3; ++c) moved += std::abs(with[i + c] - without[i + c]);
    // The mean is over 64*48*3 = 9216 colour values, so the summed difference must exceed 18432.
    EXPECT_GT(moved / (64.0 * 48.0 * 3.0), 2.0);
}

}  // namespace
}  // namespace Orvix::Test
