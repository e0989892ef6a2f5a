#pragma once
// High-resolution frame timer: the time since the timer started and the time since the
// previous tick, in milliseconds as doubles. Views, players and the input manager keep
// one and tick it once per frame (or per event).
//
// The counter is the monotonic steady clock in nanoseconds. A clock function can be
// given instead (tests drive time by hand); it returns nanoseconds on any fixed origin.
#include <cstdint>
#include <functional>

namespace Orvix {

class FrameTimer {
public:
    using ClockFn = std::function<int64_t()>;

    // Starts the timer: elapsed 0 ms, frame delta one 60 Hz frame (16.666666 ms).
    explicit FrameTimer(ClockFn clock = {});

    // Reads the counter: updates the elapsed time and the delta since the previous tick
    // and returns the elapsed time in milliseconds.
    double NowMs();

    // Reads another clock from now on (null: the steady clock); the elapsed time goes on
    // from the time the old clock gives now.
    void SetClock(ClockFn clock);

    double ElapsedMs() const { return mElapsedMs; }
    double DeltaMs() const { return mDeltaMs; }
    int64_t Frequency() const { return mFrequency; }

    // The steady clock in nanoseconds.
    static int64_t SteadyNowNs();

private:
    ClockFn mClock;
    int64_t mFrequency = 0;  // counts per second
    int64_t mCurrent = 0;
    int64_t mStart = 0;
    int64_t mPrevious = 0;
    double mElapsedMs = 0.0;
    double mDeltaMs = 0.0;
};

}  // namespace Orvix
