#pragma once
// Raw touches for parts that follow a finger themselves (the puzzle drags its tiles from
// the touch-down point): down, move and up with the point in frame coordinates and the
// finger id of the touch. Any slot may be empty.
#include <cstdint>
#include <functional>

namespace Orvix {

struct TouchListener {
    std::function<void(float x, float y, int32_t fingerId)> OnTouchDown;
    std::function<void(float x, float y, int32_t fingerId)> OnTouchMove;
    std::function<void(float x, float y, int32_t fingerId)> OnTouchUp;
};

}  // namespace Orvix
