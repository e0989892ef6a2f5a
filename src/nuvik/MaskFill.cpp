/*
 * Rasterises polygons into byte masks and grows or shrinks such masks. The fill functions are thin
 * wrappers that pass an inside and an outside value to Apply, which gets a 0/1 coverage map from
 * PolygonCoverage and writes the chosen side. Coverage is built completely before the mask is
 * touched, so rejected input leaves the mask unchanged.
 */
#include "nuvik/MaskFill.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "nuvik/MathUtils.h"

namespace nuvik {

// For each row, collects where the edges cross the line through the pixel centres, sorts the
// crossings and fills between successive pairs. Corners may lie outside the image, as the spans
// are clipped.
bool PolygonCoverage(int width, int height, const Vector2* polygon, int count, uint8_t* coverage) {
    if (polygon == nullptr || coverage == nullptr || count < 3 || width < 1 || height < 1) return false;
    std::fill(coverage, coverage + static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    // Scan lines through the pixel centres; even-odd rule; a pixel is inside when its
    // centre (x + 0.5, y + 0.5) is, edges counted half-open so shared borders fill once.
    std::vector<double> cross;
    cross.reserve(static_cast<size_t>(count));
    for (int y = 0; y < height; ++y) {
        const double yc = y + 0.5;
        cross.clear();
        for (int i = 0, j = count - 1; i < count; j = i++) {
            const double y1 = polygon[j].y, y2 = polygon[i].y;
            // Including only the lower y end counts a shared corner once and keeps the crossings
            // even in number. Horizontal edges never match, so the division below is never by
            // zero.
            if ((y1 <= yc && yc < y2) || (y2 <= yc && yc < y1)) {
                const double x1 = polygon[j].x, x2 = polygon[i].x;
                cross.push_back(x1 + (yc - y1) * (x2 - x1) / (y2 - y1));
            }
        }
        std::sort(cross.begin(), cross.end());
        uint8_t* row = coverage + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (size_t k = 0; k + 1 < cross.size(); k += 2) {
            // centres in [a, b): x + 0.5 >= a and x + 0.5 < b
            const int x0 = std::max(0, static_cast<int>(std::ceil(cross[k] - 0.5)));
            // Crossings at 2 and 5 fill pixels 2, 3 and 4; a polygon starting at 5 takes over from
            // there without overlap.
            const int x1 = std::min(width, static_cast<int>(std::ceil(cross[k + 1] - 0.5)));
            for (int x = x0; x < x1; ++x) row[x] = 1;
        }
    }
    return true;
}

namespace {
// A negative inside or outside value leaves that side of the mask as it was; values above 255 are
// capped.
void Apply(uint8_t* mask, int width, int height, const Vector2* polygon, int count, int inside,
           int outside) {
    if (mask == nullptr) return;
    std::vector<uint8_t> coverage(static_cast<size_t>(width) * static_cast<size_t>(std::max(height, 0)));
    if (!PolygonCoverage(width, height, polygon, count, coverage.data())) return;
    const auto clamp = [](int v) { return static_cast<uint8_t>(std::min(255, std::max(0, v))); };
    for (size_t i = 0; i < coverage.size(); ++i) {
        if (coverage[i]) {
            if (inside >= 0) mask[i] = clamp(inside);
        } else if (outside >= 0) {
            mask[i] = clamp(outside);
        }
    }
}
}  // namespace

// The type has no influence on the result.
void OVMaskFillUtil::FillMask(uint8_t* mask, int width, int height, const Vector2* polygon,
                              int count, OVPolygonType /*type*/, int inside, int outside) {
    Apply(mask, width, height, polygon, count, inside, outside);
}

void CMathUtils::FillRect2(uint8_t* mask, int width, int height, const Vector2* polygon, int count,
                           uint8_t inside, uint8_t outside) {
    Apply(mask, width, height, polygon, count, inside, outside);
}

// Writes the inside only; -1 preserves everything outside the polygon.
void CMathUtils::FillRect3(uint8_t* mask, int width, int height, const Vector2* polygon, int count,
                           uint8_t value) {
    Apply(mask, width, height, polygon, count, value, -1);
}

void CMathUtils::FillRect5(uint8_t* mask, int width, int height, const Vector2* polygon, int count,
                           uint8_t value) {
    Apply(mask, width, height, polygon, count, value, -1);
}

// The counterpart that writes the outside only and keeps what the polygon covers.
void CMathUtils::FillRect6(uint8_t* mask, int width, int height, const Vector2* polygon, int count,
                           uint8_t value) {
    Apply(mask, width, height, polygon, count, -1, value);
}

void ExpansionErosionBinary(uint8_t* mask, int width, int height, int radius, bool expand) {
    if (mask == nullptr || width < 1 || height < 1 || radius < 1) return;
    // Wraps the caller's buffer without copying, so the result lands directly in the mask.
    cv::Mat m(height, width, CV_8UC1, mask);
    const cv::Mat kernel =
        cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * radius + 1, 2 * radius + 1));
    if (expand) {
        // The border value is neutral for each operation: 0 adds nothing when growing, and 255
        // below keeps shrinking from eating in from the image edge.
        cv::dilate(m, m, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    } else {
        cv::erode(m, m, kernel, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(255));
    }
}

}  // namespace nuvik
