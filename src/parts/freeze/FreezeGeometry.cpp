/*
 * Builds the matrix, corner positions and texture coordinates for the freeze draws as plain
 * arrays. Each quad holds four x, y pairs in strip order, so a position quad and a coordinate quad
 * pair up corner by corner.
 */
#include "parts/freeze/FreezeGeometry.h"

namespace Orvix {

const FreezeQuad FreezeGeometry::kUpright = {0, 1, 1, 1, 0, 0, 1, 0};
const FreezeQuad FreezeGeometry::kFlipped = {0, 0, 1, 0, 0, 1, 1, 1};

std::array<float, 16> FreezeGeometry::Projection(float w, float h) {
    std::array<float, 16> m{};
    // A zero size gives a zero scale instead of a division by zero. Otherwise x = w maps to 2 - 1
    // = 1 and x = 0 to -1.
    m[0] = w != 0.0f ? 2.0f / w : 0.0f;
    m[5] = h != 0.0f ? 2.0f / h : 0.0f;
    m[10] = -1.0f;
    m[12] = -1.0f;
    m[13] = -1.0f;
    m[15] = 1.0f;
    return m;
}

FreezeQuad FreezeGeometry::FullQuad(float w, float h) { return {0, h, w, h, 0, 0, w, 0}; }

FreezeQuad FreezeGeometry::ShiftedQuad(float w, float h, float offset) {
    const float x = offset * w;
    return {x, h, x + w, h, x, 0, x + w, 0};
}

FreezeQuad FreezeGeometry::LayerQuad(const std::vector<float>& rectangle, float w, float h, int textureWidth,
                                     int textureHeight) {
    const float rx = rectangle.size() > 0 ? rectangle[0] : 0.0f;
    const float ry = rectangle.size() > 1 ? rectangle[1] : 0.0f;
    const float rw = rectangle.size() > 2 ? rectangle[2] : 1.0f;
    const float x0 = rx * w;
    const float y0 = ry * h;
    const float x1 = x0 + rw * w;
    const double ratio = textureWidth > 0 ? static_cast<double>(textureHeight) / textureWidth : 0.0;
    const float y1 = static_cast<float>(y0 + static_cast<double>(rw * w) * ratio);
    return {x0, y0, x1, y0, x0, y1, x1, y1};
}

FreezeQuad FreezeGeometry::ZoomCoords(float scaleValue, float scaleTime, float progress) {
    double r = scaleTime > 0.0f ? (static_cast<double>(scaleTime) - progress) / scaleTime : 0.0;
    if (r < 0.0) r = 0.0;
    // With ScaleValue 2, ScaleTime 1000 and progress 500, r is 0.5, k is 1.5 and d is 0.25, so the
    // middle half of the texture fills the quad.
    const double k = r + (1.0 - r) * scaleValue;
    const float d = static_cast<float>((k - 1.0) * 0.5);
    return {d, 1 - d, 1 - d, 1 - d, d, d, 1 - d, d};
}

}  // namespace Orvix
