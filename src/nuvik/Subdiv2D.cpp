#include "nuvik/Subdiv2D.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace nuvik {

int CUniquePointSet::Add(const Vector2& p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) {  // never equal to anything
        mPoints.push_back(p);
        return static_cast<int>(mPoints.size()) - 1;
    }
    const double cell = mTolerance > 0.0f ? mTolerance : 1e-6;
    // Cells far out are folded onto the last representable one; the exact comparison
    // below still tells the points apart.
    const auto cellOf = [cell](float v) {
        return static_cast<int64_t>(std::clamp(std::floor(v / cell), -4.0e18, 4.0e18));
    };
    const int64_t cx = cellOf(p.x);
    const int64_t cy = cellOf(p.y);
    const auto key = [](int64_t x, int64_t y) {
        return (static_cast<uint64_t>(x) << 32) ^ (static_cast<uint64_t>(y) & 0xffffffffu);
    };
    // The earliest matching point wins, as a scan in insertion order would find it.
    int found = -1;
    for (int64_t dy = -1; dy <= 1; ++dy) {
        for (int64_t dx = -1; dx <= 1; ++dx) {
            const auto range = mCells.equal_range(key(cx + dx, cy + dy));
            for (auto it = range.first; it != range.second; ++it) {
                const Vector2& q = mPoints[static_cast<size_t>(it->second)];
                if (std::fabs(q.x - p.x) <= mTolerance && std::fabs(q.y - p.y) <= mTolerance &&
                    (found < 0 || it->second < found))
                    found = it->second;
            }
        }
    }
    if (found >= 0) return found;
    mPoints.push_back(p);
    const int index = static_cast<int>(mPoints.size()) - 1;
    mCells.emplace(key(cx, cy), index);
    return index;
}

struct Subdiv2D::Impl {
    cv::Subdiv2D subdiv;
    cv::Rect2f rect;
};

namespace {

// Coordinates are limited to a range whose integer conversion and differences stay
// well inside int: points outside the limited rectangle are refused by insert().
constexpr double kCoordinateLimit = 1.0e8;

int ToLimitedInt(double value) {
    if (!std::isfinite(value)) return value > 0 ? static_cast<int>(kCoordinateLimit) : -static_cast<int>(kCoordinateLimit);
    return static_cast<int>(std::clamp(value, -kCoordinateLimit, kCoordinateLimit));
}

}  // namespace

Subdiv2D::Subdiv2D(const OvRectF& rect) : mImpl(new Impl) {
    // OpenCV wants an integer rectangle that contains every point it is given.
    const int x0 = ToLimitedInt(std::floor(static_cast<double>(rect.x)));
    const int y0 = ToLimitedInt(std::floor(static_cast<double>(rect.y)));
    const int x1 = ToLimitedInt(std::ceil(static_cast<double>(rect.x) + rect.width));
    const int y1 = ToLimitedInt(std::ceil(static_cast<double>(rect.y) + rect.height));
    mImpl->rect = cv::Rect2f(static_cast<float>(x0), static_cast<float>(y0),
                             static_cast<float>(std::max(1, x1 - x0)),
                             static_cast<float>(std::max(1, y1 - y0)));
    mImpl->subdiv.initDelaunay(cv::Rect(x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)));
}

Subdiv2D::~Subdiv2D() = default;

int Subdiv2D::insert(const Vector2& p) {
    const cv::Rect2f& r = mImpl->rect;
    if (!(p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height)) return -1;
    int id = -1;
    try {
        id = mImpl->subdiv.insert(cv::Point2f(p.x, p.y));
    } catch (const cv::Exception&) {
        return -1;
    }
    mIds.push_back(id);
    return static_cast<int>(mIds.size()) - 1;
}

void Subdiv2D::getTrianglePointListt(std::vector<int>& indices) const {
    indices.clear();
    // Triangles come back as coordinates; the stored vertex coordinates lead back to the
    // insertion index (a duplicate point maps to its first insertion).
    const auto key = [](float x, float y) {
        uint32_t bx, by;
        std::memcpy(&bx, &x, sizeof(bx));
        std::memcpy(&by, &y, sizeof(by));
        return (static_cast<uint64_t>(bx) << 32) | by;
    };
    std::unordered_map<uint64_t, int> byPosition;
    byPosition.reserve(mIds.size() * 2);
    for (size_t i = 0; i < mIds.size(); ++i) {
        const cv::Point2f v = mImpl->subdiv.getVertex(mIds[i]);
        byPosition.emplace(key(v.x, v.y), static_cast<int>(i));
    }
    std::vector<cv::Vec6f> triangles;
    mImpl->subdiv.getTriangleList(triangles);
    indices.reserve(triangles.size() * 3);
    for (const cv::Vec6f& t : triangles) {
        for (int k = 0; k < 3; ++k) {
            auto it = byPosition.find(key(t[2 * k], t[2 * k + 1]));
            indices.push_back(it == byPosition.end() ? -1 : it->second);
        }
    }
}

}  // namespace nuvik
