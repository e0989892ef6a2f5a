// The layers under and over the makeup: foundation, the eraser between passes 3 and 4,
// and the beauty slider's mix written back into the beautification's image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "PhotoRenderTestUtil.h"

namespace Orvix::Test {
namespace {

class BaseLayersGLTest : public PhotoRenderGLTest {};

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
    EXPECT_LT(e[2], c[2] - 20);
}

TEST_F(BaseLayersGLTest, EraserRestoresThePictureBeforeMakeupButNotLaterPositions) {
    SyntheticPhoto photo(1, 200);
    Start(photo);
    Put(BlueKeys(8, 0, "0, 0, 1000, 1500"), 0, kPositionContour);       // pass 2: everything
    Put(BlueKeys(10, 1, "0, 0, 250, 250"), 0, kPositionAfterMakeup);    // pass 4: 50 x 50
    Pixels mask(static_cast<size_t>(photo.width) * photo.height * 4, 0);
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width / 2; ++x)
            for (int c = 0; c < 4; ++c) mask[(static_cast<size_t>(y) * photo.width + x) * 4 + c] = 255;
    mRenderer->SetEraserMaskTexture(Texture(mask, photo.width, photo.height));
    const Pixels out = RenderOnce();
    for (int y = 0; y < photo.height; y += 7)
        for (int x = 0; x < photo.width; x += 7) {
            const auto got = At(out, photo.width, x, y);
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
    EXPECT_EQ(ReadTexture(mixed, photo.width, photo.height), image);
    int worst = 0;
    for (size_t i = 0; i < image.size(); ++i) {
        const int expect = static_cast<int>(photo.photo[i] * 0.7 + tuned[i] * 0.3 + 0.5);
        worst = std::max(worst, std::abs(image[i] - expect));
    }
    EXPECT_LE(worst, 1);
}

}  // namespace
}  // namespace Orvix::Test
