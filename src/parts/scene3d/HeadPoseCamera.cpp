/*
 * Turns a head pose, given as a rotation vector and a translation, into model-view, projection and
 * normal matrices whose depth range follows the head.
 */
#include "parts/scene3d/HeadPoseCamera.h"

#include <algorithm>

#include <glm/matrix.hpp>

#include "nuvik/PoseSolver.h"

namespace Orvix {

HeadPoseMatrices ComputeHeadPoseMatrices(const float rotation[3], const float translation[3], int width,
                                         int height) {
    HeadPoseMatrices out;
    const double rv[3] = {rotation[0], rotation[1], rotation[2]};
    double R[9];
    nuvik::RodriguesV2M(rv, R);  // row-major
    glm::mat4 M(1.0f);
    for (int row = 0; row < 3; ++row) {
        // glm indexes by column first, so the row-major R is written with its indices swapped.
        for (int col = 0; col < 3; ++col) M[col][row] = static_cast<float>(R[row * 3 + col]);
        M[3][row] = translation[row];
    }
    const float W = static_cast<float>(std::max(width, 1));
    const float H = static_cast<float>(std::max(height, 1));
    const float f = 2.0f * std::max(W, H);
    const float tz = translation[2];
    // The range reaches 1500 either side of the head, with near held at 1 or more: tz 4000 gives
    // 2500 to 5500, tz 1000 gives 1 to 2500.
    const float nearZ = tz - 1500.0f <= 1.0f ? 1.0f : tz - 1500.0f;
    float farZ = tz + 1500.0f;
    if (!(farZ > nearZ)) farZ = nearZ + 1.0f;  // a head behind the camera: no division by 0
    glm::mat4 P(0.0f);
    P[0][0] = f / W;
    P[1][1] = f / H;
    P[2][2] = -(farZ + nearZ) / (farZ - nearZ);
    P[3][2] = -2.0f * farZ * nearZ / (farZ - nearZ);
    P[2][3] = -1.0f;
    glm::mat4 F(1.0f);
    // Negates z, so a head at positive tz lies along -Z, as P expects.
    F[2][2] = -1.0f;
    out.modelView = F * M;
    out.mvp = P * out.modelView;
    out.normal = glm::transpose(glm::inverse(glm::mat3(out.modelView)));
    out.nearZ = nearZ;
    out.farZ = farZ;
    return out;
}

}  // namespace Orvix
