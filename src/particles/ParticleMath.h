#pragma once
// Small vector helpers of the particle system and the scene camera (GL-free).
#include <array>

#include "nuvik/Matrix4.h"

namespace Orvix {

using Vec3f = std::array<float, 3>;

float Length3(const Vec3f& v);
Vec3f Normalise3(const Vec3f& v);  // the zero vector stays zero
Vec3f Cross3(const Vec3f& a, const Vec3f& b);
float Dot3(const Vec3f& a, const Vec3f& b);
// The 3 x 3 part of a row-major matrix applied to v (no translation).
Vec3f Rotate3(const nuvik::Matrix4& m, const Vec3f& v);

// A unit vector at right angles to v: (-(v.y + v.z) / v.x, 1, 1) when v.x != 0, else
// (1, -(v.z + v.x) / v.y, 1) when v.y != 0, else (1, 1, -(v.y + v.x) / v.z) when
// v.z != 0, else (0, 1, 0); normalised.
Vec3f MakePerpendicularUnitVector(const Vec3f& v);

// Sprite axes that keep sprites upright against the world's vertical (y) for a camera
// whose right, up and backward axes are c0, c1, c2: v is the downward unit vector of the
// c0-c1 plane, h = cross(c2, v), negated when flipH.
void ComputeUprightAxes(const Vec3f& c0, const Vec3f& c1, const Vec3f& c2, bool flipH, Vec3f* h,
                        Vec3f* v);

// Inverse of a 4 x 4 matrix; the identity when it is singular.
nuvik::Matrix4 Invert(const nuvik::Matrix4& m);

// The camera pose (camera to world, row-major) of an eye looking at centre with the up
// direction: columns = camera right, up, backward axes and the eye position.
nuvik::Matrix4 LookAtPose(const Vec3f& eye, const Vec3f& centre, const Vec3f& up);

}  // namespace Orvix
