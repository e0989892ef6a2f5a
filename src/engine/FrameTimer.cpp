/*
 * Measures elapsed and per-tick time by subtracting readings of a replaceable nanosecond clock.
 * Each NowMs call starts the next delta, so an extra call within a frame shortens the delta that
 * follows.
 */
#include "engine/FrameTimer.h"

#include <chrono>
#include <utility>

namespace Orvix {

namespace {
constexpr double kSixtyHzFrameMs = 16.66666603088379;
}

int64_t FrameTimer::SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

FrameTimer::FrameTimer(ClockFn clock) : mClock(std::move(clock)) {
    if (!mClock) mClock = &FrameTimer::SteadyNowNs;
    mFrequency = 1000000000;
    // Called for the reading it leaves in mCurrent and mPrevious; the times it computes against a
    // zero start are overwritten below.
    NowMs();
    mStart = mCurrent;
    mElapsedMs = 0.0;
    mDeltaMs = kSixtyHzFrameMs;
}

// Shifts the stored readings onto the new clock's origin. With start 2000, old clock 5000 and new
// clock 100, the start becomes -2900, so 3000 ns stay elapsed.
void FrameTimer::SetClock(ClockFn clock) {
    const int64_t now = mClock();
    const int64_t elapsed = now - mStart;
    const int64_t sincePrevious = now - mPrevious;
    mClock = clock ? std::move(clock) : ClockFn(&FrameTimer::SteadyNowNs);
    mCurrent = mClock();
    mStart = mCurrent - elapsed;
    mPrevious = mCurrent - sincePrevious;
}

double FrameTimer::NowMs() {
    mCurrent = mClock();
    const double toMs = 1000.0 / static_cast<double>(mFrequency);
    mElapsedMs = static_cast<double>(mCurrent - mStart) * toMs;
    mDeltaMs = static_cast<double>(mCurrent - mPrevious) * toMs;
    mPrevious = mCurrent;
    return mElapsedMs;
}

}  // namespace Orvix
