#pragma once
// Guards for tests of work that runs beside the frames, decided from outside the code under
// test: how much of the process's processors other programs took (from the system's own
// counters), busy programs the test starts itself, and a test run again in a child
// process as an ordinary user (no CAP_SYS_NICE, a nice limit of 0).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Orvix::Test {

// The processors of the calling thread's affinity.
inline std::vector<int> AffinityProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return cpus;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (CPU_ISSET(c, &set)) cpus.push_back(c);
    }
    return cpus;
}

// How many processors' worth of time programs other than this one used on the given
// processors from construction to Processors(): the busy time /proc/stat counts on them,
// less this process's own processor time (all of it, wherever it ran: a bound from below).
class OtherPrograms {
public:
    explicit OtherPrograms(std::vector<int> cpus) : mCpus(std::move(cpus)) {
        mBusyStart = BusyMs();
        mOwnStart = OwnMs();
        mStart = std::chrono::steady_clock::now();
    }
    double Processors() const {
        const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mStart).count();
        if (wall <= 0 || mBusyStart < 0) return 0.0;
        const double others = (BusyMs() - mBusyStart) - (OwnMs() - mOwnStart);
        return std::max(0.0, others / wall);
    }

private:
    double BusyMs() const {
        std::ifstream in("/proc/stat");
        if (!in) return -1;
        const double msPerTick = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
        double busy = 0;
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, 3, "cpu") != 0 || line.size() < 4 || line[3] < '0' || line[3] > '9') continue;
            std::istringstream fields(line.substr(3));
            int cpu = -1;
            long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
            fields >> cpu >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
            for (int c : mCpus) {
                if (c == cpu) busy += static_cast<double>(user + nice + system + irq + softirq + steal) * msPerTick;
            }
        }
        return busy;
    }
    static double OwnMs() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
        return ms(usage.ru_utime) + ms(usage.ru_stime);
    }
    std::vector<int> mCpus;
    double mBusyStart = 0, mOwnStart = 0;
    std::chrono::steady_clock::time_point mStart;
};

// Busy programs (endless loops at nice 0, child processes), one on each given processor,
// for the object's lifetime.
class BusyPrograms {
public:
    explicit BusyPrograms(const std::vector<int>& cpus) {
        for (int cpu : cpus) {
            const pid_t child = fork();
            if (child == 0) {
                cpu_set_t set;
                CPU_ZERO(&set);
                CPU_SET(cpu, &set);
                sched_setaffinity(0, sizeof(set), &set);
                setpriority(PRIO_PROCESS, 0, 0);
                for (volatile unsigned long k = 0;; k = k + 1) {
                }
            }
            if (child > 0) mChildren.push_back(child);
        }
    }
    ~BusyPrograms() {
        for (pid_t child : mChildren) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
    BusyPrograms(const BusyPrograms&) = delete;
    BusyPrograms& operator=(const BusyPrograms&) = delete;
    int Count() const { return static_cast<int>(mChildren.size()); }

private:
    std::vector<pid_t> mChildren;
};

// True in the child that RunAgainAsUser starts.
inline bool RunningAsUserChild() { return std::getenv("ORVIX_TEST_AS_USER") != nullptr; }

// Runs the current test again in a child process as an ordinary desktop user would run it:
// without CAP_SYS_NICE (dropped from the bounding and the inherited sets) and with a nice
// limit of 0 (setpriv and prlimit of util-linux), on the same processors. Returns an empty
// string when the child passed, else what went wrong; "" at once in that child, and a
// reason starting with "skipped:" where the child cannot be made (this process is
// already unprivileged: the test itself is then the user's run).
inline std::string RunAgainAsUser() {
    if (RunningAsUserChild()) return "";
    // Capabilities this process holds (CAP_SETPCAP 8: may drop them from a child's
    // bounding set; CAP_SYS_NICE 23).
    unsigned long long effective = 0;
    {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.compare(0, 7, "CapEff:") == 0) effective = std::strtoull(line.c_str() + 7, nullptr, 16);
        }
    }
    if ((effective & (1ull << 23)) == 0) return "skipped: this process already runs without CAP_SYS_NICE";
    if ((effective & (1ull << 8)) == 0) return "skipped: this process may not drop a child's CAP_SYS_NICE";
    if (access("/usr/bin/setpriv", X_OK) != 0 || access("/usr/bin/prlimit", X_OK) != 0)
        return "skipped: setpriv or prlimit (util-linux) is missing";
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    // This program's file, open for the child (rebuilt meanwhile, its path may be another's).
    const int exe = open("/proc/self/exe", O_RDONLY);
    if (exe < 0) return "skipped: this program's file cannot be opened";
    const std::string self = "/proc/self/fd/" + std::to_string(exe);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(exe);
        return "the child process could not be started";
    }
    if (child == 0) {
        setenv("ORVIX_TEST_AS_USER", "1", 1);
        execl("/usr/bin/setpriv", "setpriv", "--bounding-set=-sys_nice", "--inh-caps=-sys_nice", "/usr/bin/prlimit",
              "--nice=0:0", self.c_str(), filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(exe);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return "skipped: setpriv could not run the child";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 1) return "the test failed as an ordinary user (see the child's output above)";
    return "the child ended with status " + std::to_string(status);
}

}  // namespace Orvix::Test
