/*
 * Implements 4x4 transforms on 16 floats in row order. The scale, rotate and translate calls each
 * build an elementary matrix, multiply it in from the left and return the object, so calls chain
 * and their order matters. Points are treated as columns, with the translation in elements 3, 7
 * and 11.
 */
#include "nuvik/Matrix4.h"

#include <cmath>

namespace nuvik {

Matrix4::Matrix4() { identity(); }

Matrix4::Matrix4(const float values[16]) { set(values); }

Matrix4& Matrix4::identity() {
    mValues.fill(0.0f);
    mValues[0] = mValues[5] = mValues[10] = mValues[15] = 1.0f;
    return *this;
}

Matrix4& Matrix4::set(const float values[16]) {
    for (size_t i = 0; i < 16; ++i) mValues[i] = values[i];
    return *this;
}

// An existing translation is scaled as well: translate(1, 0, 0) followed by scale(2, 2, 2) leaves
// 2 in element 3, while the reverse order leaves 1.
Matrix4& Matrix4::scale(float x, float y, float z) {
    Matrix4 s;
    s.mValues[0] = x;
    s.mValues[5] = y;
    s.mValues[10] = z;
    *this = s * *this;
    return *this;
}

// Builds the axis-angle matrix from the normalised axis, in double until the final casts. For 90
// degrees about z, c is 0 and s is 1, so (1, 0, 0) goes to (0, 1, 0).
Matrix4& Matrix4::rotate(float angleDegrees, const Vector3& axis) {
    const double length =
        std::sqrt(double(axis.x) * axis.x + double(axis.y) * axis.y + double(axis.z) * axis.z);
    if (length == 0.0) return *this;
    const double x = axis.x / length, y = axis.y / length, z = axis.z / length;
    const double radians = angleDegrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(radians), s = std::sin(radians), t = 1.0 - c;
    const float r[16] = {float(t * x * x + c),     float(t * x * y - s * z), float(t * x * z + s * y), 0.0f,
                         float(t * x * y + s * z), float(t * y * y + c),     float(t * y * z - s * x), 0.0f,
                         float(t * x * z - s * y), float(t * y * z + s * x), float(t * z * z + c),     0.0f,
                         0.0f,                     0.0f,                     0.0f,                     1.0f};
    *this = Matrix4(r) * *this;
    return *this;
}

Matrix4& Matrix4::rotate(float angleDegrees, float x, float y, float z) {
    return rotate(angleDegrees, Vector3(x, y, z));
}

Matrix4& Matrix4::translate(const Vector3& v) { return translate(v.x, v.y, v.z); }

Matrix4& Matrix4::translate(float x, float y, float z) {
    Matrix4 t;
    t.mValues[3] = x;
    t.mValues[7] = y;
    t.mValues[11] = z;
    *this = t * *this;
    return *this;
}

Matrix4& Matrix4::transpose() {
    for (size_t row = 0; row < 4; ++row) {
        // Starting right of the diagonal swaps each pair once; starting at 0 would swap every pair
        // back.
        for (size_t col = row + 1; col < 4; ++col) {
            std::swap(mValues[row * 4 + col], mValues[col * 4 + row]);
        }
    }
    return *this;
}

// Fills a mutable buffer, so it works on a const matrix and mValues keeps its row order.
const float* Matrix4::getTranspose() const {
    for (size_t row = 0; row < 4; ++row) {
        for (size_t col = 0; col < 4; ++col) mTransposed[col * 4 + row] = mValues[row * 4 + col];
    }
    return mTransposed.data();
}

Matrix4 Matrix4::operator*(const Matrix4& rhs) const {
    // The sums go into a separate matrix, so the callers above can assign the product back to one
    // of its own operands.
    Matrix4 product;
    for (size_t row = 0; row < 4; ++row) {
        for (size_t col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (size_t k = 0; k < 4; ++k) sum += mValues[row * 4 + k] * rhs.mValues[k * 4 + col];
            product.mValues[row * 4 + col] = sum;
        }
    }
    return product;
}

Vector3 Matrix4::operator*(const Vector3& p) const {
    const auto& m = mValues;
    const float x = m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3];
    const float y = m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7];
    const float z = m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11];
    const float w = m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15];
    // An affine matrix has the bottom row 0, 0, 0, 1 and so gives w = 1, which needs no division.
    // With w = 0 the undivided coordinates are returned.
    if (w != 0.0f && w != 1.0f) return Vector3(x / w, y / w, z / w);
    return Vector3(x, y, z);
}

Matrix4 setOrthoFrustum(float left, float right, float bottom, float top, float nearZ,
                        float farZ) {
    Matrix4 m;
    // Tested before the divisions below, each of which has one of these differences as its
    // divisor.
    if (right == left || top == bottom || farZ == nearZ) return m;
    // Each axis is mapped linearly to -1..1. With left 0 and right 640, m[0] is 2/640 and m[3] is
    // -1, so x = 0 gives -1 and x = 640 gives 1. The z factor is negative, so z changes direction.
    m[0] = 2.0f / (right - left);
    m[3] = -(right + left) / (right - left);
    m[5] = 2.0f / (top - bottom);
    m[7] = -(top + bottom) / (top - bottom);
    m[10] = -2.0f / (farZ - nearZ);
    m[11] = -(farZ + nearZ) / (farZ - nearZ);
    return m;
}

}  // namespace nuvik
