#pragma once
// A paint of fixed processor work: the same number of rounds of integer arithmetic every
// time, calibrated once to a number of milliseconds of the thread's processor time. Where
// other threads or programs take part of the processor, such a paint takes longer in wall
// time (a paint timed by the wall clock never does), so comparing its wall times with
// some work beside the frames and without it shows what that work costs the frames:
//
//   PaintTimes on, off;
//   on.Add(PaintFixedWork(20.0));           // each frame, the search on (and off for `off`)
//   const Stretch s = StretchOf(on, off);   // s.mean, s.p95: wall time on over off
//
// The calibration runs on the first use (call FixedWorkUnitsPerMs() early, before any busy
// program starts) and is passed to the children RunProgramInChild starts (the variable
// OV_FIXED_WORK_RATE), so a child paints the very same work.
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace Orvix::Test {

// A clock's reading, in ms.
inline double ClockMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The calling thread's processor time, in ms.
inline double ThreadCpuMs() { return ClockMs(CLOCK_THREAD_CPUTIME_ID); }

// The whole process's processor time (all its threads, ended ones too), in ms.
inline double ProcessCpuMs() { return ClockMs(CLOCK_PROCESS_CPUTIME_ID); }

inline double WallMs() { return ClockMs(CLOCK_MONOTONIC); }

// `units` units of work (1000 dependent rounds of multiply, shift and add each: nothing
// the compiler may shorten, nothing that touches memory).
inline uint64_t FixedWorkUnits(long units) {
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (long u = 0; u < units; ++u) {
        for (uint64_t k = 0; k < 1000; ++k) {
            x ^= x >> 29;
            x *= 0xBF58476D1CE4E5B9ull;
            x += k;
            asm volatile("" : "+r"(x));
        }
    }
    return x;
}

// The environment variable that carries the calibration to child processes.
inline constexpr const char* kFixedWorkRateVariable = "OV_FIXED_WORK_RATE";

// Units of fixed work per ms of processor time: measured once per process (the fastest of
// 15 short runs, timed by the thread's processor time, so that other programs on the
// processor change it little), or taken from OV_FIXED_WORK_RATE when that is set.
inline double FixedWorkUnitsPerMs() {
    static const double sRate = [] {
        if (const char* given = std::getenv(kFixedWorkRateVariable)) {
            const double rate = std::atof(given);
            if (rate > 0) return rate;
        }
        FixedWorkUnits(2000);  // warm up (the processor's clock rises)
        double best = 0;
        for (int trial = 0; trial < 15; ++trial) {
            constexpr long kUnits = 400;
            const double t0 = ThreadCpuMs();
            FixedWorkUnits(kUnits);
            const double ms = ThreadCpuMs() - t0;
            if (ms > 0) best = std::max(best, static_cast<double>(kUnits) / ms);
        }
        return best > 0 ? best : 1000.0;
    }();
    return sRate;
}

// The calibration as OV_FIXED_WORK_RATE carries it.
inline std::string FixedWorkRateText() {
    char text[64];
    snprintf(text, sizeof(text), "%.6f", FixedWorkUnitsPerMs());
    return text;
}

// How long one paint took: its wall time and the processor time the thread had meanwhile.
struct PaintTime {
    double wallMs = 0;
    double cpuMs = 0;
};

inline volatile uint64_t gFixedWorkSink = 0;

// Paints `ms` of fixed work (ms of processor time on a quiet processor) on this thread.
inline PaintTime PaintFixedWork(double ms) {
    const long units = std::max(1L, std::lround(ms * FixedWorkUnitsPerMs()));
    PaintTime t;
    const double wall0 = WallMs(), cpu0 = ThreadCpuMs();
    gFixedWorkSink = gFixedWorkSink + FixedWorkUnits(units);
    t.cpuMs = ThreadCpuMs() - cpu0;
    t.wallMs = WallMs() - wall0;
    return t;
}

// Works until this thread has had `ms` more of processor time, whatever the work costs
// here (a processor whose sibling is busy does less of it a millisecond): for a road that
// must take a given share of its processor.
inline void WorkForCpuMs(double ms) {
    const double end = ThreadCpuMs() + ms;
    const long chunk = std::max(1L, std::lround(0.2 * FixedWorkUnitsPerMs()));
    while (ThreadCpuMs() < end) gFixedWorkSink = gFixedWorkSink + FixedWorkUnits(chunk);
}

// The paints of a run: their wall times' mean and percentiles, and the share of the
// processor the painting thread had (its processor time over the wall time).
class PaintTimes {
public:
    void Add(const PaintTime& t) {
        mWall.push_back(t.wallMs);
        mWallSum += t.wallMs;
        mCpuSum += t.cpuMs;
    }
    int Count() const { return static_cast<int>(mWall.size()); }
    double MeanMs() const { return mWall.empty() ? 0 : mWallSum / static_cast<double>(mWall.size()); }
    // The p-th percentile (0 < p <= 100, nearest rank) of the wall times; 0 without paints.
    double PercentileMs(double p) const {
        if (mWall.empty()) return 0;
        std::vector<double> sorted = mWall;
        std::sort(sorted.begin(), sorted.end());
        const double rank = std::ceil(p / 100.0 * static_cast<double>(sorted.size()));
        const size_t at = static_cast<size_t>(std::clamp(rank, 1.0, static_cast<double>(sorted.size()))) - 1;
        return sorted[at];
    }
    double LongestMs() const { return mWall.empty() ? 0 : *std::max_element(mWall.begin(), mWall.end()); }
    double CpuShare() const { return mWallSum > 0 ? std::min(1.0, mCpuSum / mWallSum) : 1.0; }
    const std::vector<double>& WallMs() const { return mWall; }

private:
    std::vector<double> mWall;
    double mWallSum = 0, mCpuSum = 0;
};

// How much longer the paints took with some work beside them (`on`) than without (`off`):
// the ratios of their mean and of their 95th percentile wall times (0 when either run has
// no paints).
struct Stretch {
    double mean = 0;
    double p95 = 0;
};
inline Stretch StretchOf(const PaintTimes& on, const PaintTimes& off) {
    Stretch s;
    if (on.Count() == 0 || off.Count() == 0 || off.MeanMs() <= 0) return s;
    s.mean = on.MeanMs() / off.MeanMs();
    s.p95 = on.PercentileMs(95) / off.PercentileMs(95);
    return s;
}

}  // namespace Orvix::Test
