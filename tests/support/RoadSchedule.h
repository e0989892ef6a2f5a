#pragma once
// The schedule a live host runs, for tests and benchmarks of work that runs beside its
// frames: a paint that keeps the road's processor busy, and the process confined to a
// number of processors (as on a smaller machine).
#include <dirent.h>
#include <sched.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <opencv2/core/utility.hpp>

namespace Orvix::Test {

// Keeps this thread's processor busy for `ms`, as a frame's painting does.
inline void PaintFor(double ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(ms);
    volatile double sink = 0;
    while (std::chrono::steady_clock::now() < end)
        for (int k = 0; k < 1000; ++k) sink = sink + k;
}

// Confines every thread of the process, and those started later, to processors 0 to
// count - 1 and OpenCV to as many threads, for its lifetime; Confined() is false when the
// machine has fewer or the system refuses.
class ProcessorScope {
public:
    explicit ProcessorScope(int count) : mThreads(cv::getNumThreads()) {
        sched_getaffinity(0, sizeof(mSaved), &mSaved);
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int c = 0; c < count; ++c) CPU_SET(c, &set);
        bool available = count >= 1;
        for (int c = 0; c < count && available; ++c) available = CPU_ISSET(c, &mSaved);
        mConfined = available && Apply(set);
        if (mConfined) cv::setNumThreads(count);
    }
    ~ProcessorScope() {
        Apply(mSaved);
        cv::setNumThreads(mThreads);
    }
    ProcessorScope(const ProcessorScope&) = delete;
    ProcessorScope& operator=(const ProcessorScope&) = delete;
    bool Confined() const { return mConfined; }

private:
    static bool Apply(const cpu_set_t& set) {
        bool ok = true;
        if (DIR* tasks = opendir("/proc/self/task")) {
            while (dirent* e = readdir(tasks)) {
                if (e->d_name[0] == '.') continue;
                ok = sched_setaffinity(static_cast<pid_t>(std::atoi(e->d_name)), sizeof(set), &set) == 0 && ok;
            }
            closedir(tasks);
        }
        return ok;
    }
    cpu_set_t mSaved{};
    int mThreads;
    bool mConfined = false;
};

}  // namespace Orvix::Test
