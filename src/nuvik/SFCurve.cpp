/*
 * Turns Bezier control points into a 256-entry lookup table. The curve is parametric, so y cannot
 * be read directly at a given x: it is first sampled at 2049 even steps of t, then a single walk
 * along the samples interpolates y at each whole x.
 */
#include "nuvik/SFCurve.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace nuvik {

bool SFCurve::getBezierPoints(const OvPointI* points, int count, uint8_t table[256]) {
    if (table == nullptr) return false;
    // Filled before the points are checked, so a refused curve leaves a table that changes
    // nothing.
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
    if (points == nullptr || count < 2) return false;
    // Sample the curve densely (de Casteljau), then read y at every whole x.
    constexpr int kSamples = 2048;
    std::vector<double> xs(kSamples + 1), ys(kSamples + 1), px(static_cast<size_t>(count)),
        py(static_cast<size_t>(count));
    for (int s = 0; s <= kSamples; ++s) {
        const double t = static_cast<double>(s) / kSamples;
        // Reloaded for each sample because the reduction below overwrites the points. For y values
        // 0, 255, 255 at t = 0.5 it goes to 127.5, 255 and then 191.25.
        for (int i = 0; i < count; ++i) {
            px[static_cast<size_t>(i)] = points[i].x;
            py[static_cast<size_t>(i)] = points[i].y;
        }
        for (int level = count - 1; level > 0; --level) {
            for (int i = 0; i < level; ++i) {
                px[static_cast<size_t>(i)] += (px[static_cast<size_t>(i) + 1] - px[static_cast<size_t>(i)]) * t;
                py[static_cast<size_t>(i)] += (py[static_cast<size_t>(i) + 1] - py[static_cast<size_t>(i)]) * t;
            }
        }
        xs[static_cast<size_t>(s)] = px[0];
        ys[static_cast<size_t>(s)] = py[0];
    }
    // Kept across the loop, since x only rises and the search need not restart.
    size_t k = 0;
    for (int x = 0; x < 256; ++x) {
        double y;
        if (x <= xs.front()) {
            y = ys.front();
        } else if (x >= xs.back()) {
            y = ys.back();
        } else {
            while (k + 1 < xs.size() && xs[k + 1] < x) ++k;
            const double x0 = xs[k], x1 = xs[std::min(k + 1, xs.size() - 1)];
            const double y0 = ys[k], y1 = ys[std::min(k + 1, xs.size() - 1)];
            // Equal x values would divide by zero, so the later y is taken.
            y = x1 > x0 ? y0 + (y1 - y0) * (x - x0) / (x1 - x0) : y1;
        }
        table[x] = static_cast<uint8_t>(std::min(255.0, std::max(0.0, std::round(y))));
    }
    return true;
}

}  // namespace nuvik
