// Placed overlays, the watermark and the eye-region patches on a synthetic photo.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <filesystem>
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "PhotoRenderTestUtil.h"

namespace Orvix::Test {
namespace {

// Renders placed parts over a synthetic photo and compares the output with the untouched photo
// pixel by pixel, without tolerance. Each test starts the renderer, puts a part whose type and
// operation decide where it lands, and renders once or again after a change of state. CountChanged
// counts the differing pixels among those its predicate selects, so a test can demand that nothing
// changed outside an area; it reads mPhoto, which must be set by then.
class OverlayGLTest : public PhotoRenderGLTest {
protected:
    int CountChanged(const Pixels& out, const std::function<bool(int, int)>& where) {
        int changed = 0;
        for (int y = 0; y < mPhoto->height; ++y)
            for (int x = 0; x < mPhoto->width; ++x)
                if (where(x, y) && At(out, mPhoto->width, x, y) != At(mPhoto->photo, mPhoto->width, x, y))
                    ++changed;
        return changed;
    }
};

// The rectangle is given in units of a 1000 x 1500 design, not in photo pixels. The colour is blue
// at full opacity, so a white material comes out pure blue.
Keys Overlay(int muType, int operation, const std::string& rect, const std::string& path) {
    return {{"FilterType", "1"}, {"Path", path}, {"ORGBA", "100, 0, 0, 255, 255"},
            {"Rectangle", rect}, {"MUType", std::to_string(muType)},
            {"Operation", std::to_string(operation)}};
}

TEST_F(OverlayGLTest, OverlayCoversItsPlacedRectangleOnly) {
    SyntheticPhoto photo(1, 200);  // 200 x 300
    Start(photo);
    // x = 250 / 1000 x 200 = 50, y = 300 / 1500 x 300 = 60, 100 x 60 pixels.
    Put(Overlay(10, 0, "250, 300, 500, 300", WhiteMaterial()), 0, kPositionDecoration);
    const Pixels out = RenderOnce();
    for (int y = 0; y < photo.height; ++y)
        for (int x = 0; x < photo.width; ++x) {
            // The upper bounds are exclusive: columns 50 to 149 and rows 60 to 119 are covered,
            // while column 150 and row 120 must still show the photo.
            const bool in = x >= 50 && x < 150 && y >= 60 && y < 120;
            const auto got = At(out, photo.width, x, y);
            if (in) {
                ASSERT_EQ(got[0], 0) << x << "," << y;
                ASSERT_EQ(got[2], 255) << x << "," << y;
            } else {
                ASSERT_EQ(got, At(photo.photo, photo.width, x, y)) << x << "," << y;
            }
        }
}

TEST_F(OverlayGLTest, WatermarkIsDrawnInChineseOnlyWhenTheMarkIsOn) {
    SyntheticPhoto photo(1, 200);
    Start(photo);
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    cv::imwrite((dir / "ov_photo_mark_zh.png").string(),
                cv::Mat(8, 8, CV_8UC4, cv::Scalar(255, 255, 255, 255)));
    // The part names the English image, which does not exist.
    Put(Overlay(12, 1, "0, 0, 500, 500", (dir / "ov_photo_mark_en.png").string()), 0,
        kPositionWaterMark);
    // This reports that a watermark part is stored, whether or not it will be drawn; the mark is
    // still off here.
    EXPECT_TRUE(mRenderer->HasWatermarkPart());
    Pixels out = RenderOnce();
    EXPECT_EQ(out, photo.photo);  // mark off: the watermark part draws nothing
    // Switching the mark on takes effect at the next render, without putting the part again. The
    // material then comes from the file ending in zh, the only one this test writes.
    mRenderer->SetLanguageMark(true);
    out = RenderOnce();
    // Operation 1: 100 x 100 at the origin.
    EXPECT_EQ(At(out, photo.width, 50, 50)[2], 255);
    EXPECT_EQ(At(out, photo.width, 150, 150), At(photo.photo, photo.width, 150, 150));
}

TEST_F(OverlayGLTest, EyePatchesStayAroundThePupils) {
    SyntheticPhoto photo(1, 240);
    Start(photo);
    Put({{"FilterType", "1"}, {"Path", WhiteMaterial()}, {"ORGBA", "100, 255, 255, 255, 255"},
         {"MUType", "3"}, {"Operation", "5"}},
        0, kPositionContact);
    const Pixels out = RenderOnce();
    const auto& lm = photo.landmarks[0];
    const float r = photo.width * 0.03f;
    // The radius around each eye that may change. For a photo 240 wide r is 7.2, so the half sides
    // are 18.5 and 15.1, the half diagonal is 23.9, and two pixels of margin make about 25.9.
    const float reach = std::hypot(1.2f * 2.1f * r + 0.05f * r, 2.1f * r) + 2.0f;
    EXPECT_EQ(CountChanged(out,
                           [&](int x, int y) {
                               // Landmarks are stored as x, y pairs, and the half pixel moves the
                               // test to the pixel's centre. A pixel within reach of either eye is
                               // left out of the count.
                               for (int l : {59, 69})
                                   if (std::hypot(x + 0.5f - lm[2 * l], y + 0.5f - lm[2 * l + 1]) <= reach)
                                       return false;
                               return true;
                           }),
              0);
    // At makeup alpha 0 the patch has no strength and nothing changes.
    Put({{"FilterType", "1"}, {"Path", WhiteMaterial()}, {"ORGBA", "100, 255, 255, 255, 255"},
         {"MUType", "3"}, {"Operation", "5"}},
        0, kPositionContact, 0);
    EXPECT_EQ(RenderOnce(), photo.photo);
}

}  // namespace
}  // namespace Orvix::Test
