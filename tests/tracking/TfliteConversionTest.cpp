// Checks of the converted networks (scripts/convert_tflite.py) without a TFLite runtime:
// the converted short-range face detector agrees with the separately published ONNX
// export of BlazeFace on the portrait, and the converted face mesh gives back the shape
// of the canonical face. Skipped when scripts/fetch has not placed the files.
#include <gtest/gtest.h>

#include <cmath>

#include <opencv2/imgproc.hpp>

#include "face/FaceReferenceData.h"
#include "tracking/FaceDetector.h"
#include "tracking/FaceMesh.h"
#include "tracking/FaceTracker.h"
#include "tracking/TrackingMedia.h"

namespace {

using namespace Orvix;
using namespace Orvix::Test;

constexpr const char* kShortRange = "models/face_detection_short_range.onnx";

cv::Mat PortraitRgb() {
    cv::Mat bgr = cv::imread(RepoPath(kPortrait), cv::IMREAD_COLOR);
    cv::Mat rgb;
    if (!bgr.empty()) cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

TEST(TfliteConversion, ConvertedDetectorAgreesWithPublishedExport) {
    OV_SKIP_WITHOUT(kShortRange, sdm::FaceTracker::kDetectorModel, kPortrait);
    FaceDetector converted;
    FaceDetector published;
    ASSERT_TRUE(converted.Load(RepoPath(kShortRange), "test"));
    ASSERT_TRUE(published.Load(RepoPath(sdm::FaceTracker::kDetectorModel), "test"));
    const cv::Mat rgb = PortraitRgb();
    ASSERT_FALSE(rgb.empty());
    const std::vector<FaceDetection> a = converted.Detect(rgb);
    const std::vector<FaceDetection> b = published.Detect(rgb);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_GT(a[0].score, 0.9f);
    EXPECT_GT(BoxIou(a[0].box, b[0].box), 0.7f);
    // Eyes, nose and mouth key points within 8 % of the face width of each other.
    for (int k = 0; k < 4; ++k) {
        const float d = std::hypot(a[0].keypoints[k].x - b[0].keypoints[k].x, a[0].keypoints[k].y - b[0].keypoints[k].y);
        EXPECT_LT(d, 0.08f * b[0].box.width) << "key point " << k;
    }
    EXPECT_LT(a[0].keypoints[0].x, a[0].keypoints[1].x) << "subject's right eye on the picture's left";
    EXPECT_LT(a[0].keypoints[0].y, a[0].keypoints[3].y) << "eyes above the mouth";
    // No face in a flat image.
    const cv::Mat grey(256, 256, CV_8UC3, cv::Scalar::all(128));
    EXPECT_TRUE(converted.Detect(grey).empty());
}

// Least-squares affine map from the canonical face to the mesh; returns the RMS residual.
double AffineResidual(const float* mesh, double& faceSize) {
    cv::Mat a(2 * kCanonicalMeshPointCount, 6, CV_64F, cv::Scalar(0));
    cv::Mat b(2 * kCanonicalMeshPointCount, 1, CV_64F);
    for (int k = 0; k < kCanonicalMeshPointCount; ++k) {
        const double u = CanonicalMesh468[k][0];
        const double v = CanonicalMesh468[k][1];
        a.at<double>(2 * k, 0) = u;
        a.at<double>(2 * k, 1) = v;
        a.at<double>(2 * k, 2) = 1;
        a.at<double>(2 * k + 1, 3) = u;
        a.at<double>(2 * k + 1, 4) = v;
        a.at<double>(2 * k + 1, 5) = 1;
        b.at<double>(2 * k) = mesh[2 * k];
        b.at<double>(2 * k + 1) = mesh[2 * k + 1];
    }
    cv::Mat x;
    cv::solve(a, b, x, cv::DECOMP_SVD);
    const cv::Mat r = a * x - b;
    faceSize = std::sqrt(std::fabs(cv::determinant(cv::Mat(x.reshape(1, 2)).colRange(0, 2))));
    return std::sqrt(r.dot(r) / kCanonicalMeshPointCount);
}

TEST(TfliteConversion, ConvertedMeshKeepsTheCanonicalFaceShape) {
    OV_SKIP_WITHOUT(sdm::FaceTracker::kMeshModel, sdm::FaceTracker::kDetectorModel, kPortrait);
    FaceDetector detector;
    FaceMesh mesh;
    ASSERT_TRUE(detector.Load(RepoPath(sdm::FaceTracker::kDetectorModel), "test"));
    ASSERT_TRUE(mesh.Load(RepoPath(sdm::FaceTracker::kMeshModel), "test"));
    const cv::Mat rgb = PortraitRgb();
    const std::vector<FaceDetection> faces = detector.Detect(rgb);
    ASSERT_EQ(faces.size(), 1u);
    FaceCrop crop;
    crop.centre = (faces[0].box.tl() + faces[0].box.br()) * 0.5f;
    crop.side = 1.5f * std::max(faces[0].box.width, faces[0].box.height);
    MeshResult result;
    ASSERT_TRUE(mesh.Run(rgb, crop, result));
    EXPECT_GT(result.presence, 0.9f);
    double faceSize = 0.0;
    const double residual = AffineResidual(result.points.data(), faceSize);
    RecordProperty("residual_px", std::to_string(residual));
    RecordProperty("face_size_px", std::to_string(faceSize));
    EXPECT_GT(faceSize, 100.0);
    EXPECT_LT(residual, 0.04 * faceSize) << "mesh does not have the shape of a face";

    // A flat crop holds no face.
    const cv::Mat grey(256, 256, CV_8UC3, cv::Scalar::all(128));
    crop.centre = cv::Point2f(128, 128);
    crop.side = 200;
    ASSERT_TRUE(mesh.Run(grey, crop, result));
    EXPECT_LT(result.presence, 0.5f);
}

}  // namespace
