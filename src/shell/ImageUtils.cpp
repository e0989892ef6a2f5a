/*
 * Fits a picture into a box and dilates 8-bit images with a 5 x 5 maximum. The colour dilation
 * copies red, green and blue in turn into a plane and runs the plane filter on it, which applies
 * one shared 1-D running maximum to the rows and then to the columns. Nothing is kept between
 * calls.
 */
#include "shell/ImageUtils.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/Log.h"

namespace Orvix {
namespace {

// Running 5-wide maximum of n elements read with step inStep, written with step outStep.
void RunningMax5(const uint8_t* in, ptrdiff_t inStep, uint8_t* out, ptrdiff_t outStep, int n) {
    auto at = [&](int i) { return in[i * inStep]; };
    auto scan = [&](int centre) {
        uint8_t m = 0;
        for (int i = std::max(0, centre - 2); i <= std::min(n - 1, centre + 2); ++i) m = std::max(m, at(i));
        return m;
    };
    uint8_t current = scan(0);
    for (int x = 0; x < n; ++x) {
        out[x * outStep] = current;
        if (x + 1 >= n) break;
        const int leaving = x - 2;   // leaves the window of x + 1
        const int entering = x + 3;  // enters the window of x + 1
        const bool hasEntering = entering < n;
        // While the leaving value is below the maximum, that maximum still holds and only the
        // entering value can raise it. Otherwise the leaving value may have been the only one that
        // high, so the window is scanned again unless the entering value is larger.
        if (leaving < 0 || at(leaving) != current) {
            if (hasEntering) current = std::max(current, at(entering));
        } else if (hasEntering && at(entering) > current) {
            current = at(entering);
        } else {
            current = scan(x + 1);
        }
    }
}

}  // namespace

ShellRect FitRectCentered(int width, int height, const ShellRect& bounds) {
    const int64_t boxWidth = bounds.width;
    const int64_t boxHeight = bounds.height;
    if (width <= 0 || height <= 0 || boxWidth <= 0 || boxHeight <= 0) return {};
    int64_t w = width;
    int64_t h = height;
    if (w > boxWidth) {
        w = boxWidth;
        h = int64_t(height) * boxWidth / width;
    }
    if (h > boxHeight) {
        // A 4000 x 3000 picture in a 1000 x 600 box is 1000 x 750 after the width step; here it
        // becomes 1000 * 600 / 750 = 800 wide, giving 800 x 600 at x 100, y 0.
        w = std::min<int64_t>(width, boxWidth) * boxHeight / h;
        h = boxHeight;
    }
    ShellRect rect;
    rect.width = static_cast<int32_t>(w);
    rect.height = static_cast<int32_t>(h);
    rect.x = static_cast<int32_t>((boxWidth - w) / 2);
    rect.y = static_cast<int32_t>((boxHeight - h) / 2);
    return rect;
}

void MaxFilter5x5(uint8_t* plane, int width, int height) {
    if (!plane || width <= 0 || height <= 0) return;
    // The row pass needs its own output buffer: RunningMax5 reads elements behind the one it
    // writes, and they must still hold input values.
    std::vector<uint8_t> scratch(size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        RunningMax5(plane + size_t(y) * width, 1, scratch.data() + size_t(y) * width, 1, width);
    }
    for (int x = 0; x < width; ++x) {
        RunningMax5(scratch.data() + x, width, plane + x, width, height);
    }
}

void DilateRGB5x5(uint8_t* rgba, int width, int height) {
    if (!rgba || width <= 0 || height <= 0) return;
    const size_t count = size_t(width) * height;
    std::vector<uint8_t> channel(count);
    for (int c = 0; c < 3; ++c) {
        for (size_t i = 0; i < count; ++i) channel[i] = rgba[i * 4 + c];
        MaxFilter5x5(channel.data(), width, height);
        for (size_t i = 0; i < count; ++i) rgba[i * 4 + c] = channel[i];
    }
}

}  // namespace Orvix
