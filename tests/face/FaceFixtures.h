#pragma once
// Landmark fixtures on a real-looking face: the canonical face of the reference tables
// in the 1000 x 1500 reference frame, and copies of it moved, scaled and turned in the
// image plane.
#include <algorithm>
#include <cmath>
#include <vector>

#include "face/DenseFace.h"
#include "face/FaceReferenceData.h"

namespace Orvix {
namespace FaceFixture {

// A similarity about the point (500, 700): scale, then turn, then shift.
struct PlaneTransform {
    const char* name;
    float dx, dy, scale, degrees;
    FacePoint Apply(const FacePoint& p) const {
        const double a = degrees * M_PI / 180.0;
        const double x = (p.x - 500.0) * scale, y = (p.y - 700.0) * scale;
        return FacePoint(static_cast<float>(500.0 + x * std::cos(a) - y * std::sin(a) + dx),
                         static_cast<float>(700.0 + x * std::sin(a) + y * std::cos(a) + dy));
    }
};

inline const std::vector<PlaneTransform>& Transforms() {
    static const std::vector<PlaneTransform> k = {
        {"shift", 137.0f, -83.0f, 1.0f, 0.0f},     {"shrink", 0.0f, 0.0f, 0.45f, 0.0f},
        {"grow", -40.0f, 25.0f, 1.8f, 0.0f},       {"turn 12", 0.0f, 0.0f, 1.0f, 12.0f},
        {"turn -33", 20.0f, 10.0f, 1.0f, -33.0f},  {"all", -150.0f, 90.0f, 0.7f, 24.0f},
    };
    return k;
}

// The canonical face's landmarks (77 with the tracker's points 69-76, or 106), in the
// reference frame.
inline std::vector<float> CanonicalLandmarks(int count) {
    std::vector<float> mesh(2 * kCanonicalMeshPointCount);
    for (int i = 0; i < kCanonicalMeshPointCount; ++i) {
        mesh[2 * i] = CanonicalMesh468[i][0] * kReferenceFrameWidth;
        mesh[2 * i + 1] = CanonicalMesh468[i][1] * kReferenceFrameHeight;
    }
    std::vector<float> out(2 * static_cast<size_t>(count));
    MapMeshToLandmarks(mesh.data(), count == kLandmarkCount106 ? MeshToLandmarks106 : MeshToLandmarks77,
                       count, out.data());
    return out;
}

inline std::vector<float> Transformed(const std::vector<float>& lm, const PlaneTransform& t) {
    std::vector<float> out(lm.size());
    for (size_t i = 0; i + 1 < lm.size(); i += 2) {
        const FacePoint p = t.Apply(FacePoint(lm[i], lm[i + 1]));
        out[i] = p.x;
        out[i + 1] = p.y;
    }
    return out;
}

inline FacePoint RefDense(const float (*table)[2], int i) {
    return FacePoint(table[i][0] * kReferenceFrameWidth, table[i][1] * kReferenceFrameHeight);
}

inline double Cross(const FacePoint& a, const FacePoint& b, const FacePoint& c) {
    return (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
           (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
}

inline float Distance(const FacePoint& a, const FacePoint& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Even-odd rule: whether (x, y) lies inside the polygon.
inline bool InsideEvenOdd(const std::vector<FacePoint>& polygon, double x, double y) {
    bool inside = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const FacePoint &a = polygon[i], &b = polygon[j];
        if ((a.y > y) != (b.y > y)) {
            const double cx = a.x + (y - a.y) * (b.x - a.x) / (static_cast<double>(b.y) - a.y);
            if (x < cx) inside = !inside;
        }
    }
    return inside;
}

// Convex hull of the points (monotone chain), collinear points dropped.
inline std::vector<FacePoint> ConvexHull(std::vector<FacePoint> p) {
    std::sort(p.begin(), p.end(), [](const FacePoint& a, const FacePoint& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    std::vector<FacePoint> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    h.resize(k - 1);
    return h;
}

}  // namespace FaceFixture
}  // namespace Orvix
