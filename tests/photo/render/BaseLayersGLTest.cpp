// The layers under and over the makeup: foundation, the eraser between passes 3 and 4,
// and the beauty slider's mix written back into the beautification's image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "PhotoRenderTestUtil.h"

namespace Orvix::Test {
namespace {

// Renders synthetic photos with a flat blue material, so that each pixel tells whether makeup
// covered it, was erased or never reached it. A test calls Start with a photo, adds parts with
// Put, sets the renderer's options and then reads back RenderOnce. The beauty mix is the
// exception: it calls the renderer directly and compares the result with the working image in
// mBeauty.
class BaseLayersGLTest : public PhotoRenderGLTest {};

// The rectangle is given for a picture 1000 units wide: on a 200-pixel photo the scale is 0.2, so
// a side of 250 covers 50 pixels. Where the blue covers fully, a pixel reads red 0 and blue 255.
Keys BlueKeys(int muType, int operation, const std::string& rect) {
    return {{"FilterType", "1"}, {"Path", WhiteMaterial()}, {"ORGBA", "100, 0, 0, 255, 255"},
            {"Rectangle", rect}, {"LocateMethod", "2"}, {"MUType", std::to_string(muType)},
            {"Operation", std::to_string(operation)}};
}

TEST_F(BaseLayersGLTest, FoundationCoversSkinAndSparesTheEyes) {
    SyntheticPhoto photo(1, 400);
    Start(photo);
    Put(BlueKeys(0, 0, "0, 0, 1000, 1500"), 0, kPositionFoundation);
    const Pixels out = RenderOnce();
    const FacePoint cheek = photo.Dense(0)[120];
    const auto& lm = photo.landmarks[0];
    const auto c = At(out, photo.width, int(cheek.x), int(cheek.y));
    const auto e = At(out, photo.width, int(lm[2 * 59]), int(lm[2 * 59 + 1]));
    EXPECT_EQ(c[2], 255);
    EXPECT_EQ(c[0], 0);
    // With the cheek at 255 the eye centre must stay below 235 in blue, a margin well beyond
    // rounding.
    EXPECT_LT(e[2], c[2] - 20);
}

TEST_F(BaseLayersGLTest, EraserRestoresThePictureBeforeMakeupButNotLaterPositions) {
    SyntheticPhoto photo(1, 200);
    Start(photo);
    Put(BlueKeys(8, 0, "0, 0, 1000, 1500"), 0, kPositionContour);       // pass 2: everything
    Put(BlueKeys(10, 1, "0, 0, 250, 250"), 0, kPositionAfterMakeup);    // pass 4: 50 x 50
    // Only the left half is set, in all four channels; the right half stays zero and so keeps its
    // makeup.
    Pixels mask(static_cast<size_t>(photo.width) * photo.height * 4, 0);
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width / 2; ++x)
            for (int c = 0; c < 4; ++c) mask[(static_cast<size_t>(y) * photo.width + x) * 4 + c] = 255;
    mRenderer->SetEraserMaskTexture(Texture(mask, photo.width, photo.height));
    const Pixels out = RenderOnce();
    // Steps of 7 give samples at 49 and 56 and at 98 and 105, so none falls on the first pixel
    // past the edges at 50 and 100.
    for (int y = 0; y < photo.height; y += 7)
        for (int x = 0; x < photo.width; x += 7) {
            const auto got = At(out, photo.width, x, y);
            // This corner also lies in the erased half, so it has to be tested before the wider
            // condition.
            if (x < 50 && y < 50) {
                EXPECT_EQ(got[2], 255) << x << "," << y;  // drawn after the eraser
            } else if (x < photo.width / 2) {
                EXPECT_EQ(got, At(photo.photo, photo.width, x, y)) << x << "," << y;
            } else {
                EXPECT_EQ(got[2], 255) << x << "," << y;
                EXPECT_EQ(got[0], 0) << x << "," << y;
            }
        }
}

TEST_F(BaseLayersGLTest, BeautyMixIsWrittenIntoTheWorkingImage) {
    SyntheticPhoto photo(1, 100);
    Start(photo);
    Pixels tuned(photo.photo.size());
    for (size_t i = 0; i < tuned.size(); i += 4)
        tuned[i] = 200, tuned[i + 1] = 100, tuned[i + 2] = 50, tuned[i + 3] = 255;
    const GLuint mixed = mRenderer->MixBeautyAlpha(mPhotoTexture, Texture(tuned, photo.width, photo.height),
                                                   photo.width, photo.height, 30);
    ASSERT_NE(mixed, 0u);
    const Pixels& image = mBeauty->Image();
    // The mix exists twice, as the returned texture and as the bytes of the working image, and the
    // two must agree exactly.
    EXPECT_EQ(ReadTexture(mixed, photo.width, photo.height), image);
    int worst = 0;
    for (size_t i = 0; i < image.size(); ++i) {
        // At 30 % a photo value of 150 and a tuned value of 200 give 105 + 60 = 165. One step of
        // difference is allowed for rounding.
        const int expect = static_cast<int>(photo.photo[i] * 0.7 + tuned[i] * 0.3 + 0.5);
        worst = std::max(worst, std::abs(image[i] - expect));
    }
    EXPECT_LE(worst, 1);
}

TEST_F(BaseLayersGLTest, PointOverlayMarksTheDensePointsInGreen) {
    SyntheticPhoto photo(1, 200);
    Start(photo);
    mRenderer->SetShowPoints(true);
    const Pixels out = RenderOnce();
    for (int i : {0, 45, 98, 169}) {
        const FacePoint p = photo.Dense(0)[i];
        const auto got = At(out, photo.width, int(p.x), int(p.y));
        EXPECT_EQ(got[0], 0) << i;
        EXPECT_EQ(got[1], 255) << i;
        EXPECT_EQ(got[2], 0) << i;
    }
    // A pixel near the bottom-left corner, away from the points, shows that the overlay leaves the
    // rest of the picture alone.
    EXPECT_EQ(At(out, photo.width, 2, photo.height - 2), At(photo.photo, photo.width, 2, photo.height - 2));
}

TEST_F(BaseLayersGLTest, EditedPointsRebuildTheHalfFaceMask) {
    SyntheticPhoto photo(1, 160);
    Start(photo);
    Put(BlueKeys(8, 0, "0, 0, 1000, 1500"), 0, kPositionBeforeMakeup);
    mRenderer->SetHalfFace(0, true);
    // The first render comes before the points change, so that a mask built for the old position
    // would exist and could be wrongly reused.
    const Pixels before = RenderOnce();
    // The face moves 40 pixels down: the restored half moves with it.
    std::vector<float> moved = photo.landmarks[0];
    // Landmarks are stored as x, y pairs; the odd entries are the y values.
    for (size_t i = 1; i < moved.size(); i += 2) moved[i] += 40.0f;
    mRenderer->UpdateFacePoints(moved.data(), 0);
    const Pixels after = RenderOnce();
    EXPECT_NE(before, after);
    // The same face set up with the moved points from the start gives the same picture:
    // the half-face mask was rebuilt, not kept from the old points.
    SyntheticPhoto fresh(1, 160);
    // The points are moved before Start, so this renderer never sees the old position. The face
    // box moves down by the same 40 pixels.
    fresh.dense.UpdateFace(moved.data(), 0, fresh.width, fresh.height, kModel106, 0.0f, 40.0f,
                           160.0f, 240.0f);
    Start(fresh);
    // Part and half-face setting are the same as above, which leaves the way the points arrived as
    // the only difference between the two renders.
    Put(BlueKeys(8, 0, "0, 0, 1000, 1500"), 0, kPositionBeforeMakeup);
    mRenderer->SetHalfFace(0, true);
    EXPECT_EQ(RenderOnce(), after);
}

}  // namespace
}  // namespace Orvix::Test
