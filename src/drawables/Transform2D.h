#pragma once
// Transform2D: position, scale and rotation of a screen-space quad, and the matrix built
// from them (the quad's "mvpMatrix"). The matrix is rebuilt when dirty as
// identity, scale(scale), rotate(angle, axis), translate(position) (each applied after
// the previous one) and handed out in GL's column order.
#include "nuvik/Matrix4.h"

namespace Orvix {

class Transform2D {
public:
    Transform2D() = default;

    const nuvik::Vector3& Position() const { return mPosition; }
    const nuvik::Vector3& Scale() const { return mScale; }
    const nuvik::Vector3& Axis() const { return mAxis; }
    float Angle() const { return mAngle; }

    void SetPosition(const nuvik::Vector3& position) {
        mPosition = position;
        mDirty = true;
    }
    void SetScale(const nuvik::Vector3& scale) {
        mScale = scale;
        mDirty = true;
    }
    void SetRotation(float angleDegrees, const nuvik::Vector3& axis) {
        mAngle = angleDegrees;
        mAxis = axis;
        mDirty = true;
    }
    void MarkDirty() { mDirty = true; }
    bool Dirty() const { return mDirty; }

    // The matrix (row order), rebuilt when dirty.
    const nuvik::Matrix4& Matrix() const;
    // The 16 floats for glUniformMatrix4fv (column order), rebuilt when dirty.
    const float* GLMatrix() const { return Matrix().getTranspose(); }

private:
    nuvik::Vector3 mPosition{0.0f, 0.0f, 0.0f};
    nuvik::Vector3 mScale{1.0f, 1.0f, 1.0f};
    nuvik::Vector3 mAxis{0.0f, 0.0f, 1.0f};
    float mAngle = 0.0f;
    mutable nuvik::Matrix4 mMatrix;
    mutable bool mDirty = true;
};

}  // namespace Orvix
