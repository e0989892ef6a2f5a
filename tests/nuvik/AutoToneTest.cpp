// The automatic tone: a dull, dark portrait is stretched and brightened toward a face luma
// of 150, a well-exposed one barely moves, hues stay and bad input changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "nuvik/AutoTone.h"

namespace {

// A w x h photo: a face box of (r, g, b) on a background ramp from lo to hi grey.
std::vector<uint8_t> Photo(int w, int h, int lo, int hi, const uint8_t face[3]) {
    std::vector<uint8_t> p(static_cast<size_t>(w) * h * 4, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* q = &p[(static_cast<size_t>(y) * w + x) * 4];
            const bool inFace = x >= 20 && x < 60 && y >= 20 && y < 60;
            for (int c = 0; c < 3; ++c) q[c] = inFace ? face[c] : static_cast<uint8_t>(lo + (hi - lo) * x / (w - 1));
        }
    return p;
}

double FaceLuma(const std::vector<uint8_t>& p, int w) {
    const uint8_t* q = &p[(static_cast<size_t>(40) * w + 40) * 4];
    return 0.299 * q[0] + 0.587 * q[1] + 0.114 * q[2];
}

TEST(AutoTone, DarkDullPortraitIsStretchedAndBrightened) {
    struct Case {
        int lo, hi;
        uint8_t face[3];
        double minGain, maxGain;  // change of the face luma
    };
    for (const Case& c : {Case{30, 160, {110, 80, 70}, 15, 80}, Case{0, 255, {200, 150, 130}, -12, 0},
                          Case{0, 255, {175, 140, 125}, -3, 3}}) {
        std::vector<uint8_t> photo = Photo(100, 80, c.lo, c.hi, c.face);
        const double before = FaceLuma(photo, 100);
        nuvik::COVtune tune("./");
        ASSERT_TRUE(tune.Run(photo.data(), 100, 80, 20, 20, 40, 40));
        const double gain = FaceLuma(photo, 100) - before;
        EXPECT_GE(gain, c.minGain) << c.lo << " " << int(c.face[0]);
        EXPECT_LE(gain, c.maxGain) << c.lo << " " << int(c.face[0]);
        // One curve on every channel: the order of the channels (the hue) stays.
        const uint8_t* q = &photo[(static_cast<size_t>(40) * 100 + 40) * 4];
        EXPECT_GE(q[0], q[1]);
        EXPECT_GE(q[1], q[2]);
        EXPECT_EQ(q[3], 255);
        for (int v = 1; v < 256; ++v) EXPECT_GE(tune.Curve()[v], tune.Curve()[v - 1]);
    }
}

TEST(AutoTone, BadInputChangesNothing) {
    const uint8_t face[3] = {90, 70, 60};
    std::vector<uint8_t> photo = Photo(100, 80, 30, 160, face);
    const std::vector<uint8_t> before = photo;
    nuvik::COVtune tune;
    EXPECT_FALSE(tune.Run(nullptr, 100, 80, 20, 20, 40, 40));
    EXPECT_FALSE(tune.Run(photo.data(), 0, 80, 20, 20, 40, 40));
    EXPECT_FALSE(tune.Run(photo.data(), 100, 80, 200, 20, 40, 40));  // box outside the photo
    EXPECT_FALSE(tune.Run(photo.data(), 100, 80, 20, 20, 0, 40));
    EXPECT_EQ(photo, before);
}

}  // namespace
