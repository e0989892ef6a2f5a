// Still-image face detection: 106 landmarks on the portrait (skipped without the fetched
// networks and picture), no face on a flat picture, the brow-pair equalisation and the
// pupil refinement on a synthetic eye.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "photo/algorithms/StillImageFaceDetector.h"
#include "tracking/FacePictures.h"
#include "tracking/TrackingMedia.h"

namespace {

using Orvix::StillImageFaceDetector;
using namespace Orvix::Test;

constexpr const char* kPortrait = "media/facedetect/grace_hopper_512x512.jpg";

float Dist(const float* l, int a, int b) { return std::hypot(l[2 * a] - l[2 * b], l[2 * a + 1] - l[2 * b + 1]); }

// An image file as BGRA pixels (empty on failure).
cv::Mat LoadBgra(const std::string& path) {
    const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    cv::Mat bgra;
    if (!bgr.empty()) cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    return bgra;
}

// A detector with the networks of the source tree.
void InitFromSourceTree(StillImageFaceDetector& detector) {
    detector.SetModelRoot(OV_SOURCE_ROOT);
    detector.Init();
}

TEST(StillImageFaceDetectorTest, PortraitGivesOneFaceWith106LandmarksInPlace) {
    OV_SKIP_WITHOUT(StillImageFaceDetector::kDetectorModel, StillImageFaceDetector::kAlignerModel, kPortrait);
    const cv::Mat bgra = LoadBgra(RepoPath(kPortrait));
    ASSERT_FALSE(bgra.empty());
    StillImageFaceDetector detector;
    InitFromSourceTree(detector);
    ASSERT_EQ(detector.Detect(bgra.data, bgra.cols, bgra.rows), 1);
    ASSERT_EQ(detector.FaceCount(), 1);
    ASSERT_TRUE(detector.RefineEyeCentres(bgra.data, bgra.cols, bgra.rows));

    const float* box = detector.FaceBox(0);
    const float* l = detector.Landmarks(0);
    ASSERT_GT(box[2], 100.0f);
    ASSERT_GT(box[3], 100.0f);
    const auto x = [&](int k) { return l[2 * k]; };
    const auto y = [&](int k) { return l[2 * k + 1]; };
    // Every landmark near the face box (the box is the detector's, the outline may leave it).
    for (int k = 0; k < 106; ++k) {
        EXPECT_GT(x(k), box[0] - 0.3f * box[2]) << k;
        EXPECT_LT(x(k), box[0] + 1.3f * box[2]) << k;
        EXPECT_GT(y(k), box[1] - 0.4f * box[3]) << k;
        EXPECT_LT(y(k), box[1] + 1.3f * box[3]) << k;
    }
    // Eye centres inside their eye's outline; brows above their eyes; the two eyes and the
    // two brows on opposite sides of the face.
    EXPECT_GT(x(59), std::min(x(51), x(55)));
    EXPECT_LT(x(59), std::max(x(51), x(55)));
    EXPECT_GT(x(69), std::min(x(61), x(65)));
    EXPECT_LT(x(69), std::max(x(61), x(65)));
    const float eyesY = (y(59) + y(69)) / 2;
    for (int k = 33; k <= 50; ++k) EXPECT_LT(y(k), eyesY) << "brow point " << k;
    EXPECT_GT(std::fabs(x(59) - x(69)), 0.25f * box[2]);
    const float brow1 = (x(33) + x(37)) / 2, brow2 = (x(42) + x(46)) / 2;
    EXPECT_EQ(brow1 < brow2, x(59) < x(69));
    // The pupils were located and are plausible for a 512-pixel portrait.
    EXPECT_GT(detector.FirstEyeRadius(0), 2.0f);
    EXPECT_LT(detector.FirstEyeRadius(0), 0.1f * box[2]);
    EXPECT_GT(detector.SecondEyeRadius(0), 2.0f);
    // Both brow pairs have one thickness.
    EXPECT_NEAR(Dist(l, 35, 40), Dist(l, 44, 48), 1e-3f);
}

TEST(StillImageFaceDetectorTest, FlatPictureHasNoFace) {
    std::vector<uint8_t> flat(320u * 240u * 4u, 128);
    StillImageFaceDetector detector;
    InitFromSourceTree(detector);
    EXPECT_EQ(detector.Detect(flat.data(), 320, 240), 1);
    EXPECT_EQ(detector.FaceCount(), 0);
    EXPECT_TRUE(detector.RefineEyeCentres(flat.data(), 320, 240));
    for (int k = 0; k < 212; ++k) ASSERT_EQ(detector.Landmarks(0)[k], 0.0f);
}

TEST(StillImageFaceDetectorTest, BadInputIsRefused) {
    StillImageFaceDetector detector;
    uint8_t px[4] = {};
    EXPECT_EQ(detector.Detect(nullptr, 10, 10), -1);
    EXPECT_EQ(detector.Detect(px, 0, 1), -1);
    EXPECT_EQ(detector.Detect(px, 1, -1), -1);
    EXPECT_FALSE(detector.RefineEyeCentres(nullptr, 10, 10));
    EXPECT_FALSE(detector.RefineEyeCentres(px, 1, 0));
    // Without Init there is no library object: a run finds nothing.
    EXPECT_EQ(detector.Detect(px, 1, 1), 1);
    EXPECT_EQ(detector.FaceCount(), 0);
}

TEST(StillImageFaceDetectorTest, BrowPairsGetTheMeanLength) {
    std::vector<float> l(212, 0.0f);
    const auto set = [&](int k, float x, float y) { l[2 * k] = x; l[2 * k + 1] = y; };
    set(35, 100, 100);  // length 20, vertical, midpoint (100, 110)
    set(40, 100, 120);
    set(44, 200, 100);  // length 30 along (3, 4)/5, midpoint (209, 112)
    set(48, 218, 124);
    StillImageFaceDetector detector;
    detector.SetFaces(1, std::vector<float>(4, 0.0f).data(), l.data());
    detector.EqualizeLandmarkPairs();
    const float* p = detector.Landmarks(0);
    EXPECT_NEAR(Dist(p, 35, 40), 25.0f, 1e-4f);
    EXPECT_NEAR(Dist(p, 44, 48), 25.0f, 1e-4f);
    EXPECT_NEAR((p[70] + p[80]) / 2, 100.0f, 1e-4f);
    EXPECT_NEAR((p[71] + p[81]) / 2, 110.0f, 1e-4f);
    EXPECT_NEAR(p[70], 100.0f, 1e-4f);  // direction kept
    EXPECT_NEAR((p[88] + p[96]) / 2, 209.0f, 1e-4f);
    EXPECT_NEAR((p[89] + p[97]) / 2, 112.0f, 1e-4f);
    EXPECT_NEAR((p[96] - p[88]) / 25.0f, 0.6f, 1e-4f);
    // A second run changes nothing; a pair of coincident points stays put.
    detector.EqualizeLandmarkPairs();
    EXPECT_NEAR(Dist(detector.Landmarks(0), 35, 40), 25.0f, 1e-4f);
    std::vector<float> same(212, 5.0f);
    detector.SetFaces(1, std::vector<float>(4, 0.0f).data(), same.data());
    detector.EqualizeLandmarkPairs();
    EXPECT_EQ(detector.Landmarks(0)[70], 5.0f);
}

// A BGRA picture of skin with a dark pupil at (cx, cy), and eye landmarks around it whose
// centre is off by a few pixels.
TEST(StillImageFaceDetectorTest, RefinementMovesTheEyeCentresOntoThePupils) {
    const int w = 200, h = 120;
    std::vector<uint8_t> bgra(static_cast<size_t>(w) * h * 4, 0);
    const float pupils[2][2] = {{60.5f, 60.5f}, {140.5f, 58.5f}};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &bgra[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = 150; p[1] = 170; p[2] = 210; p[3] = 255;
            for (const auto& c : pupils) {
                if (std::hypot(x + 0.5f - c[0], y + 0.5f - c[1]) <= 7.0f) { p[0] = 20; p[1] = 25; p[2] = 30; }
            }
        }
    }
    std::vector<float> l(212, 0.0f);
    const auto eye = [&](int first, float cx, float cy) {
        // outline first (corner), first+2 (upper lid), first+4 (corner), first+6 (lower lid)
        l[2 * first] = cx - 22; l[2 * first + 1] = cy;
        l[2 * (first + 2)] = cx; l[2 * (first + 2) + 1] = cy - 9;
        l[2 * (first + 4)] = cx + 22; l[2 * (first + 4) + 1] = cy;
        l[2 * (first + 6)] = cx; l[2 * (first + 6) + 1] = cy + 9;
        l[2 * (first + 8)] = cx + 3; l[2 * (first + 8) + 1] = cy - 2;  // centre, off the pupil
    };
    eye(51, 60.0f, 60.0f);
    eye(61, 140.0f, 58.0f);
    StillImageFaceDetector detector;
    detector.SetFaces(1, std::vector<float>{30, 30, 140, 80}.data(), l.data());
    ASSERT_TRUE(detector.RefineEyeCentres(bgra.data(), w, h));
    const float* p = detector.Landmarks(0);
    EXPECT_NEAR(p[118], 60.0f, 1.0f);
    EXPECT_NEAR(p[119], 60.0f, 1.0f);
    EXPECT_NEAR(p[138], 140.0f, 1.0f);
    EXPECT_NEAR(p[139], 58.0f, 1.0f);
    EXPECT_NEAR(detector.FirstEyeRadius(0), 7.0f, 1.5f);
    EXPECT_NEAR(detector.SecondEyeRadius(0), 7.0f, 1.5f);
}

// An eye that cannot be searched (its centre left of the picture) keeps its aligned
// centre and gets half its height as radius; the other eye is still searched.
TEST(StillImageFaceDetectorTest, EachEyeIsSearchedOnItsOwn) {
    const int w = 200, h = 120;
    std::vector<uint8_t> bgra(static_cast<size_t>(w) * h * 4, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &bgra[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = 150; p[1] = 170; p[2] = 210; p[3] = 255;
            if (std::hypot(x + 0.5f - 140.5f, y + 0.5f - 58.5f) <= 7.0f) { p[0] = 20; p[1] = 25; p[2] = 30; }
        }
    }
    std::vector<float> l(212, 0.0f);
    const auto eye = [&](int first, float cx, float cy) {
        l[2 * first] = cx - 22; l[2 * first + 1] = cy;
        l[2 * (first + 2)] = cx; l[2 * (first + 2) + 1] = cy - 9;
        l[2 * (first + 4)] = cx + 22; l[2 * (first + 4) + 1] = cy;
        l[2 * (first + 6)] = cx; l[2 * (first + 6) + 1] = cy + 9;
        l[2 * (first + 8)] = cx + 3; l[2 * (first + 8) + 1] = cy - 2;
    };
    eye(51, 10.0f, 60.0f);
    l[2 * 59] = -3.0f;  // the first eye's centre lies left of the picture
    eye(61, 140.0f, 58.0f);
    StillImageFaceDetector detector;
    detector.SetFaces(1, std::vector<float>{0, 30, 170, 80}.data(), l.data());
    ASSERT_TRUE(detector.RefineEyeCentres(bgra.data(), w, h));
    const float* p = detector.Landmarks(0);
    EXPECT_EQ(p[118], -3.0f);
    EXPECT_EQ(p[119], 58.0f);
    EXPECT_FLOAT_EQ(detector.FirstEyeRadius(0), 9.0f);  // half of |p53 - p57| = 18
    EXPECT_NEAR(p[138], 140.0f, 1.0f);
    EXPECT_NEAR(p[139], 58.0f, 1.0f);
    EXPECT_NEAR(detector.SecondEyeRadius(0), 7.0f, 1.5f);
}

// 106 landmarks of the only face of a BGRA picture (empty unless exactly one face).
std::vector<float> OnlyFace(StillImageFaceDetector& detector, const cv::Mat& bgra) {
    if (detector.Detect(bgra.data, bgra.cols, bgra.rows) != 1 || detector.FaceCount() != 1) return {};
    return std::vector<float>(detector.Landmarks(0), detector.Landmarks(0) + 212);
}

// Large photos are scaled down before the search, small and turned faces are found, and
// a photo of dogs has none.
TEST(StillImageFaceDetectorTest, SmallTurnedAndAbsentFaces) {
    OV_SKIP_WITHOUT(StillImageFaceDetector::kDetectorModel, StillImageFaceDetector::kAlignerModel,
                    StillImageFaceDetector::kFullRangeModel, kPortrait);
    const cv::Mat portrait = LoadBgra(RepoPath(kPortrait));
    StillImageFaceDetector detector;
    InitFromSourceTree(detector);
    const std::vector<float> upright = OnlyFace(detector, portrait);
    ASSERT_EQ(upright.size(), 212u);
    const float eyes = Dist(upright.data(), 59, 69);

    // A face of 3 % of the long side in a 12-megapixel photo.
    cv::Mat photo(3000, 4000, CV_8UC4, cv::Scalar(110, 120, 130, 255));
    const cv::Rect pasted = PasteFace(photo, portrait, 0.03f, 2500, 700);
    const std::vector<float> small = OnlyFace(detector, photo);
    ASSERT_EQ(small.size(), 212u);
    for (int k = 0; k < 106; ++k) EXPECT_TRUE(cv::Rect2f(pasted).contains(cv::Point2f(small[2 * k], small[2 * k + 1]))) << k;
    EXPECT_LT(small[2 * 59 + 1], small[2 * 16 + 1]) << "eyes above the chin";

    // Turned pictures: the landmarks mapped back lie on the upright ones.
    for (int degrees : {45, 90, 180, 270}) {
        SCOPED_TRACE(degrees);
        cv::Matx23d toTurned;
        const cv::Mat turned = Turned(portrait, degrees, toTurned);
        const std::vector<float> found = OnlyFace(detector, turned);
        ASSERT_EQ(found.size(), 212u);
        const std::vector<float> back = MapBack(found.data(), 106, toTurned);
        float sum = 0.0f;
        for (int k = 0; k < 106; ++k) sum += std::hypot(back[2 * k] - upright[2 * k], back[2 * k + 1] - upright[2 * k + 1]);
        EXPECT_LT(sum / 106.0f, 0.06f * eyes);
    }

    const std::string dogs = RepoPath("media/faces/dogs.jpg");
    if (FileExists(dogs)) {
        const cv::Mat dogsBgra = LoadBgra(dogs);
        ASSERT_EQ(detector.Detect(dogsBgra.data, dogsBgra.cols, dogsBgra.rows), 1);
        EXPECT_EQ(detector.FaceCount(), 0) << "dogs";
    }
}

}  // namespace
