// Each pass family changes only its region of the photo: lips, brows, eyes, hair, and
// the half-face view. Regions are rasterised here from the face points, independently
// of the masks the renderer builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "PhotoRenderTestUtil.h"
#include "config/OVPugiPlist.h"
#include "face/FaceReferenceData.h"
#include "parts/lipstick/MakeupLipstickPart.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

class RegionPassesGLTest : public PhotoRenderGLTest {
protected:
    // Every pixel with outside(x, y) must equal the photo; every pixel with inside(x, y)
    // must be the part's blue (0, 0, 255) within `tolerance`. Returns mismatches.
    int Check(const Pixels& out, const std::function<bool(int, int)>& outside,
              const std::function<bool(int, int)>& inside, int tolerance, const char* name,
              int* insideCount = nullptr) {
        int bad = 0, in = 0;
        const int w = mPhoto->width;
        for (int y = 0; y < mPhoto->height; ++y)
            for (int x = 0; x < w; ++x) {
                const auto got = At(out, w, x, y);
                if (outside(x, y)) {
                    if (got != At(mPhoto->photo, w, x, y)) {
                        if (bad++ < 5)
                            ADD_FAILURE() << name << ": changed outside at " << x << "," << y;
                    }
                } else if (inside(x, y)) {
                    ++in;
                    if (std::abs(got[0] - 0) > tolerance || std::abs(got[1] - 0) > tolerance ||
                        std::abs(got[2] - 255) > tolerance) {
                        if (bad++ < 5)
                            ADD_FAILURE() << name << ": not coloured at " << x << "," << y << " ("
                                          << int(got[0]) << "," << int(got[1]) << ","
                                          << int(got[2]) << ")";
                    }
                }
            }
        if (bad) SaveImage(std::string("photo_render_") + name, out, w, mPhoto->height);
        if (insideCount) *insideCount = in;
        return bad;
    }
};

Keys Blue(int muType, int operation, int locate = 2) {
    return {{"FilterType", "1"},
            {"Path", WhiteMaterial()},
            {"ORGBA", "100, 0, 0, 255, 255"},
            {"Rectangle", "0, 0, 1000, 1500"},
            {"LocateMethod", std::to_string(locate)},
            {"MUType", std::to_string(muType)},
            {"Operation", std::to_string(operation)}};
}

TEST_F(RegionPassesGLTest, LipColourStaysOnTheLips) {
    SyntheticPhoto photo(1, 320);
    Start(photo);
    Put(Blue(1, 1), 0, kPositionLipstick);
    const Pixels out = RenderOnce();
    const FacePoint* d = photo.Dense(0);
    const auto lips = Polygon(d, {50, 51, 52, 53, 54, 55, 56, 57, 58, 79, 78, 77, 76, 75, 74, 73});
    const auto opening = Polygon(d, {50, 59, 60, 61, 62, 63, 64, 65, 58, 72, 71, 70, 69, 68, 67});
    float top = 1e9f, bottom = -1e9f;
    for (const auto& p : lips) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    const float blur = std::max(1.0f, std::floor((bottom - top) * 0.03f)) + 2.0f;
    const float drop = 0.05f * std::hypot(d[76].x - d[54].x, d[76].y - d[54].y);  // lower lip margin
    int inside = 0;
    EXPECT_EQ(Check(out,
                    [&](int x, int y) {
                        const float px = x + 0.5f, py = y + 0.5f;
                        return !InsidePolygon(lips, px, py) &&
                               DistanceToPolygon(lips, px, py) > blur + drop + 2.0f;
                    },
                    [&](int x, int y) {
                        const float px = x + 0.5f, py = y + 0.5f;
                        return InsidePolygon(lips, px, py) && !InsidePolygon(opening, px, py) &&
                               DistanceToPolygon(lips, px, py) > blur + 1.0f &&
                               DistanceToPolygon(opening, px, py) > blur + 1.0f;
                    },
                    3, "lips", &inside),
              0);
    EXPECT_GT(inside, 20);
}

// The lipstick part of the still-image looks ("MPLIPSTICK", every lip type of the sample
// lipsticks) follows the lip line: pixels more than a few pixels outside the outer lip
// contour keep the photo, pixels well inside the lips take the colour.
TEST_F(RegionPassesGLTest, LipstickPartFollowsTheLipLine) {
    for (int mode : {1, 2, 0, 6}) {
        SyntheticPhoto photo(1, 480);
        Start(photo);
        const std::string xml = "<plist><array><dict><key>Type</key><string>MPLIPSTICK</string>"
                                "<key>LipstickMode</key><string>" + std::to_string(mode) +
                                "</string><key>ORGBA</key><string>95, 20, 40, 230, 255</string></dict></array></plist>";
        OVPugiPlist plist;
        ASSERT_TRUE(plist.LoadString(xml.c_str()));
        auto part = std::make_unique<MakeupLipstickPart>();
        ASSERT_TRUE(part->ReadConfig(*plist.GetRoot()->At(0)));
        MakeupPositionRecord record;
        record.defaultAlpha = 100;
        record.parts.push_back(std::move(part));
        mRenderer->SetMakingUpPart(record, 0, kPositionLipstick);
        const Pixels out = RenderOnce();
        const FacePoint* d = photo.Dense(0);
        const auto lips = Polygon(d, {50, 51, 52, 53, 54, 55, 56, 57, 58, 79, 78, 77, 76, 75, 74, 73});
        const auto opening = Polygon(d, {50, 59, 60, 61, 62, 63, 64, 65, 58, 72, 71, 70, 69, 68, 67, 66});
        constexpr float kSoftEdge = 4.0f;  // the lip mask's blur, in pixels
        int changedOutside = 0, inside = 0, bluer = 0;
        float farthest = 0.0f;
        for (int y = 0; y < photo.height; ++y)
            for (int x = 0; x < photo.width; ++x) {
                const float px = x + 0.5f, py = y + 0.5f;
                const auto got = At(out, photo.width, x, y), was = At(photo.photo, photo.width, x, y);
                if (!InsidePolygon(lips, px, py) && got != was)
                    farthest = std::max(farthest, DistanceToPolygon(lips, px, py));
                if (!InsidePolygon(lips, px, py) && DistanceToPolygon(lips, px, py) > kSoftEdge) {
                    if (got != was && changedOutside++ < 5)
                        ADD_FAILURE() << "mode " << mode << ": changed outside the lips at " << x << "," << y;
                } else if (InsidePolygon(lips, px, py) && !InsidePolygon(opening, px, py) &&
                           DistanceToPolygon(lips, px, py) > kSoftEdge &&
                           DistanceToPolygon(opening, px, py) > kSoftEdge) {
                    ++inside;
                    bluer += got[2] - got[0] > was[2] - was[0] + 20;
                }
            }
        if (changedOutside || bluer <= inside * 9 / 10)
            SaveImage("photo_render_lipstick_" + std::to_string(mode), out, photo.width, photo.height);
        EXPECT_EQ(changedOutside, 0) << "mode " << mode << ": changes reach " << farthest << " pixels beyond the lips";
        ASSERT_GT(inside, 300) << "mode " << mode;
        EXPECT_GT(bluer, inside * 9 / 10) << "mode " << mode << ": " << bluer << " of " << inside << " lip pixels coloured";
        mRenderer.reset();
    }
}

// The glossy (2) and flattened (3) finishes change the lips' box only, and with makeup
// alpha 0 the gloss adds no highlight.
TEST_F(RegionPassesGLTest, GlossAndFlatFinishesStayInTheLipBox) {
    for (int op : {2, 3}) {
        SyntheticPhoto photo(1, 320);
        const FacePoint* d = photo.Dense(0);
        const auto lips = Polygon(d, {50, 51, 52, 53, 54, 55, 56, 57, 58, 79, 78, 77, 76, 75, 74, 73});
        // A bright streak on the lips for the highlight map.
        for (int y = 0; y < photo.height; ++y)
            for (int x = 0; x < photo.width; ++x)
                if (InsidePolygon(lips, x + 0.5f, y + 0.5f) && x % 7 == 0)
                    photo.photo[(static_cast<size_t>(y) * photo.width + x) * 4 + 1] = 250;
        Start(photo);
        Put(Blue(1, op), 0, kPositionLipstick, 60);
        const Pixels out = RenderOnce();
        float l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;
        for (const auto& p : lips)
            l = std::min(l, p.x), r = std::max(r, p.x), t = std::min(t, p.y), b = std::max(b, p.y);
        const float margin = 15.0f + 0.15f * (b - t) + 20.0f;
        int changedOutside = 0, changedInside = 0;
        for (int y = 0; y < photo.height; ++y)
            for (int x = 0; x < photo.width; ++x) {
                const bool changed = At(out, photo.width, x, y) != At(photo.photo, photo.width, x, y);
                if (x < l - margin || x > r + margin || y < t - margin || y > b + margin)
                    changedOutside += changed;
                else if (InsidePolygon(lips, x + 0.5f, y + 0.5f))
                    changedInside += changed;
            }
        EXPECT_EQ(changedOutside, 0) << "operation " << op;
        EXPECT_GT(changedInside, 50) << "operation " << op;
        mRenderer.reset();
    }
}

TEST_F(RegionPassesGLTest, BrowColourStaysAroundOneBrow) {
    SyntheticPhoto photo(1, 240);
    Start(photo);
    // Operation 0: the brow of dense points 20..29. The part's mesh is the dense face
    // clipped to a rectangle around that brow (reference units, grown by 60).
    float l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;
    for (int i = 20; i < 30; ++i) {
        l = std::min(l, RefDenseFace106[i][0] * 1000.0f);
        r = std::max(r, RefDenseFace106[i][0] * 1000.0f);
        t = std::min(t, RefDenseFace106[i][1] * 1500.0f);
        b = std::max(b, RefDenseFace106[i][1] * 1500.0f);
    }
    l -= 60.0f, t -= 60.0f, r += 60.0f, b += 60.0f;
    Keys keys = Blue(2, 0);
    keys.back() = {"Operation", "0"};
    for (auto& kv : keys)
        if (kv.first == "Rectangle")
            kv.second = std::to_string(l) + ", " + std::to_string(t) + ", " +
                        std::to_string(r - l) + ", " + std::to_string(b - t);
    Put(keys, 0, kPositionBrows);
    const Pixels out = RenderOnce();
    const FacePoint* d = photo.Dense(0);
    const float k = photo.width / 1000.0f;  // reference units to pixels
    const auto brow = Polygon(d, {20, 21, 22, 23, 24, 25, 29, 28, 27, 26});
    const auto other = Polygon(d, {30, 31, 32, 33, 34, 35, 39, 38, 37, 36});
    FacePoint c;
    for (const auto& p : brow) {
        c.x += p.x / brow.size();
        c.y += p.y / brow.size();
    }
    // Outside the rectangle and farther than the mask's blur from the brow nothing
    // changes, the other brow included; the brow's centre is coloured.
    EXPECT_EQ(Check(out,
                    [&](int x, int y) {
                        return x + 1 < l * k || x > r * k + 1 || y + 1 < t * k || y > b * k + 1 ||
                               (!InsidePolygon(brow, x + 0.5f, y + 0.5f) &&
                                DistanceToPolygon(brow, x + 0.5f, y + 0.5f) > 40.0f);
                    },
                    [](int, int) { return false; }, 0, "brow"),
              0);
    const auto centre = At(out, photo.width, int(c.x), int(c.y));
    const auto before = At(photo.photo, photo.width, int(c.x), int(c.y));
    EXPECT_GT(centre[2], before[2] + 40) << "brow centre not coloured";
    for (const auto& p : other)
        EXPECT_EQ(At(out, photo.width, int(p.x), int(p.y)), At(photo.photo, photo.width, int(p.x), int(p.y)));
}

TEST_F(RegionPassesGLTest, EyeMaterialIsDrawnAroundBothEyesOnly) {
    SyntheticPhoto photo(1, 240);
    Start(photo);
    Put(Blue(3, 2), 0, kPositionEyeshadow);
    const Pixels out = RenderOnce();
    const auto& lm = photo.landmarks[0];
    const float radius = photo.width * 0.03f;
    const float half = std::trunc(radius) * 1.38f * std::sqrt(2.0f) + 2.0f;  // turned square
    auto nearEye = [&](int x, int y) {
        for (int l : {59, 69}) {
            if (std::hypot(x + 0.5f - lm[2 * l], y + 0.5f - lm[2 * l + 1]) <= half) return true;
        }
        return false;
    };
    EXPECT_EQ(Check(out, [&](int x, int y) { return !nearEye(x, y); },
                    [](int, int) { return false; }, 0, "eyes"),
              0);
    for (int l : {59, 69}) {
        const int x = int(lm[2 * l]), y = int(lm[2 * l + 1]);
        EXPECT_GT(At(out, photo.width, x, y)[2], At(photo.photo, photo.width, x, y)[2] + 40)
            << "eye " << l << " not coloured";
    }
}

TEST_F(RegionPassesGLTest, HairColourFollowsTheHairMask) {
    SyntheticPhoto photo(1, 120);
    Start(photo);
    Put(Blue(6, 0), 0, kPositionHairColor);
    // Hair: the top 40 rows.
    std::vector<uint8_t> mask(static_cast<size_t>(photo.width) * photo.height, 0);
    std::fill(mask.begin(), mask.begin() + 40 * photo.width, 255);
    ASSERT_TRUE(mRenderer->SetHairMask(mask.data(), photo.width, photo.height, 1));
    const Pixels out = RenderOnce();
    // The first mask is eroded by 2 and blurred by 2: rows from 40 on keep the photo, rows
    // up to 34 are fully coloured (the left and right columns lose 4 pixels too).
    EXPECT_EQ(Check(out, [](int, int y) { return y >= 40; },
                    [&](int x, int y) { return y <= 34 && x >= 5 && x < photo.width - 5; }, 2,
                    "hair"),
              0);
}

TEST_F(RegionPassesGLTest, HairDyeKeepsThePhotoAwayFromTheHairAndPreHairImage) {
    SyntheticPhoto photo(1, 120);
    Start(photo);
    int w = -1, h = -1;
    EXPECT_EQ(mRenderer->ReadPreHairImage(&w, &h), nullptr);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    Keys keys = Blue(6, 2);
    keys.push_back({"MakeUpHairAlpha", "80, 100, 60"});
    Put(keys, 0, kPositionHairColor);
    std::vector<uint8_t> mask(static_cast<size_t>(photo.width) * photo.height, 0);
    std::fill(mask.begin(), mask.begin() + 40 * photo.width, 255);
    ASSERT_TRUE(mRenderer->SetHairMask(mask.data(), photo.width, photo.height, 1));
    LogCapture log;
    const Pixels out = RenderOnce();
    // The 16 x 16 colour map is brought to the dye's 200 x 200, with a warning naming it.
    EXPECT_EQ(log.Count(LogLevel::Warning, {"DyeHairPass", WhiteMaterial(), "resampled to 200x200"}), 1)
        << log.Dump();
    // The dye stays where the (refined) mask holds hair: rows from 40 on keep the photo.
    for (int y = 40; y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x)
            ASSERT_EQ(At(out, photo.width, x, y), At(photo.photo, photo.width, x, y)) << x << "," << y;
    // Nothing was drawn before the hair: the pre-hair image is the photo.
    const uint8_t* pre = mRenderer->ReadPreHairImage(&w, &h);
    ASSERT_NE(pre, nullptr);
    EXPECT_EQ(w, photo.width);
    EXPECT_EQ(h, photo.height);
    EXPECT_EQ(Pixels(pre, pre + photo.photo.size()), photo.photo);
}

TEST_F(RegionPassesGLTest, HairMaskWithOtherChannelCountsIsRefused) {
    SyntheticPhoto photo(1, 120);
    Start(photo);
    // Hair: a block of rows 20..59, columns 20..99 (first byte of each pixel).
    std::vector<uint8_t> rgba(static_cast<size_t>(photo.width) * photo.height * 4, 0);
    for (int y = 20; y < 60; ++y)
        for (int x = 20; x < 100; ++x) rgba[(static_cast<size_t>(y) * photo.width + x) * 4] = 255;
    const size_t edge = static_cast<size_t>(40) * photo.width + 20;
    const size_t middle = static_cast<size_t>(40) * photo.width + 60;
    {
        LogCapture log;
        EXPECT_FALSE(mRenderer->SetHairMask(rgba.data(), photo.width, photo.height, 3));
        EXPECT_TRUE(log.HasError({"SetHairMask", "3 channels"})) << log.Dump();
    }
    EXPECT_EQ(mRenderer->HairMaskWidth(), 0);
    // Four channels take the first byte; the first mask of a photo is refined (eroded
    // at the border), the second is kept as given.
    ASSERT_TRUE(mRenderer->SetHairMask(rgba.data(), photo.width, photo.height, 4));
    // Erosion leaves columns 22 on; the 5 x 5 blur gives column 20 one column of five.
    EXPECT_EQ(mRenderer->HairMask()[edge], 51);
    EXPECT_EQ(mRenderer->HairMask()[middle], 255);
    ASSERT_TRUE(mRenderer->SetHairMask(rgba.data(), photo.width, photo.height, 4));
    EXPECT_EQ(mRenderer->HairMask()[edge], 255);
}

TEST_F(RegionPassesGLTest, TeethWhiteningStaysInTheMouthBox) {
    SyntheticPhoto photo(1, 320);
    // Teeth-coloured pixels between the lips.
    const FacePoint* d = photo.Dense(0);
    const auto lips = Polygon(d, {50, 51, 52, 53, 54, 55, 56, 57, 58, 79, 78, 77, 76, 75, 74, 73});
    float l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;
    for (const auto& p : lips) {
        l = std::min(l, p.x), r = std::max(r, p.x), t = std::min(t, p.y), b = std::max(b, p.y);
    }
    const float cy = (t + b) * 0.5f;
    for (int y = int(cy) - 3; y <= int(cy) + 3; ++y)
        for (int x = int(l) + 8; x < int(r) - 8; ++x) {
            uint8_t* q = &photo.photo[(static_cast<size_t>(y) * photo.width + x) * 4];
            q[0] = 230, q[1] = 215, q[2] = 190;
        }
    Start(photo);
    mRenderer->SetTeethWhitening(true);
    const Pixels out = RenderOnce();
    // The segmenter's box is the lips' box with a 10-pixel margin.
    int changedOutside = 0;
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x) {
            const bool inBox = x >= l - 11 && x <= r + 11 && y >= t - 11 && y <= b + 11;
            if (!inBox && At(out, photo.width, x, y) != At(photo.photo, photo.width, x, y))
                ++changedOutside;
        }
    EXPECT_EQ(changedOutside, 0);
}

TEST_F(RegionPassesGLTest, HalfFaceShowsThePhotoOnOneHalfOnly) {
    SyntheticPhoto photo(2, 160);
    Start(photo);
    // The whole photo blue (full-frame material), half-face on face 1.
    Put(Blue(8, 0), 0, kPositionBeforeMakeup);
    mRenderer->SetHalfFace(1, true);
    const Pixels out = RenderOnce();
    const FacePoint* d = photo.Dense(1);
    // The axis from dense point 76 (below the mouth) to 40 (nose top) splits the face;
    // the half of the outline points 98..107 shows the photo again.
    const FacePoint a = d[40], b = d[76];
    auto side = [&](float x, float y) { return (x - a.x) * (b.y - a.y) - (y - a.y) * (b.x - a.x); };
    const float sOutline = side(d[103].x, d[103].y);
    const FacePoint cheek((d[103].x + d[48].x) * 0.5f, (d[103].y + d[48].y) * 0.5f);
    const FacePoint mirror(2 * d[48].x - cheek.x, cheek.y);
    ASSERT_GT(side(cheek.x, cheek.y) * sOutline, 0.0f);
    ASSERT_LT(side(mirror.x, mirror.y) * sOutline, 0.0f);
    EXPECT_EQ(At(out, photo.width, int(cheek.x), int(cheek.y)),
              At(photo.photo, photo.width, int(cheek.x), int(cheek.y)));
    const auto made = At(out, photo.width, int(mirror.x), int(mirror.y));
    EXPECT_EQ(made[0], 0);
    EXPECT_EQ(made[2], 255);
    // Face 0 keeps its makeup everywhere.
    for (int i : {48, 103, 90}) {
        const FacePoint p = photo.Dense(0)[i];
        EXPECT_EQ(At(out, photo.width, int(p.x), int(p.y))[2], 255) << i;
    }
}

}  // namespace
}  // namespace Orvix::Test
