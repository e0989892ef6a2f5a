// The pupil locator on synthetic eyes: a dark disc on a bright crop (with and without
// resampling, with a catch-light, off-centre start), the cleaning and threshold steps,
// and its failure cases.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "photo/algorithms/PupilLocator.h"

namespace {

using Orvix::LocatePupil;

// A grey crop with a dark disc (value 30) on skin-like grey (190), an optional bright
// catch-light inside the disc.
std::vector<uint8_t> EyeCrop(int w, int h, float cx, float cy, float r, bool catchLight) {
    std::vector<uint8_t> img(static_cast<size_t>(w) * h, 190);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            if (d <= r) img[static_cast<size_t>(y) * w + x] = 30;
            if (catchLight && std::hypot(x + 0.5f - (cx + r * 0.3f), y + 0.5f - (cy - r * 0.3f)) <= r * 0.15f) {
                img[static_cast<size_t>(y) * w + x] = 250;
            }
        }
    }
    return img;
}

struct DiscCase {
    const char* name;
    int w, h;
    float cx, cy, r;
    float startDx, startDy;
    bool catchLight;
};

class DiscTest : public ::testing::TestWithParam<DiscCase> {};

TEST_P(DiscTest, FindsTheDiscCentreWithinOnePixel) {
    const DiscCase& c = GetParam();
    std::vector<uint8_t> crop = EyeCrop(c.w, c.h, c.cx, c.cy, c.r, c.catchLight);
    float centre[2] = {-1.0f, -1.0f};
    int radius = -1;
    ASSERT_TRUE(LocatePupil(crop.data(), c.w, c.h, c.w * 0.8f, c.h * 0.6f, centre, radius, c.cx + c.startDx,
                            c.cy + c.startDy));
    // Pixel (x, y) covers [x, x + 1); the disc's centre in pixel indices is centre - 0.5.
    EXPECT_NEAR(centre[0], c.cx - 0.5f, 1.0f);
    EXPECT_NEAR(centre[1], c.cy - 0.5f, 1.0f);
    EXPECT_NEAR(radius, c.r, 1.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Crops, DiscTest,
    ::testing::Values(DiscCase{"resampled", 64, 40, 30.5f, 20.5f, 9.0f, 0.0f, 0.0f, false},
                      DiscCase{"resampled_off_start", 64, 40, 33.5f, 19.5f, 9.0f, -3.0f, 2.0f, false},
                      DiscCase{"catch_light", 64, 40, 30.5f, 20.5f, 9.0f, 0.0f, 0.0f, true},
                      DiscCase{"height_100", 160, 100, 80.5f, 50.5f, 26.0f, 2.0f, -2.0f, false},
                      DiscCase{"small_eye", 32, 20, 15.5f, 10.5f, 4.5f, 0.0f, 0.0f, false}),
    [](const ::testing::TestParamInfo<DiscCase>& info) { return std::string(info.param.name); });

TEST(PupilLocatorTest, HeightOfHundredIsNotRescaled) {
    // At height 100 the radius is measured directly; a disc of 30 pixels gives about 30.
    std::vector<uint8_t> crop = EyeCrop(150, 100, 70.5f, 50.5f, 30.0f, false);
    float centre[2];
    int radius = 0;
    ASSERT_TRUE(LocatePupil(crop.data(), 150, 100, 120.0f, 60.0f, centre, radius, 70.0f, 50.0f));
    EXPECT_NEAR(radius, 30, 1);
}

TEST(PupilLocatorTest, AllWhiteCropStillGivesACircle) {
    std::vector<uint8_t> crop(60u * 30u, 255);
    float centre[2] = {-7.0f, -7.0f};
    int radius = -1;
    EXPECT_TRUE(LocatePupil(crop.data(), 60, 30, 40.0f, 15.0f, centre, radius, 30.0f, 15.0f));
    EXPECT_GE(radius, 0);
}

TEST(PupilLocatorTest, StartOutsideTheCropFindsNothingAndKeepsOutputs) {
    std::vector<uint8_t> crop = EyeCrop(64, 40, 30.5f, 20.5f, 9.0f, false);
    float centre[2] = {-7.0f, -7.0f};
    int radius = -7;
    EXPECT_FALSE(LocatePupil(crop.data(), 64, 40, 50.0f, 20.0f, centre, radius, 70.0f, 20.0f));
    EXPECT_FALSE(LocatePupil(crop.data(), 64, 40, 50.0f, 20.0f, centre, radius, 10.0f, 45.0f));
    EXPECT_EQ(centre[0], -7.0f);
    EXPECT_EQ(radius, -7);
}

TEST(PupilLocatorTest, NullOrEmptyCropIsRefused) {
    float centre[2];
    int radius = 0;
    EXPECT_FALSE(LocatePupil(nullptr, 10, 10, 5.0f, 5.0f, centre, radius, 1.0f, 1.0f));
    uint8_t one = 0;
    EXPECT_FALSE(LocatePupil(&one, 0, 1, 5.0f, 5.0f, centre, radius, 0.0f, 0.0f));
}

TEST(PupilLocatorTest, CleaningFlattensAnEnclosedBrightSpotOnly) {
    // 9 x 9: dark 20 everywhere, a bright 200 spot inside, a bright column on the border.
    std::vector<uint8_t> img(81, 20);
    img[4 * 9 + 4] = 200;
    for (int y = 0; y < 9; ++y) img[y * 9 + 0] = 200;
    Orvix::PupilDetail::CleanCrop(img.data(), 9, 9);
    // After equalisation the dark level is t[20] and the bright level 255; the enclosed
    // spot falls to the dark level, the border column stays bright.
    EXPECT_EQ(img[4 * 9 + 4], img[4 * 9 + 5]);
    EXPECT_EQ(img[4 * 9 + 0], 255);
    EXPECT_LT(img[4 * 9 + 5], 255);
}

TEST(PupilLocatorTest, DarkThresholdSplitsTwoDarkLevels) {
    // Pixels at 10 and 100 (below 128) and bright ones that are ignored: the threshold lies
    // at the first level of the best split, 10.
    std::vector<uint8_t> img;
    img.insert(img.end(), 50, 10);
    img.insert(img.end(), 50, 100);
    img.insert(img.end(), 200, 220);
    EXPECT_EQ(Orvix::PupilDetail::DarkThreshold(img.data(), static_cast<int>(img.size())), 10);
    std::vector<uint8_t> bright(20, 200);
    EXPECT_EQ(Orvix::PupilDetail::DarkThreshold(bright.data(), 20), 0);
}

TEST(PupilLocatorTest, LocatorAdapterLeavesTheCallersCropAlone) {
    const std::vector<uint8_t> crop = EyeCrop(64, 40, 30.5f, 20.5f, 9.0f, false);
    const std::vector<uint8_t> before = crop;
    const Orvix::PupilLocator locate = Orvix::MakePupilLocator();
    float cx = 0, cy = 0;
    int r = 0;
    ASSERT_TRUE(locate(crop.data(), 64, 40, 50.0f, 24.0f, cx, cy, r, 30.0f, 20.0f));
    EXPECT_NEAR(cx, 30.0f, 1.0f);
    EXPECT_NEAR(cy, 20.0f, 1.0f);
    EXPECT_EQ(crop, before);
}

}  // namespace
