#pragma once
// The processors this program may run on, and how the calling thread is scheduled on them.
#include <cstdint>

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

}  // namespace Orvix
