/*
 * Formats each message once and passes it to the thread's error collectors, standard error and the
 * sink. Collectors form a linked list per thread and need no lock. Console and sink share one
 * mutex, held while the sink runs, so a sink that logs or calls SetSink or SetQuiet would
 * deadlock.
 */
#include "platform/Log.h"

#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace Orvix {
namespace Log {
namespace {

// Taken during static initialisation, so the clock's zero lies slightly after the real process
// start.
const auto sProcessStart = std::chrono::steady_clock::now();

struct State {
    std::mutex mutex;
    Sink sink;
    bool quiet = false;
};

thread_local ErrorCollector* tCollector = nullptr;

// Built on first use, so code that logs during static initialisation finds it ready.
State& GetState() {
    static State sState;
    return sState;
}

const char* AnsiColour(LogLevel level) {
    switch (level) {
        case LogLevel::Error: return "\x1b[91m";
        case LogLevel::Notice: return "\x1b[96m";
        case LogLevel::Warning: return "\x1b[97m";
        case LogLevel::None: break;
    }
    return "";
}

}  // namespace

long long ProcessClockMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 sProcessStart)
        .count();
}

void Write(LogLevel level, const char* file, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for the
    // second pass.
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string message;
    // "abc" needs 3, and the buffer takes 4 with the terminator. An empty or failed format still
    // logs, with an empty message.
    if (needed > 0) {
        std::vector<char> buffer(static_cast<size_t>(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        message.assign(buffer.data(), static_cast<size_t>(needed));
    }
    va_end(args);

    if (level == LogLevel::Error)
        for (ErrorCollector* c = tCollector; c; c = c->Outer()) c->Add(message);

    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.quiet) {
        static const bool sColour = isatty(STDERR_FILENO) != 0;
        std::string lineText;
        char clock[32];
        std::snprintf(clock, sizeof(clock), "%08lld : ", ProcessClockMs());
        if (sColour) lineText += AnsiColour(level);
        lineText += clock;
        lineText += message;
        if (level == LogLevel::Error && file) {
            char where[512];
            // A very long path is cut to fit the buffer.
            std::snprintf(where, sizeof(where), "\n%s(%d)", file, line);
            lineText += where;
        }
        if (sColour) lineText += "\x1b[0m";
        lineText += "\n";
        std::fputs(lineText.c_str(), stderr);
    }
    if (state.sink) {
        LogRecord record;
        record.level = level;
        // Moved only now, after the console line has used the text.
        record.message = std::move(message);
        record.file = file;
        record.line = line;
        state.sink(record);
    }
}

ErrorCollector::ErrorCollector() : mOuter(tCollector) { tCollector = this; }

// Restores the enclosing collector, so collectors must end in reverse order on the thread that
// made them, as local variables do.
ErrorCollector::~ErrorCollector() { tCollector = mOuter; }

void SetSink(Sink sink) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.sink = std::move(sink);
}

void SetQuiet(bool quiet) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.quiet = quiet;
}

}  // namespace Log
}  // namespace Orvix
