#include "tracking/FaceMesh.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "tracking/DnnUtils.h"

namespace Orvix {
namespace {

const char* const kCaller = "FaceMesh::Run()";
constexpr int kOuterEyeCornerA = 33;   // subject's right eye, image left
constexpr int kOuterEyeCornerB = 263;  // subject's left eye, image right
constexpr float kCropScale = 1.5f;

}  // namespace

bool FaceMesh::Load(const std::string& path, const char* caller) {
    mLoaded = LoadOnnxNetwork(path, caller, mNet);
    return mLoaded;
}

FaceCrop FaceMesh::CropFromMesh(const float* points) {
    float minX = points[0], maxX = points[0], minY = points[1], maxY = points[1];
    for (int k = 1; k < kMeshPointCount; ++k) {
        minX = std::min(minX, points[2 * k]);
        maxX = std::max(maxX, points[2 * k]);
        minY = std::min(minY, points[2 * k + 1]);
        maxY = std::max(maxY, points[2 * k + 1]);
    }
    FaceCrop crop;
    crop.centre = cv::Point2f((minX + maxX) / 2, (minY + maxY) / 2);
    crop.side = kCropScale * std::max(maxX - minX, maxY - minY);
    crop.angle = std::atan2(points[2 * kOuterEyeCornerB + 1] - points[2 * kOuterEyeCornerA + 1],
                            points[2 * kOuterEyeCornerB] - points[2 * kOuterEyeCornerA]);
    return crop;
}

bool FaceMesh::Run(const cv::Mat& rgb, const FaceCrop& crop, MeshResult& result) {
    if (!mLoaded || rgb.empty() || rgb.type() != CV_8UC3) return false;
    if (!(crop.side > 4.0f) || !std::isfinite(crop.side) || !std::isfinite(crop.angle) ||
        !std::isfinite(crop.centre.x) || !std::isfinite(crop.centre.y)) {
        return false;
    }
    // Image -> crop: turn by -angle around the centre, scale the side to the input size.
    const double s = kInputSize / static_cast<double>(crop.side);
    const double c = std::cos(crop.angle) * s;
    const double n = std::sin(crop.angle) * s;
    const double half = kInputSize / 2.0;
    cv::Matx23d toCrop(c, n, half - (c * crop.centre.x + n * crop.centre.y),
                       -n, c, half - (-n * crop.centre.x + c * crop.centre.y));
    cv::warpAffine(rgb, mCrop, toCrop, cv::Size(kInputSize, kInputSize), cv::INTER_LINEAR,
                   cv::BORDER_CONSTANT, cv::Scalar::all(0));
    mCrop.convertTo(mCropFloat, CV_32FC3, 1.0 / 255.0);
    static const std::vector<std::string> kOutputs = {"conv2d_21", "conv2d_31"};
    if (!RunNetwork(mNet, NhwcBlob(mCropFloat), kOutputs, mOutputs, mRunErrorLogged ? nullptr : kCaller)) {
        mRunErrorLogged = true;
        return false;
    }
    if (mOutputs[0].total() != 3 * kMeshPointCount || mOutputs[1].total() != 1) return false;
    cv::Matx23d toImage;
    cv::invertAffineTransform(toCrop, toImage);
    const float* p = mOutputs[0].ptr<float>();
    for (int k = 0; k < kMeshPointCount; ++k) {
        const double x = p[3 * k];
        const double y = p[3 * k + 1];
        result.points[2 * k] = static_cast<float>(toImage(0, 0) * x + toImage(0, 1) * y + toImage(0, 2));
        result.points[2 * k + 1] = static_cast<float>(toImage(1, 0) * x + toImage(1, 1) * y + toImage(1, 2));
    }
    result.presence = Sigmoid(mOutputs[1].ptr<float>()[0]);
    return true;
}

}  // namespace Orvix
