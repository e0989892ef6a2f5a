/*
 * Builds synthetic RGBA photos and faces and measures the results with small helpers that do not
 * rely on the code under test. Images are tightly packed with four bytes per pixel, and the
 * statistics take rectangles whose right and bottom ends are excluded. Hull turns loose points
 * into an ordered polygon, which Inside and EdgeDistance then take, so a test can classify a pixel
 * and skip those too near an edge to judge.
 */
#pragma once
// Synthetic photos and faces for the beautification tests.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "face/FaceReferenceData.h"
#include "photo/algorithms/StillImageFaceInfo.h"

namespace Orvix::Test {

// The reference dense face placed in a box (x, y, w, h) of the photo.
inline void PlaceReferenceFace(StillImageFaceRecord& r, float x, float y, float w, float h) {
    for (int k = 0; k < kDensePointCount; ++k) {
        r.densePoints[k][0] = x + RefDenseFace106[k][0] * w;
        r.densePoints[k][1] = y + RefDenseFace106[k][1] * h;
    }
    // The box drops fractions while the points keep them. Pupils and other fields of the record
    // are left as they were.
    r.faceBox = nuvik::OvRectI(static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h));
}

// RGBA image of one colour with Gaussian noise of the given deviation.
inline std::vector<uint8_t> NoisyImage(int w, int h, const uint8_t rgb[3], float sigma, unsigned seed) {
    // A fixed seed repeats the same noise on each run, so the thresholds in the tests do not
    // flicker.
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, sigma);
    std::vector<uint8_t> img(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
        // One draw serves the three channels, so the noise changes the brightness and not the hue.
        const float n = noise(rng);
        for (int c = 0; c < 3; ++c) img[4 * i + c] = static_cast<uint8_t>(std::clamp(rgb[c] + n, 0.0f, 255.0f));
        img[4 * i + 3] = 255;
    }
    return img;
}

// Standard deviation of channel c over a rectangle.
inline double ChannelStd(const std::vector<uint8_t>& img, int w, int x0, int y0, int x1, int y1, int c) {
    double s = 0, s2 = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const double v = img[(static_cast<size_t>(y) * w + x) * 4 + c];
            s += v;
            s2 += v * v;
            ++n;
        }
    }
    const double m = s / n;
    // Rounding can push the variance of a flat area slightly below 0, and the root would then be
    // NaN. For the values 100 and 104 this is 10408 - 10404 = 4, so the deviation is 2.
    return std::sqrt(std::max(0.0, s2 / n - m * m));
}

inline double ChannelMean(const std::vector<uint8_t>& img, int w, int x0, int y0, int x1, int y1, int c) {
    // The rectangle must not be empty, since the sum is divided by the pixel count.
    double s = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            s += img[(static_cast<size_t>(y) * w + x) * 4 + c];
            ++n;
        }
    }
    return s / n;
}

// Even-odd point in polygon, our own: the test's independent rasterisation.
inline bool Inside(const std::vector<std::pair<float, float>>& poly, float x, float y) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const auto [xi, yi] = poly[i];
        const auto [xj, yj] = poly[j];
        // The first condition holds only if the edge crosses the height of the point, so yj - yi
        // is never 0 in the division.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

// Distance from a point to the polygon's edges.
inline float EdgeDistance(const std::vector<std::pair<float, float>>& poly, float x, float y) {
    float best = 1e30f;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const auto [ax, ay] = poly[j];
        const auto [bx, by] = poly[i];
        const float dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        // The clamp keeps the nearest point on the edge: from (0, 0) to (10, 0), the point (13, 4)
        // gives t = 1 and a distance of 5. An edge of no length counts as a point.
        const float t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0f, 1.0f) : 0.0f;
        best = std::min(best, std::hypot(ax + t * dx - x, ay + t * dy - y));
    }
    return best;
}

// Convex hull (monotone chain), our own.
inline std::vector<std::pair<float, float>> Hull(std::vector<std::pair<float, float>> p) {
    std::sort(p.begin(), p.end());
    if (p.size() < 3) return p;
    std::vector<std::pair<float, float>> h(2 * p.size());
    const auto cross = [](auto o, auto a, auto b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    // Walks back for the other chain; t protects the chain already finished from being popped.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    // The walk ends on the starting point again, so the last entry is dropped: a square stores
    // five points and keeps four.
    h.resize(k - 1);
    return h;
}

}  // namespace Orvix::Test
