#pragma once
// Integer rectangle of the image library: x, y of the top-left corner, width and height.

namespace nuvik {

struct OvRectI {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    OvRectI() = default;
    OvRectI(int ax, int ay, int aw, int ah) : x(ax), y(ay), width(aw), height(ah) {}
};

}  // namespace nuvik
