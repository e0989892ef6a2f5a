// The processors the program may use: the CPU quotas of control groups read from made-up
// trees (version 2, version 1, a parent's quota, bad files), OpenCV's thread count brought
// down to them. The thread-scheduling helpers: a thread's id is among the process's, its
// nice value can be raised and read back (its chosen time slice kept), and whether a thread
// may come back from a raised nice value is answered by trying it.
#include "platform/Processors.h"
#include "platform/RoadWork.h"

#include <gtest/gtest.h>
#include <opencv2/core/utility.hpp>

#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace Orvix {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the test output folder holding the given files (path: text).
std::string MakeTree(const std::string& name, const std::map<std::string, std::string>& files) {
    const fs::path root = fs::path(OV_TEST_OUTPUT_DIR) / "processors" / name;
    fs::remove_all(root);
    fs::create_directories(root);
    for (const auto& [path, text] : files) {
        const fs::path file = root / path;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    return root.string();
}

TEST(ProcessorsTest, CgroupQuotasGiveProcessorsRoundedUpTheTightestAlongThePath) {
    using V = CgroupVersion;
    struct Case {
        const char* name;
        V version;
        std::map<std::string, std::string> files;
        std::string path;
        int processors;
    };
    const Case cases[] = {
        {"no file", V::V2, {}, "/", 0},
        {"no quota", V::V2, {{"cpu.max", "max 100000\n"}}, "/", 0},
        {"two", V::V2, {{"cpu.max", "200000 100000\n"}}, "/", 2},
        {"one and a half", V::V2, {{"cpu.max", "150000 100000\n"}}, "/", 2},
        {"less than one", V::V2, {{"cpu.max", "20000 100000\n"}}, "/", 1},
        {"in a group", V::V2, {{"a/b/cpu.max", "300000 100000\n"}}, "/a/b", 3},
        {"a parent tighter", V::V2, {{"a/cpu.max", "100000 100000"}, {"a/b/cpu.max", "400000 100000"}}, "/a/b/", 1},
        {"the child tighter", V::V2, {{"a/cpu.max", "400000 100000"}, {"a/b/cpu.max", "200000 100000"}}, "/a/b", 2},
        {"the top binds", V::V2, {{"cpu.max", "250000 100000"}, {"a/b/cpu.max", "max 100000"}}, "/a/b", 3},
        {"a sibling does not", V::V2, {{"a/c/cpu.max", "100000 100000"}}, "/a/b", 0},
        {"words", V::V2, {{"cpu.max", "two 100000"}}, "/", 0},
        {"no period", V::V2, {{"cpu.max", "200000"}}, "/", 0},
        {"a zero period", V::V2, {{"cpu.max", "200000 0"}}, "/", 0},
        {"a negative quota", V::V2, {{"cpu.max", "-200000 100000"}}, "/", 0},
        {"more after", V::V2, {{"cpu.max", "200000 100000 5"}}, "/", 0},
        {"a number cut", V::V2, {{"cpu.max", "200000x 100000"}}, "/", 0},
        {"too large", V::V2, {{"cpu.max", "99999999999999999999 100000"}}, "/", 0},
        {"the largest", V::V2, {{"cpu.max", "9223372036854775807 1"}}, "/", 2147483647},
        {"a bad child, a good parent", V::V2, {{"cpu.max", "200000 100000"}, {"a/cpu.max", "?"}}, "/a", 2},
        {"version 1 files read as 2", V::V2, {{"cpu.cfs_quota_us", "100000"}, {"cpu.cfs_period_us", "100000"}}, "/", 0},
        {"v1 two", V::V1, {{"cpu.cfs_quota_us", "200000\n"}, {"cpu.cfs_period_us", "100000\n"}}, "/", 2},
        {"v1 one and a half", V::V1, {{"cpu.cfs_quota_us", "75000\n"}, {"cpu.cfs_period_us", "50000\n"}}, "/", 2},
        {"v1 no quota", V::V1, {{"cpu.cfs_quota_us", "-1\n"}, {"cpu.cfs_period_us", "100000\n"}}, "/", 0},
        {"v1 no period", V::V1, {{"cpu.cfs_quota_us", "200000\n"}}, "/", 0},
        {"v1 a parent tighter",
         V::V1,
         {{"d/cpu.cfs_quota_us", "100000"}, {"d/cpu.cfs_period_us", "100000"}, {"d/e/cpu.cfs_quota_us", "-1"},
          {"d/e/cpu.cfs_period_us", "100000"}},
         "/d/e",
         1},
        {"version 2 files read as 1", V::V1, {{"cpu.max", "200000 100000"}}, "/", 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string root = MakeTree("quota" + std::to_string(n++), c.files);
        EXPECT_EQ(CgroupQuotaProcessors(c.version, root, c.path), c.processors) << c.name;
    }
    EXPECT_EQ(CgroupQuotaProcessors(V::V2, MakeTree("absent", {}) + "/none", "/"), 0) << "no hierarchy there";
}

// The process's groups and the mounts of their hierarchies as the system lists them: a
// container's own namespace (version 2), a hybrid host with version 1's cpu controller
// holding the container's group below the mount's top, a mount point with a blank.
TEST(ProcessorsTest, TheProcesssGroupsAreFoundThroughItsMounts) {
    const std::string v2Mount = "35 24 0:30 / /sys/fs/cgroup rw,nosuid,nodev shared:9 - cgroup2 cgroup2 rw,nsdelegate\n";
    const std::string hybridMounts =
        "31 22 0:28 / /sys/fs/cgroup ro - tmpfs tmpfs ro,mode=755\n"
        "32 31 0:29 /docker/abc /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n"
        "34 31 0:31 /docker/abc /sys/fs/cgroup/cpuset rw - cgroup cgroup rw,cpuset\n"
        "41 31 0:38 / /sys/fs/cgroup/unified rw - cgroup2 cgroup2 rw\n";
    const std::string hybridGroups = "4:cpu,cpuacct:/docker/abc\n3:cpuset:/docker/abc\n1:name=systemd:/\n0::/\n";
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        int processors;
    };
    const Case cases[] = {
        {"nothing to read", {}, 0},
        {"a container's namespace",
         {{"proc/self/cgroup", "0::/\n"}, {"proc/self/mountinfo", v2Mount}, {"sys/fs/cgroup/cpu.max", "200000 100000\n"}},
         2},
        {"a group and its parent",
         {{"proc/self/cgroup", "0::/user.slice/app.scope\n"},
          {"proc/self/mountinfo", v2Mount},
          {"sys/fs/cgroup/user.slice/cpu.max", "300000 100000"},
          {"sys/fs/cgroup/user.slice/app.scope/cpu.max", "max 100000"}},
         3},
        {"no mount of the hierarchy",
         {{"proc/self/cgroup", "0::/\n"}, {"proc/self/mountinfo", ""}, {"sys/fs/cgroup/cpu.max", "200000 100000"}},
         0},
        {"version 1 below the mount's top",
         {{"proc/self/cgroup", hybridGroups},
          {"proc/self/mountinfo", hybridMounts},
          {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "150000"},
          {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000"},
          {"sys/fs/cgroup/cpuset/cpu.cfs_quota_us", "100000"},
          {"sys/fs/cgroup/cpuset/cpu.cfs_period_us", "100000"}},
         2},
        {"both versions: the tighter",
         {{"proc/self/cgroup", hybridGroups},
          {"proc/self/mountinfo", hybridMounts},
          {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "400000"},
          {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000"},
          {"sys/fs/cgroup/unified/cpu.max", "300000 100000"}},
         3},
        {"a group outside the mount's top: the top's quota is not its own",
         {{"proc/self/cgroup", "4:cpu,cpuacct:/other/xyz\n"},
          {"proc/self/mountinfo", hybridMounts},
          {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "100000"},
          {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000"}},
         0},
        {"a group whose name only begins as the mount's top",
         {{"proc/self/cgroup", "4:cpu,cpuacct:/docker/abcdef\n"},
          {"proc/self/mountinfo", hybridMounts},
          {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "100000"},
          {"sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000"}},
         0},
        {"a blank in the mount point",
         {{"proc/self/cgroup", "0::/\n"},
          {"proc/self/mountinfo", "35 24 0:30 / /my\\040groups rw - cgroup2 cgroup2 rw\n"},
          {"my groups/cpu.max", "100000 100000"}},
         1},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string root = MakeTree("system" + std::to_string(n++), c.files);
        EXPECT_EQ(QuotaProcessorsUnder(root), c.processors) << c.name;
    }
}

// The usable processors are the fewer of the affinity's and the quota's.
TEST(ProcessorsTest, UsableProcessorsAreTheFewerOfTheAffinityAndTheQuota) {
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    const int quota = QuotaProcessors();
    EXPECT_EQ(UsableProcessors(), quota > 0 ? std::min(quota, CPU_COUNT(&set)) : CPU_COUNT(&set));
}

// OpenCV's thread count comes down to the usable processors, unless the user chose it.
TEST(ProcessorsTest, AnalysisThreadsComeDownToTheUsableProcessorsUnlessChosen) {
    const int before = cv::getNumThreads();
    const char* chosen = std::getenv("OPENCV_FOR_THREADS_NUM");
    const std::string saved = chosen ? chosen : "";
    cpu_set_t allowed, one;
    CPU_ZERO(&allowed);
    CPU_ZERO(&one);
    ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    int first = 0;
    while (!CPU_ISSET(first, &allowed)) ++first;
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);  // this thread only
    const int usable = UsableProcessors();
    EXPECT_EQ(usable, 1);
    unsetenv("OPENCV_FOR_THREADS_NUM");
    cv::setNumThreads(usable + 1);
    EXPECT_EQ(MatchAnalysisThreadsToUsableProcessors(), usable);
    EXPECT_EQ(cv::getNumThreads(), usable);
    EXPECT_EQ(MatchAnalysisThreadsToUsableProcessors(), 0) << "already there";
    cv::setNumThreads(usable + 1);
    setenv("OPENCV_FOR_THREADS_NUM", "2", 1);
    EXPECT_EQ(MatchAnalysisThreadsToUsableProcessors(), 0);
    EXPECT_EQ(cv::getNumThreads(), usable + 1);
    if (chosen) setenv("OPENCV_FOR_THREADS_NUM", saved.c_str(), 1);
    else unsetenv("OPENCV_FOR_THREADS_NUM");
    cv::setNumThreads(before);
    ASSERT_EQ(sched_setaffinity(0, sizeof(allowed), &allowed), 0);
}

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
}

// A thread put in the batch class at its nice value keeps the value and can come back to the
// normal class, without privileges (the caller's class stays).
TEST(ProcessorsTest, AThreadMovesToTheBatchClassAndBack) {
    const int mine = getpriority(PRIO_PROCESS, 0);
    const int lowered = std::min(mine + 6, 19);
    int batch = -1, normal = -1, nice = -100;
    std::thread other([&] {
        ScheduleThisThread(lowered, 100000, true);
        batch = ThreadPolicy(CurrentThreadId());
        ThreadNice(CurrentThreadId(), &nice);
        ScheduleThisThread(lowered, 100000, false);
        normal = ThreadPolicy(CurrentThreadId());
    });
    other.join();
    EXPECT_EQ(batch, SCHED_BATCH);
    EXPECT_EQ(nice, lowered);
    EXPECT_EQ(normal, SCHED_OTHER);
    EXPECT_EQ(ThreadPolicy(CurrentThreadId()), SCHED_OTHER);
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

namespace Orvix {
namespace {

// A listener hears the end of the road's work once, when its last scope ends (not when an
// inner one does), and no more once it is gone.
TEST(RoadWorkTest, TheLastScopesEndIsHeard) {
    int heard = 0;
    bool runningWhenHeard = true;
    {
        RoadWorkListener listener([&] {
            ++heard;
            runningWhenHeard = RoadWorkRunning();
        });
        {
            RoadWorkScope outer;
            {
                RoadWorkScope inner;
            }
            EXPECT_EQ(heard, 0) << "an inner scope's end is not the road's";
            EXPECT_TRUE(RoadWorkRunning());
        }
        EXPECT_EQ(heard, 1);
        EXPECT_FALSE(runningWhenHeard);
    }
    {
        RoadWorkScope again;
    }
    EXPECT_EQ(heard, 1) << "a listener that is gone hears nothing";
}

}  // namespace
}  // namespace Orvix
