/*
 * Finds face mesh points by warping a rotated square of the frame upright, running the network on
 * it and carrying the points back into image pixels through the inverse of the same matrix. After
 * a successful Load, a caller gives Run a crop, may test the result with HasFaceShape against that
 * crop, and can get a crop for the next frame from CropFromMesh. All of these share one
 * convention: the angle is the roll of the eye line, and turning by its negative makes the face
 * upright. Run reuses the object's image and output buffers, so one object must not run on two
 * threads at once.
 */
#include "tracking/FaceMesh.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "tracking/DnnUtils.h"
#include "tracking/FaceDetector.h"

namespace Orvix {
namespace {

const char* const kCaller = "FaceMesh::Run()";
constexpr int kOuterEyeCornerA = 33;   // subject's right eye, image left
constexpr int kOuterEyeCornerB = 263;  // subject's left eye, image right
constexpr int kNoseTip = 1;
constexpr int kChin = 152;
// The crop is centred on the points' bounds, so 1.5 leaves a margin of a quarter of the longer
// extent at each end of that extent.
constexpr float kCropScale = 1.5f;

}  // namespace

// Rotation and scale fill the first two columns; the last column is solved so that the crop's
// centre lands on the middle of the output. With size 192, side 384, angle 0 and centre (400,
// 300), the scale is 0.5 and the offsets are 96 - 200 = -104 and 96 - 150 = -54, so the centre
// maps to (96, 96). The side is a divisor and must not be zero; Run checks it first.
cv::Matx23d CropTransform(const FaceCrop& crop, int size) {
    const double s = size / static_cast<double>(crop.side);
    const double c = std::cos(crop.angle) * s;
    const double n = std::sin(crop.angle) * s;
    const double half = size / 2.0;
    return cv::Matx23d(c, n, half - (c * crop.centre.x + n * crop.centre.y), -n, c,
                       half - (-n * crop.centre.x + c * crop.centre.y));
}

bool FaceMesh::Load(const std::string& path, const char* caller) {
    // The flag follows the latest attempt, so a failed reload also makes Run refuse to work.
    mLoaded = LoadOnnxNetwork(path, caller, mNet);
    return mLoaded;
}

FaceCrop FaceMesh::CropFromMesh(const float* points) {
    FaceCrop crop;
    // The vector runs from the image-left corner to the image-right one, so a level face gives 0.
    // Since y points down, corners at (100, 100) and (200, 200) give +45 degrees, a clockwise roll
    // as seen in the picture.
    crop.angle = std::atan2(points[2 * kOuterEyeCornerB + 1] - points[2 * kOuterEyeCornerA + 1],
                            points[2 * kOuterEyeCornerB] - points[2 * kOuterEyeCornerA]);
    const float c = std::cos(crop.angle), s = std::sin(crop.angle);
    // Bounds in the rolled frame (u along the eye line, v across it).
    float minU = 1e30f, maxU = -1e30f, minV = 1e30f, maxV = -1e30f;
    for (int k = 0; k < kMeshPointCount; ++k) {
        const float x = points[2 * k], y = points[2 * k + 1];
        const float u = c * x + s * y, v = -s * x + c * y;
        minU = std::min(minU, u);
        maxU = std::max(maxU, u);
        minV = std::min(minV, v);
        maxV = std::max(maxV, v);
    }
    const float u = (minU + maxU) / 2, v = (minV + maxV) / 2;
    // The middle of the bounds is in rolled coordinates; the transposed rotation takes it back to
    // image pixels. Averaging the points instead would pull the centre towards dense parts of the
    // mesh.
    crop.centre = cv::Point2f(c * u - s * v, s * u + c * v);
    // Extents of 100 by 140 give a side of 210. If all the points coincide the side is 0, which
    // Run rejects.
    crop.side = kCropScale * std::max(maxU - minU, maxV - minV);
    return crop;
}

bool FaceMesh::HasFaceShape(const float* points, const FaceCrop& crop) {
    // This covers both coordinates of all the points, while the shape tests below read just a few
    // of them.
    for (int k = 0; k < 2 * kMeshPointCount; ++k) {
        if (!std::isfinite(points[k])) return false;
    }
    // Points in the crop's upright frame.
    const float c = std::cos(crop.angle), s = std::sin(crop.angle);
    // Uses the rotation of CropTransform without its scale: the crop's centre becomes the origin
    // and lengths stay in image pixels.
    const auto at = [&](int k) {
        const float x = points[2 * k] - crop.centre.x, y = points[2 * k + 1] - crop.centre.y;
        return cv::Point2f(c * x + s * y, -s * x + c * y);
    };
    const auto mid = [](cv::Point2f a, cv::Point2f b) { return (a + b) * 0.5f; };
    const cv::Point2f eyeA = mid(at(33), at(133));   // subject's right eye
    const cv::Point2f eyeB = mid(at(263), at(362));  // subject's left eye
    const cv::Point2f eyes = mid(eyeA, eyeB);
    const cv::Point2f nose = at(kNoseTip);
    const cv::Point2f mouth = mid(at(13), at(14));
    const cv::Point2f chin = at(kChin);
    // The x difference divided by this length is the cosine of the eye line's tilt, so the 0.75
    // limit allows about 41 degrees. Eyes in swapped order give a negative difference and fail
    // too.
    const float eyeDistance = static_cast<float>(cv::norm(eyeB - eyeA));
    // Keeps the ratios below from dividing by almost zero.
    if (!(eyeDistance > 1e-3f)) return false;
    // Eyes side by side (the line between them within 40 degrees of the crop's level).
    if (eyeB.x - eyeA.x < 0.75f * eyeDistance) return false;
    // Top to bottom: eyes, nose tip, mouth, chin.
    if (!(eyes.y < nose.y && nose.y < mouth.y && mouth.y < chin.y)) return false;
    // Proportions against the eye distance (mouth and chin below the eyes, mouth
    // corners apart, the face neither a needle nor a disc).
    const float eyeToMouth = mouth.y - eyes.y;
    const float eyeToChin = chin.y - eyes.y;
    const float mouthWidth = static_cast<float>(cv::norm(at(291) - at(61)));
    const float faceWidth = static_cast<float>(cv::norm(at(454) - at(234)));
    const auto within = [](float v, float lo, float hi) { return v >= lo && v <= hi; };
    // Ratios make the test independent of face size, and the limits are inclusive. With an eye
    // distance of 60, a mouth 66 below the eyes gives 1.1, a chin 120 below gives 2.0, and a face
    // width of 140 gives about 2.3, all accepted. The last ratio ties the mesh to its crop, so a
    // face that has shrunk to a speck or outgrown the crop fails.
    return within(eyeToMouth / eyeDistance, 0.5f, 2.0f) && within(eyeToChin / eyeDistance, 0.9f, 3.0f) &&
           within(mouthWidth / eyeDistance, 0.35f, 1.6f) && within(faceWidth / eyeDistance, 1.3f, 3.5f) &&
           within(eyeDistance / crop.side, 0.08f, 0.8f);
}

// Each failing return comes before the first write to result, so a false leaves the caller's
// earlier values in place.
bool FaceMesh::Run(const cv::Mat& rgb, const FaceCrop& crop, MeshResult& result) {
    if (!mLoaded || rgb.empty() || rgb.depth() != CV_8U || (rgb.channels() != 3 && rgb.channels() != 4)) {
        return false;
    }
    // Written as a negated comparison so that a NaN side fails as well; the finite test then
    // catches infinity.
    if (!(crop.side > 4.0f) || !std::isfinite(crop.side) || !std::isfinite(crop.angle) ||
        !std::isfinite(crop.centre.x) || !std::isfinite(crop.centre.y)) {
        return false;
    }
    // Image -> crop: turn by -angle around the centre, scale the side to the input size.
    const cv::Matx23d toCrop = CropTransform(crop, kInputSize);
    // The matrix is given in the forward direction, image to crop, and OpenCV inverts it for
    // sampling. Parts of the crop beyond the frame's edge become black, so a face partly out of
    // view can still be run.
    cv::warpAffine(rgb, mCrop, toCrop, cv::Size(kInputSize, kInputSize), cv::INTER_LINEAR,
                   cv::BORDER_CONSTANT, cv::Scalar::all(0));
    // Channels are put in order after the warp, so this touches the small crop rather than the
    // whole frame.
    ToRgb3(mCrop, mBlueFirst, mCropRgb);
    mCropRgb.convertTo(mCropFloat, CV_32FC3, 1.0 / 255.0);
    // The order matters: the code below reads index 0 as the points and index 1 as the presence.
    static const std::vector<std::string> kOutputs = {"conv2d_21", "conv2d_31"};
    // The caller name is passed until the first failure and null afterwards, so a network that
    // fails on each frame does not repeat its report. Load does not clear the flag.
    if (!RunNetwork(mNet, NhwcBlob(mCropFloat), kOutputs, mOutputs, mRunErrorLogged ? nullptr : kCaller)) {
        mRunErrorLogged = true;
        return false;
    }
    // The sizes are checked before the raw pointers are read: 468 x 3 = 1404 floats and one logit.
    if (mOutputs[0].total() != 3 * kMeshPointCount || mOutputs[1].total() != 1) return false;
    cv::Matx23d toImage;
    cv::invertAffineTransform(toCrop, toImage);
    const float* p = mOutputs[0].ptr<float>();
    // Values come in threes and the third, z, is skipped. The inverse matrix undoes scale, roll
    // and offset together: in the example at CropTransform, crop point (96, 96) returns to (400,
    // 300).
    for (int k = 0; k < kMeshPointCount; ++k) {
        const double x = p[3 * k];
        const double y = p[3 * k + 1];
        result.points[2 * k] = static_cast<float>(toImage(0, 0) * x + toImage(0, 1) * y + toImage(0, 2));
        result.points[2 * k + 1] = static_cast<float>(toImage(1, 0) * x + toImage(1, 1) * y + toImage(1, 2));
    }
    // The logit becomes a probability here, so a raw 0 reads as 0.5.
    result.presence = Sigmoid(mOutputs[1].ptr<float>()[0]);
    return true;
}

}  // namespace Orvix
