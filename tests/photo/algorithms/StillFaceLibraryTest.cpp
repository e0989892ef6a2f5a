// The still face library's aligner linked to its detector: boxes of the detector's own
// faces start from its fitted meshes and land where the box road (the aligner alone) puts
// them; any other box, or other pixels, takes the box road; handles that load the same
// networks one after the other or side by side give the same faces. Pictures are made
// from the fetched portrait (skipped without it and the networks).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "photo/algorithms/StillFaceLibrary.h"
#include "photo/algorithms/StillImageFaceDetector.h"
#include "tracking/FacePictures.h"
#include "tracking/TrackingMedia.h"

namespace {

using namespace Orvix;
using namespace Orvix::Test;

constexpr const char* kPortrait = "media/facedetect/grace_hopper_512x512.jpg";
constexpr int kPoints = 106;

#define SKIP_WITHOUT_NETWORKS()                                                                                  \
    OV_SKIP_WITHOUT(StillImageFaceDetector::kDetectorModel, StillImageFaceDetector::kAlignerModel,            \
                    StillImageFaceDetector::kFullRangeModel, kPortrait)

cv::Mat LoadBgra(const std::string& path) {
    const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
    cv::Mat bgra;
    if (!bgr.empty()) cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    return bgra;
}

std::string Model(const char* relative) { return RepoPath(relative); }

StillFaceDetectorHandle MakeDetector() {
    StillFaceDetectorHandle d = FaceDetectorCreate();
    FaceDetectorLoadModel(d, Model(StillImageFaceDetector::kDetectorModel).c_str());
    FaceDetectorLoadNetworks(d, Model(StillImageFaceDetector::kFullRangeModel).c_str(),
                             Model(StillImageFaceDetector::kAlignerModel).c_str());
    return d;
}

StillFaceAlignerHandle MakeAligner() {
    StillFaceAlignerHandle a = FaceAlignerCreate();
    FaceAlignerLoadModel(a, Model(StillImageFaceDetector::kAlignerModel).c_str());
    FaceAlignerLoadDetector(a, Model(StillImageFaceDetector::kDetectorModel).c_str());
    return a;
}

struct Aligned {
    std::vector<float> points;  // faces x 106 x 2
    std::vector<float> scores;
};

Aligned Align(StillFaceAlignerHandle a, const cv::Mat& bgra, const std::vector<float>& rects) {
    const int n = static_cast<int>(rects.size() / 4);
    FaceAlignerAlign(a, bgra.data, bgra.cols, bgra.rows, n, rects.data(), 4);
    Aligned out;
    out.points.assign(static_cast<size_t>(n) * kPoints * 2, 0.0f);
    FaceAlignerGetLandmarks(a, out.points.data(), n * kPoints);
    const StillFaceScore* scores = FaceAlignerGetFaceScores(a);
    for (int i = 0; i < n && scores != nullptr; ++i) out.scores.push_back(scores[i].score);
    return out;
}

std::vector<float> Rects(StillFaceDetectorHandle d, const cv::Mat& bgra) {
    FaceDetectorDetect(d, bgra.data, bgra.cols, bgra.rows);
    std::vector<float> rects(4 * static_cast<size_t>(FaceDetectorGetFaceCount(d)));
    FaceDetectorGetFaceRects(d, rects.data(), FaceDetectorGetFaceCount(d));
    return rects;
}

float EyeDistance(const float* l) { return std::hypot(l[2 * 59] - l[2 * 69], l[2 * 59 + 1] - l[2 * 69 + 1]); }

// Mean and largest distance between face i's points of a and b over a's eye distance.
void Compare(const Aligned& a, const Aligned& b, int i, float& mean, float& largest) {
    const float* p = &a.points[static_cast<size_t>(i) * kPoints * 2];
    const float* q = &b.points[static_cast<size_t>(i) * kPoints * 2];
    const float eyes = EyeDistance(p);
    double sum = 0.0;
    largest = 0.0f;
    for (int k = 0; k < kPoints; ++k) {
        const float d = std::hypot(p[2 * k] - q[2 * k], p[2 * k + 1] - q[2 * k + 1]) / eyes;
        sum += d;
        largest = std::max(largest, d);
    }
    mean = static_cast<float>(sum / kPoints);
}

// A 2000 x 1500 picture with the portrait large, mirrored and small, and turned by a
// quarter and by 20 degrees.
cv::Mat GroupPicture() {
    const cv::Mat portrait = LoadBgra(RepoPath(kPortrait));
    cv::Mat group(1500, 2000, CV_8UC4, cv::Scalar(100, 115, 95, 255));
    if (portrait.empty()) return {};
    cv::Mat mirrored, quarter;
    cv::flip(portrait, mirrored, 1);
    cv::rotate(portrait, quarter, cv::ROTATE_90_CLOCKWISE);
    cv::Matx23d toTurned;
    const cv::Mat rolled = Turned(portrait, 20, toTurned);
    PasteFace(group, portrait, 0.12f, 60, 80);
    PasteFace(group, mirrored, 0.05f, 900, 150);
    PasteFace(group, quarter, 0.08f, 1350, 100);
    cv::Mat canvas = group(cv::Rect(100, 800, 700, 700));
    PasteFace(canvas, rolled, 0.2f, 0, 0);
    PasteFace(group, portrait, 0.04f, 1300, 1000);
    return group;
}

TEST(StillFaceLibrary, LinkedAlignerStaysWithinAFractionOfTheEyeDistanceOfTheBoxRoad) {
    SKIP_WITHOUT_NETWORKS();
    const cv::Mat group = GroupPicture();
    ASSERT_FALSE(group.empty());
    StillFaceDetectorHandle detector = MakeDetector();
    StillFaceAlignerHandle alone = MakeAligner(), linked = MakeAligner();
    const std::vector<float> rects = Rects(detector, group);
    const int n = static_cast<int>(rects.size() / 4);
    EXPECT_EQ(n, 5);
    const Aligned boxRoad = Align(alone, group, rects);
    FaceAlignerUseDetector(linked, detector);
    const Aligned fromFaces = Align(linked, group, rects);
    ASSERT_EQ(boxRoad.scores.size(), static_cast<size_t>(n));
    ASSERT_EQ(fromFaces.scores.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE("face " + std::to_string(i));
        EXPECT_LE(boxRoad.scores[i], 0.5f);
        EXPECT_LE(fromFaces.scores[i], 0.5f);
        EXPECT_NEAR(fromFaces.scores[i], boxRoad.scores[i], 0.05f);
        float mean = 0.0f, largest = 0.0f;
        Compare(boxRoad, fromFaces, i, mean, largest);
        // Both are refits of the same face from nearly the same crop: about 1 % of the eye
        // distance apart on average, the rolled face about 2 %.
        EXPECT_LT(mean, 0.03f);
        EXPECT_LT(largest, 0.08f);
    }
    FaceAlignerDestroy(alone);
    FaceAlignerDestroy(linked);
    FaceDetectorDestroy(detector);
}

TEST(StillFaceLibrary, OtherBoxesAndOtherPixelsTakeTheBoxRoad) {
    SKIP_WITHOUT_NETWORKS();
    const cv::Mat group = GroupPicture();
    ASSERT_FALSE(group.empty());
    StillFaceDetectorHandle detector = MakeDetector();
    StillFaceAlignerHandle alone = MakeAligner(), linked = MakeAligner();
    std::vector<float> rects = Rects(detector, group);
    ASSERT_GE(rects.size(), 8u);
    FaceAlignerUseDetector(linked, detector);
    // The first box moved by two pixels and the second box on a copy of the pixels.
    struct Case {
        const char* name;
        cv::Mat pixels;
        std::vector<float> rects;
    };
    std::vector<float> moved(rects.begin(), rects.begin() + 4);
    moved[0] += 2.0f;
    const std::vector<Case> cases = {{"moved box", group, moved},
                                     {"other pixels", group.clone(), std::vector<float>(rects.begin() + 4, rects.begin() + 8)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Aligned expected = Align(alone, c.pixels, c.rects);
        const Aligned got = Align(linked, c.pixels, c.rects);
        ASSERT_EQ(got.scores.size(), 1u);
        EXPECT_NEAR(got.scores[0], expected.scores[0], 1e-4f);
        float mean = 0.0f, largest = 0.0f;
        Compare(expected, got, 0, mean, largest);
        EXPECT_LT(largest, 1e-3f);
    }
    FaceAlignerDestroy(alone);
    FaceAlignerDestroy(linked);
    FaceDetectorDestroy(detector);
}

TEST(StillFaceLibrary, HandlesLoadingTheSameNetworksGiveTheSameFaces) {
    SKIP_WITHOUT_NETWORKS();
    const cv::Mat group = GroupPicture();
    ASSERT_FALSE(group.empty());
    StillFaceDetectorHandle first = MakeDetector();
    const std::vector<float> reference = Rects(first, group);
    ASSERT_FALSE(reference.empty());
    // One after the other (the second takes the first's networks), then two side by side
    // used in turn.
    FaceDetectorDestroy(first);
    StillFaceDetectorHandle again = MakeDetector();
    StillFaceDetectorHandle other = MakeDetector();
    const cv::Mat portrait = LoadBgra(RepoPath(kPortrait));
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Rects(again, group), reference) << round;
        EXPECT_EQ(Rects(other, portrait).size(), 4u) << round;
    }
    FaceDetectorDestroy(again);
    FaceDetectorDestroy(other);
}

}  // namespace
