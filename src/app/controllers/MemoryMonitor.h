#pragma once
// The real-time dialog's memory label: how much memory the loaded effect takes.
//
// The effect's share is the resident memory now, less the baseline (the resident memory when
// the dialog started, then once the view has shown its first frame), less what the opened
// videos took since. The label reads "无效果" until a configuration was
// loaded, then "%d M" (1 MB or more) or "低于1M". Over 60, 85 and 100 MB the warning level is 1,
// 2 and 3; crossing 100 MB asks for the warning box once, again only after the value fell below
// 60 MB.
#include <string>

namespace Orvix {

// Resident memory in KB from the text of /proc/<pid>/status ("VmRSS:  1234 kB"); -1 when the
// line is missing or malformed.
long long ResidentMemoryKBFromStatus(const std::string& statusText);
// Resident memory of this process in KB from /proc/self/status; -1 when it cannot be read.
long long ResidentMemoryKB();

class MemoryMonitor {
public:
    // Starts off with the given baseline.
    void Start(long long baselineKB);
    // A new baseline; monitoring and the warning state are kept.
    void SetBaseline(long long baselineKB) { mBaselineKB = baselineKB < 0 ? 0 : baselineKB; }
    // A configuration was loaded: monitoring is on from now.
    void SetMonitoring(bool on) { mMonitorOn = on; }
    bool Monitoring() const { return mMonitorOn; }
    // What the opened videos took (KB); it is not counted.
    void SetVideoKB(long long videoKB) { mVideoKB = videoKB < 0 ? 0 : videoKB; }

    // One timer tick with the current resident memory. Returns the effect's MB (the last value
    // when monitoring is off); *warn is set when the warning box is to be shown.
    int Check(long long residentKB, bool* warn);

    std::string LabelText() const;
    int WarnLevel() const { return mWarnLevel; }
    long long VideoKB() const { return mVideoKB; }

private:
    bool mMonitorOn = false;
    bool mWarned = false;
    int mWarnLevel = 0;
    int mEffectMB = 0;
    long long mBaselineKB = 0;
    long long mVideoKB = 0;
};

}  // namespace Orvix
