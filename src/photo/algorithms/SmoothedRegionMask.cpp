/*
 * Draws a soft mask over one side of a face and gives the rectangle around it. Both functions get
 * the two ends of the face axis from the same helper and read the same table of outline points, so
 * a change to either affects mask and rectangle together. The mask path may widen the points,
 * drops those across the axis, then smooths, scales, fills and blurs; the rectangle uses the plain
 * points in photo pixels.
 */
#include "photo/algorithms/SmoothedRegionMask.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "nuvik/MaskFill.h"
#include "nuvik/MathUtils.h"
#include "nuvik/SFDSP.h"

namespace Orvix {
namespace {

using nuvik::Vector2;

constexpr int kOutline[14] = {248, 249, 250, 88, 107, 106, 105, 104, 103, 102, 101, 100, 99, 98};
// Matched to kOutline by index, so both tables must change together; the last four points never
// move.
constexpr float kWiden[14] = {0.3f, 0.5f, 0.6f, 1.7f, 1.7f, 1.2f, 0.7f, 0.4f, 0.2f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f};

Vector2 P(const float* p, int k) { return Vector2(p[2 * k], p[2 * k + 1]); }
float Len(Vector2 a, Vector2 b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Side of b relative to the line through c and a: (a - c) x (b - c).
float Mult(Vector2 a, Vector2 b, Vector2 c) { return (a.x - c.x) * (b.y - c.y) - (b.x - c.x) * (a.y - c.y); }

// Extends the line beyond point 40 by the distance from 40 to 243 (A) and beyond 76 by the
// distance from 76 to 98 (B). If 40 and 76 coincide, the direction is zero and both ends stay on
// those points.
void AxisEnds(const float* p, Vector2& A, Vector2& B) {
    const Vector2 p40 = P(p, 40), p76 = P(p, 76);
    const double length = std::hypot(static_cast<double>(p40.x) - p76.x, static_cast<double>(p40.y) - p76.y);
    const float inv = length > 0.0 ? static_cast<float>(1.0 / length) : 0.0f;
    const Vector2 u((p40.x - p76.x) * inv, (p40.y - p76.y) * inv);
    const float up = Len(P(p, 243), p40), down = Len(P(p, 98), p76);
    A = Vector2(p40.x + u.x * up, p40.y + u.y * up);
    B = Vector2(p76.x - u.x * down, p76.y - u.y * down);
}

}  // namespace

// The mask is cleared before the points are checked, so null points leave an empty mask rather
// than old contents.
void CalcSmoothedRegionMask(const float* points, unsigned char* mask, int width, int height, float scale) {
    if (mask == nullptr || width <= 0 || height <= 0) return;
    std::memset(mask, 0, static_cast<size_t>(width) * height);
    if (points == nullptr) return;
    Vector2 Q[14];
    for (int i = 0; i < 14; ++i) Q[i] = P(points, kOutline[i]);
    const Vector2 p48 = P(points, 48);
    const float across = Len(P(points, 90), p48);
    const float ratio = across > 0.0f ? Len(P(points, 106), p48) / across : 1.0f;
    // Distances 25 and 100 give a ratio of 0.25, and the factor 1.7 then moves a point to 1 + 1.7
    // * 0.25 = 1.425 times its distance from point 48.
    if (ratio < 0.35f) {
        for (int i = 0; i < 14; ++i) {
            const float f = kWiden[i] * (0.5f - ratio) + 1.0f;
            Q[i] = Vector2(p48.x + (Q[i].x - p48.x) * f, p48.y + (Q[i].y - p48.y) * f);
        }
    }
    Vector2 A, B;
    AxisEnds(points, A, B);
    std::vector<Vector2> outline = {B, A};
    for (const Vector2& q : Q) {
        // Keeps points on the axis or on one side of it, so the outline cannot fold over into the
        // other half.
        if (Mult(A, q, B) >= 0.0f) outline.push_back(q);
    }
    const int count = static_cast<int>(outline.size());
    const int n = nuvik::CMathUtils::SmoothLines2(outline.data(), count, 0.5f, 2, nullptr);
    if (n <= 0) return;
    std::vector<Vector2> smooth(n);
    nuvik::CMathUtils::SmoothLines2(outline.data(), count, 0.5f, 2, smooth.data());
    // Scaled only now, so all the geometry before it is in photo pixels.
    for (Vector2& v : smooth) {
        v.x *= scale;
        v.y *= scale;
    }
    nuvik::OVMaskFillUtil::FillMask(mask, width, height, smooth.data(), n, nuvik::kPolygonPlain, 255, 0);
    nuvik::SFDSP::BlurOneChannel(mask, width, height, 4);
}

// The result is not clipped to the photo, so left and top can be negative; null points give an
// empty rectangle at 0.
void CalcSmoothedRegionRect(const float* points, float& left, float& top, float& right, float& bottom) {
    left = top = right = bottom = 0.0f;
    if (points == nullptr) return;
    Vector2 all[16];
    AxisEnds(points, all[0], all[1]);
    for (int i = 0; i < 14; ++i) all[2 + i] = P(points, kOutline[i]);
    int l = 0, t = 0, r = 0, b = 0;
    nuvik::CMathUtils::GetOutSideRect(all, 16, l, t, r, b);
    left = static_cast<float>(l - 30);
    top = static_cast<float>(t - 30);
    right = static_cast<float>(r + 30);
    bottom = static_cast<float>(b + 30);
}

}  // namespace Orvix
