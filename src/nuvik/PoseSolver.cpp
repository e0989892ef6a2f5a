#include "nuvik/PoseSolver.h"

#include <opencv2/calib3d.hpp>

#include <vector>

namespace nuvik {

bool SolvePnP(int count, const double* objectPoints, const double* imagePoints,
              const double cameraMatrix[9], double rotationVector[3], double translation[3]) {
    if (count < 4 || objectPoints == nullptr || imagePoints == nullptr ||
        cameraMatrix == nullptr || rotationVector == nullptr || translation == nullptr)
        return false;
    std::vector<cv::Point3d> object(static_cast<size_t>(count));
    std::vector<cv::Point2d> image(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        object[static_cast<size_t>(i)] =
            cv::Point3d(objectPoints[3 * i], objectPoints[3 * i + 1], objectPoints[3 * i + 2]);
        image[static_cast<size_t>(i)] = cv::Point2d(imagePoints[2 * i], imagePoints[2 * i + 1]);
    }
    cv::Mat camera(3, 3, CV_64F);
    for (int i = 0; i < 9; ++i) camera.at<double>(i / 3, i % 3) = cameraMatrix[i];
    cv::Mat rvec, tvec;
    bool ok = false;
    try {
        ok = cv::solvePnP(object, image, camera, cv::noArray(), rvec, tvec, false,
                          cv::SOLVEPNP_ITERATIVE);
    } catch (const cv::Exception&) {
        ok = false;
    }
    if (!ok) return false;
    for (int i = 0; i < 3; ++i) {
        rotationVector[i] = rvec.at<double>(i);
        translation[i] = tvec.at<double>(i);
    }
    return true;
}

void RodriguesV2M(const double rotationVector[3], double rotation[9]) {
    cv::Mat rvec(3, 1, CV_64F);
    for (int i = 0; i < 3; ++i) rvec.at<double>(i) = rotationVector[i];
    cv::Mat r;
    cv::Rodrigues(rvec, r);
    for (int i = 0; i < 9; ++i) rotation[i] = r.at<double>(i / 3, i % 3);
}

bool PosEstimator::Run(int count, const Vector2* source, const Vector2* target) {
    mA = 1.0; mB = 0.0; mTx = 0.0; mTy = 0.0;
    if (count < 2 || source == nullptr || target == nullptr) return false;
    double sx = 0, sy = 0, tx = 0, ty = 0;
    for (int i = 0; i < count; ++i) {
        sx += source[i].x; sy += source[i].y; tx += target[i].x; ty += target[i].y;
    }
    sx /= count; sy /= count; tx /= count; ty /= count;
    double num_a = 0, num_b = 0, den = 0;
    for (int i = 0; i < count; ++i) {
        const double px = source[i].x - sx, py = source[i].y - sy;
        const double qx = target[i].x - tx, qy = target[i].y - ty;
        num_a += px * qx + py * qy;
        num_b += px * qy - py * qx;
        den += px * px + py * py;
    }
    if (den <= 1e-12) return false;
    mA = num_a / den;
    mB = num_b / den;
    mTx = tx - (mA * sx - mB * sy);
    mTy = ty - (mB * sx + mA * sy);
    return true;
}

void PosEstimator::GetPoints(int count, const Vector2* in, Vector2* out) const {
    if (in == nullptr || out == nullptr) return;
    for (int i = 0; i < count; ++i) {
        const double x = in[i].x, y = in[i].y;
        out[i].x = static_cast<float>(mA * x - mB * y + mTx);
        out[i].y = static_cast<float>(mB * x + mA * y + mTy);
    }
}

}  // namespace nuvik
