#pragma once
// Small matrix and vector types of the image library.
//
// Matrix4 stores 16 floats row by row (m[row * 4 + column]), the way the engine fills
// them; GL wants columns, so shaders receive getTranspose(). The transform operations
// (scale, rotate, translate) multiply the new transform in from the left: M = T * M, so
// the transform applied last to a vector is the one added last.
#include <array>
#include <cstddef>

namespace nuvik {

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;
    Vector2() = default;
    Vector2(float ax, float ay) : x(ax), y(ay) {}
};

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    Vector3() = default;
    Vector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
};

class Matrix4 {
public:
    Matrix4();  // identity
    explicit Matrix4(const float values[16]);

    Matrix4& identity();
    Matrix4& set(const float values[16]);
    Matrix4& scale(float x, float y, float z);
    // Rotation by angleDegrees about the axis (need not be unit length; a zero axis
    // leaves the matrix unchanged).
    Matrix4& rotate(float angleDegrees, const Vector3& axis);
    Matrix4& rotate(float angleDegrees, float x, float y, float z);
    Matrix4& translate(const Vector3& v);
    Matrix4& translate(float x, float y, float z);
    Matrix4& transpose();

    // The 16 floats in column order (for glUniformMatrix4fv without transposition);
    // valid while the matrix lives and until the next call.
    const float* getTranspose() const;
    const float* get() const { return mValues.data(); }
    float operator[](int index) const { return mValues[static_cast<std::size_t>(index)]; }
    float& operator[](int index) { return mValues[static_cast<std::size_t>(index)]; }

    Matrix4 operator*(const Matrix4& rhs) const;
    // Transforms the point (x, y, z, 1) and divides by w when w is not 0.
    Vector3 operator*(const Vector3& point) const;

private:
    std::array<float, 16> mValues{};
    mutable std::array<float, 16> mTransposed{};
};

// The orthographic projection as glOrtho builds it (row order). Degenerate ranges
// (left == right and so on) give the identity.
Matrix4 setOrthoFrustum(float left, float right, float bottom, float top, float nearZ,
                        float farZ);

}  // namespace nuvik
