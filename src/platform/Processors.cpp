#include "platform/Processors.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

namespace Orvix {
namespace {

// The kernel's scheduling attributes (sched_setattr(2), sched_getattr(2); the C library
// has no wrapper).
struct SchedulingAttributes {
    uint32_t size;
    uint32_t policy;
    uint64_t flags;
    int32_t nice;
    uint32_t priority;
    uint64_t runtime;  // for the normal class: the thread's time slice in ns
    uint64_t deadline;
    uint64_t period;
};

}  // namespace

int UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(CPU_COUNT(&set), 1);
    return std::max(static_cast<int>(std::thread::hardware_concurrency()), 1);
}

void ScheduleThisThread(int nice, uint64_t sliceNs) {
    const long self = syscall(SYS_gettid);
#ifdef SYS_sched_setattr
    SchedulingAttributes attributes{};
    attributes.size = sizeof(attributes);
    attributes.policy = SCHED_OTHER;
    attributes.nice = nice;
    attributes.runtime = sliceNs;
    if (syscall(SYS_sched_setattr, self, &attributes, 0) == 0) return;
#else
    (void)sliceNs;
#endif
    setpriority(PRIO_PROCESS, static_cast<id_t>(self), nice);
}

uint64_t ThreadTimeSlice(long threadId) {
#ifdef SYS_sched_getattr
    SchedulingAttributes attributes{};
    if (syscall(SYS_sched_getattr, threadId, &attributes, sizeof(attributes), 0) == 0) return attributes.runtime;
#else
    (void)threadId;
#endif
    return 0;
}

long CurrentThreadId() { return syscall(SYS_gettid); }

std::vector<long> ProcessThreadIds() {
    std::vector<long> ids;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) return ids;
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && id > 0) ids.push_back(id);
    }
    closedir(dir);
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool ThreadNice(long threadId, int* nice) {
    errno = 0;
    const int value = getpriority(PRIO_PROCESS, static_cast<id_t>(threadId));
    if (errno != 0) return false;
    if (nice != nullptr) *nice = value;
    return true;
}

bool SetThreadNice(long threadId, int nice) {
    // setpriority changes the weight only: a time slice the thread chose stays.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) == 0;
}

bool ThreadNiceCanReturn(int lowered, int nice) {
    bool returned = false;
    std::thread probe([&] {
        const long self = CurrentThreadId();
        returned = SetThreadNice(self, lowered) && SetThreadNice(self, nice);
    });
    probe.join();
    return returned;
}

}  // namespace Orvix
