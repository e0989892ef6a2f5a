/*
 * Installs a sink for the audio log on construction, stores a copy of each line that reaches it,
 * and removes the sink on destruction. The sink and the queries take the same mutex, so a test can
 * search the lines while another thread logs.
 */
#pragma once
// Collects the audio log's lines while it lives.
#include <mutex>
#include <string>
#include <vector>

#include "audio/AudioLog.h"

namespace Orvix::Test {

class AudioLogCapture {
public:
    AudioLogCapture() {
        SOLVANE::SetAudioLogSink([this](SOLVANE::AudioLogLevel level, const std::string& message) {
            std::lock_guard<std::mutex> lock(mMutex);
            mLines.push_back({level, message});
        });
    }
    // The sink's lambda holds `this`, so it is removed here, before the members it writes to are
    // destroyed.
    ~AudioLogCapture() { SOLVANE::SetAudioLogSink(nullptr); }
    // The installed sink points at one object; a copy would receive no lines, yet its destructor
    // would clear the sink.
    AudioLogCapture(const AudioLogCapture&) = delete;
    AudioLogCapture& operator=(const AudioLogCapture&) = delete;

    // True when an error line contains `fragment`.
    bool HasError(const std::string& fragment) const {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const auto& line : mLines) {
            if (line.level == SOLVANE::AudioLogLevel::Error && line.message.find(fragment) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    int ErrorCount() const {
        std::lock_guard<std::mutex> lock(mMutex);
        int n = 0;
        // The comparison adds 1 for an error line and 0 for others.
        for (const auto& line : mLines) n += line.level == SOLVANE::AudioLogLevel::Error;
        return n;
    }
    bool HasWarning(const std::string& fragment) const {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const auto& line : mLines) {
            if (line.level == SOLVANE::AudioLogLevel::Warn && line.message.find(fragment) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    std::string Dump() const {
        std::lock_guard<std::mutex> lock(mMutex);
        std::string out;
        for (const auto& line : mLines) out += line.message + "\n";
        return out;
    }

private:
    struct Line {
        SOLVANE::AudioLogLevel level;
        std::string message;
    };
    // Mutable because the const queries lock it.
    mutable std::mutex mMutex;
    std::vector<Line> mLines;
};

}  // namespace Orvix::Test
