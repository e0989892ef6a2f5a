/*
 * Recovers the camera pose of a 3D point set from its 2D image points, and separately fits a 2D
 * similarity between two point sets. SolvePnP first tries to refine a given guess with RefinePose,
 * and otherwise lets OpenCV find a pose; on both paths Reprojection rejects poses that put a point
 * behind the camera. Rotations travel as rotation vectors at the interface and as row-major 3 x 3
 * matrices inside, with Rodrigues and RotationToVector converting between them. PosEstimator keeps
 * its four coefficients, so Run has to come before GetPoints.
 */
#include "nuvik/PoseSolver.h"

#include <opencv2/calib3d.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace nuvik {
namespace {

void Rodrigues(const double r[3], double R[9]) {
    const double theta = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    // Without a measurable angle the axis r / theta is undefined, so the first-order form,
    // identity plus the cross-product matrix of r, is used.
    if (theta < 1e-12) {
        const double I[9] = {1, -r[2], r[1], r[2], 1, -r[0], -r[1], r[0], 1};
        for (int i = 0; i < 9; ++i) R[i] = I[i];
        return;
    }
    const double x = r[0] / theta, y = r[1] / theta, z = r[2] / theta;
    const double c = std::cos(theta), s = std::sin(theta), C = 1 - c;
    R[0] = c + x * x * C;     R[1] = x * y * C - z * s; R[2] = x * z * C + y * s;
    R[3] = y * x * C + z * s; R[4] = c + y * y * C;     R[5] = y * z * C - x * s;
    R[6] = z * x * C - y * s; R[7] = z * y * C + x * s; R[8] = c + z * z * C;
}

void RotationToVector(const double R[9], double r[3]) {
    // Rounding can push the trace slightly past its limits, and acos would then return NaN.
    const double cosTheta = std::max(-1.0, std::min(1.0, (R[0] + R[4] + R[8] - 1) / 2));
    const double theta = std::acos(cosTheta);
    // These differences equal 2 sin(theta) times the rotation axis.
    const double sx = R[7] - R[5], sy = R[2] - R[6], sz = R[3] - R[1];
    // For tiny angles sin(theta) equals theta to working precision, so half the differences are
    // already the rotation vector and the division by the sine is avoided.
    if (theta < 1e-9) {
        r[0] = sx / 2; r[1] = sy / 2; r[2] = sz / 2;
        return;
    }
    if (M_PI - theta < 1e-6) {  // near half a turn: the axis from the symmetric part
        cv::Mat m(3, 3, CV_64F), v;
        for (int i = 0; i < 9; ++i) m.at<double>(i / 3, i % 3) = R[i];
        cv::Rodrigues(m, v);
        for (int i = 0; i < 3; ++i) r[i] = v.at<double>(i);
        return;
    }
    // Rescales from 2 sin(theta) to theta. A quarter turn about z gives sz = 2 and k = pi / 4, so
    // r[2] = pi / 2.
    const double k = theta / (2 * std::sin(theta));
    r[0] = sx * k; r[1] = sy * k; r[2] = sz * k;
}

// Solves the 6 x 6 system A x = b (A symmetric positive definite) by Cholesky.
bool Solve6(double A[36], const double b[6], double x[6]) {
    // L is the lower triangular factor with A = L L^T; only the lower half of A is read and A
    // itself is left unchanged.
    double L[36] = {};
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j <= i; ++j) {
            double sum = A[6 * i + j];
            for (int k = 0; k < j; ++k) sum -= L[6 * i + k] * L[6 * j + k];
            if (i == j) {
                // A pivot that is not positive means A is not positive definite. RefinePose
                // answers this failure with stronger damping.
                if (sum <= 0) return false;
                L[6 * i + i] = std::sqrt(sum);
            } else {
                L[6 * i + j] = sum / L[6 * j + j];
            }
        }
    }
    // Forward substitution solves L y = b; the loop after it solves L^T x = y from the last row
    // up, reading L with its indices swapped.
    double y[6];
    for (int i = 0; i < 6; ++i) {
        double sum = b[i];
        for (int k = 0; k < i; ++k) sum -= L[6 * i + k] * y[k];
        y[i] = sum / L[6 * i + i];
    }
    for (int i = 5; i >= 0; --i) {
        double sum = y[i];
        for (int k = i + 1; k < 6; ++k) sum -= L[6 * k + i] * x[k];
        x[i] = sum / L[6 * i + i];
    }
    return true;
}

// Sum of squared reprojection errors; false when a point is not in front of the camera.
bool Reprojection(int count, const double* obj, const double* img, const double K[9],
                  const double R[9], const double t[3], double* error) {
    double e = 0;
    for (int i = 0; i < count; ++i) {
        const double* X = obj + 3 * i;
        const double x = R[0] * X[0] + R[1] * X[1] + R[2] * X[2] + t[0];
        const double y = R[3] * X[0] + R[4] * X[1] + R[5] * X[2] + t[1];
        const double z = R[6] * X[0] + R[7] * X[1] + R[8] * X[2] + t[2];
        // Written as a negated comparison so that a NaN depth is rejected too.
        if (!(z > 1e-9)) return false;
        // Only the focal lengths and the centre of K enter the projection; skew is taken as zero.
        const double du = K[0] * x / z + K[2] - img[2 * i];
        const double dv = K[4] * y / z + K[5] - img[2 * i + 1];
        e += du * du + dv * dv;
    }
    *error = e;
    return std::isfinite(e);
}

// Levenberg-Marquardt on the reprojection error from the given pose.
bool RefinePose(int count, const double* obj, const double* img, const double K[9], double r[3],
                double t[3]) {
    double R[9];
    Rodrigues(r, R);
    double error = 0;
    // A starting pose with a point behind the camera ends here with r and t untouched, which lets
    // SolvePnP fall back to a fresh solution.
    if (!Reprojection(count, obj, img, K, R, t, &error)) return false;
    double lambda = 1e-3;
    for (int iteration = 0; iteration < 30; ++iteration) {
        // A gathers J^T J and g gathers -J^T times the residuals, so solving A step = g gives the
        // step to add to the pose.
        double A[36] = {}, g[6] = {};
        for (int i = 0; i < count; ++i) {
            const double* X = obj + 3 * i;
            const double rx = R[0] * X[0] + R[1] * X[1] + R[2] * X[2];
            const double ry = R[3] * X[0] + R[4] * X[1] + R[5] * X[2];
            const double rz = R[6] * X[0] + R[7] * X[1] + R[8] * X[2];
            const double x = rx + t[0], y = ry + t[1], z = rz + t[2];
            // The current pose has passed Reprojection, so z is above 1e-9 for every point.
            const double iz = 1.0 / z;
            const double ru = K[0] * x * iz + K[2] - img[2 * i];
            const double rv = K[4] * y * iz + K[5] - img[2 * i + 1];
            // d(camera point)/d(rotation increment) = -[R X]x, d/d(translation) = I.
            const double du[3] = {K[0] * iz, 0, -K[0] * x * iz * iz};
            const double dv[3] = {0, K[4] * iz, -K[4] * y * iz * iz};
            const double cols[3][3] = {{0, -rz, ry}, {rz, 0, -rx}, {-ry, rx, 0}};  // columns of -[RX]x
            double ju[6], jv[6];
            for (int k = 0; k < 3; ++k) {
                ju[k] = du[0] * cols[k][0] + du[1] * cols[k][1] + du[2] * cols[k][2];
                jv[k] = dv[0] * cols[k][0] + dv[1] * cols[k][1] + dv[2] * cols[k][2];
                ju[3 + k] = du[k];
                jv[3 + k] = dv[k];
            }
            for (int a = 0; a < 6; ++a) {
                g[a] -= ju[a] * ru + jv[a] * rv;
                for (int b = 0; b < 6; ++b) A[6 * a + b] += ju[a] * ju[b] + jv[a] * jv[b];
            }
        }
        bool improved = false;
        // The derivatives hold for the current pose, so a rejected step only raises lambda and
        // solves again. Larger damping gives shorter steps that lean toward plain gradient
        // descent.
        for (int attempt = 0; attempt < 8 && !improved; ++attempt) {
            double damped[36];
            for (int i = 0; i < 36; ++i) damped[i] = A[i];
            // Index 7 * i walks the diagonal of the 6 x 6 matrix. Scaling the diagonal, rather
            // than adding a constant, suits parameters as different in size as radians and model
            // units.
            for (int i = 0; i < 6; ++i) damped[7 * i] *= 1.0 + lambda;
            double step[6];
            if (!Solve6(damped, g, step)) {
                lambda *= 10;
                continue;
            }
            double dR[9];
            Rodrigues(step, dR);
            double Rn[9], tn[3];
            // The increment multiplies R from the left, matching derivatives taken at the already
            // rotated point. Composing rotations also keeps R a rotation, which adding to its
            // entries would not.
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    Rn[3 * i + j] = dR[3 * i] * R[j] + dR[3 * i + 1] * R[3 + j] + dR[3 * i + 2] * R[6 + j];
            for (int i = 0; i < 3; ++i) tn[i] = t[i] + step[3 + i];
            double e = 0;
            // An equal error is accepted as well, so a fit that has reached its minimum can end
            // through the small-step test below.
            if (Reprojection(count, obj, img, K, Rn, tn, &e) && e <= error) {
                const double change = std::fabs(error - e);
                for (int i = 0; i < 9; ++i) R[i] = Rn[i];
                for (int i = 0; i < 3; ++i) t[i] = tn[i];
                error = e;
                // Success relaxes the damping tenfold for faster convergence; the floor keeps it
                // from vanishing, so later failures can still raise it.
                lambda = std::max(lambda * 0.1, 1e-9);
                improved = true;
                const double size = std::fabs(step[0]) + std::fabs(step[1]) + std::fabs(step[2]);
                // Setting the counter to its limit ends the outer loop once both the error and the
                // rotation have stopped changing.
                if (change < 1e-10 * (1 + error) && size < 1e-10) iteration = 30;
            } else {
                lambda *= 10;
            }
        }
        if (!improved) break;  // converged: no step lowers the error any more
    }
    // R was updated in place of r, so the vector is rebuilt here. The result is true even when no
    // step helped, since the starting pose was valid.
    RotationToVector(R, r);
    return true;
}

}  // namespace

bool SolvePnP(int count, const double* objectPoints, const double* imagePoints,
              const double cameraMatrix[9], double rotationVector[3], double translation[3],
              bool useGuess) {
    if (count < 4 || objectPoints == nullptr || imagePoints == nullptr ||
        cameraMatrix == nullptr || rotationVector == nullptr || translation == nullptr)
        return false;
    if (useGuess) {
        // The guess is refined on copies, so a failed attempt leaves the caller's pose as it was.
        double r[3] = {rotationVector[0], rotationVector[1], rotationVector[2]};
        double t[3] = {translation[0], translation[1], translation[2]};
        if (RefinePose(count, objectPoints, imagePoints, cameraMatrix, r, t)) {
            for (int i = 0; i < 3; ++i) {
                rotationVector[i] = r[i];
                translation[i] = t[i];
            }
            return true;
        }
        // A guess behind the camera: start from scratch.
    }
    std::vector<cv::Point3d> object(static_cast<size_t>(count));
    std::vector<cv::Point2d> image(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        object[static_cast<size_t>(i)] =
            cv::Point3d(objectPoints[3 * i], objectPoints[3 * i + 1], objectPoints[3 * i + 2]);
        image[static_cast<size_t>(i)] = cv::Point2d(imagePoints[2 * i], imagePoints[2 * i + 1]);
    }
    cv::Mat camera(3, 3, CV_64F);
    for (int i = 0; i < 9; ++i) camera.at<double>(i / 3, i % 3) = cameraMatrix[i];
    // Runs one OpenCV method without lens distortion, the same camera that Reprojection assumes.
    // OpenCV throws on input a method cannot handle; catching that turns it into an ordinary
    // failure, so the next method gets its chance.
    const auto solve = [&](int method, double r[3], double t[3]) {
        cv::Mat rvec, tvec;
        bool ok = false;
        try {
            ok = cv::solvePnP(object, image, camera, cv::noArray(), rvec, tvec, false, method);
        } catch (const cv::Exception&) {
            ok = false;
        }
        if (!ok || rvec.total() != 3 || tvec.total() != 3) return false;
        for (int i = 0; i < 3; ++i) {
            r[i] = rvec.at<double>(i);
            t[i] = tvec.at<double>(i);
        }
        // Only a pose with every point in front of the camera counts.
        double R[9], error = 0;
        Rodrigues(r, R);
        return Reprojection(count, objectPoints, imagePoints, cameraMatrix, R, t, &error);
    };
    double r[3], t[3];
    bool ok = solve(cv::SOLVEPNP_ITERATIVE, r, t);
    if (!ok) {
        // The iterative solver can settle on the mirror pose behind the camera; the
        // linear solution refined by least squares does not.
        ok = solve(cv::SOLVEPNP_EPNP, r, t) &&
             RefinePose(count, objectPoints, imagePoints, cameraMatrix, r, t);
    }
    // The outputs are written only after success, so a caller that tracks over frames keeps its
    // previous pose on failure.
    if (!ok) return false;
    for (int i = 0; i < 3; ++i) {
        rotationVector[i] = r[i];
        translation[i] = t[i];
    }
    return true;
}

void RodriguesV2M(const double rotationVector[3], double rotation[9]) {
    cv::Mat rvec(3, 1, CV_64F);
    for (int i = 0; i < 3; ++i) rvec.at<double>(i) = rotationVector[i];
    cv::Mat r;
    cv::Rodrigues(rvec, r);
    // Copies out in row-major order, the layout the rest of this code uses for rotations.
    for (int i = 0; i < 9; ++i) rotation[i] = r.at<double>(i / 3, i % 3);
}

bool PosEstimator::Run(int count, const Vector2* source, const Vector2* target) {
    // Starts from the identity, so after a failed run GetPoints returns the points unchanged.
    mA = 1.0; mB = 0.0; mTx = 0.0; mTy = 0.0;
    if (count < 2 || source == nullptr || target == nullptr) return false;
    double sx = 0, sy = 0, tx = 0, ty = 0;
    for (int i = 0; i < count; ++i) {
        sx += source[i].x; sy += source[i].y; tx += target[i].x; ty += target[i].y;
    }
    // Centring both sets on their means removes the shift, leaving only rotation and scale to
    // solve for.
    sx /= count; sy /= count; tx /= count; ty /= count;
    double num_a = 0, num_b = 0, den = 0;
    for (int i = 0; i < count; ++i) {
        const double px = source[i].x - sx, py = source[i].y - sy;
        const double qx = target[i].x - tx, qy = target[i].y - ty;
        // Least squares for scale * cos (mA) and scale * sin (mB). Taking (0,0), (2,0) to (0,0),
        // (0,4) gives num_a = 0, num_b = 4 and den = 2, so mA = 0 and mB = 2: a quarter turn at
        // double size.
        num_a += px * qx + py * qy;
        num_b += px * qy - py * qx;
        den += px * px + py * py;
    }
    // The spread is zero when all source points coincide, and no rotation or scale can then be
    // found.
    if (den <= 1e-12) return false;
    mA = num_a / den;
    mB = num_b / den;
    // The shift is what carries the transformed source mean onto the target mean.
    mTx = tx - (mA * sx - mB * sy);
    mTy = ty - (mB * sx + mA * sy);
    return true;
}

void PosEstimator::GetPoints(int count, const Vector2* in, Vector2* out) const {
    if (in == nullptr || out == nullptr) return;
    for (int i = 0; i < count; ++i) {
        // Both coordinates are read before either is written, so in and out may be the same array.
        const double x = in[i].x, y = in[i].y;
        out[i].x = static_cast<float>(mA * x - mB * y + mTx);
        out[i].y = static_cast<float>(mB * x + mA * y + mTy);
    }
}

}  // namespace nuvik
