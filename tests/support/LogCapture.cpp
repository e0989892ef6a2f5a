/*
 * Registers a log sink for the object's lifetime and gathers the records behind one mutex, which
 * the sink and all the readers take.
 */
#include "support/LogCapture.h"

namespace Orvix::Test {

LogCapture::LogCapture(bool quiet) {
    Log::SetQuiet(quiet);
    // The sink holds a bare this pointer, so the destructor has to detach it before the records
    // go.
    Log::SetSink([this](const LogRecord& record) {
        std::lock_guard<std::mutex> lock(mMutex);
        mRecords.push_back(record);
    });
}

LogCapture::~LogCapture() {
    Log::SetSink({});
    // Quiet mode ends up off, whatever it was before the capture.
    Log::SetQuiet(false);
}

std::vector<LogRecord> LogCapture::Records() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRecords;
}

int LogCapture::Count(LogLevel level, const std::vector<std::string>& fragments) const {
    std::lock_guard<std::mutex> lock(mMutex);
    int count = 0;
    for (const auto& record : mRecords) {
        if (record.level != level) continue;
        // With no fragments this stays true, so every record of the level counts, as ErrorCount()
        // needs.
        bool all = true;
        for (const auto& fragment : fragments) {
            if (record.message.find(fragment) == std::string::npos) {
                all = false;
                break;
            }
        }
        if (all) ++count;
    }
    return count;
}

std::string LogCapture::Dump() const {
    std::lock_guard<std::mutex> lock(mMutex);
    std::string text;
    for (const auto& record : mRecords) {
        text += record.message;
        text += '\n';
    }
    return text;
}

void LogCapture::Clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    mRecords.clear();
}

}  // namespace Orvix::Test
