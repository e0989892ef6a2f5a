/*
 * Keeps the last ten movement deltas and intervals in ring buffers and averages them into a
 * velocity. Reset must supply the starting point, since AddSample stores differences from the
 * previous one.
 */
#include "engine/VelocityTracker.h"

#include <algorithm>

namespace Orvix {

void VelocityTracker::Reset(int32_t timeMs, float x, float y) {
    mLastX = x;
    mLastY = y;
    mLastDx = 0.0f;
    mLastDy = 0.0f;
    mCount = 0;
    mDx.fill(0.0f);
    mDy.fill(0.0f);
    mDt.fill(0);
    mLastTimeMs = timeMs;
}

void VelocityTracker::AddSample(int32_t timeMs, float x, float y) {
    const int32_t dt = timeMs - mLastTimeMs;
    mLastTimeMs = timeMs;
    const int slot = mCount % kCapacity;
    mLastDx = x - mLastX;
    mLastDy = y - mLastY;
    mLastX = x;
    mLastY = y;
    mDx[slot] = mLastDx;
    mDy[slot] = mLastDy;
    mDt[slot] = dt;
    if (mCount < 1000000000) ++mCount;
}

float VelocityTracker::Velocity(const std::array<float, kCapacity>& deltas) const {
    const int n = std::min(mCount, kCapacity);
    if (n <= 0) return 0.0f;
    int64_t sumDt = 0;
    float sumD = 0.0f;
    for (int i = 0; i < n; ++i) {
        sumDt += mDt[i];
        sumD += deltas[i];
    }
    // Integer division drops the fraction: intervals 16, 17 and 17 ms give 16, so a mean step of 4
    // pixels yields 250 pixels per second.
    const int64_t meanDt = sumDt / n;
    if (meanDt == 0) return 0.0f;
    return (sumD / static_cast<float>(n)) / static_cast<float>(meanDt) * 1000.0f;
}

}  // namespace Orvix
