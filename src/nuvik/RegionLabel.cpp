/*
 * Labels the connected regions of a binary image, measures them, traces a contour and runs
 * grey-level reconstruction, on plain row-major buffers with no padding between rows. BwLabel
 * comes first: its label image, rectangles and count are the inputs of RegionGroup, and its
 * rectangle array goes back through nuvikFree at the end. The contour and reconstruction functions
 * stand apart from that chain. No state is kept between calls; bad arguments are refused through
 * the return value.
 */
#include "nuvik/RegionLabel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <opencv2/imgproc.hpp>

namespace nuvik {
namespace {

// Length of a closed 8-connected chain of points.
float ChainLength(const std::vector<cv::Point>& chain) {
    // A lone pixel has no step to measure. The modulo below closes the chain, so a straight run of
    // three pixels, traced as 0, 1, 2, 1, gives four steps and length 4.
    if (chain.size() < 2) return 0.0f;
    double length = 0.0;
    for (size_t i = 0; i < chain.size(); ++i) {
        const cv::Point d = chain[(i + 1) % chain.size()] - chain[i];
        // Neighbouring chain points differ by at most 1 per axis because the contours are traced
        // with CHAIN_APPROX_NONE. A compressed chain would have longer steps and break this count.
        length += (d.x != 0 && d.y != 0) ? std::sqrt(2.0) : 1.0;
    }
    return static_cast<float>(length);
}

}  // namespace

int BwLabel(const uint8_t* binary, int32_t* labels, int width, int height, OV_Rect** rectangles) {
    // Cleared before the other checks, so a caller can pass the result to nuvikFree after any
    // failure.
    if (rectangles != nullptr) *rectangles = nullptr;
    if (binary == nullptr || labels == nullptr || rectangles == nullptr || width <= 0 || height <= 0) return -1;
    const cv::Mat in(height, width, CV_8UC1, const_cast<uint8_t*>(binary));
    // Only the exact value 255 is foreground; 254 counts as background.
    const cv::Mat ones = (in == 255);
    cv::Mat cvLabels, stats, centroids;
    const int n = cv::connectedComponentsWithStats(ones, cvLabels, stats, centroids, 8, CV_32S);
    // OpenCV counts the background as label 0, so the regions number one less, and every label is
    // shifted down by one to make background -1.
    const int count = n - 1;
    for (int y = 0; y < height; ++y) {
        const int32_t* src = cvLabels.ptr<int32_t>(y);
        for (int x = 0; x < width; ++x) labels[y * width + x] = src[x] - 1;
    }
    // The labels are already written here, so an image without regions still gets -1 everywhere.
    if (count <= 0) return 0;
    auto* rects = static_cast<OV_Rect*>(std::malloc(sizeof(OV_Rect) * static_cast<size_t>(count)));
    if (rects == nullptr) return -1;
    for (int i = 0; i < count; ++i) {
        // Row 0 of the statistics is the background, so region i is in row i + 1. The bounds are
        // inclusive: left 3 with width 4 gives right 6.
        const int* s = stats.ptr<int>(i + 1);
        rects[i].left = s[cv::CC_STAT_LEFT];
        rects[i].top = s[cv::CC_STAT_TOP];
        rects[i].right = s[cv::CC_STAT_LEFT] + s[cv::CC_STAT_WIDTH] - 1;
        rects[i].bottom = s[cv::CC_STAT_TOP] + s[cv::CC_STAT_HEIGHT] - 1;
    }
    *rectangles = rects;
    return count;
}

// One pass over the labels gathers areas and coordinate sums, then each region is redrawn alone
// within its rectangle to trace its boundary. The output arrays need room for count entries, and
// rectangle i must belong to label i.
bool RegionGroup(const int32_t* labels, int width, int height, const OV_Rect* rectangles, int* areas,
                 float* perimeters, Vector2* centroids, int count) {
    if (labels == nullptr || rectangles == nullptr || areas == nullptr || perimeters == nullptr ||
        centroids == nullptr || width <= 0 || height <= 0 || count <= 0) {
        return false;
    }
    std::vector<double> sx(count, 0.0), sy(count, 0.0);
    std::fill(areas, areas + count, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int l = labels[y * width + x];
            // Skips the background and keeps labels beyond count from indexing outside the arrays.
            if (l < 0 || l >= count) continue;
            ++areas[l];
            sx[l] += x;
            sy[l] += y;
        }
    }
    for (int i = 0; i < count; ++i) {
        const OV_Rect& r = rectangles[i];
        centroids[i] = areas[i] > 0 ? Vector2(static_cast<float>(sx[i] / areas[i]), static_cast<float>(sy[i] / areas[i]))
                                    : Vector2();
        perimeters[i] = 0.0f;
        const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
        if (areas[i] <= 1 || w <= 0 || h <= 0) continue;
        // The empty one-pixel frame keeps the region off the image edge, where findContours may
        // not trace it properly.
        cv::Mat region(h + 2, w + 2, CV_8UC1, cv::Scalar(0));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int sxp = r.left + x, syp = r.top + y;
                if (sxp < 0 || syp < 0 || sxp >= width || syp >= height) continue;
                // Rectangles of different regions can overlap, so only pixels labelled i are
                // drawn; a neighbour's pixels would distort the boundary.
                if (labels[syp * width + sxp] == i) region.at<uint8_t>(y + 1, x + 1) = 255;
            }
        }
        std::vector<std::vector<cv::Point>> contours;
        cv::findContours(region, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
        float longest = 0.0f;
        for (const auto& c : contours) longest = std::max(longest, ChainLength(c));
        perimeters[i] = longest;
    }
    return true;
}

// The longest contour by number of points is chosen, not the largest area, and the first one wins
// a tie. Points are appended after whatever the vector already holds.
bool FindBWRegionCountor(const int32_t* binary, int width, int height, std::vector<Vector2>& points) {
    if (binary == nullptr || width <= 0 || height <= 0) return false;
    cv::Mat region(height + 2, width + 2, CV_8UC1, cv::Scalar(0));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (binary[y * width + x] == 1) region.at<uint8_t>(y + 1, x + 1) = 255;
        }
    }
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(region, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    if (contours.empty()) return false;
    size_t best = 0;
    for (size_t i = 1; i < contours.size(); ++i) {
        if (contours[i].size() > contours[best].size()) best = i;
    }
    for (const cv::Point& p : contours[best]) {
        // Takes off the one-pixel frame to return to the caller's coordinates.
        points.emplace_back(static_cast<float>(p.x - 1), static_cast<float>(p.y - 1));
    }
    return true;
}

bool ImReconstruct(const uint8_t* mask, const uint8_t* marker, int connectivity, uint8_t* output, int width,
                   int height) {
    if (mask == nullptr || marker == nullptr || output == nullptr || width <= 0 || height <= 0 ||
        (connectivity != 4 && connectivity != 8)) {
        return false;
    }
    const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> out(n);
    // From here on out never exceeds mask, so each update can only raise a pixel. Values are
    // bounded by the mask, which guarantees that the loop ends.
    for (size_t i = 0; i < n; ++i) out[i] = std::min(marker[i], mask[i]);
    // Alternating raster and anti-raster sweeps until nothing changes.
    const bool eight = connectivity == 8;
    bool changed = true;
    // Each sweep uses values already updated in the same sweep, so a value can cross the whole
    // image in one pass. With mask 5 5 2 5 and marker 5 0 0 0, the forward sweep gives 5 5 2 2:
    // the dip to 2 limits everything behind it.
    while (changed) {
        changed = false;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const size_t i = static_cast<size_t>(y) * width + x;
                uint8_t v = out[i];
                if (x > 0) v = std::max(v, out[i - 1]);
                if (y > 0) {
                    v = std::max(v, out[i - width]);
                    if (eight && x > 0) v = std::max(v, out[i - width - 1]);
                    if (eight && x + 1 < width) v = std::max(v, out[i - width + 1]);
                }
                v = std::min(v, mask[i]);
                if (v != out[i]) {
                    out[i] = v;
                    changed = true;
                }
            }
        }
        // The reverse sweep looks at the right and lower neighbours, carrying values in the
        // directions the first sweep cannot.
        for (int y = height - 1; y >= 0; --y) {
            for (int x = width - 1; x >= 0; --x) {
                const size_t i = static_cast<size_t>(y) * width + x;
                uint8_t v = out[i];
                if (x + 1 < width) v = std::max(v, out[i + 1]);
                if (y + 1 < height) {
                    v = std::max(v, out[i + width]);
                    if (eight && x + 1 < width) v = std::max(v, out[i + width + 1]);
                    if (eight && x > 0) v = std::max(v, out[i + width - 1]);
                }
                v = std::min(v, mask[i]);
                if (v != out[i]) {
                    out[i] = v;
                    changed = true;
                }
            }
        }
    }
    // The result is copied only once finished, so output may be the same buffer as mask or marker.
    std::memcpy(output, out.data(), n);
    return true;
}

// Pairs with the malloc in BwLabel; delete would not match it.
void nuvikFree(void* memory) { std::free(memory); }

}  // namespace nuvik
