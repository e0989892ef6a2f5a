// The photo beautification on synthetic photos: working size, face data scaling, the skin
// smoothing (lowers noise, keeps edges), identities at strength 0, the face-region and
// mouth masks against our own rasterisation, the smoothness score and the levels.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <opencv2/imgcodecs.hpp>

#include "photo/algorithms/BeautyTestUtil.h"
#include "photo/algorithms/FaceBeautyMakeupV3_1.h"
#include "photo/algorithms/SkinRegionMasks.h"
#include "support/LogCapture.h"

namespace {

using namespace Orvix;
using namespace Orvix::Test;
namespace fs = std::filesystem;

// A resource folder with the overlay table (the usual overlay blend of two layers).
class ResourceFolder {
public:
    // The pattern is a writable array because mkdtemp fills in the X characters in place. Each
    // instance gets a folder of its own, so tests running side by side do not share files.
    ResourceFolder() {
        char pattern[] = "/tmp/ov_beauty_XXXXXX";
        mRoot = mkdtemp(pattern);
        fs::create_directories(mRoot + "/Overlay");
        // Rows are u and columns are v. The three channels hold the same value, so the channel
        // order of the image file does not matter.
        cv::Mat table(256, 256, CV_8UC3);
        for (int u = 0; u < 256; ++u) {
            for (int v = 0; v < 256; ++v) {
                // The blend darkens in the lower half of u and brightens in the upper half, in
                // integer arithmetic. For v = 100, row 64 gives 12800 / 255 = 50 and row 192 gives
                // 255 - 19530 / 255 = 255 - 76 = 179.
                const int o = u < 128 ? 2 * u * v / 255 : 255 - 2 * (255 - u) * (255 - v) / 255;
                table.at<cv::Vec3b>(u, v) = cv::Vec3b(static_cast<uint8_t>(o), static_cast<uint8_t>(o), static_cast<uint8_t>(o));
            }
        }
        // PNG is lossless, so the table entries are read back exactly as computed here.
        cv::imwrite(mRoot + "/Overlay/PSOverlay.png", table);
    }
    // Removes the folder with its contents. The tests declare the folder before the beauty object,
    // so it is destroyed after that object.
    ~ResourceFolder() { fs::remove_all(mRoot); }
    const std::string& Root() const { return mRoot; }

private:
    std::string mRoot;
};

struct SizeCase {
    int w, h, workW, workH;
    bool resized;
};

TEST(BeautyTest, WorkingSizeFitsTheLongerSideInto800) {
    // The limit itself counts as fitting: 800 stays and 801 is the first size to be scaled. For
    // 801x600 the height becomes 600 * 800 / 801 = 599.25, stored as 599. The portrait case checks
    // that the height can be the side that decides.
    const SizeCase cases[] = {{800, 600, 800, 600, false}, {800, 800, 800, 800, false}, {801, 600, 800, 599, true},
                              {1000, 2000, 400, 800, true}, {1600, 1200, 800, 600, true}};
    for (const SizeCase& c : cases) {
        // A fresh object for each case, so a size or a resized flag from the case before cannot
        // make this one pass.
        FaceBeautyMakeupV3_1 beauty;
        beauty.ComputeWorkingSize(c.w, c.h);
        EXPECT_EQ(beauty.workWidth, c.workW) << c.w << "x" << c.h;
        EXPECT_EQ(beauty.workHeight, c.workH) << c.w << "x" << c.h;
        EXPECT_EQ(beauty.resized, c.resized) << c.w << "x" << c.h;
    }
}

TEST(BeautyTest, ScaleFaceInfoScalesBoxPupilsAndTheFirst171Points) {
    auto src = std::make_unique<StillImageFaceInfo>();
    auto dst = std::make_unique<StillImageFaceInfo>();
    src->faceCount = 1;
    // Odd numbers, so halving leaves a fraction in each field and shows how it is dropped: 51
    // becomes 25.5 and must be stored as 25, where rounding to the nearest even number would give
    // 26.
    src->faces[0].faceBox = nuvik::OvRectI(101, 51, 33, 17);
    src->faces[0].firstPupil[0] = 40.0f;
    src->faces[0].secondPupilRadius = 6.0f;
    src->faces[0].densePoints[170][0] = 100.0f;
    // Index 171 is the first point past the scaled range. It is expected to arrive as 100, which
    // means the record is copied whole and only then scaled in part. A loop over the full array
    // would give 50 here.
    src->faces[0].densePoints[171][0] = 100.0f;
    FaceBeautyMakeupV3_1::ScaleFaceInfo(dst.get(), src.get(), 0.5f);
    EXPECT_EQ(dst->faces[0].faceBox.x, 50);
    EXPECT_EQ(dst->faces[0].faceBox.y, 25);
    EXPECT_EQ(dst->faces[0].faceBox.width, 16);
    EXPECT_EQ(dst->faces[0].faceBox.height, 8);
    EXPECT_FLOAT_EQ(dst->faces[0].firstPupil[0], 20.0f);
    EXPECT_FLOAT_EQ(dst->faces[0].secondPupilRadius, 3.0f);
    EXPECT_FLOAT_EQ(dst->faces[0].densePoints[170][0], 50.0f);
    EXPECT_FLOAT_EQ(dst->faces[0].densePoints[171][0], 100.0f);
    EXPECT_EQ(dst->faceCount, 1);
}

TEST(BeautyTest, RunRefusesBadInput) {
    FaceBeautyMakeupV3_1 beauty;
    auto faces = std::make_unique<StillImageFaceInfo>();
    // Four bytes are one RGBA pixel, enough for the 1 x 1 size passed with it.
    uint8_t px[4] = {};
    EXPECT_FALSE(beauty.Run(nullptr, 1, 1, faces.get()));
    EXPECT_FALSE(beauty.Run(px, 0, 1, faces.get()));
    // A refusal has to come before any state is set up: no buffer is allocated and the stored
    // width keeps its initial 0.
    EXPECT_EQ(beauty.preProcessed, nullptr);
    EXPECT_EQ(beauty.width, 0);
}

// Left half skin with noise, right half a dark region: smoothing inside the skin mask.
TEST(BeautyTest, SkinSmoothingLowersNoiseAndKeepsTheEdge) {
    ResourceFolder resources;
    const int w = 200, h = 120;
    const uint8_t skin[3] = {200, 150, 130};
    std::vector<uint8_t> img = NoisyImage(w, h, skin, 6.0f, 7);
    for (int y = 0; y < h; ++y) {
        for (int x = w / 2; x < w; ++x) {
            uint8_t* p = &img[(static_cast<size_t>(y) * w + x) * 4];
            // The shift is done in int and clamped at 0 before the cast, since a negative value
            // would wrap round to a bright one. The right half ends up near (60, 40, 30), so the
            // step at the middle is about 140, 110 and 100 levels.
            p[0] = static_cast<uint8_t>(std::max(0, p[0] - 140));
            p[1] = static_cast<uint8_t>(std::max(0, p[1] - 110));
            p[2] = static_cast<uint8_t>(std::max(0, p[2] - 100));
        }
    }
    const std::vector<uint8_t> before = img;
    // The mask is 255 on both halves, so it gives no hint of where the step lies. Keeping the edge
    // is left to the smoothing itself.
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 255);
    FaceBeautyMakeupV3_1 beauty;
    beauty.SetResourceRoot(resources.Root());
    // SmoothSkinFull is called directly here, without DetectSkinMask, which would otherwise set
    // this value. 160 is close to the weighted brightness of the skin colour: 0.3 * 200 + 0.6 *
    // 150 + 0.1 * 130 = 163.
    beauty.skinLuma = 160;
    auto faces = std::make_unique<StillImageFaceInfo>();
    // Switched off so that the measured differences come from the smoothing and not from a colour
    // adjustment.
    faces->beautyParams.selectiveColour = false;
    ASSERT_TRUE(beauty.SmoothSkinFull(img.data(), w, h, faces.get(), mask.data()));
    for (int c = 0; c < 3; ++c) {
        // The rectangle stays 10 pixels off the image border and 20 columns off the step at x =
        // 100. Including the step would swamp the noise in the deviation.
        const double noiseBefore = ChannelStd(before, w, 10, 10, 80, 110, c);
        const double noiseAfter = ChannelStd(img, w, 10, 10, 80, 110, c);
        EXPECT_LT(noiseAfter, 0.6 * noiseBefore) << "channel " << c;
        // The height of the step as a difference of two band means, which averages the noise away.
        // Columns 98 to 101 are left out, as a little blur right at the step is acceptable. In red
        // the step is about 140, so at least 119 must remain.
        const double edgeBefore = ChannelMean(before, w, 80, 10, 98, 110, c) - ChannelMean(before, w, 102, 10, 120, 110, c);
        const double edgeAfter = ChannelMean(img, w, 80, 10, 98, 110, c) - ChannelMean(img, w, 102, 10, 120, 110, c);
        EXPECT_GT(edgeAfter, 0.85 * edgeBefore) << "channel " << c;
    }
}

TEST(BeautyTest, SmoothingWithoutTheOverlayTableLogsAndChangesNothing) {
    // The capture has to exist before the call whose error message is checked.
    LogCapture log;
    std::vector<uint8_t> img(16u * 16u * 4u, 120);
    const std::vector<uint8_t> before = img;
    std::vector<uint8_t> mask(256, 255);
    FaceBeautyMakeupV3_1 beauty;
    beauty.SetResourceRoot("/nonexistent/ov_beauty");
    auto faces = std::make_unique<StillImageFaceInfo>();
    // The table is looked up under the resource root, so a folder that does not exist makes the
    // call fail. It must fail before writing to the image, which the comparison below checks byte
    // for byte, alpha included.
    EXPECT_FALSE(beauty.SmoothSkinFull(img.data(), 16, 16, faces.get(), mask.data()));
    EXPECT_TRUE(log.HasError({"FaceBeautify file miss!"}));
    EXPECT_EQ(img, before);
}

TEST(BeautyTest, ZeroMaskAndZeroStrengthsLeaveThePhoto) {
    // Brightening curve through a zero mask, and the retouch blend at 0 (the input back).
    std::vector<uint8_t> img = NoisyImage(40, 30, std::array<uint8_t, 3>{120, 90, 80}.data(), 10.0f, 3);
    // Serves both halves of the test: the curve must leave the image equal to it, so the later Run
    // starts from the same pixels.
    const std::vector<uint8_t> before = img;
    std::vector<uint8_t> zero(40u * 30u, 0);
    ApplyBrightCurve(img.data(), 40, 30, zero.data());
    EXPECT_EQ(img, before);

    ResourceFolder resources;
    FaceBeautyMakeupV3_1 beauty;
    beauty.SetResourceRoot(resources.Root());
    auto faces = std::make_unique<StillImageFaceInfo>();
    // With a blend of 0 the retouched picture has no weight in the result. The tone table is a
    // separate colour step and has to be off as well for the output to equal the input exactly.
    faces->beautyParams.retouchBlend = 0.0f;
    faces->beautyParams.toneLut = false;
    ASSERT_TRUE(beauty.Run(img.data(), 40, 30, faces.get()));
    EXPECT_EQ(img, before);
    // The buffers exist although the photo is unchanged, so a strength of 0 still goes through the
    // processing and does not return early.
    ASSERT_NE(beauty.retouched, nullptr);
    ASSERT_NE(beauty.preProcessed, nullptr);
}

TEST(BeautyTest, FullRetouchSmoothsAFace) {
    ResourceFolder resources;
    const int w = 300, h = 400;
    const uint8_t skin[3] = {210, 160, 140};
    std::vector<uint8_t> img = NoisyImage(w, h, skin, 7.0f, 11);
    auto faces = std::make_unique<StillImageFaceInfo>();
    SetBeautyDefaults(&faces->beautyParams, false);
    faces->faceCount = 1;
    // Has to come before the painting below, which reads the placed points. The box spans x 50 to
    // 250 and y 60 to 360, inside the 300 x 400 photo.
    PlaceReferenceFace(faces->faces[0], 50, 60, 200, 300);
    // Dark brows and eyes, a bright highlight on the forehead: a face with its full range.
    const auto& d = faces->faces[0].densePoints;
    // Points 0 to 39 are taken as four groups of ten. The hull of each group is filled, so the
    // painting does not depend on the order of the points within a group.
    for (int g = 0; g < 4; ++g) {
        std::vector<std::pair<float, float>> group;
        for (int k = 10 * g; k < 10 * g + 10; ++k) group.emplace_back(d[k][0], d[k][1]);
        const auto hull = Hull(group);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Tests the centre of the pixel, not its corner, so the filled shape is not
                // shifted by half a pixel.
                if (!Inside(hull, x + 0.5f, y + 0.5f)) continue;
                for (int c = 0; c < 3; ++c) img[(static_cast<size_t>(y) * w + x) * 4 + c] = 30;
            }
        }
    }
    // A block of 40 x 12 pixels at 252, close to white but not clipped.
    for (int y = 100; y < 112; ++y) {
        for (int x = 130; x < 170; ++x) {
            for (int c = 0; c < 3; ++c) img[(static_cast<size_t>(y) * w + x) * 4 + c] = 252;
        }
    }
    // Copied after the features are painted, so the comparison below sees only what Run changes.
    const std::vector<uint8_t> before = img;
    FaceBeautyMakeupV3_1 beauty;
    beauty.SetResourceRoot(resources.Root());
    // Starts right before Run, so the count below covers this one call.
    LogCapture log;
    ASSERT_TRUE(beauty.Run(img.data(), w, h, faces.get()));
    // The number is exact: adding or removing a matching notice in the processing means changing
    // it here too.
    EXPECT_EQ(log.Count(LogLevel::Notice, {"BeautyWithPreProcess #"}), 9);
    // The cheek of the face: less noise than before.
    const float* cheek = faces->faces[0].densePoints[135];
    // The centre of a patch of 16 x 16 pixels in plain skin. The noise is measured there in green,
    // before and after on the same pixels.
    const int cx = static_cast<int>(cheek[0]), cy = static_cast<int>(cheek[1]);
    EXPECT_LT(ChannelStd(img, w, cx - 8, cy - 8, cx + 8, cy + 8, 1), 0.8 * ChannelStd(before, w, cx - 8, cy - 8, cx + 8, cy + 8, 1));
    // Run leaves its masks in the object after it returns, and a mask for the one face is among
    // them.
    EXPECT_NE(beauty.skinMask, nullptr);
    EXPECT_NE(beauty.faceMasks[0], nullptr);
    EXPECT_GE(beauty.suggestLevel, 0);
    EXPECT_LE(beauty.suggestLevel, 100);
    // Skin colour sampled on the face: close to the skin colour (smoothing moves it a little).
    EXPECT_NEAR(beauty.faceSkinR[0], 210, 30);
}

TEST(BeautyTest, FaceRegionMaskKeepsTheOutlineWithoutFeatures) {
    const int w = 300, h = 400;
    auto faces = std::make_unique<StillImageFaceInfo>();
    // faceCount is not set, as BuildFaceRegionMask gets the point array directly and not the face
    // info.
    PlaceReferenceFace(faces->faces[0], 50, 50, 200, 300);
    const auto& d = faces->faces[0].densePoints;
    // Filled with 200 and not 255, so a kept value can be told from one the function wrote: a
    // cheek pixel must still read 200 afterwards.
    std::vector<uint8_t> mask(static_cast<size_t>(w) * h, 200);
    BuildFaceRegionMask(&d[0][0], mask.data(), w, h);
    // Takes an inclusive range of point indices and returns its convex hull, so the expected
    // shapes do not rest on the order of the points.
    const auto points = [&](int first, int last) {
        std::vector<std::pair<float, float>> p;
        for (int k = first; k <= last; ++k) p.emplace_back(d[k][0], d[k][1]);
        return Hull(p);
    };
    const auto outline = points(80, 107);
    // The last range joins the whole mouth, points 50 to 79, into one hole, so the gap between the
    // lips counts as part of it.
    const std::vector<std::vector<std::pair<float, float>>> holes = {points(0, 9), points(10, 19), points(20, 29),
                                                                     points(30, 39), points(50, 79)};
    int checked = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const uint8_t v = mask[static_cast<size_t>(y) * w + x];
            // Two rasterisers may disagree on pixels the outline passes through, so a band of 1.5
            // pixels is not judged. The same holds for the holes below.
            if (EdgeDistance(outline, px, py) < 1.5f) continue;
            bool nearHole = false, inHole = false;
            // Runs over the full list without stopping early, because a pixel may lie inside one
            // hole and near the edge of another.
            for (const auto& hole : holes) {
                if (EdgeDistance(hole, px, py) < 1.5f) nearHole = true;
                if (Inside(hole, px, py)) inHole = true;
            }
            if (nearHole) continue;
            if (!Inside(outline, px, py)) {
                ASSERT_EQ(v, 0) << x << "," << y;
            } else if (inHole) {
                ASSERT_EQ(v, 0) << x << "," << y;
            }
            // Counts the pixels outside the skipped bands, including face pixels that are in no
            // hole and get no assertion of their own.
            ++checked;
        }
    }
    // Guards against passing with nothing compared: more than 60000 of the 120000 pixels have to
    // get past the skipped bands.
    EXPECT_GT(checked, w * h / 2);
    // A cheek pixel keeps its value.
    EXPECT_EQ(mask[static_cast<size_t>(d[135][1]) * w + static_cast<size_t>(d[135][0])], 200);
}

TEST(BeautyTest, MouthMaskCoversTheLipsAndClearsAnOpenMouth) {
    const int w = 300, h = 400;
    auto faces = std::make_unique<StillImageFaceInfo>();
    PlaceReferenceFace(faces->faces[0], 50, 50, 200, 300);
    auto& d = faces->faces[0].densePoints;
    // The reference mouth is slightly open (inner gap 62-69 above 0.3 of 49-54): clear it
    // by putting the inner lips on their middle line.
    const float middle = (d[62][1] + d[69][1]) / 2;
    // The middle is computed before this loop because the loop overwrites points 62 and 69. Only y
    // changes, so the inner lips fold onto one horizontal line and the gap is 0.
    for (int k = 59; k <= 72; ++k) d[k][1] = middle;
    int x0, y0, x1, y1, bw, bh;
    // The function returns a new array that the caller owns, hence the array form of unique_ptr.
    // The box corners and sizes come back through the pointers.
    std::unique_ptr<uint8_t[]> mask(BuildMouthMask(&d[0][0], &x0, &y0, &x1, &y1, &bw, &bh, w, h));
    ASSERT_NE(mask, nullptr);
    // Both corners belong to the box, so the size is the difference plus one.
    EXPECT_EQ(bw, x1 - x0 + 1);
    EXPECT_EQ(bh, y1 - y0 + 1);
    float minX = 1e9f, minY = 1e9f;
    for (int k = 50; k <= 79; ++k) {
        minX = std::min(minX, d[k][0]);
        minY = std::min(minY, d[k][1]);
    }
    // The box starts 15 pixels before the leftmost mouth point, with the fraction dropped first: a
    // point at 120.7 gives 120 - 15 = 105. The placement is far enough from the image border for
    // no clamping to apply.
    EXPECT_EQ(x0, static_cast<int>(minX) - 15);
    EXPECT_EQ(y0, static_cast<int>(minY) - 15);
    // Our own outline of the lips: 50..58 along the top, 79..73 back along the bottom.
    std::vector<std::pair<float, float>> lips;
    // The mask is as large as the box, not the photo, so the points are moved to the origin of the
    // box. They are taken in drawing order without Hull, which keeps dents in the lip line that a
    // convex hull would fill.
    for (int k = 50; k <= 58; ++k) lips.emplace_back(d[k][0] - x0, d[k][1] - y0);
    for (int k = 79; k >= 73; --k) lips.emplace_back(d[k][0] - x0, d[k][1] - y0);
    int inside = 0, covered = 0;
    for (int y = 0; y < bh; ++y) {
        for (int x = 0; x < bw; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            const uint8_t v = mask[static_cast<size_t>(y) * bw + x];
            // A wider band than for the face region: pixels within 4 of our straight-edged outline
            // are not judged.
            if (EdgeDistance(lips, px, py) < 4.0f) continue;
            if (Inside(lips, px, py)) {
                ++inside;
                // Only the full value counts as covered, while outside the lips the mask must be
                // exactly 0.
                if (v == 255) ++covered;
            } else {
                ASSERT_EQ(v, 0) << x << "," << y;
            }
        }
    }
    // Makes sure the lips contain enough pixels for the share below to mean something.
    ASSERT_GT(inside, 50);
    // 95 percent in integer arithmetic: of 200 inside pixels, 190 must be 255.
    EXPECT_GE(covered, inside * 95 / 100);

    // The reference mouth as it is (open): the inside of the inner lips is cleared.
    PlaceReferenceFace(faces->faces[0], 50, 50, 200, 300);
    std::unique_ptr<uint8_t[]> open(BuildMouthMask(&d[0][0], &x0, &y0, &x1, &y1, &bw, &bh, w, h));
    ASSERT_NE(open, nullptr);
    // Halfway between points 62 and 69, the middle of the gap. Subtracting the box origin gives
    // the index into the mask, and the row length is bw, not w.
    const float cx = (d[62][0] + d[69][0]) / 2, cy = (d[62][1] + d[69][1]) / 2;
    EXPECT_EQ(open[static_cast<size_t>(cy - y0) * bw + static_cast<size_t>(cx - x0)], 0);
    // Halfway between outer point 53 and inner point 61. This pixel must stay set, so clearing the
    // gap may not eat into the lip itself.
    const float ux = (d[53][0] + d[61][0]) / 2, uy = (d[53][1] + d[61][1]) / 2;  // upper lip body
    EXPECT_EQ(open[static_cast<size_t>(uy - y0) * bw + static_cast<size_t>(ux - x0)], 255);
}

TEST(BeautyTest, MouthBoxStopsAtTheImageBorder) {
    auto faces = std::make_unique<StillImageFaceInfo>();
    // Most of this placement lies beyond the top left corner of the photo, covering x from -100 to
    // 100 and y from -200 to 100.
    PlaceReferenceFace(faces->faces[0], -100, -200, 200, 300);
    int x0, y0, x1, y1, bw, bh;
    std::unique_ptr<uint8_t[]> mask(BuildMouthMask(&faces->faces[0].densePoints[0][0], &x0, &y0, &x1, &y1, &bw, &bh, 300, 400));
    // Either outcome is accepted for this placement. If a box does come back, its corner is held
    // at 0 and not at a negative position.
    if (mask != nullptr) {
        EXPECT_EQ(x0, 0);
        EXPECT_EQ(y0, 0);
    }
    // The face now ends at x = -800 and y = -700, so even with the margin around the mouth nothing
    // reaches the photo and no array is returned.
    PlaceReferenceFace(faces->faces[0], -1000, -1000, 200, 300);
    EXPECT_EQ(BuildMouthMask(&faces->faces[0].densePoints[0][0], &x0, &y0, &x1, &y1, &bw, &bh, 300, 400), nullptr);
}

TEST(BeautyTest, SmoothnessScoreCountsRoughPixelsInTheMask) {
    const int w = 10, h = 10;
    std::vector<uint8_t> flat(w * h, 128), checker(w * h), mask(w * h, 255), none(w * h, 200);
    // Column plus row decides the value, so horizontal and vertical neighbours differ by 12 across
    // the board: pixel 0 is 128, while pixels 1 and 10 are 140.
    for (int i = 0; i < w * h; ++i) checker[i] = ((i % w + i / w) % 2) ? 140 : 128;
    EXPECT_EQ(SmoothnessScore(flat.data(), mask.data(), w, h), 100);
    EXPECT_EQ(SmoothnessScore(checker.data(), mask.data(), w, h), 0);
    // A mask value of 200 is too low for a pixel to count, so the same rough pattern gives the
    // full score.
    EXPECT_EQ(SmoothnessScore(checker.data(), none.data(), w, h), 100);
    // A height of 0 leaves no pixels to count. The score is 100 then, so an empty area must not
    // lead to a division by zero.
    EXPECT_EQ(SmoothnessScore(checker.data(), mask.data(), w, 0), 100);
}

TEST(BeautyTest, SuggestedLevels) {
    // The cases lie on different slopes: 85 and 80 match 90 - c, giving 5 and 10, while 60 and 56
    // match 140 - c, giving 80 and 84. The 77 lies on neither line, and 90 and above give 0.
    const std::pair<int, int> cases[] = {{100, 0}, {90, 0}, {85, 5}, {80, 10}, {77, 16}, {60, 80}, {56, 84}};
    for (const auto& [c, level] : cases) EXPECT_EQ(SuggestLevel(c), level) << c;
}

TEST(BeautyTest, FaceSkinLevelsFollowTheMouthLuma) {
    const std::pair<int, int> cases[] = {{60, 30}, {82, 35}, {139, 99}, {140, 100}};
    for (const auto& [grey, level] : cases) {
        const int w = 300, h = 400;
        // A flat photo has the same brightness wherever it is sampled, so the expected level
        // depends on the grey value alone and not on where the mouth lies.
        std::vector<uint8_t> img(static_cast<size_t>(w) * h * 4, static_cast<uint8_t>(grey));
        auto faces = std::make_unique<StillImageFaceInfo>();
        faces->faceCount = 1;
        PlaceReferenceFace(faces->faces[0], 50, 50, 200, 300);
        FaceBeautyMakeupV3_1 beauty;
        // Called without Run before it, so the estimate works from the image and the face points
        // given here.
        beauty.EstimateFaceSkinLevels(img.data(), w, h, faces.get());
        EXPECT_EQ(beauty.faceSkinLevel[0], level) << grey;
    }
}

TEST(BeautyTest, GrowRegionsSpreadsTheSeedValueOverBrightNeighbours) {
    // 5 x 1: mask seeds at column 0; the copy is bright (>210) on columns 0..2 only.
    const uint8_t copy[5] = {230, 220, 215, 100, 250};
    uint8_t mask[5] = {250, 0, 0, 0, 0};
    FaceBeautyMakeupV3_1::GrowRegions(copy, mask, 5, 1);
    // Columns 1 and 2 take 230, the seed's value in the copy, and neither their own 220 and 215
    // nor the mask's 250. The seed itself keeps 250. Column 3 is dark and stops the growth, so
    // column 4 stays 0 although it is bright.
    const uint8_t expected[5] = {250, 230, 230, 0, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(mask[i], expected[i]) << i;
}

TEST(BeautyTest, SkinMaskWithoutFacesUsesTheColourRule) {
    // Left half skin-like (red above blue), right half blue: the mask covers the skin only.
    const int w = 64, h = 32;
    std::vector<uint8_t> img(static_cast<size_t>(w) * h * 4, 255);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &img[(static_cast<size_t>(y) * w + x) * 4];
            if (x < w / 2) { p[0] = 220; p[1] = 170; p[2] = 150; } else { p[0] = 40; p[1] = 60; p[2] = 200; }
        }
    }
    auto faces = std::make_unique<StillImageFaceInfo>();
    FaceBeautyMakeupV3_1 beauty;
    // faceCount was never raised, so no face points guide the detection and no face mask is
    // expected below.
    beauty.DetectSkinMask(img.data(), w, h, faces.get());
    ASSERT_NE(beauty.skinMask, nullptr);
    // Both samples are in row 5, at columns 5 and 59, well away from the colour change at column
    // 32.
    EXPECT_EQ(beauty.skinMask[5 * w + 5], 255);
    EXPECT_EQ(beauty.skinMask[5 * w + w - 5], 0);
    EXPECT_EQ(beauty.faceMasks[0], nullptr);
    EXPECT_EQ(beauty.skinColour[0], 220);
    // About 66 + 102 + 15 = 183. The sum is written out with float weights because the cast drops
    // the fraction, and a rounded constant could be off by one.
    EXPECT_EQ(beauty.skinLuma, static_cast<uint8_t>(0.3f * 220 + 0.6f * 170 + 0.1f * 150));
}

}  // namespace

namespace {

using namespace Orvix;
using namespace Orvix::Test;

TEST(BeautyScaledTest, WorkingSizeSmoothingLowersNoiseAndKeepsTheEdge) {
    ResourceFolder resources;
    // The longer side is above 800, so this takes the scaled path: the factor 0.8 gives 800 x 680.
    const int w = 1000, h = 850;
    const uint8_t skin[3] = {205, 155, 135};
    std::vector<uint8_t> img = NoisyImage(w, h, skin, 6.0f, 17);
    for (int y = 0; y < h; ++y) {
        for (int x = w / 2; x < w; ++x) {
            uint8_t* p = &img[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(std::max(0, p[0] - 140));
            p[1] = static_cast<uint8_t>(std::max(0, p[1] - 110));
            p[2] = static_cast<uint8_t>(std::max(0, p[2] - 100));
        }
    }
    const std::vector<uint8_t> before = img;
    FaceBeautyMakeupV3_1 beauty;
    beauty.SetResourceRoot(resources.Root());
    beauty.ComputeWorkingSize(w, h);
    // These are ASSERT checks because the buffers below are sized from the values.
    ASSERT_TRUE(beauty.resized);
    ASSERT_EQ(beauty.workWidth, 800);
    ASSERT_EQ(beauty.workHeight, 680);
    // SmoothSkinScaled is called on its own, so the masks it reads are put in place by hand: one
    // at working size and one at full size. They belong to the object from here on, and the test
    // does not delete them.
    beauty.skinMaskBlurred = new uint8_t[static_cast<size_t>(beauty.workWidth) * beauty.workHeight];
    std::fill_n(beauty.skinMaskBlurred, beauty.workWidth * beauty.workHeight, 255);
    beauty.skinMaskFull = new uint8_t[static_cast<size_t>(w) * h];
    std::fill_n(beauty.skinMaskFull, w * h, 255);
    // Close to the weighted brightness of this skin colour, 61.5 + 93 + 13.5 = 168.
    beauty.skinLuma = 165;
    auto faces = std::make_unique<StillImageFaceInfo>();
    faces->beautyParams.selectiveColour = false;
    ASSERT_TRUE(beauty.SmoothSkinScaled(img.data(), w, h, beauty.workWidth, beauty.workHeight, beauty.workScale,
                                        faces.get()));
    for (int c = 0; c < 3; ++c) {
        // The limit is looser than the 0.6 of the full-size test. The area ends at column 400, far
        // from the step at 500.
        EXPECT_LT(ChannelStd(img, w, 50, 50, 400, 800, c), 0.75 * ChannelStd(before, w, 50, 50, 400, 800, c)) << c;
        // The gap around the step is 10 columns here, 495 to 504, against 4 in the full-size test,
        // since resizing spreads an edge over more pixels.
        const double edgeBefore = ChannelMean(before, w, 460, 50, 495, 800, c) - ChannelMean(before, w, 505, 50, 540, 800, c);
        const double edgeAfter = ChannelMean(img, w, 460, 50, 495, 800, c) - ChannelMean(img, w, 505, 50, 540, 800, c);
        EXPECT_GT(edgeAfter, 0.85 * edgeBefore) << c;
    }
}

TEST(BeautyScaledTest, DetailMaskKeepsEdgesAndNonSkin) {
    // 120 x 80 grey: flat 150 on the left, a strong edge in the middle; skin only on the
    // left two thirds.
    const int w = 120, h = 80;
    std::vector<uint8_t> grey(w * h), skin(w * h), out(w * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The step at column 60 lies 20 columns before the end of the skin at 80, so the
            // effect of the edge can be checked apart from that of the skin border.
            grey[y * w + x] = x < 60 ? 150 : 40;
            skin[y * w + x] = x < 80 ? 255 : 0;
        }
    }
    // The last argument is the lower limit of the result: the loop at the end expects no value
    // below 36, even in flat skin.
    ASSERT_TRUE(BuildDetailMask(grey.data(), w, h, out.data(), skin.data(), 36));
    EXPECT_LT(out[40 * w + 20], 80);   // flat skin: smoothed
    // Compared with the flat skin in the same row and not with a fixed number: the edge has to
    // stand out by more than 20 levels.
    EXPECT_GT(out[40 * w + 60], out[40 * w + 20] + 20);  // the edge: kept more
    EXPECT_GT(out[40 * w + 110], 150);  // outside the skin: kept
    for (uint8_t v : out) ASSERT_GE(v, 36);
}

}  // namespace
