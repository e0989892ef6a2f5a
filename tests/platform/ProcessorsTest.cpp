// The thread-scheduling helpers: a thread's id is among the process's, its nice value can be
// raised and read back (its chosen time slice kept), and whether a thread may come back
// from a raised nice value is answered by trying it.
#include "platform/Processors.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

namespace Orvix {
namespace {

TEST(ProcessorsTest, ThreadsAreListedAndTheirNiceSetAndRead) {
    const int mine = getpriority(PRIO_PROCESS, 0);
    if (mine >= 19) GTEST_SKIP() << "the suite runs at nice 19: no thread can be niced below it";
    const int lowered = std::min(mine + 5, 19);
    std::atomic<long> id{0};
    std::atomic<bool> done{false};
    std::atomic<int> seen{-100};
    std::thread other([&] {
        ScheduleThisThread(mine, 100000);
        id = CurrentThreadId();
        while (!done) std::this_thread::yield();
        seen = getpriority(PRIO_PROCESS, 0);
    });
    while (id == 0) std::this_thread::yield();
    const std::vector<long> ids = ProcessThreadIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), CurrentThreadId()), ids.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), id.load()), ids.end());
    const uint64_t slice = ThreadTimeSlice(id);
    ASSERT_TRUE(SetThreadNice(id, lowered));
    int nice = -100;
    ASSERT_TRUE(ThreadNice(id, &nice));
    EXPECT_EQ(nice, lowered);
    EXPECT_EQ(ThreadTimeSlice(id), slice) << "the time slice the thread chose stays";
    done = true;
    other.join();
    EXPECT_EQ(seen.load(), lowered);
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), mine) << "the caller keeps its own";
    EXPECT_FALSE(ThreadNice(-1, &nice));
    EXPECT_FALSE(SetThreadNice(-1, mine));
}

// A probe thread tries the way back: allowed with a limit that reaches the value (or the
// capability), refused with an RLIMIT_NICE of 0 and no capability; the caller is unchanged.
TEST(ProcessorsTest, WhetherANiceValueCanReturnIsAnsweredByTrying) {
    const int mine = getpriority(PRIO_PROCESS, 0);
    if (mine >= 19) GTEST_SKIP() << "the suite runs at nice 19: no thread can be niced below it";
    const int lowered = std::min(mine + 10, 19);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NICE, &limit), 0);
    const rlim_t reach = static_cast<rlim_t>(20 - mine);  // RLIMIT_NICE n allows nice values down to 20 - n
    EXPECT_TRUE(ThreadNiceCanReturn(mine, mine)) << "no way back needed";
    if (limit.rlim_max >= reach) {
        const rlimit enough{reach, limit.rlim_max};
        ASSERT_EQ(setrlimit(RLIMIT_NICE, &enough), 0);
        EXPECT_TRUE(ThreadNiceCanReturn(lowered, mine));
    }
    // Without the capability (dropped by a thread for itself and the threads it starts) and
    // without a limit.
    const rlimit none{0, limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NICE, &none), 0);
    bool returned = true;
    std::thread unprivileged([&] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[2]{};
        if (syscall(SYS_capget, &header, caps) != 0) return;
        caps[CAP_SYS_NICE / 32].effective &= ~(1u << (CAP_SYS_NICE % 32));
        if (syscall(SYS_capset, &header, caps) != 0) return;
        returned = ThreadNiceCanReturn(lowered, mine);
    });
    unprivileged.join();
    ASSERT_EQ(setrlimit(RLIMIT_NICE, &limit), 0);
    EXPECT_FALSE(returned);
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), mine);
}

}  // namespace
}  // namespace Orvix
