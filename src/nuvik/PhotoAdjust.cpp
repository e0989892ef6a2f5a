/*
 * Retouches 8-bit RGBA pixels in place and builds the tone curve and the face mask that go with
 * such retouching. The operations do not call one another, so a caller can chain them in whatever
 * order it needs; the ones that write colours share the rounding in Sat. Each checks its input
 * before the first write. Only CSelectiveColor carries state between calls: its adjustment table
 * has to be filled by SetSelectiveColor before Execute has any effect, and it stays in force until
 * Init clears it.
 */
#include "nuvik/PhotoAdjust.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "nuvik/MathUtils.h"
#include "nuvik/MaskFill.h"

namespace nuvik {
namespace {

// Adding a half before the cast turns truncation into rounding, and clamping first keeps the cast
// in range: 99.6 becomes 100, -3 becomes 0 and 254.8 becomes 255.
uint8_t Sat(float v) { return static_cast<uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

}  // namespace

bool SFDSP_Photo::OVLut3D(uint8_t* pixels, const uint8_t* lut, int width, int height, int lutWidth, int lutHeight,
                          const uint8_t* mask) {
    if (pixels == nullptr || lut == nullptr || width <= 0 || height <= 0 || lutWidth != 512 || lutHeight != 512) {
        return false;
    }
    // Reads channel c of one table entry; r, g and b are levels 0..63. For r 5, g 7, b 10 the tile
    // is column 2 of row 1, so tx = 2 * 64 + 5 = 133 and ty = 64 + 7 = 71.
    const auto entry = [&](int r, int g, int b, int c) {
        const int tx = (b % 8) * 64 + r, ty = (b / 8) * 64 + g;
        return static_cast<float>(lut[(static_cast<size_t>(ty) * 512 + tx) * 4 + c]);
    };
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        uint8_t* p = pixels + 4 * i;
        // Spreads 0..255 over the 63 steps between the 64 levels. A value of 128 gives 31.62, so
        // it mixes level 31 and level 32 with weight 0.62 on the upper one. At 255 the level is
        // exactly 63; the upper neighbour is then held at 63 so that the lookup stays inside its
        // tile.
        const float fr = p[0] * 63.0f / 255.0f, fg = p[1] * 63.0f / 255.0f, fb = p[2] * 63.0f / 255.0f;
        const int r0 = static_cast<int>(fr), g0 = static_cast<int>(fg), b0 = static_cast<int>(fb);
        const int r1 = std::min(r0 + 1, 63), g1 = std::min(g0 + 1, 63), b1 = std::min(b0 + 1, 63);
        const float dr = fr - r0, dg = fg - g0, db = fb - b0;
        float out[3];
        for (int c = 0; c < 3; ++c) {
            // Mixes along red, then green, then blue. The two blue levels lie in different tiles,
            // which is why the eight corners are fetched one by one instead of sampling the table
            // as an ordinary image.
            const float c00 = entry(r0, g0, b0, c) * (1 - dr) + entry(r1, g0, b0, c) * dr;
            const float c10 = entry(r0, g1, b0, c) * (1 - dr) + entry(r1, g1, b0, c) * dr;
            const float c01 = entry(r0, g0, b1, c) * (1 - dr) + entry(r1, g0, b1, c) * dr;
            const float c11 = entry(r0, g1, b1, c) * (1 - dr) + entry(r1, g1, b1, c) * dr;
            out[c] = (c00 * (1 - dg) + c10 * dg) * (1 - db) + (c01 * (1 - dg) + c11 * dg) * db;
        }
        // Without a mask the table colour replaces the pixel fully; a mask value of 0 leaves the
        // pixel as it was.
        const float a = mask != nullptr ? mask[i] / 255.0f : 1.0f;
        for (int c = 0; c < 3; ++c) p[c] = Sat(p[c] + (out[c] - p[c]) * a);
    }
    return true;
}

void SFDSP_Photo::GeneCurveMiddle(uint8_t curve[256], int x, int y) {
    if (curve == nullptr) return;
    if (x < 1 || x > 254) {
        for (int i = 0; i < 256; ++i) curve[i] = static_cast<uint8_t>(i);
        return;
    }
    // Keeps the middle point strictly between black and white, so both slopes below are positive
    // and their reciprocals are finite.
    y = std::clamp(y, 1, 254);
    // Monotone cubic Hermite through the three points (Fritsch-Carlson slopes).
    const float xs[3] = {0.0f, static_cast<float>(x), 255.0f}, ys[3] = {0.0f, static_cast<float>(y), 255.0f};
    const float s0 = ys[1] / xs[1], s1 = (255.0f - ys[1]) / (255.0f - xs[1]);
    // The end slopes are those of the straight segments, and the middle one is their harmonic
    // mean, which leans to the flatter side and prevents overshoot. For (100, 150) the segments
    // have slopes 1.5 and 0.677, and the middle slope is 0.933.
    const float m[3] = {s0, (s0 * s1 > 0) ? 2.0f / (1.0f / s0 + 1.0f / s1) : 0.0f, s1};
    for (int i = 0; i < 256; ++i) {
        // The middle point belongs to the first segment, where t reaches 1 and the curve gives y
        // exactly.
        const int k = i <= x ? 0 : 1;
        const float h = xs[k + 1] - xs[k], t = (i - xs[k]) / h;
        const float t2 = t * t, t3 = t2 * t;
        const float v = (2 * t3 - 3 * t2 + 1) * ys[k] + (t3 - 2 * t2 + t) * h * m[k] + (-2 * t3 + 3 * t2) * ys[k + 1] +
                        (t3 - t2) * h * m[k + 1];
        curve[i] = Sat(v);
    }
}

bool CDomainTransform::RecursiveFiltering(uint8_t* pixels, int width, int height, int stride, float sigmaSpatial,
                                          float sigmaRange, int iterations) {
    if (pixels == nullptr || width <= 0 || height <= 0 || stride < width * 4 || sigmaSpatial <= 0 || sigmaRange <= 0 ||
        iterations < 1) {
        return false;
    }
    // Gastal and Oliveira's recursive filter on the domain transform, rows then columns.
    cv::Mat rgba(height, width, CV_8UC4, pixels, static_cast<size_t>(stride));
    cv::Mat img;
    // The filter works on a float RGB copy, so the repeated passes do not accumulate rounding to
    // whole grey levels and alpha stays out of the colour distances.
    cv::cvtColor(rgba, img, cv::COLOR_RGBA2RGB);
    img.convertTo(img, CV_32FC3);
    // Weighs colour differences against pixel steps. With sigmas 10 and 50 the ratio is 0.2, so
    // neighbours whose channels differ by 30 in total are 7 apart instead of 1.
    const float ratio = sigmaSpatial / sigmaRange;
    cv::Mat dx(height, width, CV_32F), dy(height, width, CV_32F);
    // Distances to the left and upper neighbours are measured once, before any smoothing, so every
    // iteration respects the edges of the input image. The entries of the first column of dx and
    // the first row of dy are placeholders that the passes never read.
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const cv::Vec3f p = img.at<cv::Vec3f>(y, x);
            float sx = 0, sy = 0;
            if (x > 0) {
                const cv::Vec3f q = img.at<cv::Vec3f>(y, x - 1);
                sx = std::fabs(p[0] - q[0]) + std::fabs(p[1] - q[1]) + std::fabs(p[2] - q[2]);
            }
            if (y > 0) {
                const cv::Vec3f q = img.at<cv::Vec3f>(y - 1, x);
                sy = std::fabs(p[0] - q[0]) + std::fabs(p[1] - q[1]) + std::fabs(p[2] - q[2]);
            }
            dx.at<float>(y, x) = 1.0f + ratio * sx;
            dy.at<float>(y, x) = 1.0f + ratio * sy;
        }
    }
    for (int it = 0; it < iterations; ++it) {
        // The width halves with each iteration, and the factors are chosen so that the squared
        // widths add up to sigmaSpatial squared. Three iterations use about 0.873, 0.436 and 0.218
        // of it. Going from wide to narrow lets the later passes even out streaks left by the
        // earlier ones.
        const float sigmaH = sigmaSpatial * std::sqrt(3.0f) * std::pow(2.0f, static_cast<float>(iterations - it - 1)) /
                             std::sqrt(std::pow(4.0f, static_cast<float>(iterations)) - 1.0f);
        const float a = std::exp(-std::sqrt(2.0f) / sigmaH);
        for (int pass = 0; pass < 2; ++pass) {
            const bool rows = pass == 0;
            const int lines = rows ? height : width, length = rows ? width : height;
            for (int l = 0; l < lines; ++l) {
                const auto at = [&](int k) -> cv::Vec3f& { return rows ? img.at<cv::Vec3f>(l, k) : img.at<cv::Vec3f>(k, l); };
                const auto dist = [&](int k) { return rows ? dx.at<float>(l, k) : dy.at<float>(k, l); };
                // Each pixel is pulled toward its already filtered predecessor. The weight is a
                // power of a number below 1, so a long distance across an edge makes it nearly 0
                // and stops the smoothing there.
                for (int k = 1; k < length; ++k) {
                    const float w = std::pow(a, dist(k));
                    at(k) = at(k) + w * (at(k - 1) - at(k));
                }
                // The return sweep balances the one-sided forward sweep. It takes dist(k + 1)
                // because the distance between k and k + 1 is stored at the later pixel.
                for (int k = length - 2; k >= 0; --k) {
                    const float w = std::pow(a, dist(k + 1));
                    at(k) = at(k) + w * (at(k + 1) - at(k));
                }
            }
        }
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* row = pixels + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            const cv::Vec3f p = img.at<cv::Vec3f>(y, x);
            for (int c = 0; c < 3; ++c) row[4 * x + c] = Sat(p[c]);
        }
    }
    return true;
}

void CUnsharpMask::Run(uint8_t* pixels, int width, int height, int stride, int radius, float amount, int threshold) {
    if (pixels == nullptr || width <= 0 || height <= 0 || stride < width * 4 || radius < 1) return;
    cv::Mat rgba(height, width, CV_8UC4, pixels, static_cast<size_t>(stride));
    cv::Mat blurred;
    // A sigma of a third of the radius makes the kernel reach three sigmas: radius 3 gives a 7 x 7
    // kernel with sigma 1. The blur goes to its own image, so sharpened pixels do not feed back
    // into it.
    cv::GaussianBlur(rgba, blurred, cv::Size(2 * radius + 1, 2 * radius + 1), radius / 3.0);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rgba.ptr<uint8_t>(y);
        const uint8_t* low = blurred.ptr<uint8_t>(y);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int d = row[4 * x + c] - low[4 * x + c];
                // Each channel is tested on its own. With amount 50, a value of 120 over a blurred
                // 100 has d = 20 and becomes 130; differences up to the threshold stay as they
                // are, which spares fine grain.
                if (std::abs(d) > threshold) row[4 * x + c] = Sat(row[4 * x + c] + amount / 100.0f * d);
            }
        }
    }
}

// With all adjustments at zero, Execute leaves the colours unchanged.
void CSelectiveColor::Init() { std::memset(mAdjust, 0, sizeof(mAdjust)); }

void CSelectiveColor::SetSelectiveColor(int colourType, int cyan, int magenta, int yellow, int black) {
    // The type is also the row of mAdjust, so this check keeps the index in bounds as well as
    // ignoring the classes Execute does not handle.
    if (colourType != 0 && colourType != 1 && colourType != 7) return;
    mAdjust[colourType][0] = std::clamp(cyan, -100, 100);
    mAdjust[colourType][1] = std::clamp(magenta, -100, 100);
    mAdjust[colourType][2] = std::clamp(yellow, -100, 100);
    mAdjust[colourType][3] = std::clamp(black, -100, 100);
}

void CSelectiveColor::Execute(uint8_t* pixels, int width, int height, const uint8_t* mask) {
    if (pixels == nullptr || width <= 0 || height <= 0) return;
    for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
        // The mask is a switch here: any value other than 0 applies the full adjustment.
        if (mask != nullptr && mask[i] == 0) continue;
        uint8_t* p = pixels + 4 * i;
        const int r = p[0], g = p[1], b = p[2];
        const int mx = std::max({r, g, b}), mn = std::min({r, g, b}), mid = r + g + b - mx - mn;
        // Amount of each colour class: reds where red is largest, yellows where blue is smallest.
        // Neutrals: how far the pixel is from both white and black.
        const int neutral = std::max(0, 255 - std::abs(mx - 128) - std::abs(mn - 127));
        // For (200, 150, 100) the reds get 200 - 150 = 50, the yellows 150 - 100 = 50 and the
        // neutrals 255 - 72 - 27 = 156. Pure white and pure black get 0 in all three, and greys
        // have no red or yellow part.
        const int amounts[3] = {r == mx ? mx - mid : 0, b == mn ? mid - mn : 0, neutral};
        static const int kTypes[3] = {0, 1, 7};
        float out[3] = {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b)};
        for (int a = 0; a < 3; ++a) {
            const int t = kTypes[a];
            if (amounts[a] == 0) continue;
            for (int c = 0; c < 3; ++c) {
                // Relative mode: cyan/magenta/yellow ink of channel c plus black.
                const float ink = (mAdjust[t][c] + mAdjust[t][3]) / 100.0f;
                // The change scales with the channel's current value, so black cannot be lifted.
                // Cyan 20 on the reds takes 50 * 0.2 * 200 / 255 = 7.8 off a red of 200. The
                // classes apply in turn to the running value, while their amounts come from the
                // untouched pixel.
                out[c] -= amounts[a] * ink * (out[c] / 255.0f);
            }
        }
        for (int c = 0; c < 3; ++c) p[c] = Sat(out[c]);
    }
}

int CFaceMaskDetector::RunRGBA(const uint8_t* pixels, uint8_t* mask, int width, int height,
                               const float* const* densePoints, int faceCount) {
    if (pixels == nullptr || mask == nullptr || width <= 0 || height <= 0 || densePoints == nullptr || faceCount < 0) {
        return -1;
    }
    // The mask is cleared up front, so faces only add to it, and a call with no usable face
    // returns 0 with a blank mask.
    std::memset(mask, 0, static_cast<size_t>(width) * height);
    int drawn = 0;
    for (int f = 0; f < faceCount; ++f) {
        if (densePoints[f] == nullptr) continue;
        Vector2 outline[28], hull[28];
        // Each face's array must hold at least 108 points, x and y interleaved, in pixels of the
        // mask.
        for (int k = 0; k < 28; ++k) outline[k] = Vector2(densePoints[f][2 * (80 + k)], densePoints[f][2 * (80 + k) + 1]);
        const int n = CMathUtils::CalcConvexHull(outline, 28, hull);
        CMathUtils::FillRect5(mask, width, height, hull, n, 255);
        ++drawn;
    }
    return drawn;
}

}  // namespace nuvik
