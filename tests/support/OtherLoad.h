#pragma once
// How busy other programs keep some processors, seen from outside this process: the
// kernel's per-processor times (/proc/stat) over a window, less this process's own
// processor time. Whatever this process's threads report about themselves plays no part,
// and the programs a test starts itself (BusyPrograms) count as others:
//
//   OtherLoad load(AffinityProcessors(2));   // the window starts
//   ... the road ...
//   if (load.Processors() > 0.1) ...         // others took a tenth of a processor or more
//
// This process's time is taken out whole, so give the processors it runs on (confined
// with ProcessorScope, or all of its affinity). The kernel counts in ticks (10 ms
// usually): a window of a second or more reads within a few hundredths of a processor.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace Orvix::Test {

class OtherLoad {
public:
    explicit OtherLoad(std::vector<int> processors) : mProcessors(std::move(processors)) { Restart(); }

    // Starts the window again.
    void Restart() {
        mReadable = ReadBusyMs(&mBusyMs);
        mSelfMs = ProcessMs();
        mStart = std::chrono::steady_clock::now();
    }

    // Processors' worth that others used since the window started (1: one processor all
    // the time), or -1 when the kernel's figures cannot be read.
    double Processors() const {
        double busy = 0;
        if (!mReadable || !ReadBusyMs(&busy)) return -1;
        const double windowMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mStart).count();
        if (windowMs <= 0) return 0;
        const double others = (busy - mBusyMs) - (ProcessMs() - mSelfMs);
        return std::max(0.0, others / windowMs);
    }
    // The same over the processors given (0 to 1).
    double Share() const {
        const double p = Processors();
        return p < 0 || mProcessors.empty() ? p : std::min(1.0, p / static_cast<double>(mProcessors.size()));
    }
    // Whether others took more than `processors` processors' worth (false when unreadable).
    bool Busy(double processors = 0.1) const { return Processors() > processors; }
    const std::vector<int>& ProcessorNumbers() const { return mProcessors; }

    // What others use of the processors given, measured over `window` now (this thread
    // sleeps meanwhile).
    static double ProcessorsOver(const std::vector<int>& processors, std::chrono::milliseconds window) {
        const OtherLoad load(processors);
        std::this_thread::sleep_for(window);
        return load.Processors();
    }

    // How busy each of the processors given was over `window` now (0 to 1 each, in their
    // order; this process's own threads count too), or an empty vector when the kernel's
    // figures cannot be read.
    static std::vector<double> EachBusyOver(const std::vector<int>& processors, std::chrono::milliseconds window) {
        std::vector<double> before, after;
        const auto start = std::chrono::steady_clock::now();
        if (!ReadEachBusyMs(processors, &before)) return {};
        std::this_thread::sleep_for(window);
        if (!ReadEachBusyMs(processors, &after)) return {};
        const double windowMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        for (size_t i = 0; i < after.size(); ++i) after[i] = std::clamp((after[i] - before[i]) / windowMs, 0.0, 1.0);
        return after;
    }

private:
    static double ProcessMs() {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    }
    // The busy time (all but idle and waiting for I/O) of the processors, summed, in ms.
    bool ReadBusyMs(double* ms) const {
        std::vector<double> each;
        if (!ReadEachBusyMs(mProcessors, &each)) return false;
        double sum = 0;
        for (double m : each) sum += m;
        *ms = sum;
        return true;
    }
    // The same for each processor given, in their order; false unless all are read.
    static bool ReadEachBusyMs(const std::vector<int>& processors, std::vector<double>* ms) {
        FILE* stat = std::fopen("/proc/stat", "r");
        if (stat == nullptr) return false;
        const double tickMs = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
        ms->assign(processors.size(), -1.0);
        char line[512];
        size_t found = 0;
        while (std::fgets(line, sizeof(line), stat) != nullptr) {
            int cpu = -1;
            unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
            if (std::strncmp(line, "cpu", 3) != 0 || !(line[3] >= '0' && line[3] <= '9')) continue;
            if (std::sscanf(line, "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &user, &nice, &system, &idle,
                            &iowait, &irq, &softirq, &steal) < 8)
                continue;
            const auto at = std::find(processors.begin(), processors.end(), cpu);
            if (at == processors.end()) continue;
            (*ms)[static_cast<size_t>(at - processors.begin())] =
                static_cast<double>(user + nice + system + irq + softirq + steal) * tickMs;
            ++found;
        }
        std::fclose(stat);
        return found == processors.size() && found != 0;
    }

    std::vector<int> mProcessors;
    bool mReadable = false;
    double mBusyMs = 0, mSelfMs = 0;
    std::chrono::steady_clock::time_point mStart;
};

}  // namespace Orvix::Test
