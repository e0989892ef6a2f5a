/*
 * Drives the frame timer with a hand-set clock to pin down exact deltas and elapsed time, then
 * checks with the default clock only that time does not run backwards.
 */
#include "engine/FrameTimer.h"

#include <gtest/gtest.h>

#include "FakeClock.h"

namespace Orvix::Test {
namespace {

TEST(FrameTimerTest, StartsWithOneSixtyHzFrameAndNoElapsedTime) {
    FakeClock clock;
    clock.SetMs(5000);
    FrameTimer timer(clock.Fn());
    EXPECT_DOUBLE_EQ(timer.ElapsedMs(), 0.0);
    EXPECT_NEAR(timer.DeltaMs(), 16.666666, 1e-6);
}

TEST(FrameTimerTest, TicksMeasureDeltaAndElapsed) {
    FakeClock clock;
    FrameTimer timer(clock.Fn());
    clock.AdvanceMs(10);
    EXPECT_NEAR(timer.NowMs(), 10.0, 1e-9);
    EXPECT_NEAR(timer.DeltaMs(), 10.0, 1e-9);
    clock.AdvanceMs(10.5);
    // Called for its effect: NowMs takes the tick that DeltaMs and ElapsedMs then report, here
    // 10.5 and 10 + 10.5 = 20.5.
    timer.NowMs();
    EXPECT_NEAR(timer.DeltaMs(), 10.5, 1e-9);
    EXPECT_NEAR(timer.ElapsedMs(), 20.5, 1e-9);
}

TEST(FrameTimerTest, SteadyClockAdvances) {
    FrameTimer timer;
    const double first = timer.NowMs();
    EXPECT_GE(first, 0.0);
    EXPECT_GE(timer.NowMs(), first);
    EXPECT_GE(timer.DeltaMs(), 0.0);
}

}  // namespace
}  // namespace Orvix::Test
