// The face-shape and eye stages of the beautification on synthetic faces: identity at
// strength 0, bigger eyes, a thinner face, livelier irises, flecks removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "nuvik/FaceRetouch.h"
#include "nuvik/FaceTone.h"
#include "nuvik/PortraitHighlight.h"
#include "photo/algorithms/BeautyTestUtil.h"

namespace {

using namespace Orvix;
using namespace Orvix::Test;

// Supplies the picture and landmarks for most of the retouching tests below, which paint a simple
// pattern, run one stage on the pixels and measure the outcome. The stages work in place, so a
// test that needs the original copies it or takes its measurement before the call. Several tests
// also run a stage with zero strength, or on input that needs no correction, and expect identical
// bytes. The contrast, tone, skin lightening and highlight tests use their own buffers instead of
// a Portrait.
struct Portrait {
    static constexpr int w = 320, h = 420;
    std::unique_ptr<StillImageFaceInfo> info = std::make_unique<StillImageFaceInfo>();
    // Opaque white, so CountDark starts at 0 and later counts just what a test has painted.
    std::vector<uint8_t> pixels = std::vector<uint8_t>(static_cast<size_t>(w) * h * 4, 255);
    // The member initialisers have already run here, so info exists before its first face is
    // filled in.
    Portrait() { PlaceReferenceFace(info->faces[0], 30, 30, 260, 360); }
    // Points into info, so the pointer must not outlive this Portrait.
    const float* dense() const { return &info->faces[0].densePoints[0][0]; }
    float X(int k) const { return info->faces[0].densePoints[k][0]; }
    float Y(int k) const { return info->faces[0].densePoints[k][1]; }
    // Coordinates are not checked: callers must keep x in 0..319 and y in 0..419. Pixel (5, 5)
    // starts at byte (5 * 320 + 5) * 4 = 6420.
    uint8_t* At(int x, int y) { return &pixels[(static_cast<size_t>(y) * w + x) * 4]; }
    // Reads the red byte alone, which is enough because the tests that call it paint in greys.
    int CountDark() const {
        int n = 0;
        for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) n += pixels[4 * i] < 128;
        return n;
    }
};

TEST(FaceRetouchTest, StrengthZeroChangesNothing) {
    Portrait p;
    // On a noisy picture even a slight resampling or blend would alter some bytes; a flat colour
    // could hide it.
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
    // Two discs of radius 8 hold about 2 * 3.14 * 64 = 402 pixels, so the count afterwards has to
    // lie between roughly 502 and 804.
    const int before = p.CountDark();
    nuvik::CThinFace warp;
    warp.RunBigEyes(p.dense(), p.pixels.data(), Portrait::w, Portrait::h, 1.0f);
    // Magnification 1 / (1 - 0.25) at the centre: the discs grow by more than a quarter.
    EXPECT_GT(p.CountDark(), before * 5 / 4);
    // If the centre's magnification of 4/3 held over the whole disc, the area would grow by 16/9,
    // about 1.78, which is still below this limit.
    EXPECT_LT(p.CountDark(), before * 2);
}

TEST(FaceRetouchTest, ThinFaceNarrowsTheFace) {
    Portrait p;
    std::vector<std::pair<float, float>> outline;
    for (int k = 80; k <= 107; ++k) outline.emplace_back(p.X(k), p.Y(k));
    // The hull turns the outline points into a convex polygon, whatever order they come in.
    const auto hull = Hull(outline);
    for (int y = 0; y < Portrait::h; ++y) {
        for (int x = 0; x < Portrait::w; ++x) {
            if (Inside(hull, x + 0.5f, y + 0.5f)) p.At(x, y)[0] = p.At(x, y)[1] = p.At(x, y)[2] = 40;
        }
    }
    const int before = p.CountDark();
    nuvik::CThinFace warp;
    warp.RunThinFace(p.dense(), p.pixels.data(), Portrait::w, Portrait::h, 1.0f);
    // The dark area must lose between 3% and 20%: 10000 dark pixels have to end between 8000 and
    // 9700. The upper limit proves that the face got thinner, the lower one that it did not
    // collapse.
    EXPECT_LT(p.CountDark(), before * 97 / 100);
    EXPECT_GT(p.CountDark(), before * 80 / 100);
}

// Beside the face the warp fades into the untouched picture smoothly: a straight edge left
// of the jaw (inside the warp's reach) bends into a smooth curve, without steps from one row
// to the next, and stays where it was above and below the warp.
TEST(FaceRetouchTest, ThinFaceBendsAStraightEdgeBesideTheJawSmoothly) {
    Portrait p;
    // The edge: dark left of x0, light right of it, a one-pixel ramp across.
    const float jaw = p.X(94);
    // Six pixels outside landmark 94, so the edge lies on the background but close enough for the
    // warp to move it.
    const float x0 = jaw - 6.0f;
    for (int y = 0; y < Portrait::h; ++y)
        for (int x = 0; x < Portrait::w; ++x) {
            // A pixel whose centre is at x0 gets 0, at x0 + 0.5 it gets 127.5 and from x0 + 1 on
            // 255. This ramp lets edgeOf find the crossing between pixels; a hard black and white
            // edge would hide small shifts.
            const float v = std::clamp((x + 0.5f - x0) * 255.0f, 0.0f, 255.0f);
            p.At(x, y)[0] = p.At(x, y)[1] = p.At(x, y)[2] = static_cast<uint8_t>(v);
        }
    // Where each row crosses 127.5, to a fraction of a pixel.
    const auto edgeOf = [&p] {
        // -1 marks a row without a crossing, which the check in the loop below turns into a
        // failure.
        std::vector<float> edge(Portrait::h, -1.0f);
        for (int y = 0; y < Portrait::h; ++y)
            for (int x = 1; x < Portrait::w; ++x) {
                const float a = p.At(x - 1, y)[0], b = p.At(x, y)[0];
                // a below and b at or above 127.5 means b > a, so the division below cannot be by
                // zero.
                if (a < 127.5f && b >= 127.5f) {
                    // Interpolates between the two pixel centres, x - 0.5 and x + 0.5. With x =
                    // 50, a = 100 and b = 255 the crossing is 49.5 + 27.5 / 155, about 49.68.
                    edge[static_cast<size_t>(y)] = x - 0.5f + (127.5f - a) / (b - a);
                    break;
                }
            }
        return edge;
    };
    // Measured from the picture rather than taken from x0, so both curves carry the same rounding
    // to bytes.
    const std::vector<float> straight = edgeOf();
    nuvik::CThinFace warp;
    warp.RunThinFace(p.dense(), p.pixels.data(), Portrait::w, Portrait::h, 0.5f);
    const std::vector<float> edge = edgeOf();
    float moved = 0.0f, step = 0.0f, bend = 0.0f;
    // Starts at row 2 because the bend needs the two rows before it.
    for (int y = 2; y < Portrait::h; ++y) {
        ASSERT_GE(edge[static_cast<size_t>(y)], 0.0f) << y;
        moved = std::max(moved, std::abs(edge[static_cast<size_t>(y)] - straight[static_cast<size_t>(y)]));
        step = std::max(step, std::abs(edge[static_cast<size_t>(y)] - edge[static_cast<size_t>(y) - 1]));
        // The second difference is 0 on any straight line, however steep, and grows at a kink.
        // Edges at 10.0, 10.3 and 10.5 give 10.5 - 20.6 + 10.0 = -0.1, so a bend of 0.1.
        bend = std::max(bend, std::abs(edge[static_cast<size_t>(y)] - 2 * edge[static_cast<size_t>(y) - 1] +
                                       edge[static_cast<size_t>(y) - 2]));
    }
    // Without this lower bound a warp that left the edge alone would pass both smoothness limits.
    EXPECT_GT(moved, 1.0f) << "the warp reaches the edge";
    EXPECT_LT(step, 0.35f) << "no step from one row to the next";
    EXPECT_LT(bend, 0.12f) << "the curve bends smoothly";
    EXPECT_NEAR(edge[5], straight[5], 0.02f);
    EXPECT_NEAR(edge[Portrait::h - 5], straight[Portrait::h - 5], 0.02f);
}

TEST(FaceRetouchTest, BrightEyesRaiseIrisContrast) {
    Portrait p;
    const float r = 10.0f;
    for (int y = 0; y < Portrait::h; ++y) {
        for (int x = 0; x < Portrait::w; ++x) {
            const float d = std::hypot(x - p.X(169), y - p.Y(169));
            // A pupil of 30 within 4 pixels of the centre and an iris ring of 90 out to 10.
            if (d <= r) p.At(x, y)[0] = p.At(x, y)[1] = p.At(x, y)[2] = static_cast<uint8_t>(d < 4 ? 30 : 90);
        }
    }
    const auto spread = [&]() {
        const int cx = static_cast<int>(p.X(169)), cy = static_cast<int>(p.Y(169));
        // Cutting the centre to whole pixels shifts it by less than one pixel each way, so the
        // first probe stays in the ring and the second in the pupil. The painted spread is 90 - 30
        // = 60 and has to exceed 80 afterwards.
        return p.At(cx + 7, cy)[0] - p.At(cx, cy)[0];
    };
    const int before = spread();
    // The second eye is passed with radius 0, as no iris was painted there.
    nuvik::COVBrightEye::Run(p.pixels.data(), Portrait::w, Portrait::h, p.dense(), p.X(169), p.Y(169), r, p.X(170),
                             p.Y(170), 0.0f, 1.0f);
    EXPECT_GT(spread(), before + 20);
}

TEST(FaceRetouchTest, FlecksOnTheSkinAreRemoved) {
    Portrait p;
    p.pixels = NoisyImage(Portrait::w, Portrait::h, std::array<uint8_t, 3>{210, 165, 145}.data(), 1.5f, 4);
    // A mask of 255 everywhere, so the mask singles out no part of the picture.
    std::vector<uint8_t> mask(static_cast<size_t>(Portrait::w) * Portrait::h, 255);
    const float* faces[1] = {p.dense()};
    nuvik::FaceFleckCleaner cleaner;
    const std::vector<uint8_t> clean = p.pixels;
    // Without flecks the cleaner must return false and leave the noise as it is; otherwise the
    // later success could come from smoothing the whole skin.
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
    // The dots were painted with red 120 on skin of about 210, so passing 190 means that more than
    // 70 of the 90 missing levels came back.
    for (const auto& d : dots) EXPECT_GT(p.At(d[0], d[1])[0], 190) << d[0] << "," << d[1];
}

}  // namespace

namespace {

using namespace Orvix;
using namespace Orvix::Test;

TEST(FaceToneTest, DarkCirclesAreLightenedTowardTheCheek) {
    Portrait p;
    p.pixels = NoisyImage(Portrait::w, Portrait::h, std::array<uint8_t, 3>{210, 165, 145}.data(), 1.0f, 8);
    // A darker band under the first eye.
    float lidY = 0;
    // Averages the heights of points 6 to 9 into one line for the lower lid.
    for (int k = 6; k <= 9; ++k) lidY += p.Y(k) / 4;
    const float eyeH = lidY - p.Y(2);
    // The minimum and maximum keep x0 <= x1 whichever way round the eye corners 0 and 5 lie.
    const int x0 = static_cast<int>(std::min(p.X(0), p.X(5))), x1 = static_cast<int>(std::max(p.X(0), p.X(5)));
    // The band runs from 0.3 to 1.2 eye heights below the lid. With the lid at 150 and an eye
    // height of 20 it covers rows 156 to 174.
    const int y0 = static_cast<int>(lidY + 0.3f * eyeH), y1 = static_cast<int>(lidY + 1.2f * eyeH);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            // The lowest skin channel is about 145, so taking off 40 does not wrap around below 0.
            for (int c = 0; c < 3; ++c) p.At(x, y)[c] = static_cast<uint8_t>(p.At(x, y)[c] - 40);
        }
    }
    const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const std::vector<uint8_t> before = p.pixels;
    nuvik::CBlackEyeCleaner zero;
    // Strength 0 must report false and change nothing, so the picture can be used again for the
    // real run.
    EXPECT_FALSE(zero.Run(p.pixels.data(), Portrait::w, Portrait::h, Portrait::w * 4, p.dense(), 0, 0, Portrait::w,
                          Portrait::h, 0.0f));
    EXPECT_EQ(p.pixels, before);
    nuvik::CBlackEyeCleaner cleaner;
    EXPECT_TRUE(cleaner.Run(p.pixels.data(), Portrait::w, Portrait::h, Portrait::w * 4, p.dense(), 0, 0, Portrait::w,
                            Portrait::h, 1.0f));
    // More than 25 of the 40 levels taken off must return at the centre of the band.
    EXPECT_GT(p.At(cx, cy)[0], before[(static_cast<size_t>(cy) * Portrait::w + cx) * 4] + 25);
    // Far from the eyes nothing moved.
    EXPECT_EQ(p.At(5, 5)[0], before[(5 * Portrait::w + 5) * 4]);
}

TEST(FaceToneTest, AutoContrastStretchesAFlatPicture) {
    std::vector<uint8_t> img(64u * 64u * 4u, 255);
    for (int i = 0; i < 64 * 64; ++i) {
        // Each row is the same ramp and fills just 64 of the 256 levels, which leaves plenty of
        // room to stretch.
        const uint8_t v = static_cast<uint8_t>(100 + (i % 64));  // 100..163
        img[4 * i] = img[4 * i + 1] = img[4 * i + 2] = v;
    }
    nuvik::CAutoContrast contrast;
    contrast.Run(img.data(), 64, 64, 64 * 4, 0, nullptr);
    int lo = 255, hi = 0;
    for (int i = 0; i < 64 * 64; ++i) {
        lo = std::min<int>(lo, img[4 * i]);
        hi = std::max<int>(hi, img[4 * i]);
    }
    EXPECT_LE(lo, 5);
    EXPECT_GE(hi, 250);
    // A full-range picture is left alone.
    std::vector<uint8_t> full(256u * 4u, 255);
    // One row holding each level once already reaches from 0 to 255, so there is nothing to
    // stretch.
    for (int i = 0; i < 256; ++i) full[4 * i] = full[4 * i + 1] = full[4 * i + 2] = static_cast<uint8_t>(i);
    const std::vector<uint8_t> copy = full;
    contrast.Run(full.data(), 256, 1, 256 * 4, 0, nullptr);
    EXPECT_EQ(full, copy);
}

TEST(FaceToneTest, TeethWhiteningTouchesOnlyPaleMouthPixels) {
    Portrait p;
    // Paint the inner mouth pale yellow, the rest skin.
    std::vector<std::pair<float, float>> inner;
    // The ring starts at corner 50, follows 59 to 65 to corner 58 and returns along 72 down to 66.
    // Reversing the second run keeps the outline from crossing itself.
    inner.emplace_back(p.X(50), p.Y(50));
    for (int k = 59; k <= 65; ++k) inner.emplace_back(p.X(k), p.Y(k));
    inner.emplace_back(p.X(58), p.Y(58));
    for (int k = 72; k >= 66; --k) inner.emplace_back(p.X(k), p.Y(k));
    for (int y = 0; y < Portrait::h; ++y) {
        for (int x = 0; x < Portrait::w; ++x) {
            uint8_t* px = p.At(x, y);
            const bool mouth = Inside(inner, x + 0.5f, y + 0.5f);
            px[0] = mouth ? 220 : 200;
            px[1] = mouth ? 210 : 150;
            px[2] = mouth ? 170 : 130;
        }
    }
    // A curve that whitens: blue lifted to 255 everywhere, red and green kept.
    std::vector<uint8_t> lut(256u * 4u, 255);
    // The table has one RGBA entry for each level, and its length of 256 is passed to Run along
    // with it.
    for (int v = 0; v < 256; ++v) {
        lut[4 * v] = static_cast<uint8_t>(v);
        lut[4 * v + 1] = static_cast<uint8_t>(v);
        lut[4 * v + 2] = 255;
    }
    const std::vector<uint8_t> before = p.pixels;
    nuvik::CTeethWhiteNew teeth;
    ASSERT_TRUE(teeth.Run(p.pixels.data(), lut.data(), 256, Portrait::w, Portrait::h, p.dense(), 1.0f));
    int changed = 0;
    for (int y = 0; y < Portrait::h; ++y) {
        for (int x = 0; x < Portrait::w; ++x) {
            const size_t i = (static_cast<size_t>(y) * Portrait::w + x) * 4;
            // Blue alone tells whether a pixel was touched: the curve keeps red and green, and the
            // painted blues of 170 and 130 both differ from the curve's 255.
            if (p.pixels[i + 2] == before[i + 2]) continue;
            ++changed;
            ASSERT_TRUE(Inside(inner, x + 0.5f, y + 0.5f)) << x << "," << y;
            ASSERT_EQ(p.pixels[i + 2], 255);
        }
    }
    // The checks in the loop see just the changed pixels, so without this count a stage that did
    // nothing would pass.
    EXPECT_GT(changed, 20);
}

}  // namespace

namespace {

using namespace Orvix;
using namespace Orvix::Test;

TEST(FaceToneTest, NoseShadingLightensTheBridgeAndDarkensTheFlanks) {
    Portrait p;
    // Noise 0 gives a flat green of 160, which lets the checks below use fixed numbers.
    p.pixels = NoisyImage(Portrait::w, Portrait::h, std::array<uint8_t, 3>{200, 160, 140}.data(), 0.0f, 1);
    const std::vector<uint8_t> before = p.pixels;
    double points[10];
    // The order matters: points 0 and 15, whose midpoint is the top of the bridge, then 48 on the
    // nose, then 50 and 58, the mouth corners.
    const int kNose[5] = {0, 15, 48, 50, 58};
    for (int i = 0; i < 5; ++i) {
        points[2 * i] = p.X(kNose[i]);
        points[2 * i + 1] = p.Y(kNose[i]);
    }
    nuvik::CNoseRecover nose;
    // With both amounts at 0 the picture has to stay identical, so the second call starts from
    // flat skin.
    nose.noseRecover(p.pixels.data(), Portrait::w, Portrait::h, Portrait::w * 4, points, 0, 0);
    EXPECT_EQ(p.pixels, before);
    nose.noseRecover(p.pixels.data(), Portrait::w, Portrait::h, Portrait::w * 4, points, -25, 45);
    const float topX = (p.X(0) + p.X(15)) / 2, topY = (p.Y(0) + p.Y(15)) / 2;
    const int mx = static_cast<int>((topX + p.X(48)) / 2), my = static_cast<int>((topY + p.Y(48)) / 2);
    const float mouth = std::hypot(p.X(58) - p.X(50), p.Y(58) - p.Y(50));
    // The flanks are probed 15% of the mouth width to each side of the bridge, so a mouth 100
    // pixels wide gives 15 pixels.
    const int side = static_cast<int>(0.15f * mouth);
    EXPECT_GT(p.At(mx, my)[1], 160 + 5);
    EXPECT_LT(p.At(mx + side, my)[1], 160 - 3);
    EXPECT_LT(p.At(mx - side, my)[1], 160 - 3);
    EXPECT_EQ(p.At(5, 5)[1], 160);
}

}  // namespace

namespace {

TEST(FaceToneTest, ToneAtTheMiddleAndLighteningAtZeroLeaveThePicture) {
    std::vector<uint8_t> img = Orvix::Test::NoisyImage(32, 32, std::array<uint8_t, 3>{200, 150, 130}.data(), 10.0f, 2);
    const std::vector<uint8_t> before = img;
    // 0.5 is the neutral tone, unlike the amounts where 0 means no change. Both neutral calls run
    // before the single comparison, so a change made by either one fails it.
    nuvik::AdjustTone(img.data(), 32, 32, 0.5f, true);
    nuvik::CSkinlighten lighten;
    lighten.skinLighten(img.data(), 32, 32, 32 * 4, 0, 0, 32, 32, 0);
    EXPECT_EQ(img, before);
    nuvik::AdjustTone(img.data(), 32, 32, 0.8f, true);
    EXPECT_GT(img[0] + img[1] + img[2], before[0] + before[1] + before[2]);
}

TEST(FaceToneTest, SkinLighteningBrightensSkinInsideTheBoxOnly) {
    // Left half skin, right half blue; box over the left three quarters.
    std::vector<uint8_t> img(64u * 16u * 4u, 255);
    for (int i = 0; i < 64 * 16; ++i) {
        const bool skin = (i % 64) < 32;
        img[4 * i] = skin ? 190 : 40;
        img[4 * i + 1] = skin ? 140 : 60;
        img[4 * i + 2] = skin ? 120 : 200;
    }
    const std::vector<uint8_t> before = img;
    nuvik::CSkinlighten lighten;
    lighten.skinLighten(img.data(), 64, 16, 64 * 4, 0, 0, 48, 16, 100);
    // Column 10 is skin inside the box, and its green must climb from 140 to above 160.
    EXPECT_GT(img[(5 * 64 + 10) * 4 + 1], before[(5 * 64 + 10) * 4 + 1] + 20);
    // Column 40 also lies inside the box, which ends at 48, so it is the colour and not the box
    // that spares it.
    EXPECT_EQ(img[(5 * 64 + 40) * 4 + 1], before[(5 * 64 + 40) * 4 + 1]);  // blue: not skin
}

}  // namespace

namespace {

TEST(FaceToneTest, HighlightLightensTheForeheadOfAtMostEightFaces) {
    // Nine small faces side by side on a 900 x 120 photo.
    const int w = 900, h = 120;
    std::vector<uint8_t> img(static_cast<size_t>(w) * h * 4, 255);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        img[4 * i] = 180;
        img[4 * i + 1] = 140;
        img[4 * i + 2] = 120;
    }
    const std::vector<uint8_t> before = img;
    // The records keep raw pointers to the landmarks. Each face has its own heap object, so those
    // addresses stay valid while the vector grows.
    std::vector<std::unique_ptr<Orvix::StillImageFaceInfo>> infos;
    nuvik::OV_FaceInfo records[9];
    for (int f = 0; f < 9; ++f) {
        infos.push_back(std::make_unique<Orvix::StillImageFaceInfo>());
        Orvix::Test::PlaceReferenceFace(infos.back()->faces[0], 100.0f * f, 0.0f, 80.0f, 110.0f);
        const auto& r = infos.back()->faces[0];
        // The bounds go in as top, bottom, left and right, with the last row and column included:
        // y = 0 and height 110 become 0 and 109.
        records[f] = {r.faceBox.y, r.faceBox.y + r.faceBox.height - 1, r.faceBox.x, r.faceBox.x + r.faceBox.width - 1,
                      &r.densePoints[0][0], 310};
    }
    std::vector<uint8_t> none(static_cast<size_t>(w) * h, 0), all(static_cast<size_t>(w) * h, 255);
    // A skin mask of zeros must block the highlight for each face; the same call with a full mask
    // then shows that the mask made the difference.
    nuvik::PortraitCosmeticsUtil::HighlightFace(img.data(), w, h, 800, 106, 9, records, none.data(), 160);
    EXPECT_EQ(img, before);
    nuvik::PortraitCosmeticsUtil::HighlightFace(img.data(), w, h, 800, 106, 9, records, all.data(), 160);
    // Returns the green value halfway between points 169 and 170 and 0.12 * 80 = 9.6 pixels above
    // the mean height of points 22 and 32. It reads img at the time of the call, so it sees the
    // result of the last run.
    const auto forehead = [&](int f) {
        const auto& r = infos[f]->faces[0];
        const int x = static_cast<int>((r.densePoints[169][0] + r.densePoints[170][0]) / 2);
        const int y = static_cast<int>((r.densePoints[22][1] + r.densePoints[32][1]) / 2 - 0.12f * 80);
        return img[(static_cast<size_t>(y) * w + x) * 4 + 1];
    };
    for (int f = 0; f < 8; ++f) EXPECT_GT(forehead(f), 140 + 5) << f;
    // Index 8 is the ninth face: its record is passed in like the others, yet its forehead must
    // keep the painted 140 exactly.
    EXPECT_EQ(forehead(8), 140);
}

}  // namespace
