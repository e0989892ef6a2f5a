/*
 * Pure placement arithmetic: material rectangles go in, and screen rectangles, texture coordinates
 * or hand corners come out. The two screen functions split the locate methods between them and
 * return false for those they do not handle or for a material without area where its size matters.
 * For hands, HandSquare first makes a square of the tracked box, which MapRectOntoHand then takes
 * as its target.
 */
#include "parts/generic/StaticPartGeometry.h"

#include <algorithm>
#include <cmath>

namespace Orvix {

bool PlaceScreenRect(int locateMethod, const RectF& R, const RectF& M, RectF* out) {
    if (!out) return false;
    const bool hasArea = M.width > 0.0f && M.height > 0.0f;
    if (locateMethod == 11) {
        *out = R;
        return true;
    }
    if (locateMethod == 1) {
        if (!hasArea) return false;
        const float sx = R.width / M.width;
        const float sy = R.height / M.height;
        // A landscape screen fits the material inside, a portrait or square one fills.
        const float s = R.width > R.height ? std::min(sx, sy) : std::max(sx, sy);
        *out = RectF{R.x + R.width / 2.0f - s * M.width / 2.0f,
                     R.y + R.height / 2.0f - s * M.height / 2.0f, s * M.width, s * M.height};
        return true;
    }
    if (locateMethod < 17 || locateMethod > 24 || !hasArea) return false;
    // The material width counts in thousandths of the shorter screen side, and the height keeps
    // the aspect ratio: 250 x 100 on a 1080 x 1920 screen gives 270 x 108.
    const float w = M.width / 1000.0f * std::min(R.width, R.height);
    const float h = w * M.height / M.width;
    float x = R.x;
    float y = R.y;
    switch (locateMethod) {
        case 17: break;
        case 18: x += R.width - w; break;
        case 19: y += R.height - h; break;
        case 20: x += R.width - w; y += R.height - h; break;
        case 21: x += (R.width - w) / 2.0f; break;
        case 22: x += (R.width - w) / 2.0f; y += R.height - h; break;
        case 23: y += (R.height - h) / 2.0f; break;
        default: x += R.width - w; y += (R.height - h) / 2.0f; break;  // 24
    }
    *out = RectF{x, y, w, h};
    return true;
}

bool PlaceScreenQuad(int locateMethod, const RectF& R, const RectF& M, int imageWidth,
                     int imageHeight, RectF* out, float texCoords[8]) {
    if (!out || !texCoords) return false;
    if (locateMethod != 15 && locateMethod != 16 && locateMethod != 25 && locateMethod != 27)
        return false;
    static const float kPlain[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    static const float kTurned[8] = {1, 0, 1, 1, 0, 0, 0, 1};
    // A landscape image is shown with a quarter turn, so the material's sides are swapped below to
    // match.
    const bool landscape = imageWidth > imageHeight;
    std::copy(landscape ? kTurned : kPlain, (landscape ? kTurned : kPlain) + 8, texCoords);
    // Filling ignores the material size, so this case returns before the area check.
    if (locateMethod == 25) {
        *out = R;
        return true;
    }
    float mw = M.width;
    float mh = M.height;
    if (landscape) std::swap(mw, mh);
    if (!(mw > 0.0f && mh > 0.0f)) return false;
    float width = R.width;
    float height = R.width * mh / mw;
    const bool fit = locateMethod != 16;
    // The quad starts at full width and is resized only if its height breaks the rule. For a 1000
    // x 2000 material on 1080 x 1920 the height is 2160: fitting shrinks it to 960 x 1920,
    // covering keeps 1080 x 2160 and starts at y = -120.
    if ((fit && height > R.height) || (!fit && height < R.height)) {
        width = R.width * R.height / height;
        height = R.height;
    }
    *out = RectF{R.x + (R.width - width) / 2.0f, R.y + (R.height - height) / 2.0f, width, height};
    return true;
}

// The side is the mean of width and height, and the shifts keep the centre: a 200 x 100 box at (0,
// 0) becomes a 150 square at (25, -25).
RectF HandSquare(const HandRecord& hand) {
    float x = static_cast<float>(hand.left);
    float y = static_cast<float>(hand.top);
    const float w = static_cast<float>(hand.right - hand.left);
    const float h = static_cast<float>(hand.bottom - hand.top);
    x += (w - h) / 4.0f;
    y -= (w - h) / 4.0f;
    const float side = (w + h) / 2.0f;
    return RectF{x, y, side, side};
}

void MapRectOntoHand(const RectF& hand, const RectF& M, float corners[8]) {
    // The reference square (500, 500)-(1000, 1000) onto the hand square: scale and offset.
    const float s = hand.width / 500.0f;
    const float ox = hand.x - 500.0f * s;
    const float oy = hand.y - 500.0f * s;
    const float xs[2] = {M.x, M.x + M.width};
    const float ys[2] = {M.y, M.y + M.height};
    // Corners are written with x changing fastest, row by row.
    for (int i = 0; i < 4; ++i) {
        corners[2 * i] = xs[i % 2] * s + ox;
        corners[2 * i + 1] = ys[i / 2] * s + oy;
    }
}

// Bits 0 to 2 stand for 16:9, 4:3 and 1:1 in either orientation, bit 3 for any other shape: 1080 x
// 1920 tests bit 0, 1920 x 1200 bit 3. A zero height also uses bit 3, ahead of the division.
bool ResolutionAllows(uint32_t mask, const RectF& R) {
    if (mask == 65535u) return true;
    if (!(R.height != 0.0f)) return (mask >> 3) & 1u;
    const float a = R.width / R.height;
    static const float kLandscape[3] = {16.0f / 9.0f, 4.0f / 3.0f, 1.0f};
    static const float kPortrait[3] = {9.0f / 16.0f, 3.0f / 4.0f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(a - kLandscape[i]) < 0.01f || std::fabs(a - kPortrait[i]) < 0.01f)
            return (mask >> i) & 1u;
    }
    return (mask >> 3) & 1u;
}

}  // namespace Orvix
