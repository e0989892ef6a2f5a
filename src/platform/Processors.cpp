/*
 * Works out how many processors the process may use, from its affinity mask and its control
 * groups' CPU quotas, limits OpenCV's threads to that number, and reads or changes the scheduling
 * of single threads. The quota search goes from /proc/self/cgroup through the mount table to the
 * quota files of the group and its ancestors, and the tightest limit wins. In that search 0 means
 * no quota, so an unreadable file counts as no limit. The thread functions work on kernel thread
 * ids, not pthread handles.
 */
#include "platform/Processors.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <dirent.h>

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace Orvix {
namespace {

// The kernel's scheduling attributes (sched_setattr(2), sched_getattr(2); the C library
// has no wrapper).
struct SchedulingAttributes {
    // Order and widths are the kernel's, 48 bytes without padding, and size tells it which form of
    // the structure it gets. Fields must not be moved.
    uint32_t size;
    uint32_t policy;
    uint64_t flags;
    int32_t nice;
    uint32_t priority;
    uint64_t runtime;  // for the normal class: the thread's time slice in ns
    uint64_t deadline;
    uint64_t period;
};

// The whole text of a small file; false when it cannot be read.
bool ReadText(const std::string& path, std::string* text) {
    std::ifstream in(path);
    if (!in) return false;
    std::ostringstream out;
    out << in.rdbuf();
    *text = out.str();
    // An empty file counts as read and gives an empty text.
    return !in.bad();
}

// A whole decimal number (blanks around it allowed); false for anything else.
bool ParseNumber(const std::string& text, long long* value) {
    std::istringstream in(text);
    std::string word, rest;
    // A second word makes the text invalid, so "100000 5" is refused.
    if (!(in >> word) || (in >> rest)) return false;
    // strtoll sets errno only on failure, so an old value has to be cleared first.
    errno = 0;
    char* end = nullptr;
    const long long number = std::strtoll(word.c_str(), &end, 10);
    if (end == word.c_str() || *end != '\0' || errno == ERANGE) return false;
    *value = number;
    return true;
}

int ProcessorsOfQuota(long long quota, long long period) {
    if (quota <= 0 || period <= 0) return 0;
    // Rounds up, so that part of a processor counts as one: 150000 over 100000 gives 1 + 1 = 2,
    // and 50000 over 100000 gives 1.
    return static_cast<int>(std::min<long long>(quota / period + (quota % period != 0 ? 1 : 0), INT_MAX));
}

// The processors the quota files of one group folder grant, 0 for none.
int FolderQuotaProcessors(CgroupVersion version, const std::string& folder) {
    std::string text;
    if (version == CgroupVersion::V2) {
        if (!ReadText(folder + "/cpu.max", &text)) return 0;
        std::istringstream in(text);
        std::string quota, period, rest;
        // The file holds quota and period: "150000 100000" goes on to be parsed, "max 100000"
        // means no limit.
        if (!(in >> quota >> period) || (in >> rest) || quota == "max") return 0;
        long long q = 0, p = 0;
        if (!ParseNumber(quota, &q) || !ParseNumber(period, &p)) return 0;
        return ProcessorsOfQuota(q, p);
    }
    long long q = 0, p = 0;
    if (!ReadText(folder + "/cpu.cfs_quota_us", &text) || !ParseNumber(text, &q)) return 0;
    if (!ReadText(folder + "/cpu.cfs_period_us", &text) || !ParseNumber(text, &p)) return 0;
    return ProcessorsOfQuota(q, p);  // -1: no quota
}

std::vector<std::string> Split(const std::string& text, char separator) {
    // Empty parts between separators are kept, so "/a" gives "" and "a", but an empty text gives
    // an empty list. The version 2 test in QuotaProcessorsUnder relies on that.
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    return parts;
}

bool Contains(const std::vector<std::string>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// A path of /proc/self/mountinfo with its escapes (\040 a blank) undone.
std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A first digit of at most 3 keeps the value within a byte: \040 gives 0 * 64 + 4 * 8 + 0
        // = 32, a blank. A backslash without three such digits is copied as it stands.
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3' &&
            text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' && text[i + 3] <= '7') {
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 + (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The mounts of a group hierarchy: where it is mounted, and which of its groups is the
// mount's top.
struct HierarchyMount {
    std::string point, top;
};

std::vector<HierarchyMount> HierarchyMounts(const std::string& mountInfo, CgroupVersion version) {
    std::vector<HierarchyMount> mounts;
    for (const std::string& line : Split(mountInfo, '\n')) {
        std::istringstream in(line);
        std::vector<std::string> fields;
        for (std::string field; in >> field;) fields.push_back(field);
        // id parent major:minor top point options [optional fields] - type source super-options
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        // Optional fields vary in number, so the dash is the anchor: six fields must precede it
        // and three follow. In "30 25 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw" it has index
        // 6, with 4 fields left counting itself.
        if (fields.size() < 6 || dash - fields.begin() < 6 || fields.end() - dash < 4) continue;
        const std::string& type = dash[1];
        const bool cpu = Contains(Split(dash[3], ','), "cpu");
        // Version 2 has a single hierarchy, so the type is enough. Version 1 mounts controllers
        // separately, and only a mount with cpu among its options has the quota files.
        if (version == CgroupVersion::V2 ? type != "cgroup2" : type != "cgroup" || !cpu) continue;
        mounts.push_back({Unescape(fields[4]), Unescape(fields[3])});
    }
    return mounts;
}

// The group path below a mount whose top is `top`; false when the group lies outside it
// (the mount shows none of its folders: its quota cannot be read there).
bool PathBelow(const std::string& path, const std::string& top, std::string* below) {
    if (top == "/" || top.empty()) {
        *below = path;
        return true;
    }
    if (path == top) {
        *below = "/";
        return true;
    }
    // The slash test keeps to whole folder names: below top "/a/b", "/a/b/c" gives "/c" but
    // "/a/bc" is outside.
    if (path.size() > top.size() && path.compare(0, top.size(), top) == 0 && path[top.size()] == '/') {
        *below = path.substr(top.size());
        return true;
    }
    return false;
}

// A plain minimum would let 0, no quota, win: 0 and 3 give 3, while 2 and 3 give 2.
int Tighter(int a, int b) { return a == 0 ? b : b == 0 ? a : std::min(a, b); }

}  // namespace

// A quota on an ancestor also binds the groups below it, so the loop climbs to the mount's top:
// "/a/b" reads folder/a/b, folder/a and then folder itself.
int CgroupQuotaProcessors(CgroupVersion version, const std::string& folder, const std::string& path) {
    int tightest = 0;
    std::string group;
    for (const std::string& part : Split(path, '/')) {
        if (part.empty() || part == ".") continue;
        if (part == "..") return 0;  // not a path /proc/self/cgroup gives
        group += "/" + part;
    }
    for (;;) {
        tightest = Tighter(tightest, FolderQuotaProcessors(version, folder + group));
        if (group.empty()) return tightest;
        group.erase(group.rfind('/'));
    }
}

int QuotaProcessorsUnder(const std::string& root) {
    std::string groups, mountInfo;
    if (!ReadText(root + "/proc/self/cgroup", &groups) || !ReadText(root + "/proc/self/mountinfo", &mountInfo))
        return 0;
    int tightest = 0;
    for (const std::string& line : Split(groups, '\n')) {
        // hierarchy:controllers:path; version 2 is "0::path"
        const size_t first = line.find(':'), second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        // "4:cpu,cpuacct:/a" splits into hierarchy 4, controllers cpu and cpuacct, and path "/a".
        // Later colons stay in the path.
        const std::string hierarchy = line.substr(0, first), path = line.substr(second + 1);
        const std::vector<std::string> controllers = Split(line.substr(first + 1, second - first - 1), ',');
        if (path.empty() || path[0] != '/') continue;
        CgroupVersion version;
        if (hierarchy == "0" && controllers.empty()) version = CgroupVersion::V2;
        else if (Contains(controllers, "cpu")) version = CgroupVersion::V1;
        else continue;
        // A hierarchy can be mounted in several places, each showing a different part of it; every
        // mount that contains the group is consulted.
        for (const HierarchyMount& mount : HierarchyMounts(mountInfo, version)) {
            std::string below;
            if (PathBelow(path, mount.top, &below))
                tightest = Tighter(tightest, CgroupQuotaProcessors(version, root + mount.point, below));
        }
    }
    return tightest;
}

int QuotaProcessors() { return QuotaProcessorsUnder(""); }

int UsableProcessors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The call fails when the machine's mask is larger than cpu_set_t. The substitute may itself
    // be 0 for unknown, which the last line raises to 1.
    int count = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set)
                                                             : static_cast<int>(std::thread::hardware_concurrency());
    const int quota = QuotaProcessors();
    // A quota only lowers a known count: 4 allowed processors with a quota of 2 give 2, with a
    // quota of 6 they stay 4.
    if (quota > 0 && (count < 1 || quota < count)) count = quota;
    return std::max(count, 1);
}

int MatchAnalysisThreadsToUsableProcessors() {
    if (std::getenv("OPENCV_FOR_THREADS_NUM") != nullptr) return 0;
    const int count = UsableProcessors();
    // Threads are only ever reduced: 8 with 2 usable become 2, while 1 with 2 usable stays and
    // returns 0.
    if (cv::getNumThreads() <= count) return 0;
    cv::setNumThreads(count);
    return count;
}

// Tries one kernel call that sets policy, nice value and time slice together. If it is refused or
// not available, the older calls set policy and nice value and the slice is lost. Nothing reports
// a failure to the caller.
void ScheduleThisThread(int nice, uint64_t sliceNs, bool batch) {
    const long self = syscall(SYS_gettid);
#ifdef SYS_sched_setattr
    SchedulingAttributes attributes{};
    attributes.size = sizeof(attributes);
    attributes.policy = batch ? SCHED_BATCH : SCHED_OTHER;
    attributes.nice = nice;
    attributes.runtime = sliceNs;
    if (syscall(SYS_sched_setattr, self, &attributes, 0) == 0) return;
#else
    (void)sliceNs;
#endif
    // The normal and batch policies accept only priority 0.
    const sched_param none{};
    sched_setscheduler(0, batch ? SCHED_BATCH : SCHED_OTHER, &none);
    // On Linux a thread id here changes that one thread, not the whole process.
    setpriority(PRIO_PROCESS, static_cast<id_t>(self), nice);
}

// Gives -1 when the thread cannot be queried.
int ThreadPolicy(long threadId) { return sched_getscheduler(static_cast<pid_t>(threadId)); }

uint64_t ThreadTimeSlice(long threadId) {
#ifdef SYS_sched_getattr
    SchedulingAttributes attributes{};
    // A refused call ends in 0 as well.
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
        // Drops "." and "..". Threads may start or end during the listing, so an id can be out of
        // date by the time it is used.
        if (end != entry->d_name && *end == '\0' && id > 0) ids.push_back(id);
    }
    closedir(dir);
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool ThreadNice(long threadId, int* nice) {
    // -1 is a valid nice value, so only errno, cleared beforehand, tells a failure.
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

// Raising the nice value is allowed to any thread, but bringing it back down may need a privilege
// or resource limit. The round trip is tried on a short-lived thread, so a refusal does not leave
// the caller stuck: from 10 back to 0 without the right gives false.
bool ThreadNiceCanReturn(int lowered, int nice) {
    bool returned = false;
    std::thread probe([&] {
        const long self = CurrentThreadId();
        returned = SetThreadNice(self, lowered) && SetThreadNice(self, nice);
    });
    // The join makes the probe's write to returned visible here, so no lock is needed.
    probe.join();
    return returned;
}

}  // namespace Orvix
