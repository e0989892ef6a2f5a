// Parts drawn over a still frame with a synthetic face and a synthetic person mask,
// read back against CPU computations: the point part's marks at the 77 landmarks, the
// figure part's picture behind the person (cover-scaled), the Fabby animated part's
// frame laid over the person only; the segmentation parts draw nothing without a usable
// segmentation state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../PartsTestUtil.h"
#include "MakeupGLTestUtil.h"
#include "parts/makeup/MakeupFabbyAnimatedPart.h"
#include "parts/makeup/MakeupFigurePart.h"
#include "parts/makeup/MakeupPointPart.h"
#include "render/GLUtils.h"
#include "render/ImageLoader.h"
#include "engine/GlobalStateService.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/core.hpp>

namespace Orvix::Test {
namespace {

// The figure test's numbers depend on this picture: it must be 100 pixels wide, and its pure red
// must end at column 33.
const std::string kStripes = FlatMaterialFile("figure_background", "res/stripes.png");

class FacePartsGLTest : public PartsGLTest {};

// Returns the largest difference over the four channels, alpha included. The bytes are promoted to
// int before the subtraction, so a negative difference does not wrap.
int Diff(const Rgba& a, const Rgba& b) {
    int worst = 0;
    for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(a[c] - b[c]));
    return worst;
}

// Checks the marks from three sides: each landmark's own pixel has the colour, pixels far from the
// landmarks keep the frame's value, and the total number of coloured pixels is bounded. The last
// four numbers of ORGBA are the ones expected back as red, green, blue and alpha.
TEST_F(FacePartsGLTest, PointPartMarksTheLandmarks) {
    constexpr int kW = 200, kH = 240;
    const Pixels frame = StillFrame(kW, kH);
    FrameScene scene(frame, kW, kH);
    SyntheticFace face(0.15f, 25.0f, 4.0f, kW, kH);
    PartDict dict(PartKeys{{"ORGBA", "100, 0, 255, 0, 255"}});
    MakeupPointPart part;
    part.ReadConfig(dict.Dict());
    part.Prepare();
    scene.Suit().SetParts({&part}, SuitFlags{});
    const Pixels out = scene.Render({face.Get()}, 40.0f);

    const Rgba green{0, 255, 0, 255};
    const std::vector<float>& lm = face.Landmarks();
    int marked = 0, strayChanged = 0, coloured = 0;
    for (int k = 0; k < kFaceLandmarkCount; ++k) {
        // Rounding down gives the pixel that contains the landmark: 57.8 lies in pixel 57, which
        // covers 57 to 58. Rounding to nearest would look at pixel 58 instead.
        const int x = static_cast<int>(std::floor(lm[2 * k])), y = static_cast<int>(std::floor(lm[2 * k + 1]));
        marked += PixelAt(out, kW, x, y) == green ? 1 : 0;
    }
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const Rgba got = PixelAt(out, kW, x, y);
            coloured += got == green ? 1 : 0;
            // Distance from the pixel's centre to the nearest landmark, taken as the larger of the
            // x and y offsets because the tolerated area is a square. With a landmark at x = 50.0,
            // pixel 52 is 2.5 away and may change, while pixel 53 is 3.5 away and must not.
            float nearest = 1e9f;
            for (int k = 0; k < kFaceLandmarkCount; ++k)
                nearest = std::min(nearest, std::max(std::fabs(x + 0.5f - lm[2 * k]), std::fabs(y + 0.5f - lm[2 * k + 1])));
            if (nearest > 2.5f && got != PixelAt(frame, kW, x, y)) ++strayChanged;
        }
    EXPECT_EQ(marked, kFaceLandmarkCount) << "every landmark's pixel carries the colour";
    EXPECT_EQ(strayChanged, 0) << "nothing changes away from the landmarks";
    // Allows 4 x 4 pixels per landmark, 77 * 16 = 1232 in all. This is tighter than the distance
    // check, which alone would let a mark grow to 6 x 6 pixels; overlapping marks only lower the
    // count.
    EXPECT_LE(coloured, kFaceLandmarkCount * 16);

    // The clone draws in the same colour but takes none of the base settings.
    PartDict configured(PartKeys{{"ORGBA", "100, 255, 0, 0, 255"}, {"Layer", "9"}});
    MakeupPointPart red;
    red.ReadConfig(configured.Dict());
    std::unique_ptr<MakeupPart> copy = red.Clone();
    // The source was configured with layer 9, so 127 shows that the setting was not carried over.
    // The colour was: 255 in the config reads back as 1.0. The pass exists although Prepare was
    // called on neither object.
    EXPECT_EQ(copy->Layer(), 127);
    EXPECT_FLOAT_EQ(static_cast<MakeupPointPart*>(copy.get())->Colour()[0], 1.0f);
    EXPECT_NE(static_cast<MakeupPointPart*>(copy.get())->Pass(), nullptr);
}

// Compares the picture with a bilinear lookup on the CPU. Fitting the width would give a height of
// 50 * 96 / 100 = 48, too little for 64 rows, so the height is fitted instead: the width becomes
// 100 * 64 / 50 = 128, and (128 - 96) / 2 = 16 columns are cut off on each side.
TEST_F(FacePartsGLTest, FigurePartShowsThePictureBehindThePerson) {
    // 96 x 64 frame, 100 x 50 picture: sh = 48 < 64, so sw = 128 and dx = 16; the picture's
    // columns 12.5..87.5 span the frame. Person: the right quarter.
    constexpr int kW = 96, kH = 64;
    constexpr double kPersonFrom = 0.75;
    // The mask's edge falls at column 72 and is soft once the 64-pixel mask is scaled to the
    // frame, so columns 68 to 75 are left out of both comparisons.
    constexpr double kMargin = 4.0;
    int mw = 0, mh = 0;
    std::unique_ptr<uint8_t[]> picture = LoadImagePixels(kStripes, &mw, &mh);
    ASSERT_TRUE(picture);
    ASSERT_EQ(mw, 100);
    const Pixels material(picture.get(), picture.get() + static_cast<size_t>(mw) * mh * 4);

    const Pixels frame = StillFrame(kW, kH);
    FrameScene scene(frame, kW, kH);
    PartDict dict(PartKeys{{"IsUseImage", "1"}, {"Path", kStripes}});
    MakeupFigurePart part;
    part.ReadConfig(dict.Dict());
    part.Prepare();
    ASSERT_NE(part.MaterialTexture(), 0u);
    scene.Suit().SetParts({&part}, SuitFlags{});
    // Has to run before the segmentation is installed below, because it checks the case without
    // one.
    EXPECT_EQ(scene.Render({}, 40.0f), frame) << "no segmentation: nothing drawn";

    InstalledSegmentation segmentation(PersonRightOf(64, 64, kPersonFrom), 64, 64);
    const Pixels out = scene.Render({}, 40.0f);
    int person = 0, background = 0, red = 0, green = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double cx = x + 0.5;
            const Rgba got = PixelAt(out, kW, x, y);
            if (cx > kPersonFrom * kW + kMargin) {
                person = std::max(person, Diff(got, PixelAt(frame, kW, x, y)));
            } else if (cx < kPersonFrom * kW - kMargin) {
                // Maps a frame pixel centre into the scaled picture: x = 0 gives u = 16.5 / 128 =
                // 0.129, which is about picture column 12.9.
                const double u = (16.0 + cx) / 128.0, v = (y + 0.5) / kH;
                Rgba want;
                for (int c = 0; c < 4; ++c) want[c] = static_cast<uint8_t>(std::lround(Bilinear(material, mw, mh, u, v, c)));
                background = std::max(background, Diff(got, want));
                // Exact equality leaves out columns blended with the neighbouring stripe. Dividing
                // the total by kH later gives whole red columns per row: 25 columns over 64 rows
                // are 1600 pixels, so 25.
                red += got == Rgba{255, 0, 0, 255} ? 1 : 0;
                green += got == Rgba{0, 255, 0, 255} ? 1 : 0;
            }
        }
    EXPECT_LE(person, 1) << "the person stays";
    EXPECT_LE(background, 2) << "the background shows the cover-scaled picture";
    // Red spans picture columns 12.5..33, i.e. frame x < 26.2 (a stretched picture would
    // give 31.7): about 26 columns minus the blended edge column.
    EXPECT_NEAR(red / kH, 25, 1);
    EXPECT_GT(green, 0);

    // Hidden: nothing drawn, and the frame index does not move.
    part.SetVisible(false);
    // The segmentation is still installed here, so the unchanged frame comes from the visibility
    // flag alone.
    EXPECT_EQ(scene.Render({}, 40.0f), frame);
}

TEST_F(FacePartsGLTest, FigurePartMatchesTheMixOfPictureAndFrameOverTheWholeFrame) {
    // Every pixel, the person's soft edge included, against the mix computed on the CPU
    // from the frame, the part's picture and the processed mask (both read back):
    // inside R out = mix(picture at the cover mapping, frame, mask), outside R the frame.
    const std::string dir = TestFolder("figure_mix");
    // Blue rises with x, red falls with y and green forms a checker, so a shift, flip or wrong
    // scale changes the colours. The values stay within a byte: blue reaches 238 and red goes down
    // to 77. OpenCV stores the channels as blue, green, red.
    cv::Mat bgr(90, 120, CV_8UC3);
    for (int y = 0; y < bgr.rows; ++y)
        for (int x = 0; x < bgr.cols; ++x)
            bgr.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x * 2), static_cast<uchar>((x / 5 + y / 5) % 2 * 200),
                                                static_cast<uchar>(255 - y * 2));
    const std::string still = dir + "/picture.png";
    ASSERT_TRUE(cv::imwrite(still, bgr));
    const std::string sheet = WriteSheet(dir, "loop", {{250, 200, 10}, {10, 60, 250}});
    // The 120 x 90 picture is narrower in shape than the landscape frame and wider than the
    // portrait one, so covering cuts rows in the first case and columns in the second. The third
    // case shows that the mapping follows the render rectangle and not the frame.
    struct Case {
        const char* name;
        int width, height;
        PartKeys keys;
        RectF render;  // empty: the frame
    } cases[] = {
        {"still image over a landscape frame", 160, 90, {{"IsUseImage", "1"}, {"Path", still}}, RectF{}},
        {"still image over a portrait frame", 90, 160, {{"IsUseImage", "1"}, {"Path", still}}, RectF{}},
        {"still image over part of the frame", 160, 90, {{"IsUseImage", "1"}, {"Path", still}},
         RectF{20.0f, 10.0f, 100.0f, 60.0f}},
        {"sequence", 160, 90, {{"VideoType", "2"}, {"VideoCirclePath", sheet}, {"VideoCircleInfo", SheetInfo(2)}},
         RectF{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int kW = c.width, kH = c.height;
        const Pixels frame = Checker(kW, kH, 5, {200, 30, 60, 255}, {40, 220, 120, 255});
        FrameScene scene(frame, kW, kH);
        // GetRenderRect reads this same global state further down, so the expected image is built
        // from the rectangle set here.
        if (c.render.width > 0.0f) GlobalStateService::getInstance()->renderRect = c.render;
        PartDict dict(c.keys);
        MakeupFigurePart part;
        part.ReadConfig(dict.Dict());
        part.Prepare();
        scene.Suit().SetParts({&part}, SuitFlags{});
        InstalledSegmentation segmentation(PersonEllipse(64, 64, 0.45, 0.55, 0.3, 0.4), 64, 64);
        ASSERT_TRUE(segmentation.State().IsUsable());
        const Pixels out = scene.Render({}, 40.0f);
        ASSERT_NE(part.MaterialTexture(), 0u);

        const int mw = part.MaterialWidth(), mh = part.MaterialHeight();
        // Read back after the render, so that a sequence is compared using the picture the part
        // holds at that point.
        const Pixels picture = ReadTexture(part.MaterialTexture(), mw, mh);
        const GLuint mask = segmentation.State().UsableMask();
        int sw = 0, sh = 0;
        ASSERT_TRUE(TextureSize(mask, &sw, &sh));
        const Pixels maskPixels = ReadTexture(mask, sw, sh);
        const RectF R = GlobalStateService::getInstance()->GetRenderRect();
        // Four u, v pairs. The lookup below takes u from the first and second corners and v from
        // the first and third. A centred cover of the 160 x 90 frame scales the picture to 160 x
        // 120, so v would span 15 / 120 = 0.125 to 0.875.
        float uv[8];
        ASSERT_TRUE(MakeupFigurePart::CoverTexCoords(R.width, R.height, float(mw), float(mh), uv));
        Pixels want(frame);
        int person = 0, background = 0, exact = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const double cx = x + 0.5, cy = y + 0.5;
                // Pixels outside the rectangle keep the frame's value that want started with, and
                // CompareBytes still checks them. For the 100 x 60 rectangle at (20, 10), columns
                // 20 to 119 and rows 10 to 69 are computed.
                if (cx < R.x || cx > R.x + R.width || cy < R.y || cy > R.y + R.height) continue;
                // The mask is stretched over the whole frame, whereas the picture coordinates
                // below are relative to R. Using R for both would shift the person in the partial
                // case.
                const double m = Bilinear(maskPixels, sw, sh, cx / kW, cy / kH, 0) / 255.0;
                const double u = uv[0] + (uv[2] - uv[0]) * (cx - R.x) / R.width;
                const double v = uv[1] + (uv[5] - uv[1]) * (cy - R.y) / R.height;
                const size_t i = (static_cast<size_t>(y) * kW + x) * 4;
                for (int ch = 0; ch < 4; ++ch) {
                    const double g = Bilinear(picture, mw, mh, u, v, ch);
                    // A mask of 1 keeps the frame and 0 shows the picture. With g = 200, a frame
                    // value of 40 and m = 0.25, the result is 200 - 160 * 0.25 = 160.
                    want[i + ch] = ToByte255(g + (frame[i + ch] - g) * m);
                }
                if (m == 0.0 || m == 1.0) {  // all background or all person: no blend at all
                    ++(m == 0.0 ? background : person);
                    exact += std::equal(&out[i], &out[i] + 4, &want[i]) ? 1 : 0;
                }
            }
        const ByteDifference d = CompareBytes(out, want);
        EXPECT_LE(d.mean, 0.1) << "p99 " << d.p99 << ", max " << d.max;
        EXPECT_LE(d.p99, 1) << "mean " << d.mean << ", max " << d.max;
        EXPECT_LE(d.max, 2) << "mean " << d.mean << ", p99 " << d.p99;
        // Both regions must hold more than a twentieth of the frame, 720 pixels at 160 x 90.
        // Without this the ratio check below would pass on an empty count.
        EXPECT_GT(person, kW * kH / 20);
        EXPECT_GT(background, kW * kH / 20);
        EXPECT_GE(exact, (person + background) * 99 / 100) << "outside the soft edge the pixels are the picture's "
                                                               "or the frame's";
    }
}

// Runs the same scene for both mask types. Type 0 must request the inverse mask and draw with a
// texture other than the plain mask; type 1 must do neither. The material has to cover the person
// and leave the background alone in both cases.
TEST_F(FacePartsGLTest, FabbyAnimatedPartDrawsOverThePersonOnly) {
    constexpr int kW = 80, kH = 60;
    constexpr double kPersonFrom = 0.5;
    constexpr double kMargin = 5.0;
    const std::string dir = TestFolder("fabby");
    const std::string sheet = WriteSheet(dir, "glow", {{255, 0, 255}, {0, 255, 255}});
    const Pixels frame = StillFrame(kW, kH);
    struct Case {
        const char* maskType;
        bool blurredMask;
    } cases[] = {{"0", true}, {"1", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("FabbyMaskType ") + c.maskType);
        FrameScene scene(frame, kW, kH);
        SyntheticFace face(0.04f, 10.0f, 2.0f, kW, kH);
        PartDict dict(PartKeys{{"FabbyMaskType", c.maskType}, {"FilterType", "2"}, {"LocateMethod", "11"},
                               {"VideoType", "2"}, {"VideoCirclePath", sheet}, {"VideoCircleInfo", SheetInfo(2)},
                               {"LoopMode", "1"}});
        MakeupFabbyAnimatedPart part;
        part.ReadConfig(dict.Dict());
        part.Prepare();
        EXPECT_TRUE(part.NeedMask()) << "the drawing pass takes a mask";
        scene.Suit().SetParts({&part}, SuitFlags{});
        auto state = GlobalStateService::getInstance();
        EXPECT_TRUE(state->needsMask);
        EXPECT_EQ(state->needsInverseMask, c.blurredMask);

        // Without segmentation nothing is drawn, but the animation clock runs.
        EXPECT_EQ(scene.Render({face.Get()}, 0.0f), frame);
        // A step of 50 moves the animation to frame 1. The later render uses a step of 0, so the
        // frame stays at 1 and the person is expected in the sheet's second colour.
        scene.Render({face.Get()}, 50.0f);
        EXPECT_EQ(part.CurrentFrame(), 1);

        InstalledSegmentation segmentation(PersonRightOf(64, 64, kPersonFrom), 64, 64);
        const Pixels out = scene.Render({face.Get()}, 0.0f);
        ASSERT_NE(part.LastMask(), 0u);
        EXPECT_EQ(part.LastMask() != segmentation.State().UsableMask(), c.blurredMask);
        int person = 0, background = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const double cx = x + 0.5;
                const Rgba got = PixelAt(out, kW, x, y);
                // The person starts at column 40, and columns 35 to 44 are skipped because the
                // mask's soft edge blends the two images there.
                if (cx > kPersonFrom * kW + kMargin) {
                    person = std::max(person, Diff(got, Rgba{0, 255, 255, 255}));  // frame 1 of the sheet
                } else if (cx < kPersonFrom * kW - kMargin) {
                    background = std::max(background, Diff(got, PixelAt(frame, kW, x, y)));
                }
            }
        EXPECT_LE(person, 2) << "the animation frame covers the person";
        EXPECT_LE(background, 1) << "the background stays";
        // The suit was given a raw pointer to part, and part is destroyed before scene because it
        // is declared later.
        scene.Suit().Clear();
    }
}

TEST_F(FacePartsGLTest, FabbyAnimatedPartWithThePlainMaskNeedsNoBlurredMask) {
    // A type-1 part draws with the plain mask although the segmentation state made no
    // inverse mask; a type-0 part draws with its own blurred mask.
    constexpr int kW = 32, kH = 24;
    const std::string sheet = WriteSheet(TestFolder("fabby_plain"), "glow", {{255, 255, 0}});
    const Pixels frame = StillFrame(kW, kH);
    FrameScene scene(frame, kW, kH);
    SyntheticFace face(0.02f, 5.0f, 1.0f, kW, kH);
    PartDict dict(PartKeys{{"FabbyMaskType", "1"}, {"FilterType", "2"}, {"LocateMethod", "11"}, {"VideoType", "2"},
                           {"VideoCirclePath", sheet}, {"VideoCircleInfo", SheetInfo(1)}, {"LoopMode", "1"}});
    MakeupFabbyAnimatedPart part;
    part.ReadConfig(dict.Dict());
    part.Prepare();
    scene.Suit().SetParts({&part}, SuitFlags{});
    // The mask is 255 everywhere, so the whole frame counts as person and checking the centre
    // pixel is enough.
    InstalledSegmentation segmentation(std::vector<uint8_t>(16 * 16, 255), 16, 16);
    // Fixes the precondition: if an inverse mask existed, the draw below would not show that the
    // plain one is sufficient.
    ASSERT_EQ(segmentation.State().UsableInverseMask(), 0u);
    const Pixels out = scene.Render({face.Get()}, 0.0f);
    // The parentheses around Rgba are needed because the preprocessor would split the macro's
    // arguments at the commas inside the braces.
    EXPECT_EQ(PixelAt(out, kW, kW / 2, kH / 2), (Rgba{255, 255, 0, 255}));
}

TEST_F(FacePartsGLTest, FabbyAnimatedDepthMaskSamplesTheLowerHalf) {
    // FilterType 200: the frame's lower half (blue) goes behind the person; the upper
    // half (red) is never sampled.
    constexpr int kW = 64, kH = 48;
    constexpr double kPersonFrom = 0.5, kMargin = 5.0;
    const std::string dir = TestFolder("fabby_depth");
    cv::Mat split(8, 8, CV_8UC4, cv::Scalar(0, 0, 255, 255));              // red (BGRA)
    split(cv::Rect(0, 4, 8, 4)).setTo(cv::Scalar(255, 0, 0, 255));         // lower half blue
    // The file is split0.png while the part is given split.png: the frame's number goes between
    // the name and the extension.
    cv::imwrite(dir + "/split0.png", split);
    const Pixels frame = StillFrame(kW, kH);
    FrameScene scene(frame, kW, kH);
    SyntheticFace face(0.03f, 8.0f, 2.0f, kW, kH);
    PartDict dict(PartKeys{{"FabbyMaskType", "1"}, {"FilterType", "200"}, {"LocateMethod", "11"}, {"VideoType", "2"},
                           {"VideoCirclePath", dir + "/split.png"}, {"VideoCircleInfo", SheetInfo(1)},
                           {"LoopMode", "1"}});
    MakeupFabbyAnimatedPart part;
    part.ReadConfig(dict.Dict());
    part.Prepare();
    scene.Suit().SetParts({&part}, SuitFlags{});
    InstalledSegmentation segmentation(PersonRightOf(64, 64, kPersonFrom), 64, 64);
    const Pixels out = scene.Render({face.Get()}, 0.0f);
    int person = 0, background = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double cx = x + 0.5;
            const Rgba got = PixelAt(out, kW, x, y);
            // The roles are the reverse of FilterType 2: the person keeps the frame and the
            // background takes the material. Row y samples picture row position 4 + (y + 0.5) /
            // 12, and red stops bleeding in at 4.5, the centre of row 4. Row 5 gives 4.46 and is
            // still mixed; row 6, which is kH / 8, gives 4.54 and is pure blue.
            if (cx > kPersonFrom * kW + kMargin) person = std::max(person, Diff(got, PixelAt(frame, kW, x, y)));
            // Lower half of an 8-row picture: rows 4..7, sampled over v 0.5..1; the red
            // row 3 bleeds into the first rows of the frame through linear filtering.
            else if (cx < kPersonFrom * kW - kMargin && y >= kH / 8)
                background = std::max(background, Diff(got, Rgba{0, 0, 255, 255}));
        }
    EXPECT_LE(person, 1) << "the person hides the material";
    EXPECT_LE(background, 1) << "only the lower half of the frame is shown";
}

}  // namespace
}  // namespace Orvix::Test
