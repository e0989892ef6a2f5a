// The frame interval clock: each frame's interval from the stamps of one pass over a clip,
// the nominal interval for the first frame of every pass and for frames without a usable
// stamp.
#include "media/FrameIntervalClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace Orvix {
namespace {

// Drives a FrameIntervalClock through tables of stamps and checks its answers. Each clip case sets
// the nominal interval, restarts the clock, then feeds one Advance per frame and collects the
// interval and running time for comparison. A second test checks how a frame rate becomes a
// nominal interval and which values SetNominal turns into 0.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();  // a frame without a stamp
// Compared exactly, which works because the tables hold this same constant; NaN never equals
// itself, so kNone needs isnan instead.
constexpr double kRestart = -1.0e9;                                  // a rewind between frames

struct ClockCase {
    const char* name;
    double nominal;
    std::vector<double> stamps;     // kNone: no stamp; kRestart: a rewind, not a frame
    // A rewind has no entry here or in times: six stamps with one kRestart give five values.
    std::vector<double> intervals;  // one per frame
    std::vector<double> times;      // one per frame
};

TEST(FrameIntervalClockTest, IntervalsOfEachPassStartWithTheNominalOne) {
    // Intervals count from the clock's own time, not the last stamp. In the fifth case 1.08 and
    // 1.02 come when the time is already 1.08 and 1.12, so each adds the nominal 0.04, reaching
    // 1.16; the stamp 1.2 then gives 0.04.
    const ClockCase cases[] = {
        {"stamps from 0, looped", 0.04,
         {0.0, 0.04, 0.08, kRestart, 0.0, 0.04},
         {0.04, 0.04, 0.04, 0.04, 0.04},
         {0.0, 0.04, 0.08, 0.0, 0.04}},
        {"stamps from 1.48 s (MPEG-TS, kept MP4 stamps), looped", 0.04,
         {1.48, 1.52, 1.56, kRestart, 1.48, 1.52},
         {0.04, 0.04, 0.04, 0.04, 0.04},
         {1.48, 1.52, 1.56, 1.48, 1.52}},
        {"a rewind in the middle of the clip", 0.05,
         {10.0, 10.05, kRestart, 10.0, 10.05},
         {0.05, 0.05, 0.05, 0.05},
         {10.0, 10.05, 10.0, 10.05}},
        {"variable intervals are kept", 0.04,
         {2.0, 2.03, 2.10, 2.12},
         {0.04, 0.03, 0.07, 0.02},
         {2.0, 2.03, 2.10, 2.12}},
        {"frames without a stamp or with one not after the last", 0.04,
         {1.0, kNone, 1.08, 1.08, 1.02, 1.2},
         {0.04, 0.04, 0.04, 0.04, 0.04, 0.04},
         {1.0, 1.04, 1.08, 1.12, 1.16, 1.2}},
        {"no frame rate known: no interval for a first frame", 0.0,
         {1.48, 1.52, kRestart, 1.48, 1.48},
         {0.0, 0.04, 0.0, 0.0},
         {1.48, 1.52, 1.48, 1.48}},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.name);
        FrameIntervalClock clock;
        clock.SetNominal(c.nominal);
        clock.Restart();
        std::vector<double> intervals, times;
        for (const double stamp : c.stamps) {
            if (stamp == kRestart) {
                clock.Restart();
                EXPECT_FALSE(clock.Started());
                continue;
            }
            const bool stamped = !std::isnan(stamp);
            // The flag, not the value, marks a missing stamp, since 0.0 is also a real first
            // stamp.
            const double interval = clock.Advance(stamped, stamped ? stamp : 0.0);
            EXPECT_TRUE(clock.Started());
            EXPECT_EQ(clock.Interval(), interval);
            intervals.push_back(interval);
            times.push_back(clock.Time());
        }
        // Stops here on a count mismatch, as the loop indexes the expected lists by frame.
        ASSERT_EQ(intervals.size(), c.intervals.size());
        for (size_t i = 0; i < intervals.size(); ++i) {
            EXPECT_NEAR(intervals[i], c.intervals[i], 1e-9) << "frame " << i;
            EXPECT_NEAR(times[i], c.times[i], 1e-9) << "frame " << i;
        }
    }
}

TEST(FrameIntervalClockTest, NominalIntervalOfAFrameRate) {
    // Rates from 1 to 1000 frames a second convert; 1/2, 90000 and zero or negative terms give 0.
    struct RateCase {
        int num, den;
        double interval;
    } const cases[] = {
        {25, 1, 0.04},        {30000, 1001, 1001.0 / 30000}, {50, 2, 0.04}, {1, 1, 1.0}, {1000, 1, 0.001},
        {0, 1, 0.0},          {25, 0, 0.0},                  {-25, 1, 0.0}, {1, 2, 0.0}, {90000, 1, 0.0},
    };
    for (const RateCase& c : cases) {
        EXPECT_NEAR(FrameIntervalClock::IntervalOfRate(c.num, c.den), c.interval, 1e-12) << c.num << "/" << c.den;
    }
    FrameIntervalClock clock;
    for (const double bad : {0.0, -0.04, std::numeric_limits<double>::infinity(), kNone}) {
        // A good value goes in first, so reading 0 proves the bad one replaced it.
        clock.SetNominal(0.04);
        clock.SetNominal(bad);
        EXPECT_EQ(clock.Nominal(), 0.0) << bad;
    }
}

}  // namespace
}  // namespace Orvix
