#pragma once
// Collects engine log records while it lives, so a test can check what was reported.
#include <mutex>
#include <string>
#include <vector>

#include "platform/Log.h"

namespace Orvix::Test {

class LogCapture {
public:
    explicit LogCapture(bool quiet = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogRecord> Records() const;
    // Number of records of the level whose message contains every given fragment.
    int Count(LogLevel level, const std::vector<std::string>& fragments = {}) const;
    bool HasError(const std::vector<std::string>& fragments = {}) const {
        return Count(LogLevel::Error, fragments) > 0;
    }
    int ErrorCount() const { return Count(LogLevel::Error); }
    std::string Dump() const;  // all messages, one a line, for failure output
    void Clear();

private:
    mutable std::mutex mMutex;
    std::vector<LogRecord> mRecords;
};

}  // namespace Orvix::Test
