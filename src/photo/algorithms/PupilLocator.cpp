/*
 * Finds the iris disc in two stages: dark regions give a rough centre and radius range, then a
 * radial edge search settles both. LocatePupil cleans the crop, brings it to the working height
 * and calls Search, which thresholds, labels and picks a region, and chooses one of three ways to
 * a starting centre. CircleFit then refines that centre through EdgeScore and ArcMean. Search
 * works in crop pixels but measures circles in a padded copy, so kPad is added on the way in and
 * removed at the end.
 */
#include "photo/algorithms/PupilLocator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "nuvik/RegionLabel.h"
#include "nuvik/SFDSP.h"

namespace Orvix {
namespace {

// The radius limits 20 and 60 and the search steps below are pixels at this height, so changing it
// means changing them too.
constexpr int kWorkHeight = 100;
// Grey border on each side that lets circles run over the crop's edge and still find pixels.
constexpr int kPad = 20;
constexpr int kArcSteps = 600;
constexpr double kFourPi = 12.566370614359172;

// The left and right arcs: entries 0..74, 225..374 and 524..599.
bool ArcUsed(int i) { return i <= 74 || (i >= 225 && i <= 374) || i >= 524; }

// Sine and cosine of 2 pi (i + 1) / 600, rounded to four decimals, of the used entries
// only (in order).
struct ArcTable {
    float sine[kArcSteps];
    float cosine[kArcSteps];
    int count = 0;
    ArcTable() {
        for (int i = 0; i < kArcSteps; ++i) {
            if (!ArcUsed(i)) continue;
            const double a = 2.0 * M_PI * (i + 1) / kArcSteps;
            sine[count] = static_cast<float>(std::round(std::sin(a) * 10000.0) / 10000.0);
            cosine[count] = static_cast<float>(std::round(std::cos(a) * 10000.0) / 10000.0);
            ++count;
        }
    }
};

// Built once on first use and shared read-only afterwards.
const ArcTable& Arcs() {
    static const ArcTable table;
    return table;
}

struct Padded {
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
};

// The row is y minus the sine because rows grow downwards. Samples outside the image add nothing
// while the divisor stays at 300, so the mean sinks as a circle leaves the image.
float ArcMean(const Padded& img, int x, int y, int r) {
    const ArcTable& arcs = Arcs();
    long sum = 0;
    for (int i = 0; i < arcs.count; ++i) {
        const int sx = static_cast<int>(x + r * arcs.cosine[i]);
        const int sy = static_cast<int>(y - r * arcs.sine[i]);
        if (sx < 0 || sy < 0 || sx >= img.width || sy >= img.height) continue;
        sum += img.pixels[static_cast<size_t>(sy) * img.width + sx];
    }
    return static_cast<float>(sum) * 2.0f / kArcSteps;
}

enum class Smoothing { Box7, Gauss5 };

// Strongest radial change of the arc mean between rmin and rmax.
float EdgeScore(const Padded& img, int x, int y, int rmin, int rmax, Smoothing smoothing, int& radiusOut) {
    std::vector<float> means;
    for (int r = rmin; r <= rmax; ++r) {
        const float m = ArcMean(img, x, y, r);
        // A mean of zero ends the scan: the circle is wholly black or outside the image, and
        // larger radii are not tried.
        if (m == 0.0f) break;
        means.push_back(m);
    }
    radiusOut = rmin;
    if (means.empty()) return 0.0f;
    const int n = static_cast<int>(means.size());
    std::vector<float> d(n, 0.0f);
    // The first difference stays 0, as rmin has no smaller circle to compare with. Means of 50, 52
    // and 90 from rmin 20 give 0, 2 and 38, and the Gaussian peak at the last one returns radius
    // 22.
    for (int i = 1; i < n; ++i) d[i] = means[i] - means[i - 1];
    // Repeats the end values, so the smoothing window can hang over either end of the list.
    const auto at = [&](int i) { return d[std::clamp(i, 0, n - 1)]; };
    static const float kGauss[5] = {0.00026387f, 0.10645077f, 0.78657073f, 0.10645077f, 0.00026387f};
    float best = -1.0f;
    int bestIndex = 0;
    for (int i = 0; i < n; ++i) {
        float s = 0.0f;
        if (smoothing == Smoothing::Box7) {
            for (int k = -3; k <= 3; ++k) s += at(i + k);
            s /= 7.0f;
        } else {
            for (int k = -2; k <= 2; ++k) s += kGauss[k + 2] * at(i + k);
        }
        // The size of the change counts, not its sign; on equal scores the smaller radius stays.
        if (std::fabs(s) > best) {
            best = std::fabs(s);
            bestIndex = i;
        }
    }
    radiusOut = rmin + bestIndex;
    return best;
}

// Circle fit in the 11 x 11 neighbourhood of (cx, cy), padded coordinates.
void CircleFit(const Padded& img, float cx, float cy, int rmin, int rmax, float& outX, float& outY, int& outR) {
    outX = cx;
    outY = cy;
    outR = rmin;
    // Below any score, so the first centre tried is accepted even on a flat image.
    float best = -1.0f;
    // Centres stay at least rmin from the padded image's edges. If that leaves no candidate, the
    // outputs keep the start and rmin set above.
    const int y0 = static_cast<int>(std::max(cy - 5.0f, static_cast<float>(rmin)));
    const int y1 = static_cast<int>(std::min(cy + 5.0f, static_cast<float>(img.height - rmin)));
    const int x0 = static_cast<int>(std::max(cx - 5.0f, static_cast<float>(rmin)));
    const int x1 = static_cast<int>(std::min(cx + 5.0f, static_cast<float>(img.width - rmin)));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            int r = rmin;
            const float s = EdgeScore(img, x, y, rmin, rmax, Smoothing::Gauss5, r);
            if (s > best) {
                best = s;
                outX = static_cast<float>(x);
                outY = static_cast<float>(y);
                outR = r;
            }
        }
    }
}

// Measurements of the labelled dark regions, all indexed by label. It owns rects, which BwLabel
// allocates and the destructor frees, so pass it by reference: a copy would free the same array
// again.
struct RegionSet {
    std::vector<int32_t> labels;
    nuvik::OV_Rect* rects = nullptr;
    int count = 0;
    std::vector<int> areas;
    std::vector<float> perimeters;
    std::vector<nuvik::Vector2> centroids;
    ~RegionSet() { nuvik::nuvikFree(rects); }

    // 1 for an ideal disc and smaller for long or ragged outlines; a region without a perimeter
    // scores 0 and so fails the shape tests.
    double Circularity(int i) const {
        return perimeters[i] > 0.0f ? kFourPi * areas[i] / (static_cast<double>(perimeters[i]) * perimeters[i]) : 0.0;
    }
    // Share of the bounding box covered, about 0.785 for a full disc, which is why the accepted
    // ranges end at 0.8.
    double Fill(int i) const {
        const double box = static_cast<double>(rects[i].bottom - rects[i].top) * (rects[i].right - rects[i].left);
        return box > 0.0 ? areas[i] / box : 0.0;
    }
    // Half the shorter side of the box, used as a first radius estimate.
    int HalfSpan(int i) const {
        return std::min((rects[i].bottom - rects[i].top) / 2, (rects[i].right - rects[i].left) / 2);
    }
};

bool In(double v, double lo, double hi, bool hiInclusive) { return v >= lo && (hiInclusive ? v <= hi : v < hi); }

// Farthest pair of the region's contour: start centre (work pixels) and radius range.
void DiameterFit(const RegionSet& regions, int width, int region, float& sx, float& sy, int& rmin, int& rmax) {
    const nuvik::OV_Rect& r = regions.rects[region];
    const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    std::vector<int32_t> img(static_cast<size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Only this region's pixels are set, so a neighbour reaching into the box cannot add
            // to the contour.
            img[static_cast<size_t>(y) * w + x] = regions.labels[static_cast<size_t>(r.top + y) * width + r.left + x] == region;
        }
    }
    std::vector<nuvik::Vector2> contour;
    nuvik::FindBWRegionCountor(img.data(), w, h, contour);
    double best = 0.0;
    nuvik::Vector2 a, b;
    for (size_t i = 0; i < contour.size(); ++i) {
        for (size_t j = i + 1; j < contour.size(); ++j) {
            const double d = std::hypot(static_cast<double>(contour[i].x) - contour[j].x,
                                        static_cast<double>(contour[i].y) - contour[j].y);
            if (d > best) {
                best = d;
                a = contour[i];
                b = contour[j];
            }
        }
    }
    // The midpoint of the longest chord, moved from box to crop pixels. It stands in for the
    // centroid where the outline is too irregular for that.
    sx = (a.x + b.x) / 2 + r.left;
    sy = (a.y + b.y) / 2 + r.top;
    const int rad = static_cast<int>(best / 2);
    // A chord of 90 gives a radius of 45 and the range 25..60; a chord of 70 gives 35 and 20..55.
    rmin = std::max(rad - 20, 20);
    rmax = std::min(rad + 20, 60);
}

// Search on a crop of height 100; centre and radius in crop pixels.
bool Search(const uint8_t* crop, int w, int h, float eyeWidth, float eyeHeight, float startX, float startY,
            float centre[2], int& radius) {
    const int n = w * h;
    const long startIndex = static_cast<long>(static_cast<float>(w) * startY + startX);
    if (startX < 0 || startY < 0 || startX >= w || startY >= h || startIndex < 0 || startIndex >= n) return false;
    const int threshold = PupilDetail::DarkThreshold(crop, n);
    const int v = crop[startIndex];
    // Raises the cut when the start pixel is clearly brighter than the threshold, so that its own
    // region is still labelled. With a threshold of 40, a start of 60 moves the cut to 60, while
    // 44 leaves it at 40 and the start outside every region.
    const int cutOff = v > threshold + 5 ? v : threshold;
    std::vector<uint8_t> dark(n);
    for (int i = 0; i < n; ++i) dark[i] = crop[i] <= cutOff ? 255 : 0;

    Padded padded;
    padded.width = w + 2 * kPad;
    padded.height = h + 2 * kPad;
    // Mid-grey rather than black, because zeros would pull the arc means down and could look like
    // an edge.
    padded.pixels.assign(static_cast<size_t>(padded.width) * padded.height, 128);
    for (int y = 0; y < h; ++y) {
        std::memcpy(&padded.pixels[static_cast<size_t>(y + kPad) * padded.width + kPad], crop + static_cast<size_t>(y) * w, w);
    }

    RegionSet regions;
    regions.labels.assign(n, -1);
    regions.count = nuvik::BwLabel(dark.data(), regions.labels.data(), w, h, &regions.rects);
    if (regions.count <= 0) return false;
    regions.areas.assign(regions.count, 0);
    regions.perimeters.assign(regions.count, 0.0f);
    regions.centroids.assign(regions.count, nuvik::Vector2());
    if (!nuvik::RegionGroup(regions.labels.data(), w, h, regions.rects, regions.areas.data(), regions.perimeters.data(),
                            regions.centroids.data(), regions.count)) {
        return false;
    }

    // Grid is the fallback when the chosen region passes neither shape test.
    enum class Fit { Region, Diameter, Grid } fit = Fit::Grid;
    int region = 0;
    double circLo = 0.7, circHi = 1.8, diaLo = 0.55, diaHi = 0.65;
    bool capByRmin = false;
    // A single region is taken without asking whether it holds the start, under the stricter
    // roundness limit and with a tighter cap on the radius.
    if (regions.count == 1) {
        capByRmin = true;
        diaLo = 0.55;
        diaHi = 0.65;
    } else if (regions.labels[startIndex] >= 0) {
        region = regions.labels[startIndex];
        circLo = 0.5;
        diaLo = 0.45;
        diaHi = 0.5;
    } else {
        // The start is not on a dark pixel: take the largest region, the first one on a tie.
        for (int i = 1; i < regions.count; ++i) {
            if (regions.areas[i] > regions.areas[region]) region = i;
        }
        diaLo = 0.45;
        diaHi = 0.55;
    }
    const double circ = regions.Circularity(region);
    const double fill = regions.Fill(region);
    // For the region under the start, circularity 0.9 with fill 0.75 uses the centroid, 0.47 with
    // fill 0.7 uses the longest chord, and 0.3 goes to the grid.
    if (In(circ, circLo, circHi, true) && In(fill, 0.59, 0.8, false)) {
        fit = Fit::Region;
    } else if (In(circ, diaLo, diaHi, false) && In(fill, 0.65, 0.8, false)) {
        fit = Fit::Diameter;
    }

    float sx = startX + kPad, sy = startY + kPad;  // padded coordinates
    int rmin = 20, rmax = 60;
    if (fit == Fit::Region) {
        sx = regions.centroids[region].x + kPad;
        sy = regions.centroids[region].y + kPad;
        // A half span of 35 starts the radius at 25; the end is 50 for a lone region and 60
        // otherwise.
        rmin = std::max(regions.HalfSpan(region) - 10, 20);
        rmax = capByRmin ? std::min(rmin + 25, 60) : 60;
    } else if (fit == Fit::Diameter) {
        DiameterFit(regions, w, region, sx, sy, rmin, rmax);
        sx += kPad;
        sy += kPad;
    } else {
        const nuvik::OV_Rect& r = regions.rects[region];
        // The grid reaches a quarter of the region's height from the start, but at least 1 and at
        // most 25 pixels. It is also cut to the region's box and kept 20 pixels inside the crop.
        const int rr = static_cast<int>(std::clamp((r.bottom - r.top) * 0.25f, 1.0f, 25.0f));
        const int wy0 = static_cast<int>(std::max({static_cast<float>(r.top), startY - rr, 20.0f}));
        const int wy1 = static_cast<int>(std::min({static_cast<float>(r.bottom), startY + rr, static_cast<float>(h - 20)}));
        const int wx0 = static_cast<int>(std::max({static_cast<float>(r.left), startX - rr, 20.0f}));
        const int wx1 = static_cast<int>(std::min({static_cast<float>(r.right), startX + rr, static_cast<float>(w - 20)}));
        // In a narrow eye the lids hide part of the iris, so half the eye height is taken as the
        // smallest radius: 140 x 50 searches 25..50. A more open eye of 100 x 60 searches 10
        // either side of it, 20..40.
        if (eyeHeight > 0.0f && eyeWidth / eyeHeight >= 2.6f) {
            rmin = static_cast<int>(std::max(eyeHeight / 2, 20.0f));
            rmax = static_cast<int>(std::min(eyeHeight / 2 + 25, 60.0f));
        } else {
            rmin = static_cast<int>(std::max(eyeHeight / 2 - 10, 20.0f));
            rmax = static_cast<int>(std::min(eyeHeight / 2 + 10, 60.0f));
        }
        float best = -1.0f;
        // Steps of 5 are enough because CircleFit then tries every pixel up to 5 away from the
        // winner. If no grid point lies in the region, the landmark start is kept.
        for (int y = wy0; y <= wy1; y += 5) {
            for (int x = wx0; x <= wx1; x += 5) {
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                if (regions.labels[static_cast<size_t>(y) * w + x] != region) continue;
                int r2 = rmin;
                // The wide box filter suits this coarse pass, where the centre may be some pixels
                // off and the edge is spread over several radii; CircleFit uses the narrow
                // Gaussian.
                const float s = EdgeScore(padded, x + kPad, y + kPad, rmin, rmax, Smoothing::Box7, r2);
                if (s > best) {
                    best = s;
                    sx = static_cast<float>(x + kPad);
                    sy = static_cast<float>(y + kPad);
                }
            }
        }
    }
    float cx = 0.0f, cy = 0.0f;
    int r = rmin;
    CircleFit(padded, sx, sy, rmin, rmax, cx, cy, r);
    centre[0] = cx - kPad;
    centre[1] = cy - kPad;
    radius = r;
    return true;
}

}  // namespace

namespace PupilDetail {

// Needs a positive width and height, since the pixel count is a divisor.
void CleanCrop(uint8_t* grey, int width, int height) {
    const int n = width * height;
    int histogram[256] = {};
    for (int i = 0; i < n; ++i) ++histogram[grey[i]];
    const float scale = static_cast<float>(255.0 / n);
    uint8_t table[256];
    long cumulative = 0;
    for (int v = 0; v < 256; ++v) {
        cumulative += histogram[v];
        // Histogram equalisation: if 20 of 100 pixels are at or below a level, it maps to 51. The
        // brightest level present maps to 255.
        table[v] = static_cast<uint8_t>(std::clamp(cumulative * scale + 0.5f, 0.0f, 255.0f));
    }
    for (int i = 0; i < n; ++i) grey[i] = table[grey[i]];

    // Flatten bright spots that do not reach the border.
    const int fw = width + 2, fh = height + 2;
    // A white frame one pixel wide surrounds the crop, and the marker is zero inside it, so
    // brightness can only flow in from the frame. A glint of 230 enclosed by a pupil of 30 comes
    // out at 30, while bright skin joined to the edge keeps its value.
    std::vector<uint8_t> mask(static_cast<size_t>(fw) * fh, 255), marker(mask.size(), 255), out(mask.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y + 1) * fw + x + 1;
            mask[i] = grey[y * width + x];
            marker[i] = 0;
        }
    }
    nuvik::ImReconstruct(mask.data(), marker.data(), 8, out.data(), fw, fh);
    for (int y = 0; y < height; ++y) {
        std::memcpy(grey + static_cast<size_t>(y) * width, &out[static_cast<size_t>(y + 1) * fw + 1], width);
    }
}

// Picks the level that best separates the dark pixels into two groups, by the largest variance
// between them. Pixels of 128 and above are left out so that skin and eye white do not shift the
// split. Returns 0 when no pixel is dark or when all dark ones share one level.
int DarkThreshold(const uint8_t* grey, int count) {
    double histogram[256] = {};
    int dark = 0;
    for (int i = 0; i < count; ++i) {
        if (grey[i] < 128) {
            histogram[grey[i]] += 1.0;
            ++dark;
        }
    }
    if (dark == 0) return 0;
    float p[256];
    float meanTotal = 0.0f;
    for (int v = 0; v < 256; ++v) {
        p[v] = static_cast<float>(histogram[v] / dark);
        meanTotal += v * p[v];
    }
    float best = 0.0f;
    int threshold = 0;
    float w0 = 0.0f, s0 = 0.0f;
    for (int t = 0; t < 256; ++t) {
        w0 += p[t];
        s0 += t * p[t];
        const float w1 = 1.0f - w0;
        const float m0 = w0 > 0.0f ? s0 / w0 : 0.0f;
        const float m1 = w1 > 0.0f ? (meanTotal - s0) / w1 : 0.0f;
        const float score = (w0 > 0.0f ? w0 * (m0 - meanTotal) * (m0 - meanTotal) : 0.0f) +
                            (w1 > 0.0f ? w1 * (m1 - meanTotal) * (m1 - meanTotal) : 0.0f);
        // The strict comparison keeps the lowest of equal levels: half the pixels at 20 and half
        // at 100 score 1600 for every cut from 20 to 99, and 20 is returned.
        if (score > best) {
            best = score;
            threshold = t;
        }
    }
    return threshold;
}

}  // namespace PupilDetail

bool LocatePupil(uint8_t* crop, int width, int height, float eyeWidth, float eyeHeight, float centre[2],
                 int& radius, float startX, float startY) {
    if (crop == nullptr || centre == nullptr || width <= 0 || height <= 0) return false;
    // Runs at the crop's own size, before any scaling, and changes the crop even when the search
    // then fails.
    PupilDetail::CleanCrop(crop, width, height);
    if (height == kWorkHeight) return Search(crop, width, height, eyeWidth, eyeHeight, startX, startY, centre, radius);
    const float k = static_cast<float>(kWorkHeight) / static_cast<float>(height);
    // A very narrow crop could round down to zero columns.
    const int w = std::max(1, static_cast<int>(static_cast<float>(width) * k));
    std::vector<uint8_t> work(static_cast<size_t>(w) * kWorkHeight);
    if (!nuvik::SFDSP::BilinearReSample(crop, width, height, work.data(), w, kWorkHeight, 1)) return false;
    float found[2] = {0.0f, 0.0f};
    int foundRadius = 0;
    const float sx = static_cast<float>(static_cast<int>(startX * k + 0.5f));
    const float sy = static_cast<float>(static_cast<int>(startY * k + 0.5f));
    if (!Search(work.data(), w, kWorkHeight, eyeWidth * k, eyeHeight * k, sx, sy, found, foundRadius)) return false;
    // Back to the caller's pixels: at height 50, k is 2, so a centre at 80 becomes 40 and a radius
    // of 43 becomes 22. The outputs are first written here, after the search has succeeded.
    centre[0] = found[0] / k;
    centre[1] = found[1] / k;
    radius = static_cast<int>(foundRadius / k + 0.5f);
    return true;
}

PupilLocator MakePupilLocator() {
    return [](const uint8_t* grey, int width, int height, float eyeWidth, float eyeHeight, float& centreX,
              float& centreY, int& radius, float hintX, float hintY) {
        if (grey == nullptr || width <= 0 || height <= 0) return false;
        // LocatePupil overwrites its crop, and this caller's pixels are const.
        std::vector<uint8_t> copy(grey, grey + static_cast<size_t>(width) * height);
        float c[2] = {0.0f, 0.0f};
        if (!LocatePupil(copy.data(), width, height, eyeWidth, eyeHeight, c, radius, hintX, hintY)) return false;
        centreX = c[0];
        centreY = c[1];
        return true;
    };
}

}  // namespace Orvix
