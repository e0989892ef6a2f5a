#pragma once
// Other programs on the machine, started by a test itself: child processes that each keep
// one processor busy (a loop of arithmetic at nice 0), on processors taken from this
// thread's affinity, killed when the scope ends:
//
//   const std::vector<int> processors = AffinityProcessors(2);   // the first two
//   BusyPrograms busy(processors);                               // one on each
//   ... the road beside them ...
//   busy.Pause();  ... the road alone ...  busy.Resume();
//
// The programs end with the thread that started them at the latest (PR_SET_PDEATHSIG):
// start them from a thread that outlives the scope (a test's own thread).
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace Orvix::Test {

// The first `count` processors of the calling thread's affinity, in order (all of them
// when it holds fewer; empty when it cannot be read).
inline std::vector<int> AffinityProcessors(int count = CPU_SETSIZE) {
    std::vector<int> processors;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return processors;
    for (int c = 0; c < CPU_SETSIZE && static_cast<int>(processors.size()) < count; ++c) {
        if (CPU_ISSET(c, &set)) processors.push_back(c);
    }
    return processors;
}

class BusyPrograms {
public:
    // `perProcessor` programs on each of the processors given (numbers as the kernel
    // counts them, e.g. from AffinityProcessors).
    explicit BusyPrograms(const std::vector<int>& processors, int perProcessor = 1) {
        const pid_t parent = getpid();
        for (int processor : processors) {
            for (int k = 0; k < perProcessor; ++k) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(processor, &one);
                const pid_t child = fork();
                if (child < 0) {
                    mReason = std::string("fork failed: ") + std::strerror(errno);
                    return;
                }
                if (child == 0) Spin(one, parent);
                sched_setaffinity(child, sizeof(one), &one);  // pinned when the constructor returns
                mPids.push_back(child);
            }
        }
        mStarted = !processors.empty();
        if (processors.empty()) mReason = "no processor given";
    }
    ~BusyPrograms() { Stop(); }
    BusyPrograms(const BusyPrograms&) = delete;
    BusyPrograms& operator=(const BusyPrograms&) = delete;

    // Ends the programs now (the destructor does otherwise).
    void Stop() {
        for (pid_t child : mPids) kill(child, SIGKILL);
        for (pid_t child : mPids) waitpid(child, nullptr, 0);
        mPids.clear();
    }
    // Stops the programs for a while (SIGSTOP) and lets them go on (SIGCONT): work measured
    // alone and beside them by turns meets the same other load of the machine.
    void Pause() {
        for (pid_t child : mPids) kill(child, SIGSTOP);
    }
    void Resume() {
        for (pid_t child : mPids) kill(child, SIGCONT);
    }
    bool Started() const { return mStarted; }
    const std::string& Reason() const { return mReason; }
    int Count() const { return static_cast<int>(mPids.size()); }
    const std::vector<pid_t>& Pids() const { return mPids; }

private:
    // The child: only calls that are safe after a fork of a threaded process.
    [[noreturn]] static void Spin(const cpu_set_t& one, pid_t parent) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(0);
        // No inherited descriptor stays open (a pipe a parent reads to its end).
#ifdef SYS_close_range
        if (syscall(SYS_close_range, 0u, ~0u, 0u) != 0)
#endif
        {
            for (int fd = 0; fd < 1024; ++fd) close(fd);
        }
        sched_setaffinity(0, sizeof(one), &one);
        setpriority(PRIO_PROCESS, 0, 0);  // nice 0 where this process may go back to it
        for (volatile unsigned long k = 0;; k = k + 1) {
        }
    }

    std::vector<pid_t> mPids;
    bool mStarted = false;
    std::string mReason;
};

}  // namespace Orvix::Test
