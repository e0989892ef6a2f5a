/*
 * Stateless geometry on point arrays that the caller owns: float coordinates are read, combined in
 * double where products and quotients are formed, and written back as float. The methods stand
 * alone, apart from the integer bounding box, which rounds the float one, and the segment test,
 * which rests on two local helpers. A map made by getAffineTransform has the six-number layout
 * that transform reads. Output buffers must already have room, since the code has no way to check
 * their size.
 */
#include "nuvik/MathUtils.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace nuvik {

// Turns the control points so that the chord becomes the u axis, evaluates v as a polynomial in u
// at even steps, and turns the result back. For (0,0), (1,1), (2,0) and outCount 5, u is 0, 1, 2
// and the step is 0.5; at u = 0.5 the middle basis is 0.5 * 1.5 = 0.75, so the second output is
// (0.5, 0.75). A single control point gives outCount copies of itself.
int CMathUtils::LagrangePolyfit(const Vector2* in, int inCount, Vector2* out, int outCount) {
    if (in == nullptr || out == nullptr || inCount < 1 || outCount < 2) return 0;
    constexpr int kMaxControl = 16;
    // Points after the sixteenth are ignored, which keeps u and v inside their fixed arrays; the
    // chord then ends at the sixteenth point.
    if (inCount > kMaxControl) inCount = kMaxControl;
    const double x0 = in[0].x;
    const double y0 = in[0].y;
    const double dx = in[inCount - 1].x - x0;
    const double dy = in[inCount - 1].y - y0;
    double length = std::fabs(std::sqrt(dx * dx + dy * dy));
    if (length < 0.001) length = 0.001;
    const double c = dx / length;
    const double s = dy / length;
    double u[kMaxControl];
    double v[kMaxControl];
    for (int i = 0; i < inCount; ++i) {
        const double rx = in[i].x - x0;
        const double ry = in[i].y - y0;
        u[i] = rx * c + ry * s;
        v[i] = -rx * s + ry * c;
    }
    const double step = (u[inCount - 1] - u[0]) / (outCount - 1);
    for (int k = 0; k < outCount; ++k) {
        const double uu = u[0] + k * step;
        double vv = 0.0;
        for (int i = 0; i < inCount; ++i) {
            double basis = 1.0;
            for (int j = 0; j < inCount; ++j) {
                if (j == i) continue;
                double den = u[i] - u[j];
                if (std::fabs(den) < 0.0001) den = 0.0001;
                basis *= (uu - u[j]) / den;
            }
            vv += v[i] * basis;
        }
        out[k].x = static_cast<float>(uu * c - vv * s + x0);
        out[k].y = static_cast<float>(uu * s + vv * c + y0);
    }
    return outCount;
}

int CMathUtils::SmoothLines2(const Vector2* in, int count, float tension, int segments,
                             Vector2* out) {
    if (in == nullptr || count < 2 || segments < 1) return 0;
    const int total = (count - 1) * segments + 1;
    if (out == nullptr) return total;
    int n = 0;
    for (int i = 0; i < count - 1; ++i) {
        const Vector2& p0 = in[std::max(i - 1, 0)];
        const Vector2& p1 = in[i];
        const Vector2& p2 = in[i + 1];
        const Vector2& p3 = in[std::min(i + 2, count - 1)];
        const double m1x = tension * (p2.x - p0.x);
        const double m1y = tension * (p2.y - p0.y);
        const double m2x = tension * (p3.x - p1.x);
        const double m2y = tension * (p3.y - p1.y);
        // k stops before t = 1 because that position is k = 0 of the next span, where h1 is 1 and
        // the other weights are 0. The very last point has no next span and is added after the
        // loops. At t = 0.5 the weights are 0.5, 0.125, 0.5 and -0.125.
        for (int k = 0; k < segments; ++k) {
            const double t = static_cast<double>(k) / segments;
            const double t2 = t * t;
            const double t3 = t2 * t;
            const double h1 = 2 * t3 - 3 * t2 + 1;
            const double h2 = t3 - 2 * t2 + t;
            const double h3 = -2 * t3 + 3 * t2;
            const double h4 = t3 - t2;
            out[n].x = static_cast<float>(h1 * p1.x + h2 * m1x + h3 * p2.x + h4 * m2x);
            out[n].y = static_cast<float>(h1 * p1.y + h2 * m1y + h3 * p2.y + h4 * m2y);
            ++n;
        }
    }
    out[n] = in[count - 1];
    return total;
}

bool CMathUtils::getAffineTransform(const Vector2 src[3], const Vector2 dst[3], double m[6]) {
    const double ax = src[1].x - src[0].x, ay = src[1].y - src[0].y;
    const double bx = src[2].x - src[0].x, by = src[2].y - src[0].y;
    const double det = ax * by - ay * bx;
    // det is twice the signed area of the source triangle. Near zero no unique map exists and the
    // divisions below would blow up.
    if (std::fabs(det) < 1e-12) {
        m[0] = 1; m[1] = 0; m[2] = 0; m[3] = 0; m[4] = 1; m[5] = 0;
        return false;
    }
    // Solve [ax bx; ay by]^T for the linear part in the frame of src[0].
    const double px = dst[1].x - dst[0].x, py = dst[1].y - dst[0].y;
    const double qx = dst[2].x - dst[0].x, qy = dst[2].y - dst[0].y;
    // Cramer's rule on the edge vectors. Source (0,0), (1,0), (0,1) with target (5,5), (7,5),
    // (5,8) gives det 1, m0 = 2, m4 = 3 and m1 = m3 = 0.
    m[0] = (px * by - qx * ay) / det;
    m[1] = (qx * ax - px * bx) / det;
    m[3] = (py * by - qy * ay) / det;
    m[4] = (qy * ax - py * bx) / det;
    // The shift comes last because it needs the linear part: it is what makes src[0] land on
    // dst[0], 5 and 5 in that example.
    m[2] = dst[0].x - m[0] * src[0].x - m[1] * src[0].y;
    m[5] = dst[0].y - m[3] * src[0].x - m[4] * src[0].y;
    return true;
}

void CMathUtils::transform(const Vector2* in, int count, const double m[6], Vector2* out) {
    if (in == nullptr || out == nullptr || m == nullptr) return;
    for (int i = 0; i < count; ++i) {
        // Both coordinates are read before either is written, so out may be the same array as in.
        const double x = in[i].x;
        const double y = in[i].y;
        out[i].x = static_cast<float>(m[0] * x + m[1] * y + m[2]);
        out[i].y = static_cast<float>(m[3] * x + m[4] * y + m[5]);
    }
}

namespace {
// Twice the signed area of triangle o, a, b: the sign tells on which side of the line oa the point
// b lies, and 0 means collinear.
double Cross(const Vector2& o, const Vector2& a, const Vector2& b) {
    return (static_cast<double>(a.x) - o.x) * (static_cast<double>(b.y) - o.y) -
           (static_cast<double>(a.y) - o.y) * (static_cast<double>(b.x) - o.x);
}
// A bounding box test, which answers the question only for a p already known to lie on the line
// ab.
bool OnSegment(const Vector2& a, const Vector2& b, const Vector2& p) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
           std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}
}  // namespace

bool CMathUtils::intersect(const Vector2& a, const Vector2& b, const Vector2& c,
                           const Vector2& d) {
    const double d1 = Cross(c, d, a);
    const double d2 = Cross(c, d, b);
    const double d3 = Cross(a, b, c);
    const double d4 = Cross(a, b, d);
    // A proper crossing needs the ends of each segment on opposite sides of the other. For
    // (0,0)-(2,2) against (0,2)-(2,0), d1 to d4 are -4, 4, 4, -4.
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    if (d1 == 0 && OnSegment(c, d, a)) return true;
    if (d2 == 0 && OnSegment(c, d, b)) return true;
    if (d3 == 0 && OnSegment(a, b, c)) return true;
    if (d4 == 0 && OnSegment(a, b, d)) return true;
    return false;
}

bool CMathUtils::InsidePolygon(const Vector2* polygon, int count, float x, float y) {
    if (polygon == nullptr || count < 3) return false;
    bool inside = false;
    for (int i = 0, j = count - 1; i < count; j = i++) {
        const Vector2& a = polygon[i];
        const Vector2& b = polygon[j];
        // Counts edges crossed by a ray towards larger x. The strict comparison on both ends
        // counts a shared vertex consistently and skips horizontal edges, so b.y - a.y is not 0 in
        // the division. A repeated closing vertex forms an edge of no length and is skipped too.
        if ((a.y > y) != (b.y > y)) {
            const double xc = (static_cast<double>(b.x) - a.x) * (y - a.y) / (b.y - a.y) + a.x;
            if (x < xc) inside = !inside;
        }
    }
    return inside;
}

Vector2 CMathUtils::CalcUnitVector(const Vector2& a, const Vector2& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len <= 0.0) return Vector2(0.0f, 0.0f);
    return Vector2(static_cast<float>(dx / len), static_cast<float>(dy / len));
}

int CMathUtils::CalcConvexHull(const Vector2* in, int count, Vector2* out) {
    if (in == nullptr || out == nullptr || count < 1) return 0;
    std::vector<cv::Point2f> pts(static_cast<size_t>(count));
    // The points are copied before anything is written, so out may be the same array as in.
    for (int i = 0; i < count; ++i) pts[static_cast<size_t>(i)] = cv::Point2f(in[i].x, in[i].y);
    std::vector<cv::Point2f> hull;
    cv::convexHull(pts, hull, true);
    for (size_t i = 0; i < hull.size(); ++i) out[i] = Vector2(hull[i].x, hull[i].y);
    return static_cast<int>(hull.size());
}

OvRectF CMathUtils::GetOutSideRect(const Vector2* in, int count) {
    if (in == nullptr || count < 1) return OvRectF();
    float x0 = in[0].x, y0 = in[0].y, x1 = in[0].x, y1 = in[0].y;
    for (int i = 1; i < count; ++i) {
        x0 = std::min(x0, in[i].x);
        y0 = std::min(y0, in[i].y);
        x1 = std::max(x1, in[i].x);
        y1 = std::max(y1, in[i].y);
    }
    return OvRectF(x0, y0, x1 - x0, y1 - y0);
}

void CMathUtils::GetOutSideRect(const Vector2* in, int count, int& left, int& top, int& right,
                                int& bottom) {
    // Zeroed first, so that empty input still leaves defined values in all four results.
    left = top = right = bottom = 0;
    if (in == nullptr || count < 1) return;
    const OvRectF box = GetOutSideRect(in, count);
    // Rounding outwards keeps the points covered: x from 0.25 to 3.5 gives left 0 and right 4.
    left = static_cast<int>(std::floor(box.x));
    top = static_cast<int>(std::floor(box.y));
    right = static_cast<int>(std::ceil(box.x + box.width));
    bottom = static_cast<int>(std::ceil(box.y + box.height));
}

}  // namespace nuvik
