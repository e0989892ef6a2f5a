/*
 * Moves each point by its own affine map, fitted to the control pairs with weights that fall off
 * with squared distance. One pass over the controls finds the weighted centroids, a second gathers
 * the moments around them, and a 2x2 solve gives the linear part. Nothing is carried from one
 * point to the next.
 */
#include "nuvik/Mls.h"

#include <cmath>

namespace nuvik {

bool MLS::MLSD2DpointsDefAffine(const float* pointsY, const float* pointsX, int count,
                                const float* srcY, const float* srcX, const float* dstY,
                                const float* dstX, int controlCount, float* outY,
                                float* outX) {
    if (pointsY == nullptr || pointsX == nullptr || srcY == nullptr || srcX == nullptr ||
        dstY == nullptr || dstX == nullptr || outY == nullptr || outX == nullptr ||
        count < 1 || controlCount < 1)
        return false;
    // Compared with a squared distance, so it means 1e-5 in coordinate units. It also bounds d2
    // away from 0 for both weight divisions.
    constexpr double kCoincide = 1e-10;
    for (int k = 0; k < count; ++k) {
        const double vx = pointsX[k];
        const double vy = pointsY[k];
        double sw = 0.0, pcx = 0.0, pcy = 0.0, qcx = 0.0, qcy = 0.0;
        int hit = -1;
        for (int i = 0; i < controlCount; ++i) {
            const double dx = srcX[i] - vx;
            const double dy = srcY[i] - vy;
            const double d2 = dx * dx + dy * dy;
            if (d2 < kCoincide) {
                hit = i;
                break;
            }
            const double w = 1.0 / d2;
            sw += w;
            pcx += w * srcX[i];
            pcy += w * srcY[i];
            qcx += w * dstX[i];
            qcy += w * dstY[i];
        }
        if (hit >= 0) {
            outX[k] = dstX[hit];
            outY[k] = dstY[hit];
            continue;
        }
        // Centroids lean towards near controls: distances 1 and 2 give weights 1 and 0.25, hence
        // shares of 0.8 and 0.2.
        pcx /= sw; pcy /= sw; qcx /= sw; qcy /= sw;
        // M = (sum w p^T p)^-1 (sum w p^T q) with p, q relative to the centroids.
        double a = 0, b = 0, c = 0;            // symmetric 2x2: [a b; b c]
        double e00 = 0, e01 = 0, e10 = 0, e11 = 0;  // sum w p^T q
        for (int i = 0; i < controlCount; ++i) {
            const double dx = srcX[i] - vx;
            const double dy = srcY[i] - vy;
            const double w = 1.0 / (dx * dx + dy * dy);
            const double px = srcX[i] - pcx, py = srcY[i] - pcy;
            const double qx = dstX[i] - qcx, qy = dstY[i] - qcy;
            a += w * px * px; b += w * px * py; c += w * py * py;
            e00 += w * px * qx; e01 += w * px * qy; e10 += w * py * qx; e11 += w * py * qy;
        }
        const double det = a * c - b * b;
        const double rx = vx - pcx, ry = vy - pcy;
        double ox = qcx, oy = qcy;
        // det lies between 0 and a * c up to rounding, so comparing it with a * c makes the test
        // independent of the coordinate scale. The tiny addend keeps the threshold above 0 when
        // all moments vanish, as with one control point.
        if (std::fabs(det) > 1e-12 * (a * c + 1e-30)) {
            const double i00 = c / det, i01 = -b / det, i11 = a / det;
            const double m00 = i00 * e00 + i01 * e10, m01 = i00 * e01 + i01 * e11;
            const double m10 = i01 * e00 + i11 * e10, m11 = i01 * e01 + i11 * e11;
            // The offset from the source centroid is a row vector multiplied from the left, hence
            // m00 with m10 and m01 with m11.
            ox += rx * m00 + ry * m10;
            oy += rx * m01 + ry * m11;
        } else {
            // Without a usable inverse the linear part is the identity, so the point shifts by the
            // target centroid minus the source centroid.
            ox += rx;
            oy += ry;
        }
        outX[k] = static_cast<float>(ox);
        outY[k] = static_cast<float>(oy);
    }
    return true;
}

}  // namespace nuvik
