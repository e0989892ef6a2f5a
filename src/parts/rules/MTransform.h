#pragma once
// MTransform: placement of a 2D game object in frame pixels (position, rotation in
// degrees about x, y, z, scale), and the small column-major 4x4 helpers the game
// objects share. GL-free.
//
// Model matrix (column-vector convention, each factor multiplied on the right):
//   I x Scale(scale) x R(z, rot.z) x R(x, rot.x) x R(y, rot.y) x Translate(position)
#include <array>

namespace Orvix {

using Mat4 = std::array<float, 16>;  // column-major: m[column * 4 + row]

Mat4 IdentityMat4();
Mat4 MultiplyMat4(const Mat4& a, const Mat4& b);  // a x b
// Orthographic projection over x 0..width, y 0..height, depth -1..1.
Mat4 OrthoMat4(float width, float height);
// Applies m to (x, y, 0, 1); returns x, y.
void TransformPoint(const Mat4& m, float x, float y, float* outX, float* outY);

class MTransform {
public:
    virtual ~MTransform() = default;

    Mat4 GetModelMatrix() const;
    // Rotation about a (normalised here) axis by degrees, Rodrigues form.
    static Mat4 Rotate(float axisX, float axisY, float axisZ, float degrees);

    float position[3] = {0.0f, 0.0f, 0.0f};
    float rotation[3] = {0.0f, 0.0f, 0.0f};
    float scale[3] = {1.0f, 1.0f, 1.0f};
};

}  // namespace Orvix
