/*
 * Fixes two components of w at 1 and solves w . v = 0 for the one matching the first non-zero
 * component of v, then normalises: v = (2, 0, 0) gives (0, 0.707, 0.707).
 */
#include "nuvik/VectorFunctions.h"

#include <cmath>

namespace nuvik {

std::array<float, 3> MakePerpendicularUnitVector(const float v[3]) {
    const double x = v[0], y = v[1], z = v[2];
    double w[3] = {0.0, 1.0, 0.0};
    if (x != 0.0) {
        w[0] = -(y + z) / x;
        w[1] = 1.0;
        w[2] = 1.0;
    } else if (y != 0.0) {
        w[0] = 1.0;
        w[1] = -(x + z) / y;
        w[2] = 1.0;
    } else if (z != 0.0) {
        w[0] = 1.0;
        w[1] = 1.0;
        w[2] = -(x + y) / z;
    }
    const double length = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
    return {float(w[0] / length), float(w[1] / length), float(w[2] / length)};
}

}  // namespace nuvik
