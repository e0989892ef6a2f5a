#pragma once
// HeadPoseCamera: the matrices of a model placed on a tracked head (GL-free).
//
// The pose is the face record's: translation t (model units) and rotation vector r (axis
// times angle, radians) taking model points into camera space (x right, y down, z away
// from the camera), as solved against a pinhole camera of focal length max(W, H) pixels
// with the principal point at the frame centre. Model matrix M = [R(r) | t]; z is flipped
// (F = diag(1, 1, -1)) so the camera looks down -z; projection with f = 2 max(W, H) over
// W and H, depth range tz +- 1500 (near at least 1.0).
//   mvp = P F M, modelView = F M, normal = inverse transpose of modelView's 3x3.
// All three are column-major (GL order, uploaded without transposition). A model point
// then lands on window pixel (W/2 + max(W,H) Xc/Zc, H/2 + max(W,H) Yc/Zc), which is the
// frame's pixel (column, row) under the engine's row-0-first texture convention.
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

namespace Orvix {

struct HeadPoseMatrices {
    glm::mat4 mvp{1.0f};
    glm::mat4 modelView{1.0f};
    glm::mat3 normal{1.0f};
    float nearZ = 1.0f;
    float farZ = 1.0f;
};

HeadPoseMatrices ComputeHeadPoseMatrices(const float rotation[3], const float translation[3], int width,
                                         int height);

}  // namespace Orvix
