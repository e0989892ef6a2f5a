/*
 * Turns the positions of a stroke into queued brush points, by mode: raw, straight segments or a
 * smoothed curve. SetMode comes first, Begin seeds the anchors, Move appends points, and PopPoint
 * drains the queue oldest first. The anchors outlive SetMode and Clear, so a linear or curve
 * stroke has to start with Begin, or its first Move would run from an old position.
 */
#include "scene3d/MGLInterPaintingPoints.h"

#include <cmath>
#include <cstdlib>

#include "nuvik/CurveArc.h"

namespace Orvix {

using nuvik::CurveLength;
using nuvik::CurveParamAtLength;

namespace {

constexpr int kMaxSteps = 100000;

float Distance(PaintPoint a, PaintPoint b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

// Truncation toward zero to a 32-bit integer; values beyond its range saturate.
int32_t TruncInt(float v) {
    if (!(v == v)) return 0;
    // 2147483520 is the largest float below 2^31; the next one up, 2147483648, does not fit an
    // int32_t and casting it is undefined.
    if (v >= 2147483520.0f) return INT32_MAX;
    if (v <= -2147483520.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace

bool MGLInterPaintingPoints::SetMode(int mode, float spacing) {
    Clear();
    mMode = mode;
    mSpacing = spacing > 0.1f ? spacing : 0.1f;
    mInverseSpacing = 1.0f / mSpacing;
    return true;
}

bool MGLInterPaintingPoints::Begin(PaintPoint p) {
    switch (mMode) {
        case 0: return BeginRaw(p);
        case 1: return BeginLinear(p);
        case 2: return BeginCurve(p);
        default: return false;
    }
}

bool MGLInterPaintingPoints::Move(PaintPoint p) {
    switch (mMode) {
        case 0: return MoveRaw(p);
        case 1: return MoveLinear(p);
        case 2: return MoveCurve(p);
        default: return false;
    }
}

// The mode handlers in this class all return false, so false from End is no sign of failure.
bool MGLInterPaintingPoints::End(PaintPoint p) {
    switch (mMode) {
        case 0: return EndRaw(p);
        case 1: return EndLinear(p);
        case 2: return EndCurve(p);
        default: return false;
    }
}

bool MGLInterPaintingPoints::PopPoint(PaintPoint* out) {
    if (mQueue.empty() || out == nullptr) return false;
    *out = mQueue.front();
    mQueue.erase(mQueue.begin());
    return true;
}

bool MGLInterPaintingPoints::Clear() {
    mQueue.clear();
    return true;
}

// With spacing 10 a length of 25 gives 2.5, rounded up to 3 steps, so the pieces are 8.33 long
// rather than 12.5.
int MGLInterPaintingPoints::StepCount(float length) const {
    const float product = length * mInverseSpacing;
    const double c = std::ceil(static_cast<double>(product));
    if (!(c >= 1.0)) return 1;  // NaN included
    // No stroke on a screen needs more; a wild coordinate must not queue millions of points.
    if (c > kMaxSteps) return kMaxSteps;
    return static_cast<int>(static_cast<float>(c));
}

bool MGLInterPaintingPoints::BeginRaw(PaintPoint p) {
    mQueue.push_back(p);
    return true;
}

bool MGLInterPaintingPoints::BeginLinear(PaintPoint p) {
    mQueue.push_back(p);
    mLinearAnchor = p;
    return true;
}

bool MGLInterPaintingPoints::MoveLinear(PaintPoint p) {
    const float d = Distance(mLinearAnchor, p);
    // Written as a negation so that a NaN distance leaves here as well; the move counts as handled
    // though nothing is queued.
    if (!(d >= 0.1f)) return true;
    if (d <= mSpacing) {
        mQueue.push_back(p);
        return true;
    }
    const int n = StepCount(d);
    const float step = 1.0f / static_cast<float>(n);
    const float dx = p.x - mLinearAnchor.x, dy = p.y - mLinearAnchor.y;
    // Starts at 1 because the anchor's own position is not queued again; step i = n lands on p.
    for (int i = 1; i <= n; ++i) {
        const float fi = static_cast<float>(i);
        mQueue.push_back({dx * fi * step + mLinearAnchor.x, dy * fi * step + mLinearAnchor.y});
    }
    mLinearAnchor = p;
    return true;
}

bool MGLInterPaintingPoints::BeginCurve(PaintPoint p) {
    mQueue.push_back(p);
    mCurveA = mCurveB = mCurveC = p;
    return true;
}

bool MGLInterPaintingPoints::MoveCurve(PaintPoint p) {
    const float d = Distance(mCurveA, p);
    if (!(d >= 0.1f)) return true;
    if (d <= mSpacing) {
        mQueue.push_back(p);
        mCurveA = mCurveB = mCurveC = p;
        return true;
    }
    mCurveD = p;
    const PaintPoint c = mCurveC;
    // The piece runs from the midpoint of mCurveB and mCurveC to the midpoint of mCurveC and
    // mCurveD, with mCurveC as control point, so successive pieces join with a shared tangent. The
    // queued points therefore trail the pointer by half a segment.
    const PaintPoint m1{(mCurveB.x + c.x) * 0.5f, (mCurveB.y + c.y) * 0.5f};
    const PaintPoint m2{(c.x + mCurveD.x) * 0.5f, (c.y + mCurveD.y) * 0.5f};
    const int n = StepCount(Distance(m1, m2));
    // Integer arc-length coefficients (64-bit products: no overflow for any frame size).
    const int64_t ax = TruncInt(m1.x - 2.0f * c.x + m2.x), ay = TruncInt(m1.y - 2.0f * c.y + m2.y);
    const int64_t bx = TruncInt(2.0f * (c.x - m1.x)), by = TruncInt(2.0f * (c.y - m1.y));
    const float qa = static_cast<float>(ax * ax + ay * ay);
    const float qb = static_cast<float>(ax * bx + ay * by);
    const float qc = static_cast<float>(bx * bx + by * by);
    // The curve's squared speed is A t^2 + B t + C. After Begin at (0, 0), a Move to (40, 0) with
    // spacing 10 has m1 = (0, 0) and m2 = (20, 0), which gives n = 2, A = 1600, B = 0 and C = 0.
    const float A = 4.0f * qa, B = 4.0f * qb, C = qc;
    const float length = CurveLength(1.0f, A, B, C);
    const float inv = 1.0f / static_cast<float>(n);
    for (int i = 1; i <= n; ++i) {
        const float u = static_cast<float>(i) * inv;
        // t is found from the distance u * length along the curve, as equal steps of t would crowd
        // points where the curve moves slowly.
        const float t = CurveParamAtLength(u, u * length, A, B, C);
        const float s = 1.0f - t;
        mQueue.push_back({2.0f * s * t * c.x + s * s * m1.x + t * t * m2.x,
                          2.0f * s * t * c.y + s * s * m1.y + t * t * m2.y});
    }
    mCurveB = mCurveC;
    mCurveC = mCurveD;
    return true;
}

}  // namespace Orvix
