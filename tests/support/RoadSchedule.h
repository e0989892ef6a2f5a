#pragma once
// The schedule a live host runs, for tests and benchmarks of work that runs beside its
// frames: a paint that keeps the road's processor busy, and the process confined to a
// number of processors (as on a smaller machine), and how late a host's call after the
// paint returns. A paint of fixed processor work, which takes longer where something takes
// part of its processor, is in FixedWork.h (PaintFixedWork, PaintTimes, StretchOf).
#include <dirent.h>
#include <errno.h>
#include <sched.h>
#include <sys/types.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core/utility.hpp>

#include "support/FixedWork.h"
#include "support/OtherLoad.h"

namespace Orvix::Test {

// How a road's paint is made: busy for its time by the wall clock (PaintFor: a paint that
// gets less of the processor never takes longer), or a fixed amount of processor work
// (PaintFixedWork: it takes longer then).
enum class PaintKind { WallClock, FixedWork };

// Paints `ms` of the kind given; its wall and processor time.
inline PaintTime RoadPaint(PaintKind kind, double ms);

// Keeps this thread's processor busy for `ms`, as a frame's painting does; returns the
// processor time the thread had meanwhile (ms on a quiet machine, less where other
// programs share the processor).
inline double PaintFor(double ms) {
    timespec t0{}, t1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(ms);
    volatile double sink = 0;
    while (std::chrono::steady_clock::now() < end)
        for (int k = 0; k < 1000; ++k) sink = sink + k;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    return static_cast<double>(t1.tv_sec - t0.tv_sec) * 1e3 + static_cast<double>(t1.tv_nsec - t0.tv_nsec) / 1e6;
}

// Which processors of the affinity a ProcessorScope takes: the least busy ones, judged over
// a fifth of a second as the scope starts (the first ones where none is busier than another
// by a tenth), so that a program busy on some processor of a larger machine is left out of
// the test; or the first ones (where the caller has started busy programs on them).
enum class ProcessorPick { LeastBusy, First };

// Confines every thread of the process, and those started later, to `count` processors of
// its affinity and OpenCV to as many threads, for its lifetime. Confined() is false, and
// Reason() says why, when the affinity holds fewer or the system refuses.
class ProcessorScope {
public:
    explicit ProcessorScope(int count, ProcessorPick pick = ProcessorPick::LeastBusy) : mThreads(cv::getNumThreads()) {
        sched_getaffinity(0, sizeof(mSaved), &mSaved);
        std::vector<int> allowed;
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &mSaved)) allowed.push_back(c);
        if (pick == ProcessorPick::LeastBusy && count >= 1 && count < static_cast<int>(allowed.size())) {
            const std::vector<double> busy = OtherLoad::EachBusyOver(allowed, std::chrono::milliseconds(200));
            if (busy.size() == allowed.size()) {
                // Busy in steps of a tenth, so that the kernel's ticks do not reorder idle ones.
                std::vector<size_t> order(allowed.size());
                for (size_t i = 0; i < order.size(); ++i) order[i] = i;
                std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                    return std::floor(busy[a] * 10) < std::floor(busy[b] * 10);
                });
                std::vector<int> least;
                for (size_t i : order) least.push_back(allowed[i]);
                allowed = least;
            }
        }
        cpu_set_t set;
        CPU_ZERO(&set);
        int taken = 0;
        for (int c : allowed) {
            if (taken >= count) break;
            CPU_SET(c, &set);
            ++taken;
        }
        if (count < 1 || taken < count) {
            mReason = "needs " + std::to_string(count) + " processors, the affinity holds " +
                      std::to_string(CPU_COUNT(&mSaved));
            return;
        }
        int error = 0;
        mConfined = Apply(set, &error);
        if (!mConfined) {
            mReason = std::string("the system refuses to confine the process: ") + std::strerror(error);
            Apply(mSaved);
            return;
        }
        cv::setNumThreads(count);
    }
    ~ProcessorScope() {
        Apply(mSaved);
        cv::setNumThreads(mThreads);
    }
    ProcessorScope(const ProcessorScope&) = delete;
    ProcessorScope& operator=(const ProcessorScope&) = delete;
    bool Confined() const { return mConfined; }
    // The same, adding the reason to `reasons` when not confined (tests of several scopes).
    bool Confined(std::string* reasons) const {
        if (!mConfined) *reasons += mReason + "; ";
        return mConfined;
    }
    const std::string& Reason() const { return mReason; }

private:
    // Every thread of the process; a thread that ended meanwhile (ESRCH) is no refusal, and
    // a second pass takes threads started during the first.
    static bool Apply(const cpu_set_t& set, int* error = nullptr) {
        bool ok = true;
        for (int pass = 0; pass < 2; ++pass) {
            DIR* tasks = opendir("/proc/self/task");
            if (tasks == nullptr) return false;
            while (dirent* e = readdir(tasks)) {
                if (e->d_name[0] == '.') continue;
                if (sched_setaffinity(static_cast<pid_t>(std::atoi(e->d_name)), sizeof(set), &set) != 0 &&
                    errno != ESRCH) {
                    if (ok && error != nullptr) *error = errno;
                    ok = false;
                }
            }
            closedir(tasks);
        }
        return ok;
    }
    cpu_set_t mSaved{};
    int mThreads;
    bool mConfined = false;
    std::string mReason;
};

// The time the calling thread has waited, runnable, for a processor (the kernel's
// schedstat), in milliseconds; -1 where the kernel does not say.
inline double ThreadRunDelayMs() {
    FILE* f = std::fopen("/proc/thread-self/schedstat", "r");
    if (f == nullptr) return -1.0;
    unsigned long long runNs = 0, delayNs = 0;
    const int read = std::fscanf(f, "%llu %llu", &runNs, &delayNs);
    std::fclose(f);
    return read == 2 ? static_cast<double>(delayNs) / 1e6 : -1.0;
}

// How long calls made after each frame's paint held the next frame: the time from the
// later of the next frame's tick and the call's start to the call's return. Its own part
// leaves out the time other programs kept the call's thread from its processor (as the
// caller tells it): the time the call's own work took past the tick.
struct HeldFrames {
    int frames = 0;
    int over2Ms = 0;
    double longestMs = 0;
    double longestOwnMs = 0;
    // `waitedMs`: the time other programs kept the thread from its processor during the
    // call (0 where unknown).
    void Add(std::chrono::steady_clock::time_point callStart, std::chrono::steady_clock::time_point tick,
             std::chrono::steady_clock::time_point returned, double waitedMs = 0.0) {
        using Ms = std::chrono::duration<double, std::milli>;
        const double ms = Ms(returned - std::max(tick, callStart)).count();
        // Where the call had not waited, it would have returned waitedMs sooner.
        const double ownMs = std::clamp(Ms(returned - callStart).count() - waitedMs -
                                            std::max(0.0, Ms(tick - callStart).count()),
                                        0.0, std::max(ms, 0.0));
        ++frames;
        over2Ms += ms > 2.0 ? 1 : 0;
        longestMs = std::max(longestMs, ms);
        longestOwnMs = std::max(longestOwnMs, ownMs);
    }
};

inline PaintTime RoadPaint(PaintKind kind, double ms) {
    if (kind == PaintKind::FixedWork) return PaintFixedWork(ms);
    const double wall0 = WallMs();
    PaintTime t;
    t.cpuMs = PaintFor(ms);
    t.wallMs = WallMs() - wall0;
    return t;
}

}  // namespace Orvix::Test
