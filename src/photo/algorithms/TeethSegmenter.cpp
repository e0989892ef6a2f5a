/*
 * Finds the teeth in a mouth crop. BuildMouthRegions turns the landmarks into a crop box and three
 * polygon masks, which it keeps as members. Segment then needs the pixels of exactly that box: it
 * marks teeth-coloured pixels in the inner mask, uses them to label training samples, trains a
 * mixture model on two features per pixel and writes the model's posterior, limited to the final
 * mask, as the result. The free functions supply the polygon, curve and colour steps, and those
 * that return arrays leave them to the caller to delete.
 */
#include "photo/algorithms/TeethSegmenter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "nuvik/Gmm.h"

namespace Orvix {
namespace {

constexpr int kCurvePoints = 30;
// The 30 points of one curve plus the 28 inner points of the other; the two end points are shared.
constexpr int kPolygonPoints = 58;

// Both first and last belong to the span.
struct Span {
    int row, first, last;
};

// Columns set to 255 in the teeth-colour table, row by row.
const Span kTeethSpans[] = {
    {10, 49, 50}, {11, 45, 50}, {12, 46, 54}, {12, 73, 76}, {13, 48, 54}, {13, 72, 77}, {14, 68, 75}, {15, 68, 75},
    {16, 36, 38}, {16, 56, 57}, {16, 64, 75}, {17, 18, 19}, {17, 36, 38}, {17, 56, 57}, {17, 60, 71}, {18, 13, 21},
    {18, 29, 39}, {18, 56, 70}, {19, 12, 22}, {19, 29, 39}, {19, 42, 45}, {19, 48, 49}, {19, 54, 70}, {20, 12, 35},
    {20, 38, 67}, {21, 12, 35}, {21, 38, 66}, {22, 12, 49}, {22, 52, 66}, {23, 10, 49}, {23, 52, 64}, {24, 11, 64},
    {25, 11, 65}, {25, 68, 70}, {26, 11, 63}, {26, 68, 71}, {27, 14, 22}, {27, 27, 46}, {27, 49, 51}, {27, 55, 63},
    {27, 67, 68}, {27, 71, 74}, {28, 16, 22}, {28, 29, 46}, {28, 49, 51}, {28, 61, 68}, {28, 71, 77}, {29, 17, 21},
    {29, 29, 47}, {29, 51, 52}, {29, 61, 66}, {29, 72, 77}, {30, 25, 36}, {30, 38, 45}, {30, 52, 53}, {30, 61, 62},
    {30, 65, 66}, {30, 72, 75}, {31, 31, 32}, {31, 38, 43}, {31, 65, 68}, {31, 72, 75}, {32, 38, 43}, {32, 65, 68},
    {32, 71, 75}, {33, 37, 43}, {33, 68, 68}, {33, 71, 74}, {34, 34, 39}, {34, 68, 69}, {34, 71, 74}, {35, 34, 40},
    {35, 72, 74}, {36, 35, 40}, {37, 35, 39}, {38, 35, 38},
};

struct TeethTable {
    uint8_t cell[49][88] = {};
    TeethTable() {
        for (const Span& s : kTeethSpans) {
            for (int c = s.first; c <= s.last; ++c) cell[s.row][c] = 255;
        }
    }
};

const TeethTable& Table() {
    // Built once, on the first call, and then shared by all segmenters.
    static const TeethTable table;
    return table;
}

struct V2 {
    float x, y;
};
V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator*(V2 a, float f) { return {a.x * f, a.y * f}; }
float Len(V2 a) { return std::hypot(a.x, a.y); }

// Radians from 0 to pi, and 0 when a vector has no length. The clamp keeps rounding from pushing
// the cosine outside the range acos accepts.
float Angle(V2 a, V2 b) {
    const float la = Len(a), lb = Len(b);
    if (la <= 0 || lb <= 0) return 0.0f;
    return std::acos(std::clamp((a.x * b.x + a.y * b.y) / (la * lb), -1.0f, 1.0f));
}

uint8_t Sat(double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); }

}  // namespace

TeethSegmenter::TeethSegmenter() {
    for (int i = 0; i < 256; ++i) mNormal[i] = i / 255.0f;
}

TeethSegmenter::~TeethSegmenter() {
    delete[] mFinal;
    delete[] mInner;
    delete[] mLabels;
    delete[] mPosterior;
    delete[] mFeatures;
    delete[] mMiddle;
}

// Counts the edges that cross the row of y at or to the right of x; an odd count means inside. The
// array must hold n + 1 points with the first repeated at the end, because edge k reads point k +
// 1. In a square from 0 to 10, the point (5, 5) meets only the right edge and is inside.
bool PointInPolygon(const float* p, int n, float x, float y) {
    if (p == nullptr || n < 1) return false;
    int crossings = 0;
    for (int k = 0; k < n; ++k) {
        const float px = p[2 * k], py = p[2 * k + 1], qx = p[2 * k + 2], qy = p[2 * k + 3];
        // The lower end is excluded and the upper end included, so a vertex shared by two edges
        // that continue in the same vertical direction counts once. Horizontal edges are skipped,
        // which also avoids a division by zero below.
        if (!(std::min(py, qy) < y && y <= std::max(py, qy) && std::max(px, qx) >= x && py != qy)) continue;
        if (px == qx || static_cast<int>((qx - px) * (y - py) / (qy - py) + px) >= x) ++crossings;
    }
    return (crossings & 1) != 0;
}

// Samples a Hermite spline through the control points, with tangents of s times the difference
// between each point's neighbours. The result has 30 points whatever n is, zeros where nothing was
// sampled.
float* CatmullRomCurve(const float* points, int n, float s) {
    auto* out = new float[2 * kCurvePoints]();
    if (points == nullptr || n < 2) return out;
    std::vector<V2> p(n + 2);
    for (int i = 0; i < n; ++i) p[i + 1] = {points[2 * i], points[2 * i + 1]};
    // Repeating the end points gives the first and last segments the neighbours their tangents
    // need.
    p[0] = p[1];
    p[n + 1] = p[n];
    // With n = 7, m is 4, so each of the 6 segments gives 5 samples and fills all 30 points. t
    // runs from 0 to 1 inclusive, so an inner control point appears twice, as the end of one
    // segment and the start of the next.
    const int m = kCurvePoints / (n - 1) - 1;
    int k = 0;
    for (int i = 1; i <= n - 1 && k < kCurvePoints; ++i) {
        for (int j = 0; j <= m && k < kCurvePoints; ++j) {
            const float t = m > 0 ? static_cast<float>(j) / m : 0.0f;
            const float t2 = t * t, t3 = t2 * t;
            const float h00 = 2 * t3 - 3 * t2 + 1, h01 = 3 * t2 - 2 * t3, h10 = t3 - 2 * t2 + t, h11 = t3 - t2;
            const V2 v = p[i] * h00 + p[i + 1] * h01 + (p[i + 1] - p[i - 1]) * (s * h10) + (p[i + 2] - p[i]) * (s * h11);
            out[2 * k] = v.x;
            out[2 * k + 1] = v.y;
            ++k;
        }
    }
    return out;
}

uint8_t* FillPolygonMask(int width, int height, int n, const float* points) {
    // Empty or null input still gets an array, all zero, so the caller can delete the result in
    // every case.
    auto* mask = new uint8_t[static_cast<size_t>(std::max(width, 0)) * std::max(height, 0)]();
    if (points == nullptr || n < 1 || width <= 0 || height <= 0) return mask;
    std::vector<float> closed(points, points + 2 * n);
    // PointInPolygon reads the point after the last edge's start, so the first point is appended.
    closed.push_back(points[0]);
    closed.push_back(points[1]);
    float minX = points[0], maxX = points[0], minY = points[1], maxY = points[1];
    for (int k = 1; k < n; ++k) {
        minX = std::min(minX, points[2 * k]);
        maxX = std::max(maxX, points[2 * k]);
        minY = std::min(minY, points[2 * k + 1]);
        maxY = std::max(maxY, points[2 * k + 1]);
    }
    const int x0 = std::max(static_cast<int>(minX), 0), y0 = std::max(static_cast<int>(minY), 0);
    const int x1 = std::min(static_cast<int>(maxX) + 1, width - 1), y1 = std::min(static_cast<int>(maxY) + 1, height - 1);
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            mask[static_cast<size_t>(y) * width + x] =
                PointInPolygon(closed.data(), n, static_cast<float>(x), static_cast<float>(y)) ? 255 : 0;
        }
    }
    return mask;
}

uint8_t* TeethColourMask(const uint8_t* pixels, const uint8_t* region, int width, int height) {
    if (pixels == nullptr || region == nullptr || width < 1 || height < 1) return nullptr;
    const size_t n = static_cast<size_t>(width) * height;
    auto* out = new uint8_t[n]();
    long inRange = 0, hits = 0;
    for (size_t i = 0; i < n; ++i) {
        if (region[i] == 0) continue;
        const double r = pixels[4 * i] / 255.0, g = pixels[4 * i + 1] / 255.0, b = pixels[4 * i + 2] / 255.0;
        const float Q = static_cast<float>(0.212 * r - 0.523 * g + 0.311 * b);
        const float I = static_cast<float>(0.596 * r - 0.275 * g - 0.321 * b);
        const int q = static_cast<int>((Q + 0.523f) * 0.956023f * 255.0f) - 102;
        const int c = static_cast<int>((I + 0.596f) * 0.838926f * 255.0f) - 101;
        if (q < 0 || q > 48 || c < 0 || c > 87) continue;
        out[i] = Table().cell[q][c];
        ++inRange;
        if (out[i] > 50) ++hits;
    }
    // When nearly all pixels in the window match, the colour separates nothing, so the mask is
    // cleared: 96 hits of 100 clear it, 95 do not. Segment then falls back to its saturation rule.
    if (inRange == 0 || static_cast<double>(hits) / static_cast<double>(inRange) > 0.95) std::memset(out, 0, n);
    return out;
}

void TeethSegmenter::BuildMouthRegions(int, int W, int H, int* left, int* top, int* right, int* bottom, int* boxWidth,
                                       int* boxHeight, int) {
    const auto P = [this](int k) { return V2{points[k][0], points[k][1]}; };
    float minX = points[50][0], maxX = minX, minY = points[50][1], maxY = minY;
    for (int k = 51; k <= 79; ++k) {
        minX = std::min(minX, points[k][0]);
        maxX = std::max(maxX, points[k][0]);
        minY = std::min(minY, points[k][1]);
        maxY = std::max(maxY, points[k][1]);
    }
    // The box reaches 10 pixels beyond points 50 to 79 and is cut at the image border. A smallest
    // x of 123.7 gives a left edge of 113.
    const int l = std::max(static_cast<int>(minX) - 10, 0), t = std::max(static_cast<int>(minY) - 10, 0);
    const int r = std::min(static_cast<int>(maxX) + 10, W - 1), b = std::min(static_cast<int>(maxY) + 10, H - 1);
    const int bw = r - l + 1, bh = b - t + 1;
    if (left) *left = l;
    if (top) *top = t;
    if (right) *right = r;
    if (bottom) *bottom = b;
    if (boxWidth) *boxWidth = bw;
    if (boxHeight) *boxHeight = bh;
    // The box outputs are already written here, but the masks and stored size of the previous call
    // remain.
    if (bw <= 0 || bh <= 0) return;

    // Mouth opening.
    const V2 p50 = P(50), p58 = P(58);
    const V2 axis = p58 - p50;
    const float axisLen = Len(axis);
    const auto lineDistance = [&](V2 p) {
        return axisLen > 0 ? std::fabs(axis.x * (p.y - p50.y) - axis.y * (p.x - p50.x)) / axisLen : 0.0f;
    };
    const float gap = Len(P(69) - P(54));
    float o = 0.9f;
    if (gap <= lineDistance(P(69))) o = gap > 0 ? std::clamp(1.0f - lineDistance(P(62)) / gap, 0.01f, 0.9f) : 0.9f;
    // Angles are measured in units of 30 degrees and capped at 0.95 before squaring, so 30 degrees
    // or more gives 0.9025.
    const float unit = 0.5235988f;
    const float a1 = Angle(P(66) - p50, P(59) - p50) / unit, a2 = Angle(P(72) - p58, P(65) - p58) / unit;
    const float A1 = std::min(a1, 0.95f) * std::min(a1, 0.95f), A2 = std::min(a2, 0.95f) * std::min(a2, 0.95f);
    const V2 c = (P(169) + P(170)) * 0.5f;
    const float b1 = Angle(c - P(48), P(169) - P(48)), b2 = Angle(c - P(48), P(170) - P(48));
    // The two ratios are inverse to each other, so at most one of them falls below 0.95 and the
    // two mouth ends can be treated differently.
    const float R1 = b1 > 0 ? std::clamp(b2 / b1, 0.01f, 0.95f) : 0.95f;
    const float R2 = b2 > 0 ? std::clamp(b1 / b2, 0.01f, 0.95f) : 0.95f;
    // The inner corner lies between point 50 and the middle of 66 and 59. The largest product,
    // 0.9025 * 0.9 * 0.95, puts it about 48 % of the way; tiny products put it almost at that
    // middle.
    const V2 L = p50 + ((P(66) + P(59)) * 0.5f - p50) * std::sqrt(std::max(0.0f, 1 - std::max(A1, 0.01f) * o * R1));
    const V2 R = p58 + ((P(72) + P(65)) * 0.5f - p58) * std::sqrt(std::max(0.0f, 1 - std::max(A2, 0.01f) * o * R2));

    // Needs exactly 7 control points, and returns the samples relative to the box corner, as the
    // masks expect.
    const auto curve = [&](const std::vector<V2>& control) {
        std::vector<float> flat;
        for (const V2& v : control) {
            flat.push_back(v.x);
            flat.push_back(v.y);
        }
        float* raw = CatmullRomCurve(flat.data(), 7, 0.5f);
        std::vector<V2> out(kCurvePoints);
        for (int i = 0; i < kCurvePoints; ++i) out[i] = {raw[2 * i] - l, raw[2 * i + 1] - t};
        delete[] raw;
        return out;
    };
    const auto polygon = [](const std::vector<V2>& upper, const std::vector<V2>& lower) {
        std::vector<V2> p(upper);
        // The lower curve runs back from the upper one's end, so its points 0 and 29 repeat the
        // corners and are left out. Point i of the polygon therefore faces point 58 - i.
        for (int i = 1; i <= 28; ++i) p.push_back(lower[i]);
        return p;
    };
    std::vector<V2> inner = polygon(curve({L, P(60), P(61), P(62), P(63), P(64), R}),
                                    curve({R, P(71), P(70), P(69), P(68), P(67), L}));
    const std::vector<V2> outer = polygon(curve({p50, P(51), P(52), P(54), P(56), P(57), p58}),
                                          curve({p58, P(78), P(77), P(76), P(75), P(74), p50}));
    const std::vector<V2> original = inner;
    for (int i = 1; i <= 28; ++i) {
        const V2 a = original[i], b = original[kPolygonPoints - i];
        // Each facing pair moves 15 % towards each other, so points 20 apart end 14 apart. The
        // corners, 0 and 29, stay.
        inner[i] = a + (b - a) * 0.15f;
        inner[kPolygonPoints - i] = b + (a - b) * 0.15f;
    }
    const auto fill = [&](const std::vector<V2>& poly) {
        std::vector<float> flat;
        for (const V2& v : poly) {
            flat.push_back(v.x);
            flat.push_back(v.y);
        }
        return FillPolygonMask(bw, bh, kPolygonPoints, flat.data());
    };
    std::vector<V2> middle(kPolygonPoints), final(kPolygonPoints);
    for (int j = 0; j < kPolygonPoints; ++j) {
        middle[j] = outer[j] + (inner[j] - outer[j]) * 0.1f;
        const float d = std::fabs(j - 43.5f) - 0.5f;
        // The weight peaks around the middle of the lower run, indices 40 to 47, and falls to 1 at
        // indices 31 and 56. The final outline thus goes 78 % of the way to the inner one there,
        // 72 % at index 50 and 60 % along the upper curve.
        const float w = d <= 3 ? 1.3f : (d <= 12 ? 1.0f + 0.3f * (1.0f - (d - 3) / 9.0f) : 1.0f);
        final[j] = outer[j] + (inner[j] - outer[j]) * (0.6f * w);
    }
    delete[] mInner;
    delete[] mMiddle;
    delete[] mFinal;
    mInner = fill(inner);
    mMiddle = fill(middle);
    mFinal = fill(final);
    mBoxWidth = bw;
    mBoxHeight = bh;
}

void TeethSegmenter::Segment(const uint8_t* pixels, int width, int height, uint8_t* mask, int) {
    if (pixels == nullptr || mask == nullptr || std::max(width, height) < 20 || width <= 0 || height <= 0) return;
    // The masks are read with the crop's own indices, so a crop of another size than the last box
    // is refused and the caller's mask stays untouched.
    if (mInner == nullptr || mMiddle == nullptr || mFinal == nullptr || width != mBoxWidth || height != mBoxHeight) return;
    mBoxWidth = width;
    mBoxHeight = height;
    mPixelCount = width * height;
    const int N = mPixelCount;
    delete[] mFeatures;
    mFeatures = new float[2 * static_cast<size_t>(N)];
    uint8_t* colour = TeethColourMask(pixels, mInner, width, height);
    if (colour == nullptr) return;
    // From here on the caller's mask holds the plain colour result, which remains if a later step
    // gives up.
    std::memcpy(mask, colour, N);
    delete[] colour;

    std::vector<uint8_t> D(N), S(N);
    for (int i = 0; i < N; ++i) {
        const int Rb = pixels[4 * i], Gb = pixels[4 * i + 1], Bb = pixels[4 * i + 2];
        const float r = mNormal[Rb], g = mNormal[Gb], b = mNormal[Bb];
        mFeatures[2 * i] = ((0.596f * r - 0.275f * g - 0.321f * b + 0.596f) * 0.838926f) *
                           ((0.212f * r - 0.523f * g + 0.311f * b + 0.523f) * 0.956023f);
        float s = 1.0f;
        if (Rb == 0) {
            D[i] = 0;
            S[i] = 255;
        } else {
            // D keeps the raw ratio of the red-green difference to red, while S and the second
            // feature are raised in dark pixels, where that ratio is unreliable. Red 48 with green
            // 24 gives 0.5 and D = 127; the half-way blend lifts it to 0.75 and S = 191.
            s = static_cast<float>(std::max(std::abs(Rb - Gb), 1)) / static_cast<float>(Rb);
            D[i] = Sat(static_cast<int>(s * 255.0f));
            if (Rb < 32) {
                s = 1.0f;
            } else if (Rb < 64) {
                s = 1.0f - (1.0f - (64 - Rb) * 0.03125f) * (1.0f - s);
            }
            S[i] = Sat(static_cast<int>(s * 255.0f));
        }
        mFeatures[2 * i + 1] = s;
    }
    long c = 0, sumD = 0;
    for (int i = 0; i < N; ++i) {
        if (mask[i] > 200 && pixels[4 * i] > 96) {
            ++c;
            sumD += D[i];
        }
    }
    long v = 0;
    int threshold = 0;
    if (c >= 40) {
        const long m = sumD / c;
        long sq = 0, count = 0;
        for (int i = 0; i < N; ++i) {
            if (mMiddle[i] != 0 && pixels[4 * i] > 96) {
                // The spread is measured over the wider middle region but around the mean of the
                // teeth-coloured pixels.
                sq += (D[i] - m) * (D[i] - m);
                ++count;
            }
        }
        v = count > 0 ? sq / count : 0;
        // The spread can raise the threshold by at most 40: a mean of 60 with v = 2000 gives 70.
        threshold = Sat(static_cast<int>(std::min(v, 8000L) * 0.005 + m));
    }
    delete[] mLabels;
    mLabels = new uint8_t[N];
    // Label 1 marks the rest and label 2 the teeth samples, with k counting the latter for the
    // training call.
    std::fill(mLabels, mLabels + N, 1);
    int k = 0, h = 0;
    if (c >= 40) {
        for (int i = 0; i < N; ++i) {
            if (mask[i] > 200) {
                ++h;
                if (pixels[4 * i + 1] > 50 && S[i] < threshold) {
                    mLabels[i] = 2;
                    ++k;
                }
            }
        }
    }
    // Too few bright teeth-coloured pixels: low saturation inside the inner mask picks the samples
    // instead, without the colour mask.
    if (c < 40 || h < 40) {
        std::fill(mLabels, mLabels + N, 1);
        k = 0;
        for (int i = 0; i < N; ++i) {
            if (mInner[i] != 0 && S[i] < 60) {
                mLabels[i] = 2;
                ++k;
            }
        }
    } else if (k < 40) {
        // The threshold left too few samples, so the whole colour mask is taken, apart from pixels
        // with weak green.
        std::fill(mLabels, mLabels + N, 1);
        k = 0;
        for (int i = 0; i < N; ++i) {
            if (mask[i] != 0 && pixels[4 * i + 1] > 50) {
                mLabels[i] = 2;
                ++k;
            }
        }
    }
    if (k < 40) return;
    // p grows with the spread, from 0.2 at v = 0 to about 0.9 at 12000 and above.
    const float p = static_cast<float>(std::min(v, 12000L) * 0.0000583333 + 0.2);
    delete[] mPosterior;
    mPosterior = new uint8_t[N]();
    nuvik::GMM gmm(2, 2, 5, 0.1);
    if (!gmm.getFeaturesAndTrain_TD(mFeatures, mLabels, width, height, k) ||
        !gmm.getPosteriorMap_TD(mFeatures, mPosterior, width, height, p)) {
        return;
    }
    for (int i = 0; i < N; ++i) {
        // The upper half of the posterior is stretched over the mask's range: 128 gives 0, 192
        // gives 128 and 255 gives 254.
        mask[i] = (mFinal[i] == 0 || mPosterior[i] < 128) ? 0 : static_cast<uint8_t>(std::min((mPosterior[i] - 128) * 2, 255));
    }
}

}  // namespace Orvix
