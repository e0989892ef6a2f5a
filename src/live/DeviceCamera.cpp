/*
 * Turns mouse drags into a device rotation matrix. Rotate applies a drag to the stored vectors and
 * passes the result to LookAt. Stored vectors and axes change only on commit, so previews start
 * from the last committed pose and do not add up. mRotation is overwritten either way.
 */
#include "live/DeviceCamera.h"

#include <cmath>

namespace Orvix {

namespace {

nuvik::Vector3 Sub(const nuvik::Vector3& a, const nuvik::Vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
nuvik::Vector3 Cross(const nuvik::Vector3& a, const nuvik::Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const nuvik::Vector3& a, const nuvik::Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
nuvik::Vector3 Normalise(const nuvik::Vector3& v) {
    const float n = std::sqrt(Dot(v, v));
    // A zero-length vector comes back unchanged, which avoids dividing by zero.
    return n > 0.0f ? nuvik::Vector3(v.x / n, v.y / n, v.z / n) : v;
}
// The 3 x 3 part of m applied to v.
nuvik::Vector3 Apply3(const nuvik::Matrix4& m, const nuvik::Vector3& v) {
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
            m[8] * v.x + m[9] * v.y + m[10] * v.z};
}

}  // namespace

nuvik::Matrix4 LookAt(const nuvik::Vector3& eye, const nuvik::Vector3& centre, const nuvik::Vector3& up) {
    const nuvik::Vector3 f = Normalise(Sub(centre, eye));
    // up need not be perpendicular to f, but if parallel to it, s and u become zero and the matrix
    // is singular.
    const nuvik::Vector3 s = Normalise(Cross(f, up));
    const nuvik::Vector3 u = Cross(s, f);
    const float values[16] = {s.x,  s.y,  s.z,  -Dot(s, eye), u.x, u.y, u.z, -Dot(u, eye),
                              -f.x, -f.y, -f.z, Dot(f, eye),  0,   0,   0,   1};
    return nuvik::Matrix4(values);
}

void DeviceCamera::Reset() {
    mAxes[0] = {1, 0, 0};
    mAxes[1] = {0, 1, 0};
    mAxes[2] = {0, 0, 1};
    mVectors[0] = {0, 0, 0};
    mVectors[1] = {0, 1, 0};
    mVectors[2] = {0, 0, -1};
    // Not the identity: the start vectors give rows (-1,0,0), (0,0,-1), (0,-1,0).
    mRotation = LookAt(mVectors[0], mVectors[1], mVectors[2]);
}

void DeviceCamera::Rotate(bool commit, float x0, float y0, float x1, float y1, int frameWidth,
                          int frameHeight) {
    if (frameWidth <= 0 || frameHeight <= 0) return;
    const float dx = x1 - x0, dy = y1 - y0;
    // For a 1600 x 900 frame this is 50.625, so dx = 800 gives angleC = 25.3125 degrees.
    const float horizontalRange = static_cast<float>(frameHeight) * 90.0f / static_cast<float>(frameWidth);
    const float angleA = dy / static_cast<float>(frameHeight) * 90.0f;
    const float angleC = dx / static_cast<float>(frameWidth) * horizontalRange;
    nuvik::Matrix4 ra, rc, r1;
    ra.rotate(angleA, mAxes[0]);
    rc.rotate(angleC, mAxes[2]);
    r1.rotate(angleA, mAxes[0]).rotate(angleC, mAxes[2]);
    nuvik::Vector3 turned[3];
    for (int i = 0; i < 3; ++i) turned[i] = Apply3(r1, mVectors[i]);
    if (commit) {
        for (int i = 0; i < 3; ++i) mVectors[i] = turned[i];
        // Both new axes come from the old pair, so neither is stored until both are computed.
        const nuvik::Vector3 c = Apply3(ra, mAxes[2]);
        const nuvik::Vector3 a = Apply3(rc, mAxes[0]);
        mAxes[2] = c;
        mAxes[0] = a;
    }
    mRotation = LookAt(turned[0], turned[1], turned[2]);
}

}  // namespace Orvix
