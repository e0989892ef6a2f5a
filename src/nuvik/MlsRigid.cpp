/*
 * Moves each point by a rotation and a shift of its own, fitted to the weighted control pairs. The
 * first pass over the controls stores the weights and forms both centroids; the second sums the
 * rotation, which is applied to the point's offset from the source centroid.
 */
#include "nuvik/MlsRigid.h"

#include <cmath>
#include <vector>

namespace nuvik {

bool MLSD2DpointsDefRigid(const float* pointsY, const float* pointsX, int count, const float* srcY,
                          const float* srcX, const float* dstY, const float* dstX, int controlCount,
                          float* outY, float* outX) {
    if (pointsY == nullptr || pointsX == nullptr || srcY == nullptr || srcX == nullptr ||
        dstY == nullptr || dstX == nullptr || outY == nullptr || outX == nullptr || count < 1 ||
        controlCount < 1)
        return false;
    constexpr double kCoincide = 1e-12;
    // Allocated once and refilled for each point. A hit leaves it partly filled, but that point is
    // finished before the weights are read.
    std::vector<double> weights(static_cast<size_t>(controlCount));
    for (int k = 0; k < count; ++k) {
        const double vx = pointsX[k], vy = pointsY[k];
        int hit = -1;
        double sw = 0.0, px = 0.0, py = 0.0, qx = 0.0, qy = 0.0;
        for (int i = 0; i < controlCount; ++i) {
            const double dx = srcX[i] - vx, dy = srcY[i] - vy;
            const double d2 = dx * dx + dy * dy;
            if (d2 < kCoincide) {
                hit = i;
                break;
            }
            const double w = 1.0 / d2;
            weights[static_cast<size_t>(i)] = w;
            sw += w;
            px += w * srcX[i];
            py += w * srcY[i];
            qx += w * dstX[i];
            qy += w * dstY[i];
        }
        if (hit >= 0) {
            outX[k] = dstX[hit];
            outY[k] = dstY[hit];
            continue;
        }
        px /= sw;
        py /= sw;
        qx /= sw;
        qy /= sw;
        // Best rotation as a complex number: sum of w q^ conj(p^).
        double re = 0.0, im = 0.0;
        for (int i = 0; i < controlCount; ++i) {
            const double w = weights[static_cast<size_t>(i)];
            const double ax = srcX[i] - px, ay = srcY[i] - py;
            const double bx = dstX[i] - qx, by = dstY[i] - qy;
            // re sums the dot products and im the cross products of matching offsets. A source
            // offset (1, 0) with target offset (0, 1) adds 0 to re and w to im, which is a quarter
            // turn.
            re += w * (bx * ax + by * ay);
            im += w * (by * ax - bx * ay);
        }
        const double len = std::sqrt(re * re + im * im);
        double cosA = 1.0, sinA = 0.0;
        // Dividing by the length drops any change of size: targets spread twice as wide double re
        // and im but leave the angle alone. A length near 0 fixes no angle, so the rotation stays
        // the identity.
        if (len > 1e-12) {
            cosA = re / len;
            sinA = im / len;
        }
        const double rx = vx - px, ry = vy - py;
        // Turn about the source centroid, then place the result relative to the target centroid.
        outX[k] = static_cast<float>(cosA * rx - sinA * ry + qx);
        outY[k] = static_cast<float>(sinA * rx + cosA * ry + qy);
    }
    return true;
}

}  // namespace nuvik
