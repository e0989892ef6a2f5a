#pragma once
// Work run as a desktop user runs it, from a test or benchmark that may run as root: in a
// child process without the right to lower a nice value (CAP_SYS_NICE dropped from the
// effective, permitted, inheritable and bounding sets, RLIMIT_NICE 0), which sends its
// figures back to the parent:
//
//   // This program run again (a fresh process: OpenCV's threads as usual), e.g. one test:
//   const ChildRun run = RunProgramInChild({"--gtest_filter=Suite.Name"}, Rights::User);
//   EXPECT_TRUE(run.Ok()) << run.Describe();
//   EXPECT_LT(run.Value("joined_at"), 50);
//   // ... where the child, seeing InChildRun(), calls ReportToParent("joined_at", 31).
//
//   // A function in a forked child (no exec):
//   const ChildRun run = RunInChild([] { ReportToParent("nice_refused", 1); }, Rights::User);
//
// A forked child runs OpenCV's parallel loops on its own thread alone once the parent has
// run one (the thread pool does not survive a fork): run work that uses them through
// RunProgramInChild. The children end with the thread that started them (PR_SET_PDEATHSIG)
// and are killed after the time given. The fixed-work paint's calibration
// (FixedWork.h) is handed to them.
#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/FixedWork.h"

extern char** environ;

namespace Orvix::Test {

enum class Rights {
    Kept,  // the parent's (root keeps CAP_SYS_NICE)
    User,  // no CAP_SYS_NICE, RLIMIT_NICE 0: a nice value may only be raised
};

// Whether the calling thread's effective set holds the capability.
inline bool HoldsCapability(int capability) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return false;
    return (data[capability / 32].effective & (1u << (capability % 32))) != 0;
}

// Takes the right to lower a nice value from the calling thread and what it starts or
// runs (exec) afterwards: CAP_SYS_NICE out of its effective, permitted and inheritable
// sets and out of the process's bounding set and the ambient set, and RLIMIT_NICE 0 for the
// process. Returns nullptr, or what was refused. Calls only what is safe in the child of a
// fork.
inline const char* DropNiceRights() {
    prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);  // refused by old kernels: nothing to clear
    if (prctl(PR_CAPBSET_READ, CAP_SYS_NICE, 0, 0, 0) == 1 && prctl(PR_CAPBSET_DROP, CAP_SYS_NICE, 0, 0, 0) != 0 &&
        geteuid() == 0) {
        return "dropping CAP_SYS_NICE from the bounding set was refused";  // root would get it back on exec
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0) return "capget failed";
    const unsigned bit = 1u << (CAP_SYS_NICE % 32);
    __user_cap_data_struct& word = data[CAP_SYS_NICE / 32];
    if ((word.effective | word.permitted | word.inheritable) & bit) {
        word.effective &= ~bit;
        word.permitted &= ~bit;
        word.inheritable &= ~bit;
        if (syscall(SYS_capset, &header, data) != 0) return "capset refused to drop CAP_SYS_NICE";
    }
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_NICE, &none) != 0) return "setting RLIMIT_NICE to 0 was refused";
    return nullptr;
}

inline constexpr const char* kChildReportVariable = "OV_CHILD_REPORT_FD";
inline constexpr const char* kChildRightsVariable = "OV_CHILD_RIGHTS";

// The descriptor a child run reports on (-1 outside one).
inline int& ChildReportFd() {
    static int sFd = [] {
        const char* given = std::getenv(kChildReportVariable);
        return given != nullptr ? std::atoi(given) : -1;
    }();
    return sFd;
}

// Whether this process is a child run by RunProgramInChild or RunInChild.
inline bool InChildRun() { return ChildReportFd() >= 0; }

// Whether this process was run by RunProgramInChild as a user (Rights::User).
inline bool InUserChild() {
    const char* rights = std::getenv(kChildRightsVariable);
    return rights != nullptr && std::strcmp(rights, "user") == 0;
}

// In a child run: sends a named figure to the parent (the name without spaces); nothing
// elsewhere.
inline void ReportToParent(const std::string& name, double value) {
    if (ChildReportFd() < 0) return;
    char line[256];
    const int n = std::snprintf(line, sizeof(line), "%s %.17g\n", name.c_str(), value);
    if (n > 0 && n < static_cast<int>(sizeof(line))) {
        const ssize_t written = write(ChildReportFd(), line, static_cast<size_t>(n));
        (void)written;
    }
}

// What a child run did: whether it started, how it ended, what it wrote (its standard
// output and error) and the figures it reported.
struct ChildRun {
    bool started = false;
    std::string error;  // why it could not start
    int exitCode = -1;
    int signal = 0;
    bool timedOut = false;
    std::string output;
    std::map<std::string, double> values;

    bool Ok() const { return started && !timedOut && signal == 0 && exitCode == 0; }
    bool Has(const std::string& name) const { return values.count(name) != 0; }
    // A reported figure (NaN when it was not reported).
    double Value(const std::string& name) const {
        const auto it = values.find(name);
        return it == values.end() ? std::nan("") : it->second;
    }
    // Whether the child was a GoogleTest run whose test skipped.
    bool SkippedTest() const { return output.find("[  SKIPPED ] 1 test") != std::string::npos; }
    // How it ended, and its output, for a failure message.
    std::string Describe() const {
        std::string d;
        if (!started) return "the child did not start: " + error;
        if (timedOut) d += "timed out and was killed; ";
        if (signal != 0) d += std::string("ended by signal ") + strsignal(signal) + "; ";
        if (signal == 0 && !timedOut) d += "exit code " + std::to_string(exitCode) + "; ";
        if (!error.empty()) d += error + "; ";
        return d + "output:\n" + output;
    }
};

namespace Detail {

// Reads the child's output and report until both end or the time is out, then reaps it.
inline void Collect(ChildRun& run, pid_t child, int outFd, int reportFd, double timeoutS) {
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutS));
    std::string report;
    int fds[2] = {outFd, reportFd};
    std::string* into[2] = {&run.output, &report};
    bool killed = false;
    while (fds[0] >= 0 || fds[1] >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            if (killed) break;  // a descendant holds a pipe open: give up on it
            kill(child, SIGKILL);
            run.timedOut = killed = true;
            deadline = Clock::now() + std::chrono::seconds(5);
            continue;
        }
        pollfd p[2];
        nfds_t count = 0;
        int which[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            if (fds[k] < 0) continue;
            p[count] = pollfd{fds[k], POLLIN, 0};
            which[count++] = k;
        }
        const int ready = poll(p, count, static_cast<int>(std::min<long long>(left, 1000)));
        if (ready < 0 && errno != EINTR) break;
        for (nfds_t i = 0; ready > 0 && i < count; ++i) {
            if (p[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(p[i].fd, buffer, sizeof(buffer));
            if (n > 0) {
                into[which[i]]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[which[i]]);
                fds[which[i]] = -1;
            }
        }
    }
    for (int fd : fds) {
        if (fd >= 0) close(fd);
    }
    int status = 0;
    while (true) {
        const pid_t done = waitpid(child, &status, killed ? 0 : WNOHANG);
        if (done == child || (done < 0 && errno != EINTR)) break;
        if (done == 0) {
            if (Clock::now() > deadline) {
                kill(child, SIGKILL);
                run.timedOut = killed = true;
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    size_t at = 0;
    while (at < report.size()) {
        size_t end = report.find('\n', at);
        if (end == std::string::npos) end = report.size();
        const std::string line = report.substr(at, end - at);
        const size_t space = line.find(' ');
        if (space != std::string::npos) run.values[line.substr(0, space)] = std::strtod(line.c_str() + space + 1, nullptr);
        at = end + 1;
    }
}

inline bool Pipes(int out[2], int report[2], ChildRun& run) {
    if (pipe2(out, O_CLOEXEC) != 0) {
        run.error = std::string("pipe failed: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(report, O_CLOEXEC) != 0) {
        run.error = std::string("pipe failed: ") + std::strerror(errno);
        close(out[0]);
        close(out[1]);
        return false;
    }
    return true;
}

// In the child: output to the pipe, the report descriptor, the rights.
inline void SetUpChild(int out[2], int report[2], pid_t parent, Rights rights) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(126);
    close(out[0]);
    close(report[0]);
    dup2(out[1], STDOUT_FILENO);
    dup2(out[1], STDERR_FILENO);
    close(out[1]);
    fcntl(report[1], F_SETFD, 0);  // kept open across exec
    if (rights == Rights::User) {
        if (const char* refused = DropNiceRights()) {
            const ssize_t n = write(STDERR_FILENO, refused, std::strlen(refused));
            (void)n;
            _exit(125);
        }
    }
}

// Forks the child of a run: 0 in the child, whose pipes and rights are set up; the child's
// process id in the parent, which keeps only the reading ends; -1 (the reason in run.error,
// every pipe closed) when no child could be made.
inline pid_t ForkChild(int out[2], int report[2], ChildRun& run, Rights rights) {
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        run.error = std::string("fork failed: ") + std::strerror(errno);
        for (int fd : {out[0], out[1], report[0], report[1]}) close(fd);
        return -1;
    }
    if (child == 0) {
        SetUpChild(out, report, parent, rights);
        return 0;
    }
    run.started = true;
    close(out[1]);
    close(report[1]);
    return child;
}

}  // namespace Detail

// Runs `body` in a forked child with the rights given, which reports with ReportToParent;
// its exit code is 0 when the body returned, 2 when it threw (the exception's text is in
// the output), 125 when the rights could not be dropped.
inline ChildRun RunInChild(const std::function<void()>& body, Rights rights = Rights::User, double timeoutS = 600) {
    ChildRun run;
    FixedWorkUnitsPerMs();  // calibrated here, before the fork, for the child too
    int out[2], report[2];
    if (!Detail::Pipes(out, report, run)) return run;
    const pid_t child = Detail::ForkChild(out, report, run, rights);
    if (child < 0) return run;
    if (child == 0) {
        ChildReportFd() = report[1];
        int code = 0;
        try {
            body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the child's work threw: %s\n", e.what());
            code = 2;
        } catch (...) {
            std::fprintf(stderr, "the child's work threw\n");
            code = 2;
        }
        std::fflush(nullptr);
        _exit(code);
    }
    Detail::Collect(run, child, out[0], report[0], timeoutS);
    return run;
}

// Runs this program (/proc/self/exe) again in a child process with the arguments given
// and the rights given; the child finds OV_CHILD_REPORT_FD (InChildRun, ReportToParent),
// OV_CHILD_RIGHTS ("user" or "kept": InUserChild) and OV_FIXED_WORK_RATE in its
// environment, beside `environment` ("NAME=value"; "NAME=" removes NAME) and the parent's.
inline ChildRun RunProgramInChild(const std::vector<std::string>& arguments, Rights rights = Rights::User,
                                  double timeoutS = 600, const std::vector<std::string>& environment = {}) {
    ChildRun run;
    char exe[4096];
    const ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (length <= 0) {
        run.error = "cannot read /proc/self/exe";
        return run;
    }
    exe[length] = '\0';
    int out[2], report[2];
    if (!Detail::Pipes(out, report, run)) return run;
    // Everything the child needs is made before the fork.
    std::vector<std::string> args = {exe};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<std::string> given = environment;
    given.push_back(std::string(kChildReportVariable) + "=" + std::to_string(report[1]));
    given.push_back(std::string(kChildRightsVariable) + "=" + (rights == Rights::User ? "user" : "kept"));
    given.push_back(std::string(kFixedWorkRateVariable) + "=" + FixedWorkRateText());
    const auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& g : given) replaced = replaced || nameOf(g) == nameOf(entry);
        if (!replaced) env.push_back(entry);
    }
    for (const std::string& g : given) {
        if (g.size() > nameOf(g).size() + 1) env.push_back(g);
    }
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t child = Detail::ForkChild(out, report, run, rights);
    if (child < 0) return run;
    if (child == 0) {
        execve("/proc/self/exe", argv.data(), envp.data());  // this program even where its file was replaced
        const char* failed = "exec failed\n";
        const ssize_t n = write(STDERR_FILENO, failed, std::strlen(failed));
        (void)n;
        _exit(127);
    }
    Detail::Collect(run, child, out[0], report[0], timeoutS);
    return run;
}

}  // namespace Orvix::Test
