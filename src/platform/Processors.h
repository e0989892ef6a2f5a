#pragma once
// The processors this program may run on, and how the calling thread is scheduled on them.
#include <cstdint>
#include <string>
#include <vector>

namespace Orvix {

// Processors the calling thread may use: the fewer of those it may run on (its affinity:
// `taskset`, a container's processor set) and those a CPU quota grants the process (a
// container's `--cpus`, QuotaProcessors()); at least 1. The machine's count stands for the
// affinity when that cannot be read.
int UsableProcessors();

// The processors the CPU quotas of this process's control groups grant (QuotaProcessors
// below on the process's own groups), 0 when no quota limits it.
int QuotaProcessors();

// The same read from a tree standing for the system's root: root + "/proc/self/cgroup"
// names the process's groups, root + "/proc/self/mountinfo" where their hierarchies are
// mounted, and their folders are read under root + the mount point.
int QuotaProcessorsUnder(const std::string& root);

enum class CgroupVersion { V1, V2 };
// The processors the CPU quotas of the control group `path` ("/" the hierarchy's top) and
// of its parents grant, in the hierarchy mounted at `folder`: the tightest of them (a
// parent's quota binds its children), quota / period rounded up, at least 1; 0 when none
// of them has a quota. Version 2 reads cpu.max ("200000 100000"; "max 100000": no quota),
// version 1 cpu.cfs_quota_us (-1: no quota) over cpu.cfs_period_us. A file that is missing
// or does not read as such is passed over.
int CgroupQuotaProcessors(CgroupVersion version, const std::string& folder, const std::string& path);

// OpenCV's thread count (the analysis's parallel loops) brought down to UsableProcessors()
// when it is larger (OpenCV follows the affinity but not a CPU quota), unless the user
// chose it (OPENCV_FOR_THREADS_NUM). Call at the start of the program, before OpenCV runs
// anything; returns the count set, or 0 when nothing was changed.
int MatchAnalysisThreadsToUsableProcessors();

// Puts the calling thread in the normal class at the given nice value (it may only be
// raised without privileges), with a time slice of sliceNs (0: the kernel's default) where
// the kernel lets a thread choose one (EEVDF; older kernels ignore it). Threads it starts
// afterwards inherit both. batch: in the batch class instead (SCHED_BATCH, the same weights),
// whose threads never take the processor from a running thread when they wake, only at the
// scheduler's tick (a thread may move between the two classes without privileges).
void ScheduleThisThread(int nice, uint64_t sliceNs, bool batch = false);

// The scheduling class of a thread (SCHED_OTHER, SCHED_BATCH, ...), or -1 where it is unknown.
int ThreadPolicy(long threadId);

// The time slice of a thread of the normal class as the kernel reports it (the default one
// unless the thread chose one), or 0 where the kernel does not report it.
uint64_t ThreadTimeSlice(long threadId);

// The calling thread's id (as the kernel numbers threads).
long CurrentThreadId();
// The ids of this process's threads (empty when they cannot be listed).
std::vector<long> ProcessThreadIds();
// The nice value of a thread of this process; false when it cannot be read.
bool ThreadNice(long threadId, int* nice);
// Sets the nice value of a thread of this process, keeping its time slice; false when
// refused. Raising it is always allowed; lowering it needs the right to (CAP_SYS_NICE, or
// an RLIMIT_NICE that reaches the value).
bool SetThreadNice(long threadId, int nice);
// Whether a thread started by the calling one, once at nice `lowered`, may go back to
// `nice`: a probe thread tries it.
bool ThreadNiceCanReturn(int lowered, int nice);

}  // namespace Orvix
