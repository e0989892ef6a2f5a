#pragma once
// Turns the touches of fingers 0 and 1 (frame coordinates, as the input manager
// dispatches them) into taps with a tap count, long presses, drags and their end,
// flings, pinches, two-finger moves and the end of a two-finger gesture, reported
// through a GestureListener. Velocity samples use the manager's current event time, tap
// timing its task clock; the long press is a task scheduled on the manager.
//
// Defaults used by the input manager: fling window 0.15 s, slop 20 px, multi-tap
// interval 0.4 s, long-press delay 1.1 s. Finger ids above 1 are ignored.
#include <cstdint>
#include <memory>

#include "engine/GestureListener.h"
#include "engine/Task.h"
#include "engine/VelocityTracker.h"

namespace Orvix {

class InputManager;

class GestureDetector {
public:
    GestureDetector(float flingWindowSeconds, GestureListener* listener, InputManager* manager,
                    float slopPx, float multiTapIntervalSeconds, float longPressDelaySeconds);
    ~GestureDetector();
    GestureDetector(const GestureDetector&) = delete;
    GestureDetector& operator=(const GestureDetector&) = delete;

    void onTouchBegin(float x, float y, int32_t fingerId);
    void onTouchMove(float x, float y, int32_t fingerId);
    void onTouchEnd(float x, float y, int32_t fingerId);

    int32_t TapCount() const { return mTapCount; }
    bool IsLongPressed() const { return mLongPressed; }
    bool IsDragging() const { return mDragging; }
    bool IsTwoFingers() const { return mTwoFingers; }

private:
    void OnLongPressDue();
    void CancelLongPress();

    float mSlop;
    int32_t mMultiTapIntervalMs;
    float mLongPressDelaySeconds;
    int32_t mFlingWindowMs;
    bool mTapCandidate = false;
    int32_t mTapCount = 0;
    int32_t mLastTapTimeMs = 0;
    float mLastTapX = 0.0f;
    float mLastTapY = 0.0f;
    int32_t mLastTapFinger = -1;
    bool mLongPressed = false;
    bool mTwoFingers = false;
    bool mDragging = false;
    VelocityTracker mTracker;
    float mDownX = 0.0f;
    float mDownY = 0.0f;
    int32_t mTouchBeginTimeMs = 0;
    float mCurrent[2][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
    float mStart[2][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
    GestureListener* mListener;
    std::shared_ptr<Task> mLongPressTask;
    InputManager* mManager;
};

}  // namespace Orvix
