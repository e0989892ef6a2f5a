/*
 * Builds and combines column-major 4x4 matrices for placing 2D objects. MTransform::GetModelMatrix
 * chains the scale, rotation and translation factors through MultiplyMat4, and OrthoMat4 and
 * TransformPoint carry points on to clip space or to plain x, y.
 */
#include "parts/rules/MTransform.h"

#include <cmath>

namespace Orvix {

Mat4 IdentityMat4() {
    Mat4 m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

Mat4 MultiplyMat4(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0.0f;
            // Row of a times column of b, so in a x b the factor b acts on a point first.
            for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    return r;
}

Mat4 OrthoMat4(float width, float height) {
    Mat4 m = IdentityMat4();
    // With width 720, x = 0 maps to -1 and x = 720 to 2 / 720 * 720 - 1 = 1. A size of zero or
    // less keeps the factor 1 and avoids the division.
    if (width > 0.0f) m[0] = 2.0f / width;
    if (height > 0.0f) m[5] = 2.0f / height;
    m[10] = -1.0f;
    m[12] = -1.0f;
    m[13] = -1.0f;
    return m;
}

void TransformPoint(const Mat4& m, float x, float y, float* outX, float* outY) {
    const float w = m[3] * x + m[7] * y + m[15];
    // A w of 0 skips the perspective divide instead of dividing by zero.
    const float inv = w != 0.0f ? 1.0f / w : 1.0f;
    *outX = (m[0] * x + m[4] * y + m[12]) * inv;
    *outY = (m[1] * x + m[5] * y + m[13]) * inv;
}

Mat4 MTransform::Rotate(float ax, float ay, float az, float degrees) {
    const float len = std::sqrt(ax * ax + ay * ay + az * az);
    // A zero axis has no direction and cannot be normalised, so it gives no rotation.
    if (len <= 0.0f) return IdentityMat4();
    ax /= len;
    ay /= len;
    az /= len;
    const float rad = degrees * 0.017453292f;
    const float c = std::cos(rad), s = std::sin(rad), t = 1.0f - c;
    Mat4 m = IdentityMat4();
    m[0] = t * ax * ax + c;
    // For 90 degrees about z, m[1] is 1 and m[4] is -1, so (1, 0) turns to (0, 1).
    m[1] = t * ax * ay + s * az;
    m[2] = t * ax * az - s * ay;
    m[4] = t * ax * ay - s * az;
    m[5] = t * ay * ay + c;
    m[6] = t * ay * az + s * ax;
    m[8] = t * ax * az + s * ay;
    m[9] = t * ay * az - s * ax;
    m[10] = t * az * az + c;
    return m;
}

Mat4 MTransform::GetModelMatrix() const {
    Mat4 s = IdentityMat4();
    s[0] = scale[0];
    s[5] = scale[1];
    s[10] = scale[2];
    Mat4 t = IdentityMat4();
    t[12] = position[0];
    t[13] = position[1];
    t[14] = position[2];
    // The translation is the rightmost factor, so it acts first and is itself rotated and scaled:
    // with scale 2, no rotation and position x = 10, the origin lands at x = 20.
    Mat4 m = MultiplyMat4(IdentityMat4(), s);
    m = MultiplyMat4(m, Rotate(0, 0, 1, rotation[2]));
    m = MultiplyMat4(m, Rotate(1, 0, 0, rotation[0]));
    m = MultiplyMat4(m, Rotate(0, 1, 0, rotation[1]));
    return MultiplyMat4(m, t);
}

}  // namespace Orvix
