#pragma once
// The eight gesture callbacks; any slot may be empty.
#include <cstdint>
#include <functional>

namespace Orvix {

struct GestureListener {
    std::function<void(float x, float y, int32_t tapCount)> OnTap;
    std::function<void(float x, float y)> OnLongPress;
    // Velocities in pixels per second.
    std::function<void(float vx, float vy)> OnFling;
    std::function<void(float x, float y, float dx, float dy)> OnDrag;
    std::function<void(float x, float y, int32_t fingerId)> OnDragEnd;
    std::function<void(float previousDistance, float currentDistance)> OnPinch;
    std::function<void(float px0, float py0, float px1, float py1, float x0, float y0, float x1,
                       float y1)>
        OnTwoFingerMove;
    std::function<void()> OnTwoFingerEnd;
};

}  // namespace Orvix
