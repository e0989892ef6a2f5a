#include "app/controllers/MemoryMonitor.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "shell/UiText.h"

namespace Orvix {

long long ResidentMemoryKBFromStatus(const std::string& statusText) {
    std::istringstream in(statusText);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 6, "VmRSS:") != 0) continue;
        const char* text = line.c_str() + 6;
        char* end = nullptr;
        const long long value = std::strtoll(text, &end, 10);
        if (end == text || value < 0) return -1;
        while (*end == ' ' || *end == '\t') ++end;
        if (std::string(end).compare(0, 2, "kB") != 0) return -1;
        return value;
    }
    return -1;
}

long long ResidentMemoryKB() {
    std::ifstream in("/proc/self/status");
    if (!in) return -1;
    std::ostringstream text;
    text << in.rdbuf();
    return ResidentMemoryKBFromStatus(text.str());
}

void MemoryMonitor::Start(long long baselineKB) {
    *this = MemoryMonitor();
    mBaselineKB = baselineKB < 0 ? 0 : baselineKB;
}

int MemoryMonitor::Check(long long residentKB, bool* warn) {
    if (warn) *warn = false;
    mWarnLevel = 0;
    if (!mMonitorOn || residentKB < 0) return mEffectMB;
    const long long mb = (residentKB - mBaselineKB - mVideoKB) / 1024;
    mEffectMB = static_cast<int>(mb);
    if (mEffectMB < 60) mWarned = false;
    if (mEffectMB > 100) {
        mWarnLevel = 3;
        if (!mWarned) {
            mWarned = true;
            if (warn) *warn = true;
        }
    } else if (mEffectMB > 85) {
        mWarnLevel = 2;
    } else if (mEffectMB > 60) {
        mWarnLevel = 1;
    }
    return mEffectMB;
}

std::string MemoryMonitor::LabelText() const {
    if (!mMonitorOn) return UiText(TextId::MemoryNoEffect);
    if (mEffectMB < 1) return UiText(TextId::MemoryUnder1M);
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%d M", mEffectMB);
    return buffer;
}

}  // namespace Orvix
