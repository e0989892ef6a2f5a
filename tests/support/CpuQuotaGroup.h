#pragma once
// A control group with a CPU quota that this whole process enters (the cpu controller of
// cgroup v1, or cgroup v2 where its cpu controller can be enabled for a child group), and
// leaves again when the object goes: made beside the process's own group, removed at the end.
// Needs the right to write the control groups (root, a writable mount); Entered() says why
// not where it cannot.
//
//   CpuQuotaGroup group(1.0);  // one processor's worth every period
//   if (!group.Entered()) GTEST_SKIP() << group.Reason();
//   const double before = group.ThrottledMs();
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Orvix::Test {

class CpuQuotaGroup {
public:
    static constexpr long kPeriodUs = 100000;

    explicit CpuQuotaGroup(double processors) {
        if (!FindOwnGroup()) return;
        mGroup = mParent + "/quota-test-" + std::to_string(getpid());
        if (mkdir(mGroup.c_str(), 0755) != 0) {
            mReason = "cannot make a control group in " + mParent + ": " + std::strerror(errno);
            mGroup.clear();
            return;
        }
        const long quota = static_cast<long>(processors * kPeriodUs);
        const bool limited = mV2 ? Write(mGroup + "/cpu.max", std::to_string(quota) + " " + std::to_string(kPeriodUs))
                                 : Write(mGroup + "/cpu.cfs_period_us", std::to_string(kPeriodUs)) &&
                                       Write(mGroup + "/cpu.cfs_quota_us", std::to_string(quota));
        if (!limited) {
            mReason = "cannot set the CPU quota of " + mGroup;
            return;
        }
        if (!Write(mGroup + "/cgroup.procs", std::to_string(getpid()))) {
            mReason = "cannot move this process into " + mGroup;
            return;
        }
        mEntered = true;
    }
    ~CpuQuotaGroup() {
        if (mEntered) Write(mParent + "/cgroup.procs", std::to_string(getpid()));
        if (!mGroup.empty()) rmdir(mGroup.c_str());
    }
    CpuQuotaGroup(const CpuQuotaGroup&) = delete;
    CpuQuotaGroup& operator=(const CpuQuotaGroup&) = delete;

    bool Entered() const { return mEntered; }
    const std::string& Reason() const { return mReason; }
    // How long the group's threads were kept off the processors by the quota, in all.
    double ThrottledMs() const {
        std::ifstream in(mGroup + "/cpu.stat");
        std::string key;
        double value = 0;
        while (in >> key >> value) {
            if (!mV2 && key == "throttled_time") return value / 1e6;
            if (mV2 && key == "throttled_usec") return value / 1e3;
        }
        return 0;
    }

private:
    static bool Write(const std::string& path, const std::string& text) {
        std::ofstream out(path);
        out << text;
        out.flush();
        return static_cast<bool>(out);
    }
    // The group this process is in, under a mount of the cpu controller that may be written.
    bool FindOwnGroup() {
        if (geteuid() != 0) {
            mReason = "making a control group needs root";
            return false;
        }
        std::ifstream groups("/proc/self/cgroup");
        std::string line, v1Path, v2Path;
        bool hasV2 = false;
        while (std::getline(groups, line)) {
            const size_t a = line.find(':'), b = line.find(':', a + 1);
            if (a == std::string::npos || b == std::string::npos) continue;
            const std::string controllers = line.substr(a + 1, b - a - 1), path = line.substr(b + 1);
            std::stringstream list(controllers);
            std::string c;
            while (std::getline(list, c, ',')) {
                if (c == "cpu") v1Path = path;
            }
            if (controllers.empty()) {
                hasV2 = true;
                v2Path = path;
            }
        }
        std::ifstream mounts("/proc/self/mountinfo");
        std::string v1Mount, v1Root, v2Mount, v2Root;
        while (std::getline(mounts, line)) {
            std::stringstream fields(line);
            std::vector<std::string> f;
            std::string field;
            while (fields >> field) f.push_back(field);
            size_t dash = 0;
            while (dash < f.size() && f[dash] != "-") ++dash;
            if (f.size() < 6 || dash + 3 >= f.size()) continue;
            const std::string& type = f[dash + 1];
            const std::string& options = f[dash + 3];  // the mount's own options
            const bool writable = f[5].rfind("rw", 0) == 0;
            if (type == "cgroup" && writable && ("," + options + ",").find(",cpu,") != std::string::npos) {
                v1Mount = f[4];
                v1Root = f[3];
            }
            if (type == "cgroup2" && writable) {
                v2Mount = f[4];
                v2Root = f[3];
            }
        }
        const auto under = [](const std::string& mount, const std::string& root, const std::string& path) {
            if (root == "/") return mount + (path == "/" ? "" : path);
            if (path.compare(0, root.size(), root) != 0) return std::string();
            return mount + path.substr(root.size());
        };
        if (!v1Mount.empty() && !v1Path.empty()) {
            mParent = under(v1Mount, v1Root, v1Path);
        } else if (!v2Mount.empty() && hasV2) {
            mV2 = true;
            mParent = under(v2Mount, v2Root, v2Path);
            // The cpu controller for the parent's children (refused where the parent holds
            // processes and is not the top group).
            if (!mParent.empty() && !Write(mParent + "/cgroup.subtree_control", "+cpu")) {
                mReason = "cannot enable the cpu controller below " + mParent;
                return false;
            }
        }
        if (mParent.empty()) {
            mReason = "no writable mount of the cpu controller holds this process's group";
            return false;
        }
        return true;
    }

    std::string mParent;
    std::string mGroup;
    std::string mReason;
    bool mV2 = false;
    bool mEntered = false;
};

}  // namespace Orvix::Test
