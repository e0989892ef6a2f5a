// The face-shape and eye stages of the beautification on synthetic faces: identity at
// strength 0, bigger eyes, a thinner face, livelier irises, flecks removed.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "nuvik/FaceRetouch.h"
#include "photo/algorithms/BeautyTestUtil.h"

namespace {

using namespace Orvix;
using namespace Orvix::Test;

struct Portrait {
    static constexpr int w = 320, h = 420;
    std::unique_ptr<StillImageFaceInfo> info = std::make_unique<StillImageFaceInfo>();
    std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<size_t>(w) * h * 4, 255);
    Portrait() { PlaceReferenceFace(info->faces[0], 30, 30, 260, 360); }
    const float* dense() const { return &info->faces[0].densePoints[0][0]; }
    float X(int k) const { return info->faces[0].densePoints[k][0]; }
    float Y(int k) const { return info->faces[0].densePoints[k][1]; }
    uint8_t* At(int x, int y) { return &pixels[(static_cast<size_t>(y) * w + x) * 4]; }
    int CountDark() const {
        int n = 0;
        for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) n += pixels[4 * i] < 128;
        return n;
    }
};

TEST(FaceRetouchTest, StrengthZeroChangesNothing) {
    Portrait p;
    p.pixels = NoisyImage(Portrait::w, Portrait::h, std::array<uint8_t, 3>{200, 160, 140}.data(), 20.0f, 1);
    const std::vector<uint8_t> before = p.pixels;
    nuvik::CThinFace warp;
    warp.RunThinFace(p.dense(), p.pixels.data(), Portrait::w, Portrait::h, 0.0f);
    warp.RunBigEyes(p.dense(), p.pixels.data(), Portrait::w, Portrait::h, 0.0f);
    nuvik::COVBrightEye::Run(p.pixels.data(), Portrait::w, Portrait::h, p.dense(), p.X(169), p.Y(169), 8, p.X(170),
                             p.Y(170), 8, 0.0f);
    EXPECT_EQ(p.pixels, before);
}

TEST(FaceRetouchTest, BigEyesEnlargeTheIrises) {
    Portrait p;
    for (int y = 0; y < Portrait::h; ++y) {
        for (int x = 0; x < Portrait::w; ++x) {
            for (int k : {169, 170}) {
                if (std::hypot(x - p.X(k), y - p.Y(k)) <= 8.0f) p.At(x, y)[0] = p.At(x, y)[1] = p.At(x, y)[2] = 30;
            }
        }
    }
    const int before = p.CountDark();
    nuvik::CThinFace warp;
    warp.RunBigEyes(p.dense(), p.pixels.data(), Portrait::w, Portrait::h, 1.0f);
    // Magnification 1 / (1 - 0.25) at the centre: the discs grow by more than a quarter.
    EXPECT_GT(p.CountDark(), before * 5 / 4);
    EXPECT_LT(p.CountDark(), before * 2);
}

TEST(FaceRetouchTest, ThinFaceNarrowsTheFace) {
    Portrait p;
    std::vector<std::pair<float, float>> outline;
    for (int k = 80; k <= 107; ++k) outline.emplace_back(p.X(k), p.Y(k));
    const auto hull = Hull(outline);
    for (int y = 0; y < Portrait::h; ++y) {
        for (int x = 0; x < Portrait::w; ++x) {
            if (Inside(hull, x + 0.5f, y + 0.5f)) p.At(x, y)[0] = p.At(x, y)[1] = p.At(x, y)[2] = 40;
        }
    }
    const int before = p.CountDark();
    nuvik::CThinFace warp;
    warp.RunThinFace(p.dense(), p.pixels.data(), Portrait::w, Portrait::h, 1.0f);
    EXPECT_LT(p.CountDark(), before * 97 / 100);
    EXPECT_GT(p.CountDark(), before * 80 / 100);
}

TEST(FaceRetouchTest, BrightEyesRaiseIrisContrast) {
    Portrait p;
    const float r = 10.0f;
    for (int y = 0; y < Portrait::h; ++y) {
        for (int x = 0; x < Portrait::w; ++x) {
            const float d = std::hypot(x - p.X(169), y - p.Y(169));
            if (d <= r) p.At(x, y)[0] = p.At(x, y)[1] = p.At(x, y)[2] = static_cast<uint8_t>(d < 4 ? 30 : 90);
        }
    }
    const auto spread = [&]() {
        const int cx = static_cast<int>(p.X(169)), cy = static_cast<int>(p.Y(169));
        return p.At(cx + 7, cy)[0] - p.At(cx, cy)[0];
    };
    const int before = spread();
    nuvik::COVBrightEye::Run(p.pixels.data(), Portrait::w, Portrait::h, p.dense(), p.X(169), p.Y(169), r, p.X(170),
                             p.Y(170), 0.0f, 1.0f);
    EXPECT_GT(spread(), before + 20);
}

TEST(FaceRetouchTest, FlecksOnTheSkinAreRemoved) {
    Portrait p;
    p.pixels = NoisyImage(Portrait::w, Portrait::h, std::array<uint8_t, 3>{210, 165, 145}.data(), 1.5f, 4);
    std::vector<uint8_t> mask(static_cast<size_t>(Portrait::w) * Portrait::h, 255);
    const float* faces[1] = {p.dense()};
    nuvik::FaceFleckCleaner cleaner;
    const std::vector<uint8_t> clean = p.pixels;
    EXPECT_FALSE(cleaner.Run(p.pixels.data(), Portrait::w, Portrait::h, mask.data(), faces, 1, nullptr, false));
    EXPECT_EQ(p.pixels, clean);
    // Three dark dots of 3 x 3 pixels on the cheeks and the forehead.
    const int dots[3][2] = {{static_cast<int>(p.X(135)), static_cast<int>(p.Y(135))},
                            {static_cast<int>(p.X(118)), static_cast<int>(p.Y(118))},
                            {static_cast<int>(p.X(80)), static_cast<int>(p.Y(80)) + 40}};
    for (const auto& d : dots) {
        for (int y = d[1] - 1; y <= d[1] + 1; ++y) {
            for (int x = d[0] - 1; x <= d[0] + 1; ++x) {
                p.At(x, y)[0] = 120;
                p.At(x, y)[1] = 80;
                p.At(x, y)[2] = 70;
            }
        }
    }
    EXPECT_TRUE(cleaner.Run(p.pixels.data(), Portrait::w, Portrait::h, mask.data(), faces, 1, nullptr, false));
    for (const auto& d : dots) EXPECT_GT(p.At(d[0], d[1])[0], 190) << d[0] << "," << d[1];
}

}  // namespace
