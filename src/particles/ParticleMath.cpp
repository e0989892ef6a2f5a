/*
 * Provides the vector and matrix arithmetic for sprite orientation and camera poses, as functions
 * that share no state. Matrices are row-major: elements 0, 4 and 8 start the rows of the rotation
 * part, and 3, 7 and 11 hold the translation. LookAtPose builds a camera-to-world matrix whose
 * first three columns are the kind of axes ComputeUprightAxes expects, and Invert turns such a
 * pose into its world-to-camera counterpart.
 */
#include "particles/ParticleMath.h"

#include <cmath>

namespace Orvix {

float Length3(const Vec3f& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The zero check prevents a division by zero; callers that need a unit vector must pass a non-zero
// one.
Vec3f Normalise3(const Vec3f& v) {
    const float l = Length3(v);
    if (l == 0.0f) return v;
    return {v[0] / l, v[1] / l, v[2] / l};
}

// The order of the arguments sets the sign: x cross y is z, and swapping them gives -z.
Vec3f Cross3(const Vec3f& a, const Vec3f& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float Dot3(const Vec3f& a, const Vec3f& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Elements 3, 7 and 11 are left out, so directions turn without being moved.
Vec3f Rotate3(const nuvik::Matrix4& m, const Vec3f& v) {
    return {m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[4] * v[0] + m[5] * v[1] + m[6] * v[2],
            m[8] * v[0] + m[9] * v[1] + m[10] * v[2]};
}

// Two components are set to 1 and the third is solved so that the dot product is 0, dividing by a
// component known to be non-zero. For (2, 1, 3) this gives (-2, 1, 1), and -4 + 1 + 3 = 0.
Vec3f MakePerpendicularUnitVector(const Vec3f& v) {
    Vec3f r;
    if (v[0] != 0.0f)
        r = {-(v[1] + v[2]) / v[0], 1.0f, 1.0f};
    else if (v[1] != 0.0f)
        r = {1.0f, -(v[2] + v[0]) / v[1], 1.0f};
    else if (v[2] != 0.0f)
        r = {1.0f, 1.0f, -(v[1] + v[0]) / v[2]};
    else
        r = {0.0f, 1.0f, 0.0f};
    return Normalise3(r);
}

void ComputeUprightAxes(const Vec3f& c0, const Vec3f& c1, const Vec3f& c2, bool flipH, Vec3f* h,
                        Vec3f* v) {
    Vec3f w;
    // If one axis is already horizontal, the other is the steepest direction in the plane. When
    // both are horizontal (camera looking straight up or down), c1 is used.
    if (c0[1] == 0.0f) {
        w = c1;
    } else if (c1[1] == 0.0f) {
        w = c0;
    } else {
        // First a is built as the horizontal direction of the plane, then w as the in-plane vector
        // at right angles to it. With c0 = (0.8, 0.6, 0) and c1 = (-0.6, 0.8, 0), k is -0.75, a is
        // (1.25, 0, 0), q is 4/3 and w is (0, 1.67, 0), which ends as (0, -1, 0).
        const float k = -c0[1] / c1[1];
        const Vec3f a = {c0[0] + c1[0] * k, c0[1] + c1[1] * k, c0[2] + c1[2] * k};
        const float denominator = Dot3(a, c1);
        const float q = denominator != 0.0f ? -Dot3(a, c0) / denominator : 0.0f;
        w = {c0[0] + c1[0] * q, c0[1] + c1[1] * q, c0[2] + c1[2] * q};
    }
    Vec3f down = Normalise3(w);
    // The construction may yield either direction along the line, so the sign is settled here,
    // before the cross product that depends on it.
    if (down[1] > 0.0f) down = {-down[0], -down[1], -down[2]};
    Vec3f across = Cross3(c2, down);
    if (flipH) across = {-across[0], -across[1], -across[2]};
    // Either output pointer may be null when the caller needs only one axis.
    if (h) *h = across;
    if (v) *v = down;
}

// Builds the transposed cofactors and divides them by the determinant. The work is done in double
// because the products largely cancel, which would cost precision in float.
nuvik::Matrix4 Invert(const nuvik::Matrix4& matrix) {
    double m[16], inv[16];
    for (int i = 0; i < 16; ++i) m[i] = matrix[i];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // Expands along the first row of m, reusing the cofactors already stored in the first column
    // of inv.
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // The finite check also catches matrices containing NaN or infinity, which a comparison with 0
    // would let through.
    if (det == 0.0 || !std::isfinite(det)) return nuvik::Matrix4();
    float out[16];
    for (int i = 0; i < 16; ++i) out[i] = static_cast<float>(inv[i] / det);
    return nuvik::Matrix4(out);
}

// Requires eye and centre to differ and up not to be parallel to the view direction; otherwise the
// right and up columns become zero. An eye at (0, 0, 5) looking at the origin with up (0, 1, 0)
// gives right (1, 0, 0), up (0, 1, 0) and backward (0, 0, 1).
nuvik::Matrix4 LookAtPose(const Vec3f& eye, const Vec3f& centre, const Vec3f& up) {
    const Vec3f forward = Normalise3({centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]});
    const Vec3f right = Normalise3(Cross3(forward, up));
    // Needs no normalising: right and forward are unit vectors at right angles.
    const Vec3f camUp = Cross3(right, forward);
    const float values[16] = {right[0], camUp[0], -forward[0], eye[0],  //
                              right[1], camUp[1], -forward[1], eye[1],  //
                              right[2], camUp[2], -forward[2], eye[2],  //
                              0.0f,     0.0f,     0.0f,        1.0f};
    return nuvik::Matrix4(values);
}

}  // namespace Orvix
