// The hair mask from the person mask, the landmarks and the colour model, on the bundled
// portraits (skipped without the fetched networks and pictures): it covers what the person
// mask holds above the forehead line and leaves the face polygons out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "photo/algorithms/HairClassifier.h"
#include "photo/algorithms/StillImageFaceDetector.h"
#include "support/LogCapture.h"
#include "tracking/OVSegmentCPU.h"
#include "tracking/TrackingMedia.h"

namespace {

using namespace Orvix;
using namespace Orvix::Test;

struct Portrait {
    cv::Mat rgba;
    std::vector<float> landmarks;
    int faces = 0;
};

Portrait Detect(const char* path) {
    Portrait p;
    const cv::Mat bgr = cv::imread(RepoPath(path), cv::IMREAD_COLOR);
    cv::Mat bgra;
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    StillImageFaceDetector detector;
    detector.SetModelRoot(OV_SOURCE_ROOT);
    detector.Init();
    if (detector.Detect(bgra.data, bgra.cols, bgra.rows) != 1) return p;
    p.faces = std::min(detector.FaceCount(), 5);
    for (int f = 0; f < p.faces; ++f) p.landmarks.insert(p.landmarks.end(), detector.Landmarks(f), detector.Landmarks(f) + 212);
    cv::cvtColor(bgr, p.rgba, cv::COLOR_BGR2RGBA);
    return p;
}

TEST(HairClassifier, CoversThePersonAboveTheForeheadAndLeavesTheFacesOut) {
    struct Case {
        const char* path;
        double minAbove;  // fraction of the person pixels above the forehead line that are hair
    };
    for (const Case& c : {Case{"media/facedetect/grace_hopper_512x512.jpg", 0.6}, Case{"media/faces/2008_002506.jpg", 0.5},
                          Case{"media/faces/2008_007676.jpg", 0.5}}) {
        OV_SKIP_WITHOUT(StillImageFaceDetector::kDetectorModel, StillImageFaceDetector::kAlignerModel,
                        OVSegmentCPU::kModel, c.path);
        const Portrait p = Detect(c.path);
        ASSERT_GT(p.faces, 0) << c.path;
        LogCapture log;
        const HairClassification hair =
            ClassifyPhotoHair(p.rgba.data, p.rgba.cols, p.rgba.rows, p.landmarks.data(), p.faces, OV_SOURCE_ROOT);
        ASSERT_NE(hair.mask, nullptr) << c.path << "\n" << log.Dump();
        const int w = p.rgba.cols, h = p.rgba.rows;
        long above = 0, aboveHair = 0, face = 0, faceHair = 0;
        for (int f = 0; f < p.faces; ++f) {
            const float* lm = &p.landmarks[212 * static_cast<size_t>(f)];
            float browY = 0;
            for (int i = 33; i <= 50; ++i) browY += lm[2 * i + 1] / 18.0f;
            const float height = lm[2 * 16 + 1] - browY;
            const float forehead = browY - 0.45f * height;
            // The band above the forehead line over the middle half of the face.
            const float x0 = lm[0] + 0.25f * (lm[64] - lm[0]), x1 = lm[0] + 0.75f * (lm[64] - lm[0]);
            for (int y = std::max(0, static_cast<int>(forehead - 0.25f * height)); y < std::min(h, static_cast<int>(forehead) - 2); ++y)
                for (int x = std::max(0, static_cast<int>(std::min(x0, x1))); x < std::min(w, static_cast<int>(std::max(x0, x1))); ++x) {
                    const size_t i = static_cast<size_t>(y) * w + x;
                    if (hair.person[i] < 128 || hair.face[i]) continue;
                    ++above;
                    aboveHair += hair.mask[i] >= 128;
                }
        }
        for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
            if (!hair.face[i]) continue;
            ++face;
            faceHair += hair.mask[i] >= 128;
        }
        ASSERT_GT(above, 100) << c.path;
        ASSERT_GT(face, 1000) << c.path;
        EXPECT_GE(static_cast<double>(aboveHair) / above, c.minAbove) << c.path;
        EXPECT_LE(static_cast<double>(faceHair) / face, 0.05) << c.path;
        cv::Mat out(h, w, CV_8U, hair.mask.get());
        const std::string name(c.path);
        cv::imwrite(std::string(OV_TEST_OUTPUT_DIR) + "/hair_" + name.substr(name.rfind('/') + 1) + ".png", out);
    }
}

TEST(HairClassifier, NoFaceOrNoNetworkGivesNoMaskAndSaysWhy) {
    LogCapture log;
    std::vector<uint8_t> photo(64 * 64 * 4, 128);
    EXPECT_EQ(ClassifyPhotoHair(photo.data(), 64, 64, nullptr, 0, OV_SOURCE_ROOT).mask, nullptr);
    EXPECT_TRUE(log.HasError({"no face"}));
    std::vector<float> landmarks(212, 32.0f);
    EXPECT_EQ(ClassifyPhotoHair(photo.data(), 64, 64, landmarks.data(), 1, "/nonexistent/models_root").mask, nullptr);
    EXPECT_TRUE(log.HasError({"selfie_segmentation.onnx"})) << log.Dump();
}

}  // namespace

namespace {

// 106 landmarks of a level face centred at (cx, cy), jaw half width hw: the points the hair
// region reads (jaw ends 0 and 32, chin 16, brows 33..50, eyes 55 and 61); the rest at the centre.
std::vector<float> LevelFace(float cx, float cy, float hw) {
    std::vector<float> lm(212);
    for (size_t i = 0; i < 106; ++i) {
        lm[2 * i] = cx;
        lm[2 * i + 1] = cy;
    }
    lm[0] = cx - hw;
    lm[64] = cx + hw;
    lm[2 * 16 + 1] = cy + 1.2f * hw;
    for (int i = 33; i <= 50; ++i) lm[2 * i + 1] = cy - 0.3f * hw;
    lm[2 * 55 + 1] = lm[2 * 61 + 1] = cy - 0.1f * hw;
    return lm;
}

// Two heads whose regions would overlap: every pixel goes to one face at most, the nearer
// one in units of each head, so one face's hair colour never reaches the other's hair.
TEST(HairRegionOfFace, NeighboursShareNoPixelAndTheOverlapIsSplit) {
    const int w = 320, h = 240;
    std::vector<float> landmarks = LevelFace(100, 140, 40);
    const std::vector<float> right = LevelFace(220, 140, 40);
    landmarks.insert(landmarks.end(), right.begin(), right.end());
    const std::vector<uint8_t> a = HairRegionOfFace(landmarks.data(), 2, 0, w, h);
    const std::vector<uint8_t> b = HairRegionOfFace(landmarks.data(), 2, 1, w, h);
    ASSERT_EQ(a.size(), static_cast<size_t>(w) * h);
    ASSERT_EQ(b.size(), a.size());
    int shared = 0;
    for (size_t i = 0; i < a.size(); ++i) shared += a[i] && b[i];
    EXPECT_EQ(shared, 0);
    const auto at = [w](const std::vector<uint8_t>& m, int x, int y) { return m[static_cast<size_t>(y) * w + x]; };
    // Head ellipses: 68 wide a side (1.7 half widths); from 1.1 face heights (60) above the
    // brows (128) to 0.4 below the chin (188): rows 62 to 212.
    struct Probe {
        int x, y;
        bool inA, inB;
    };
    const Probe probes[] = {
        {100, 80, true, false},   // above the left forehead
        {220, 80, false, true},   // above the right one
        {40, 140, true, false},   // beside the left temple
        {158, 140, true, false},  // the overlap, nearer the left head
        {162, 140, false, true},  // nearer the right one
        {100, 40, false, false},  // above both heads
        {300, 140, false, false}, // beyond the right head
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(at(a, p.x, p.y) != 0, p.inA);
        EXPECT_EQ(at(b, p.x, p.y) != 0, p.inB);
    }
    EXPECT_TRUE(HairRegionOfFace(landmarks.data(), 2, 2, w, h).empty());
    EXPECT_TRUE(HairRegionOfFace(landmarks.data(), 2, -1, w, h).empty());
}

}  // namespace

