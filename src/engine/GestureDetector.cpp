/*
 * Sorts the touches of two fingers into gestures with a small state machine. A lone finger 0
 * begins as a tap candidate with a long press pending; moving past the slop turns it into a drag,
 * and a second finger turns it into a two-finger gesture. The lift decides what is reported last:
 * a tap, the end of a two-finger gesture, or a drag end and perhaps a fling. Once a long press has
 * fired, the rest of that touch is silent.
 */
#include "engine/GestureDetector.h"

#include <cmath>

#include "engine/InputManager.h"
#include "platform/Log.h"

namespace Orvix {

namespace {

int32_t SecondsToMs(float seconds) { return static_cast<int32_t>(seconds * 1000.0f); }

// Drops the fraction, so pinch lengths are whole pixels: points 10 apart on both axes give 14, not
// 14.14.
float Distance(const float a[2], const float b[2]) {
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    return std::trunc(std::sqrt(dx * dx + dy * dy));
}

}  // namespace

GestureDetector::GestureDetector(float flingWindowSeconds, GestureListener* listener,
                                 InputManager* manager, float slopPx,
                                 float multiTapIntervalSeconds, float longPressDelaySeconds)
    : mSlop(slopPx),
      mMultiTapIntervalMs(SecondsToMs(multiTapIntervalSeconds)),
      mLongPressDelaySeconds(longPressDelaySeconds),
      mFlingWindowMs(SecondsToMs(flingWindowSeconds)),
      mListener(listener),
      mManager(manager) {
    mLongPressTask = Task::Create([this] { OnLongPressDue(); });
}

// The task's callback holds this object's raw pointer, so it is cancelled before the members go
// away.
GestureDetector::~GestureDetector() {
    CancelLongPress();
    mLongPressTask.reset();
}

void GestureDetector::CancelLongPress() {
    if (mLongPressTask && mLongPressTask->IsScheduled()) {
        mLongPressTask->Manager()->CancelTask(mLongPressTask);
        mLongPressTask->mManager = nullptr;
    }
}

// Reports finger 0's latest position, which may differ from the touch-down point by less than the
// slop. The flag is set after the callback, and even without a listener, so later moves and lifts
// are still swallowed.
void GestureDetector::OnLongPressDue() {
    if (!mLongPressed && mListener && mListener->OnLongPress)
        mListener->OnLongPress(mCurrent[0][0], mCurrent[0][1]);
    mLongPressed = true;
}

void GestureDetector::onTouchBegin(float x, float y, int32_t fingerId) {
    if (!mManager) {
        OV_LOGE("GestureDetector::onTouchBegin : inputMgr is null");
        return;
    }
    if (fingerId == 0) {
        mCurrent[0][0] = x;
        mCurrent[0][1] = y;
        mTouchBeginTimeMs = mManager->CurrentEventTimeMs();
        mTracker.Reset(mTouchBeginTimeMs, x, y);
        // Finger 0 has landed while finger 1 is down: both starts are set to the current
        // positions, so the new pinch begins with equal distances.
        if (mManager->ActiveFingers() & 2u) {
            mStart[0][0] = mCurrent[0][0];
            mStart[0][1] = mCurrent[0][1];
            mStart[1][0] = mCurrent[1][0];
            mStart[1][1] = mCurrent[1][1];
            mTapCandidate = false;
            mTwoFingers = true;
            CancelLongPress();
        } else {
            mTapCandidate = true;
            mLongPressed = false;
            mTwoFingers = false;
            mDownX = x;
            mDownY = y;
            // The task object is reused for every touch, so it is scheduled only when it isn't
            // pending already.
            if (!mLongPressTask->IsScheduled())
                mManager->ScheduleTask(mLongPressTask, mLongPressDelaySeconds);
        }
    } else if (fingerId == 1) {
        // Finger 0 may have moved since it landed. Taking its present position as the start keeps
        // that travel out of the pinch.
        mStart[0][0] = mCurrent[0][0];
        mStart[0][1] = mCurrent[0][1];
        mCurrent[1][0] = mStart[1][0] = x;
        mCurrent[1][1] = mStart[1][1] = y;
        mTapCandidate = false;
        mTwoFingers = true;
        CancelLongPress();
    }
}

void GestureDetector::onTouchMove(float x, float y, int32_t fingerId) {
    if (!mManager) {
        OV_LOGE("GestureDetector::onTouchMove : inputMgr is null");
        return;
    }
    // The range test also guards the two-element arrays indexed just below.
    if (mLongPressed || fingerId < 0 || fingerId > 1) return;
    mCurrent[fingerId][0] = x;
    mCurrent[fingerId][1] = y;
    // Both reports compare with the gesture's start, not with the previous move: fingers first 100
    // px apart and now 150 give OnPinch(100, 150).
    if (mTwoFingers) {
        if (mListener && mListener->OnTwoFingerMove)
            mListener->OnTwoFingerMove(mStart[0][0], mStart[0][1], mStart[1][0], mStart[1][1],
                                       mCurrent[0][0], mCurrent[0][1], mCurrent[1][0],
                                       mCurrent[1][1]);
        if (mListener && mListener->OnPinch)
            mListener->OnPinch(Distance(mStart[0], mStart[1]), Distance(mCurrent[0], mCurrent[1]));
        return;
    }
    mTracker.AddSample(mManager->CurrentEventTimeMs(), x, y);
    if (mTapCandidate) {
        // The slop is tested per axis, so the tap area is a square: with 20 px, an offset of (19,
        // 19) is still a tap and (20, 0) is a drag. The move that leaves the square is itself
        // reported as a drag.
        if (std::fabs(x - mDownX) >= mSlop || std::fabs(y - mDownY) >= mSlop) {
            CancelLongPress();
            mTapCandidate = false;
        }
        if (mTapCandidate) return;
    }
    mDragging = true;
    if (mListener && mListener->OnDrag) mListener->OnDrag(x, y, mTracker.LastDx(), mTracker.LastDy());
}

void GestureDetector::onTouchEnd(float x, float y, int32_t fingerId) {
    if (!mManager) {
        OV_LOGE("GestureDetector::onTouchEnd : inputMgr is null");
        return;
    }
    if (fingerId < 0 || fingerId > 1) return;
    // The lift may lie outside the slop with no move reported before it, so the test is repeated
    // here.
    if (mTapCandidate && (std::fabs(x - mDownX) >= mSlop || std::fabs(y - mDownY) >= mSlop))
        mTapCandidate = false;
    const bool wasDragging = mDragging;
    mDragging = false;
    CancelLongPress();
    if (mLongPressed) return;

    if (mTapCandidate) {
        const int32_t now = mManager->TaskClockMs();
        // Taps are timed from lift to lift. With a 400 ms interval, lifts at 1000, 1300 and 1800
        // ms in the same spot count 1, 2, 1. OnTap fires on each of them at once, so a double tap
        // arrives as a count of 1 and then 2.
        if (fingerId == mLastTapFinger && now - mLastTapTimeMs <= mMultiTapIntervalMs &&
            std::fabs(x - mLastTapX) < mSlop && std::fabs(y - mLastTapY) < mSlop) {
            ++mTapCount;
        } else {
            mTapCount = 1;
        }
        mTouchBeginTimeMs = 0;
        mLastTapTimeMs = now;
        mLastTapX = x;
        mLastTapY = y;
        mLastTapFinger = fingerId;
        mTapCandidate = false;
        if (mListener && mListener->OnTap) mListener->OnTap(x, y, mTapCount);
        return;
    }
    // The first finger to lift ends the two-finger gesture. The other continues as a drag, and
    // setting mDragging here makes its lift report OnDragEnd even if it doesn't move again.
    if (mTwoFingers) {
        mTwoFingers = false;
        if (mListener && mListener->OnTwoFingerEnd) mListener->OnTwoFingerEnd();
        mDragging = true;
        mTracker.Reset(mManager->CurrentEventTimeMs(), x, y);
        return;
    }
    if (wasDragging && mListener && mListener->OnDragEnd) mListener->OnDragEnd(x, y, fingerId);
    mTouchBeginTimeMs = 0;
    // A finger that rested before lifting must not fling: with a 150 ms window, a last sample 100
    // ms old flings and one 200 ms old doesn't. The age is checked before the lift's own sample is
    // added.
    if (mManager->CurrentEventTimeMs() - mTracker.LastTimeMs() < mFlingWindowMs) {
        mTracker.AddSample(mManager->CurrentEventTimeMs(), x, y);
        if (mListener && mListener->OnFling)
            mListener->OnFling(mTracker.VelocityX(), mTracker.VelocityY());
    }
}

}  // namespace Orvix
