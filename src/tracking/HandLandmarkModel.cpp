/*
 * Finds hand landmarks by turning a rotated square around the hand upright, running the network on
 * it and mapping the points back to the image. The first crop of a hand can come from a palm
 * detection through CropFromPalm; later ones can come from the previous landmarks through
 * CropFromLandmarks, which needs no detector. Both use UprightRotation, so Run sees the fingers
 * pointing up in either case. Run needs a successful Load and works in buffers held by the object,
 * so calls on one object must not overlap.
 */
#include "tracking/HandLandmarkModel.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "tracking/DnnUtils.h"

namespace Orvix {
namespace {

constexpr float kHalfPi = 1.57079633f;
constexpr float kPalmCropScale = 2.6f;
// Negative shifts move the crop towards the fingers, because both crop functions apply them along
// the crop's downward direction.
constexpr float kPalmCropShift = -0.5f;     // towards the fingers, in box heights
constexpr float kLandmarkCropScale = 2.0f;
constexpr float kLandmarkCropShift = -0.1f;

// Rotation that turns the direction from a to b upright (the crop's up axis in the image
// is (sin r, -cos r)).
float UprightRotation(cv::Point2f a, cv::Point2f b) {
    // The y difference is negated because image y points down. A hand pointing up gives 0 and one
    // pointing right gives a quarter turn. The raw result can reach three quarter turns, so the
    // loops bring it back to within half a turn either way; a NaN passes straight through them and
    // is rejected later by CropIsUsable.
    float r = kHalfPi - std::atan2(-(b.y - a.y), b.x - a.x);
    while (r > 2 * kHalfPi) r -= 4 * kHalfPi;
    while (r < -2 * kHalfPi) r += 4 * kHalfPi;
    return r;
}

// The offsets put the crop's centre at the middle of the output. With a quarter turn, the image
// point half a side to the right of the centre maps to the middle of the top edge, so a hand
// pointing right comes out pointing up.
cv::Matx23d CropTransform(const HandCrop& crop, int size) {
    const double s = size / static_cast<double>(crop.side);
    const double c = std::cos(crop.angle) * s;
    const double n = std::sin(crop.angle) * s;
    const double half = size / 2.0;
    return cv::Matx23d(c, n, half - (c * crop.centre.x + n * crop.centre.y),
                       -n, c, half - (-n * crop.centre.x + c * crop.centre.y));
}

bool CropIsUsable(const HandCrop& crop) {
    // A NaN side fails the first comparison, and infinity fails the second.
    return crop.side > 4.0f && std::isfinite(crop.side) && std::isfinite(crop.angle) &&
           std::isfinite(crop.centre.x) && std::isfinite(crop.centre.y);
}

}  // namespace

bool HandLandmarkModel::Load(const std::string& path, const char* caller) {
    mLoaded = LoadOnnxNetwork(path, caller, mNet);
    return mLoaded;
}

HandCrop HandLandmarkModel::CropFromPalm(const PalmDetection& palm) {
    HandCrop crop;
    crop.angle = UprightRotation(palm.keypoints[0], palm.keypoints[2]);
    const float h = palm.box.height;
    const cv::Point2f up(std::sin(crop.angle), -std::cos(crop.angle));
    // A palm box covers little of the fingers, so the centre moves half a box height towards them.
    // An upright 100 x 100 box centred at (200, 200) gives a crop centred at (200, 150) with a
    // side of 260.
    crop.centre = cv::Point2f(palm.box.x + palm.box.width / 2, palm.box.y + palm.box.height / 2) -
                  up * (kPalmCropShift * h);
    crop.side = kPalmCropScale * std::max(palm.box.width, palm.box.height);
    return crop;
}

HandCrop HandLandmarkModel::CropFromLandmarks(const float* points) {
    HandCrop crop;
    crop.angle = UprightRotation({points[0], points[1]}, {points[18], points[19]});  // wrist -> middle knuckle
    // These are the crop's right and down directions in the image. Projecting on them measures the
    // hand's extents along its own axes, so the crop does not swell as the hand rolls.
    const cv::Point2f xAxis(std::cos(crop.angle), std::sin(crop.angle));
    const cv::Point2f yAxis(-std::sin(crop.angle), std::cos(crop.angle));
    float minU = 1e30f, maxU = -1e30f, minV = 1e30f, maxV = -1e30f;
    for (int k = 0; k < kHandLandmarkCount; ++k) {
        const cv::Point2f p(points[2 * k], points[2 * k + 1]);
        const float u = p.dot(xAxis);
        const float v = p.dot(yAxis);
        minU = std::min(minU, u);
        maxU = std::max(maxU, u);
        minV = std::min(minV, v);
        maxV = std::max(maxV, v);
    }
    const float h = maxV - minV;
    // The two projections are turned back into an image point, then moved a tenth of the height
    // towards the fingers. Extents of 100 by 200 give a shift of 20 and a side of 400.
    crop.centre = xAxis * ((minU + maxU) / 2) + yAxis * ((minV + maxV) / 2) + yAxis * (kLandmarkCropShift * h);
    crop.side = kLandmarkCropScale * std::max(maxU - minU, h);
    return crop;
}

bool HandLandmarkModel::Run(const cv::Mat& rgb, const HandCrop& crop,
                            std::array<float, 2 * kHandLandmarkCount>& points, float& presence) {
    // Exactly three 8-bit channels are accepted, and unlike FaceMesh::Run there is no reordering
    // here, so the caller must supply them as RGB.
    if (!mLoaded || rgb.empty() || rgb.type() != CV_8UC3 || !CropIsUsable(crop)) return false;
    const cv::Matx23d toCrop = CropTransform(crop, kInputSize);
    cv::warpAffine(rgb, mCrop, toCrop, cv::Size(kInputSize, kInputSize), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar::all(0));
    mCrop.convertTo(mCropFloat, CV_32FC3, 1.0 / 255.0);
    // Index 0 is read below as the landmarks and index 1 as the presence, so the order must stay.
    static const std::vector<std::string> kOutputs = {"Identity", "Identity_1"};
    if (!RunNetwork(mNet, NhwcBlob(mCropFloat), kOutputs, mOutputs,
                    mRunErrorLogged ? nullptr : "HandLandmarkModel::Run()")) {
        mRunErrorLogged = true;
        return false;
    }
    // Guards the raw reads below: 21 x 3 = 63 floats and one presence value.
    if (mOutputs[0].total() != 3 * kHandLandmarkCount || mOutputs[1].total() != 1) return false;
    cv::Matx23d toImage;
    cv::invertAffineTransform(toCrop, toImage);
    const float* p = mOutputs[0].ptr<float>();
    for (int k = 0; k < kHandLandmarkCount; ++k) {
        const double x = p[3 * k];
        const double y = p[3 * k + 1];
        points[2 * k] = static_cast<float>(toImage(0, 0) * x + toImage(0, 1) * y + toImage(0, 2));
        points[2 * k + 1] = static_cast<float>(toImage(1, 0) * x + toImage(1, 1) * y + toImage(1, 2));
        // Points are written as they are checked, so a false from here leaves the array partly
        // overwritten; callers must use it after a true result alone.
        if (!std::isfinite(points[2 * k]) || !std::isfinite(points[2 * k + 1])) return false;
    }
    // No sigmoid is applied, unlike in FaceMesh::Run; a second one would squeeze values from 0 to
    // 1 into about 0.5 to 0.73.
    presence = mOutputs[1].ptr<float>()[0];  // the network ends in a logistic
    if (!std::isfinite(presence)) return false;
    return true;
}

}  // namespace Orvix
