/*
 * Builds one 256-entry tone curve from the photo and applies it to the red, green and blue of each
 * pixel. The luma histogram of the whole photo sets the levels, the face box then sets a gamma on
 * top of them, and both are folded into mCurve before a pixel is written. Run writes mCurve
 * although it is const, so one object must not serve two threads at once.
 */
#include "nuvik/AutoTone.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace nuvik {
namespace {

constexpr double kFaceTarget = 150.0;

inline int Luma(const uint8_t* p) { return (77 * p[0] + 150 * p[1] + 29 * p[2]) >> 8; }

}  // namespace

bool COVtune::Run(uint8_t* rgba, int width, int height, int faceX, int faceY, int faceWidth, int faceHeight) const {
    // Starting from the identity keeps Curve() truthful after a rejected call, which leaves the
    // photo unchanged.
    for (int v = 0; v < 256; ++v) mCurve[v] = static_cast<uint8_t>(v);
    if (rgba == nullptr || width < 1 || height < 1) return false;
    const int x0 = std::clamp(faceX, 0, width), y0 = std::clamp(faceY, 0, height);
    const int x1 = std::clamp(faceX + std::max(faceWidth, 0), 0, width);
    const int y1 = std::clamp(faceY + std::max(faceHeight, 0), 0, height);
    if (x1 <= x0 || y1 <= y0) return false;

    // 1. Levels from the luma histogram.
    std::vector<long long> histogram(256, 0);
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t i = 0; i < count; ++i) ++histogram[Luma(rgba + 4 * i)];
    const auto percentile = [&](double fraction) {
        const long long target = static_cast<long long>(fraction * static_cast<double>(count));
        long long sum = 0;
        for (int v = 0; v < 256; ++v) {
            sum += histogram[v];
            if (sum > target) return v;
        }
        return 255;
    };
    double low = percentile(0.005), high = percentile(0.995);
    // Points 20 and 235, for example, become 10 and 245, so value 10 maps to 0 and 245 to 255.
    low = low > 8 ? low * 0.5 : 0.0;
    high = high < 247 ? high + (255.0 - high) * 0.5 : 255.0;
    if (high - low < 16) {
        low = 0;
        high = 255;
    }
    double levels[256];
    for (int v = 0; v < 256; ++v) levels[v] = std::clamp((v - low) * 255.0 / (high - low), 0.0, 255.0);

    // 2. Exposure of the face box after the levels.
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) sum += levels[Luma(rgba + 4 * (static_cast<size_t>(y) * width + x))];
    const double mean = std::clamp(sum / (static_cast<double>(x1 - x0) * (y1 - y0)), 1.0, 254.0);
    const double goal = mean + (kFaceTarget - mean) * 0.5;
    // This exponent sends the mean to the goal: mean 120 gives goal 135 and a gamma of about 0.84.
    // Keeping the mean within 1..254 keeps both logarithms finite and the divisor away from 0.
    const double gamma = std::clamp(std::log(goal / 255.0) / std::log(mean / 255.0), 0.8, 1.25);
    for (int v = 0; v < 256; ++v)
        mCurve[v] = static_cast<uint8_t>(std::lround(255.0 * std::pow(levels[v] / 255.0, gamma)));
    for (size_t i = 0; i < count; ++i) {
        uint8_t* p = rgba + 4 * i;
        for (int c = 0; c < 3; ++c) p[c] = mCurve[p[c]];
    }
    return true;
}

}  // namespace nuvik
