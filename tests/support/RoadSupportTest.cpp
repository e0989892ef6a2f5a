// The helpers that run the live road as it runs on a desktop: the paint of fixed
// processor work takes longer in wall time beside a busy program on its processor (and
// takes the same processor time), a child run as a user really may not lower a nice value
// (forked, and this program run again), busy programs are pinned where asked and end with
// their scope, and the load of other programs is seen without this process's own.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/BusyPrograms.h"
#include "support/ChildTest.h"
#include "support/FixedWork.h"
#include "support/OtherLoad.h"
#include "support/RoadSchedule.h"
#include "support/TimeBounds.h"
#include "support/UserProcess.h"

namespace {

using namespace Orvix::Test;


TEST(FixedWorkPaint, TakesLongerBesideABusyProgramForTheSameProcessorTime) {
    const ProcessorScope scope(1);
    if (!scope.Confined()) GTEST_SKIP() << scope.Reason();
    FixedWorkUnitsPerMs();
    // Paints alone and beside a busy program on the same processor by turns (the program
    // stopped and let go on), so that both meet the same other load of the machine; and
    // the same with paints timed by the wall clock.
    PaintTimes alone, beside, wallClockBeside;
    BusyPrograms busy(AffinityProcessors(1));
    ASSERT_TRUE(busy.Started()) << busy.Reason();
    for (int i = 0; i < 12; ++i) {
        busy.Pause();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        alone.Add(PaintFixedWork(20.0));
        busy.Resume();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        beside.Add(PaintFixedWork(20.0));
        if (i % 3 == 0) wallClockBeside.Add(RoadPaint(PaintKind::WallClock, 20.0));
    }
    busy.Stop();
    const double cpuAlone = alone.MeanMs() * alone.CpuShare(), cpuBeside = beside.MeanMs() * beside.CpuShare();
    // The same work: the same processor time, whoever else runs.
    EXPECT_GT(cpuBeside, 0.75 * cpuAlone);
    EXPECT_LT(cpuBeside, 1.33 * cpuAlone);
    if (!kTimeBoundsChecked) return;
    // A program of the same nice value on the processor takes half of it, more where other
    // programs run there too: the paint had at most about half.
    EXPECT_LT(beside.CpuShare(), 0.6);
    // A paint timed by the wall clock had as little of the processor but took no longer.
    EXPECT_LT(wallClockBeside.CpuShare(), 0.6);
    EXPECT_LT(wallClockBeside.MeanMs(), 0.8 * beside.MeanMs());
    // Twice as long on an otherwise quiet processor; beside n other programs that keep it
    // busy, (n + 2) / (n + 1) as long.
    if (alone.CpuShare() < 0.5) {
        GTEST_SKIP() << "the stretch is not checked: other programs took " << 1 - alone.CpuShare()
                     << " of the processor from the paints alone";
    }
    const Stretch s = StretchOf(beside, alone);
    EXPECT_GT(s.mean, 1.25) << "alone " << alone.MeanMs() << " ms, beside " << beside.MeanMs() << " ms";
    // The slowest paints alone are those other programs slowed most: where they took a
    // fifth of the processor or more, or slowed the slowest paints alone by a fifth (other
    // programs that came in bursts), the slowest alone may be as slow as the slowest beside.
    if (alone.CpuShare() >= 0.8 && alone.PercentileMs(95) <= 1.2 * alone.PercentileMs(50)) {
        EXPECT_GT(s.p95, 1.1) << "alone " << alone.PercentileMs(95) << " ms, beside " << beside.PercentileMs(95) << " ms";
    }
}

TEST(FixedWorkPaint, PercentilesAndStretchOfKnownTimes) {
    PaintTimes off, on;
    for (int i = 1; i <= 20; ++i) {
        off.Add(PaintTime{10.0, 10.0});
        on.Add(PaintTime{static_cast<double>(i), 5.0});  // 1 .. 20 ms
    }
    EXPECT_DOUBLE_EQ(on.PercentileMs(95), 19.0);
    EXPECT_DOUBLE_EQ(on.PercentileMs(100), 20.0);
    EXPECT_DOUBLE_EQ(on.PercentileMs(50), 10.0);
    EXPECT_DOUBLE_EQ(on.MeanMs(), 10.5);
    const Stretch s = StretchOf(on, off);
    EXPECT_DOUBLE_EQ(s.mean, 1.05);
    EXPECT_DOUBLE_EQ(s.p95, 1.9);
    EXPECT_NEAR(on.CpuShare(), 100.0 / 210.0, 1e-12);
    EXPECT_EQ(StretchOf(on, PaintTimes()).mean, 0.0);
}

// What a child says of its rights: whether it holds CAP_SYS_NICE (effective, and in the
// bounding set), its RLIMIT_NICE, and whether a nice value raised by one may come back.
void ReportRights() {
    ReportToParent("cap_sys_nice", HoldsCapability(CAP_SYS_NICE) ? 1 : 0);
    ReportToParent("bounding_sys_nice", prctl(PR_CAPBSET_READ, CAP_SYS_NICE, 0, 0, 0) == 1 ? 1 : 0);
    rlimit limit{};
    getrlimit(RLIMIT_NICE, &limit);
    ReportToParent("rlimit_nice_max", static_cast<double>(limit.rlim_max));
    errno = 0;
    const int before = getpriority(PRIO_PROCESS, 0);
    ReportToParent("raised", nice(1) != -1 || errno == 0 ? 1 : 0);
    ReportToParent("lowered_back", setpriority(PRIO_PROCESS, 0, before) == 0 ? 1 : 0);
    ReportToParent("lowered_errno", errno);
}

// Root (CAP_SYS_NICE) keeps the right with Rights::Kept; without it the kept case is left out.
struct RightsCase {
    const char* name;
    Rights rights;
};
const RightsCase kRightsCases[] = {{"user", Rights::User}, {"kept", Rights::Kept}};

void ExpectRights(const ChildRun& run, Rights rights, bool parentMayLower) {
    ASSERT_TRUE(run.Ok()) << run.Describe();
    EXPECT_EQ(run.Value("raised"), 1);
    if (rights == Rights::User) {
        EXPECT_EQ(run.Value("cap_sys_nice"), 0);
        EXPECT_EQ(run.Value("bounding_sys_nice"), 0);
        EXPECT_EQ(run.Value("rlimit_nice_max"), 0);
        EXPECT_EQ(run.Value("lowered_back"), 0) << "a user may not lower a nice value";
        EXPECT_TRUE(run.Value("lowered_errno") == EACCES || run.Value("lowered_errno") == EPERM);
    } else if (parentMayLower) {
        EXPECT_EQ(run.Value("lowered_back"), 1);
    }
}

bool ThisProcessMayLowerNice() {
    return HoldsCapability(CAP_SYS_NICE);
}

TEST(ChildRuns, ForkedChildAsUserMayNotLowerItsNiceValue) {
    for (const RightsCase& c : kRightsCases) {
        SCOPED_TRACE(c.name);
        ExpectRights(RunInChild(ReportRights, c.rights, 60), c.rights, ThisProcessMayLowerNice());
    }
}

// The same in this program run again (exec): root would get its capabilities back from an
// exec unless the bounding and inheritable sets lose CAP_SYS_NICE too.
TEST(ChildRuns, ProgramRunAgainAsUserMayNotLowerItsNiceValue) {
    if (InChildRun()) {
        ReportToParent("user_child", InUserChild() ? 1 : 0);
        ReportToParent("fixed_work_rate", FixedWorkUnitsPerMs());
        ReportRights();
        return;
    }
    for (const RightsCase& c : kRightsCases) {
        SCOPED_TRACE(c.name);
        const ChildRun run = RunThisTestInChild(c.rights, 120);
        ExpectRights(run, c.rights, ThisProcessMayLowerNice());
        EXPECT_EQ(run.Value("user_child"), c.rights == Rights::User ? 1 : 0);
        EXPECT_DOUBLE_EQ(run.Value("fixed_work_rate"), std::stod(FixedWorkRateText())) << "the parent's calibration";
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
    }
}

// A child run's failures reach the parent: a child that fails a check, one that throws, one
// that dies by a signal, one that outlives its time.
TEST(ChildRuns, FailuresAndHangsOfTheChildAreReported) {
    const ChildRun threw = RunInChild([] { throw std::runtime_error("no network"); }, Rights::User, 60);
    EXPECT_EQ(threw.exitCode, 2);
    EXPECT_NE(threw.output.find("no network"), std::string::npos);
    const ChildRun killed = RunInChild([] { raise(SIGKILL); }, Rights::User, 60);
    EXPECT_EQ(killed.signal, SIGKILL);
    EXPECT_FALSE(killed.Ok());
    const ChildRun hung = RunInChild([] { pause(); }, Rights::User, 0.3);
    EXPECT_TRUE(hung.timedOut);
    EXPECT_FALSE(hung.Ok());
    const ChildRun fine = RunInChild([] { ReportToParent("answer", 42); std::printf("said\n"); }, Rights::User, 60);
    EXPECT_TRUE(fine.Ok()) << fine.Describe();
    EXPECT_EQ(fine.Value("answer"), 42);
    EXPECT_EQ(fine.output, "said\n");
    EXPECT_FALSE(fine.Has("question"));
}

bool Alive(pid_t pid) { return kill(pid, 0) == 0; }

// Busy programs run on the processors asked for, each on one, and end with their scope.
TEST(BusyPrograms, EachRunsOnItsProcessorUntilTheScopeEnds) {
    const std::vector<int> processors = AffinityProcessors(2);
    std::vector<pid_t> pids;
    {
        const BusyPrograms busy(processors, 2);
        ASSERT_TRUE(busy.Started()) << busy.Reason();
        ASSERT_EQ(busy.Count(), 2 * static_cast<int>(processors.size()));
        pids = busy.Pids();
        for (int k = 0; k < busy.Count(); ++k) {
            cpu_set_t set;
            CPU_ZERO(&set);
            ASSERT_EQ(sched_getaffinity(pids[k], sizeof(set), &set), 0);
            EXPECT_EQ(CPU_COUNT(&set), 1);
            EXPECT_TRUE(CPU_ISSET(processors[k / 2], &set)) << "program " << k;
            EXPECT_TRUE(Alive(pids[k]));
        }
    }
    for (pid_t pid : pids) EXPECT_FALSE(Alive(pid)) << pid;
}

// A call's hold is measured from the later of the next tick and its start; its own part
// leaves out the time other programs kept its thread waiting, as far as that wait fell
// past the tick.
TEST(HeldFrames, OwnPartLeavesOutTheWaitThatFellPastTheTick) {
    using Clock = std::chrono::steady_clock;
    struct Case {
        double startMs;     // the call's start, against the tick
        double durationMs;  // its wall time
        double waitedMs;    // kept from the processor meanwhile
        double heldMs, ownMs;
    } cases[] = {
        {-5, 3, 0, 0, 0},    // returned before the tick
        {-5, 10, 0, 5, 5},   // its work ran 5 ms past the tick
        {-5, 10, 4, 5, 1},   // of which 4 waiting for the processor
        {-5, 10, 8, 5, 0},   // a wait longer than the hold
        {2, 6, 0, 6, 6},     // started after the tick: all of it holds
        {2, 6, 6, 6, 0},     // all of it waiting
        {-5, 20, 0, 15, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.startMs << ", " << c.durationMs << " ms, waited " << c.waitedMs);
        const auto at = [](double ms) {
            return Clock::time_point() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
        };
        const Clock::time_point tick = at(1000);
        HeldFrames held;
        held.Add(at(1000 + c.startMs), tick, at(1000 + c.startMs + c.durationMs), c.waitedMs);
        EXPECT_NEAR(held.longestMs, c.heldMs, 1e-6);
        EXPECT_NEAR(held.longestOwnMs, c.ownMs, 1e-6);
        EXPECT_EQ(held.over2Ms, c.heldMs > 2 ? 1 : 0);
    }
}

// The kernel's count of the time a thread waited for its processor: beside a busy program on
// its only processor, work of 60 ms of processor time waits about as long again.
TEST(ThreadRunDelay, GrowsBesideABusyProgramOnTheOnlyProcessor) {
    if (ThreadRunDelayMs() < 0) GTEST_SKIP() << "the kernel keeps no scheduling statistics (/proc/thread-self/schedstat)";
    const ProcessorScope scope(1);
    std::string skipped;
    if (!scope.Confined(&skipped)) GTEST_SKIP() << skipped;
    const BusyPrograms busy(AffinityProcessors());
    ASSERT_TRUE(busy.Started()) << busy.Reason();
    const double before = ThreadRunDelayMs();
    WorkForCpuMs(60.0);
    const double waited = ThreadRunDelayMs() - before;
    EXPECT_GT(waited, 30.0) << "waited " << waited << " ms for the processor";
}

// A scope takes processors that no program keeps busy, unless asked for the first ones; the
// affinity is whole again after it.
TEST(ProcessorScope, LeavesOutAProcessorABusyProgramKeeps) {
    const std::vector<int> all = AffinityProcessors();
    if (all.size() < 3) GTEST_SKIP() << "needs 3 processors in the affinity, it holds " << all.size();
    const BusyPrograms busy(std::vector<int>{all[0]});
    ASSERT_TRUE(busy.Started()) << busy.Reason();
    const std::vector<double> load = OtherLoad::EachBusyOver(all, std::chrono::milliseconds(300));
    ASSERT_EQ(load.size(), all.size()) << "/proc/stat unreadable";
    const long idle = std::count_if(load.begin() + 1, load.end(), [](double b) { return b < 0.5; });
    if (idle < 2) GTEST_SKIP() << "a busy machine: only " << idle << " other processors are mostly idle";
    {
        const ProcessorScope scope(2);
        ASSERT_TRUE(scope.Confined()) << scope.Reason();
        const std::vector<int> taken = AffinityProcessors();
        EXPECT_EQ(taken.size(), 2u);
        EXPECT_EQ(std::count(taken.begin(), taken.end(), all[0]), 0) << "the busy processor " << all[0] << " taken";
    }
    {
        const ProcessorScope scope(1, ProcessorPick::First);
        ASSERT_TRUE(scope.Confined()) << scope.Reason();
        EXPECT_EQ(AffinityProcessors(), std::vector<int>{all[0]});
    }
    EXPECT_EQ(AffinityProcessors(), all);
}

// Others' load: one busy program on a processor is about one processor's worth; this
// process keeping the processor busy itself is not counted.
TEST(OtherLoad, SeesOtherProgramsAndNotThisProcess) {
    const ProcessorScope scope(1);
    if (!scope.Confined()) GTEST_SKIP() << scope.Reason();
    const std::vector<int> processor = AffinityProcessors(1);
    {
        // This thread alone keeps the processor busy: what others had and what it had make
        // at most the processor.
        const OtherLoad load(processor);
        const double wall0 = WallMs(), cpu0 = ThreadCpuMs();
        while (WallMs() - wall0 < 600) FixedWorkUnits(50);
        const double mine = (ThreadCpuMs() - cpu0) / (WallMs() - wall0);
        const double others = load.Processors();
        ASSERT_GE(others, 0) << "/proc/stat unreadable";
        EXPECT_LT(others + mine, 1.1) << "others " << others << ", this thread " << mine;
    }
    {
        const BusyPrograms busy(processor);
        const double others = OtherLoad::ProcessorsOver(processor, std::chrono::milliseconds(600));
        EXPECT_GT(others, 0.8);
        EXPECT_LT(others, 1.1);
    }
    // Processors that are not this thread's are read too (the whole affinity).
    const std::vector<int> all = AffinityProcessors();
    OtherLoad load(all);
    EXPECT_GE(load.Processors(), 0);
    EXPECT_EQ(load.ProcessorNumbers().size(), all.size());
}

}  // namespace
