#pragma once
// The engine log. One line per message on standard error:
//   "%08d : " process clock in ms, the message; errors add the source path and line.
// Colours follow the console codes of the engine (12 error, 11 notice, 15 warning) and
// are written as ANSI escapes only when standard error is a terminal.
#include <functional>
#include <string>
#include <vector>

namespace Orvix {

enum class LogLevel { None = 0, Error = 12, Notice = 11, Warning = 15 };

struct LogRecord {
    LogLevel level = LogLevel::None;
    std::string message;  // the formatted message, without clock, colour or location
    const char* file = nullptr;
    int line = 0;
};

namespace Log {

// Milliseconds since the process started (steady clock).
long long ProcessClockMs();

void Write(LogLevel level, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Receives every record in addition to standard error. Tests install a sink to check
// that a failure was reported; pass an empty function to remove it. Thread-safe.
using Sink = std::function<void(const LogRecord&)>;
void SetSink(Sink sink);

// Collects the error messages logged by this thread while it lives (besides the sink and
// standard error), so that a caller can tell its user why an operation failed. Collectors
// nest; each receives the errors of its own lifetime.
//
//   Log::ErrorCollector errors;
//   if (!view.LoadMakeupConfig(path)) ShowToUser(errors.First());
class ErrorCollector {
public:
    ErrorCollector();
    ~ErrorCollector();
    ErrorCollector(const ErrorCollector&) = delete;
    ErrorCollector& operator=(const ErrorCollector&) = delete;

    const std::vector<std::string>& Messages() const { return mMessages; }
    // The first error message, empty when there was none.
    std::string First() const { return mMessages.empty() ? std::string() : mMessages.front(); }
    void Add(const std::string& message) { mMessages.push_back(message); }
    ErrorCollector* Outer() const { return mOuter; }

private:
    std::vector<std::string> mMessages;
    ErrorCollector* mOuter;
};

// Silences standard error output (records still reach the sink).
void SetQuiet(bool quiet);

}  // namespace Log
}  // namespace Orvix

#define OV_LOGE(...) ::Orvix::Log::Write(::Orvix::LogLevel::Error, __FILE__, __LINE__, __VA_ARGS__)
#define OV_LOGI(...) ::Orvix::Log::Write(::Orvix::LogLevel::Notice, __FILE__, __LINE__, __VA_ARGS__)
#define OV_LOGW(...) ::Orvix::Log::Write(::Orvix::LogLevel::Warning, __FILE__, __LINE__, __VA_ARGS__)
