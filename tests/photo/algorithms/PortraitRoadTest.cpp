// The photo road on the real portrait: detection with 106 landmarks, the dense face, then
// the beautification. Skipped without the fetched networks and picture.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "face/InterFMPoint3_0.h"
#include "photo/algorithms/BeautyTestUtil.h"
#include "photo/algorithms/FaceBeautyMakeupV3_1.h"
#include "photo/algorithms/StillImageFaceDetector.h"
#include "tracking/TrackingMedia.h"

namespace {

using namespace Orvix;
using namespace Orvix::Test;
namespace fs = std::filesystem;

// Takes one picture through detection, the dense face and the beautification in turn, with checks
// at each hand-over. The detector reads the BGRA mat, while the beautification gets a separate
// RGBA mat and changes it in place. Between them stands the face info, which the test fills by
// hand from the detector's box, landmarks and eye radii and from the dense points. The checks
// after the run sample the picture around one dense point, so they lean on the earlier steps
// having placed the points well.
constexpr const char* kPortrait = "media/facedetect/grace_hopper_512x512.jpg";

TEST(PortraitRoadTest, DetectBuildTheDenseFaceAndBeautify) {
    OV_SKIP_WITHOUT(StillImageFaceDetector::kDetectorModel, StillImageFaceDetector::kAlignerModel, kPortrait);
    const cv::Mat bgr = cv::imread(RepoPath(kPortrait), cv::IMREAD_COLOR);
    ASSERT_FALSE(bgr.empty());
    cv::Mat bgra;
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    StillImageFaceDetector detector;
    detector.SetModelRoot(OV_SOURCE_ROOT);
    detector.Init();
    ASSERT_EQ(detector.Detect(bgra.data, bgra.cols, bgra.rows), 1);
    ASSERT_TRUE(detector.RefineEyeCentres(bgra.data, bgra.cols, bgra.rows));
    ASSERT_EQ(detector.FaceCount(), 1);

    // The view's part: RGBA, dense face, face info.
    cv::Mat rgba;
    cv::cvtColor(bgra, rgba, cv::COLOR_BGRA2RGBA);
    CInterFMPoint3_0 dense;
    dense.Run(detector.Landmarks(0), 1, 106);
    // A fatal check, because the copy loop below reads this block for all 310 points.
    ASSERT_NE(dense.Block(0), nullptr);
    auto info = std::make_unique<StillImageFaceInfo>();
    SetBeautyDefaults(&info->beautyParams, false);
    info->faceCount = 1;
    StillImageFaceRecord& r = info->faces[0];
    const float* box = detector.FaceBox(0);
    r.faceBox = nuvik::OvRectI(static_cast<int>(box[0]), static_cast<int>(box[1]), static_cast<int>(box[2]),
                               static_cast<int>(box[3]));
    for (int k = 0; k < 310; ++k) {
        r.densePoints[k][0] = dense.Block(0)->dense.points[k].x;
        r.densePoints[k][1] = dense.Block(0)->dense.points[k].y;
    }
    // Landmarks are a flat x, y array: entries 118 and 119 are point 59, entries 138 and 139 point
    // 69.
    r.firstPupil[0] = detector.Landmarks(0)[118];
    r.firstPupil[1] = detector.Landmarks(0)[119];
    r.firstPupilRadius = detector.FirstEyeRadius(0);
    r.secondPupil[0] = detector.Landmarks(0)[138];
    r.secondPupil[1] = detector.Landmarks(0)[139];
    r.secondPupilRadius = detector.SecondEyeRadius(0);
    // The dense face lies on the face: its outline inside the picture, around the box.
    for (int k = 80; k <= 107; ++k) {
        // With a box starting at x = 100 and 200 wide, the outline may lie between 40 and 360.
        EXPECT_GT(r.densePoints[k][0], box[0] - 0.3f * box[2]) << k;
        EXPECT_LT(r.densePoints[k][0], box[0] + 1.3f * box[2]) << k;
    }

    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/ov_road_XXXXXX";
    const std::string root = mkdtemp(pattern);
    fs::create_directories(root + "/Overlay");
    cv::Mat table(256, 256, CV_8UC3);
    for (int u = 0; u < 256; ++u) {
        for (int v = 0; v < 256; ++v) {
            // The row u picks the branch: dark rows multiply, bright rows screen. For example u =
            // 64, v = 255 gives 128, and u = 192, v = 128 gives 255 - 62 = 193 in integer
            // division.
            const int o = u < 128 ? 2 * u * v / 255 : 255 - 2 * (255 - u) * (255 - v) / 255;
            table.at<cv::Vec3b>(u, v) = cv::Vec3b(static_cast<uint8_t>(o), static_cast<uint8_t>(o), static_cast<uint8_t>(o));
        }
    }
    cv::imwrite(root + "/Overlay/PSOverlay.png", table);
    FaceBeautyMakeupV3_1 beauty;
    beauty.SetResourceRoot(root);
    // Run overwrites the pixels, so the comparison at the end needs this copy taken first.
    const std::vector<uint8_t> before(rgba.data, rgba.data + rgba.total() * 4);
    ASSERT_TRUE(beauty.Run(rgba.data, rgba.cols, rgba.rows, info.get()));
    fs::remove_all(root);

    // Skin colour of a face: red above green above blue.
    EXPECT_GT(beauty.faceSkinR[0], beauty.faceSkinG[0]);
    EXPECT_GT(beauty.faceSkinG[0], beauty.faceSkinB[0]);
    EXPECT_GE(beauty.suggestLevel, 0);
    EXPECT_LE(beauty.suggestLevel, 100);
    // The face mask covers the cheek and not the picture's corner.
    ASSERT_NE(beauty.faceMasks[0], nullptr);
    // The point is in picture pixels and indexes the mask directly, which holds only while the
    // mask has the picture's scale.
    const int cx = static_cast<int>(r.densePoints[135][0]), cy = static_cast<int>(r.densePoints[135][1]);
    EXPECT_GT(beauty.faceMasks[0][cy * beauty.workWidth + cx], 128);
    EXPECT_EQ(beauty.faceMasks[0][5 * beauty.workWidth + 5], 0);
    // The cheek is smoother than before: less difference between neighbours.
    const auto roughness = [&](const uint8_t* img) {
        double sum = 0;
        for (int y = cy - 10; y < cy + 10; ++y) {
            for (int x = cx - 10; x < cx + 10; ++x) {
                sum += std::abs(img[(static_cast<size_t>(y) * rgba.cols + x) * 4 + 1] -
                                img[(static_cast<size_t>(y) * rgba.cols + x + 1) * 4 + 1]);
            }
        }
        return sum;
    };
    EXPECT_LT(roughness(rgba.data), roughness(before.data()));
}

}  // namespace
