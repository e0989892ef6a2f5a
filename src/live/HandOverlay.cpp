/*
 * Paints a hand outline straight into CPU pixels and maps a gesture word to an index or a log
 * text. The three functions share no state, so they can be called in any order.
 */
#include "live/HandOverlay.h"

#include <algorithm>

namespace Orvix {

void DrawHandRect(uint8_t* pixels, int left, int top, int right, int bottom, int width, int height,
                  int stride) {
    if (pixels == nullptr || width <= 0 || height <= 0 || stride < width * 4) return;
    // Clamping moves the edges themselves, so a hand partly outside the frame gets its band along
    // the frame border.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width - 1);
    bottom = std::min(bottom, height - 1);
    if (left > right || top > bottom) return;
    auto mark = [&](int x, int y) {
        // Still needed after the clamping: in a rectangle narrower or lower than 3 pixels, left +
        // k or right - k can pass the frame edge.
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        pixels[static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x) * 4] = 255;
    };
    for (int y = top; y <= bottom; ++y)
        for (int k = 0; k < 3; ++k) {
            mark(left + k, y);
            mark(right - k, y);
        }
    for (int x = left; x <= right; ++x)
        for (int k = 0; k < 3; ++k) {
            mark(x, top + k);
            mark(x, bottom - k);
        }
}

int HandTypeOfGesture(uint32_t gesture) {
    // 0x4000 is bit 14, so i = 6; with several bits set the lowest one wins.
    for (int i = 1; i <= 15; ++i)
        if (gesture & (1u << (i + 8))) return i;
    return -1;
}

const char* GestureLogText(uint32_t gesture) {
    switch (gesture) {
        case 0x800: return "0x00000800  ///< 大拇哥 2048";
        case 0x1000: return "0x00001000  ///< 手掌 4096";
        case 0x4000: return "0x00004000  ///< 爱心 16384";
        case 0x8000: return "0x00008000  ///< 托手 32768";
        case 0x20000: return "0x00020000  ///< 恭贺（抱拳） 131072";
        default: return nullptr;
    }
}

}  // namespace Orvix
