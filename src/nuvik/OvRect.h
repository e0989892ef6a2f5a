#pragma once
// Rectangle and integer point types of the image library.

namespace nuvik {

// x, y of the top-left corner, width and height.
struct OvRectF {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    OvRectF() = default;
    OvRectF(float ax, float ay, float aw, float ah) : x(ax), y(ay), width(aw), height(ah) {}
};

struct OvPointI {
    int x = 0;
    int y = 0;
    OvPointI() = default;
    OvPointI(int ax, int ay) : x(ax), y(ay) {}
};

}  // namespace nuvik
