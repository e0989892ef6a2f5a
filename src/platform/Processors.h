#pragma once
// The processors this program may run on, and how the calling thread is scheduled on them.
#include <cstdint>
#include <vector>

namespace Orvix {

// Processors the calling thread may run on (its affinity: `taskset`, a container's
// processor set), at least 1; the machine's count when the affinity cannot be read.
int UsableProcessors();

// Puts the calling thread in the normal class at the given nice value (it may only be
// raised without privileges), with a time slice of sliceNs (0: the kernel's default) where
// the kernel lets a thread choose one (EEVDF; older kernels ignore it). Threads it starts
// afterwards inherit both.
void ScheduleThisThread(int nice, uint64_t sliceNs);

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
