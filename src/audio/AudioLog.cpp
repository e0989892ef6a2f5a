/*
 * Turns printf-style messages and FFmpeg's own log text into single lines on standard output, with
 * a copy for the sink when one is set. Both routes end in Emit, which prints and calls the sink
 * under one mutex, so lines from several threads do not interleave.
 */
#include "audio/AudioLog.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace SOLVANE {

namespace {

struct LogState {
    std::mutex mutex;
    AudioLogSink sink;
};

// A function-local static is built on first use, so logging works even while other globals are
// still being initialised.
LogState& State() {
    static LogState sState;
    return sState;
}

// Trailing line ends are stripped because printf adds its own. The sink runs with the
// non-recursive mutex held, so it must not log or replace the sink itself.
void Emit(AudioLogLevel level, std::string message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const char* prefix = level == AudioLogLevel::Error  ? "<[AudioCore] ERROR:> "
                         : level == AudioLogLevel::Warn ? "<[AudioCore] WARN:> "
                                                        : "";
    std::printf("%s%s\n", prefix, message.c_str());
    std::fflush(stdout);
    if (state.sink) state.sink(level, message);
}

std::string Format(const char* format, va_list args) {
    char buffer[1024];
    // The first vsnprintf consumes its argument list, so it works on a copy and leaves `args`
    // intact for the second pass.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(buffer, sizeof(buffer), format, copy);
    va_end(copy);
    if (n < 0) return std::string();
    // 1023 characters still fit beside the terminator; a length of 1024 takes the heap path.
    if (static_cast<size_t>(n) < sizeof(buffer)) return std::string(buffer, static_cast<size_t>(n));
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(&big[0], big.size(), format, args);
    big.resize(static_cast<size_t>(n));
    return big;
}

void FFmpegLogCallback(void* avcl, int level, const char* format, va_list args) {
    AudioLogLevel ours;
    if (level == AV_LOG_ERROR) {
        ours = AudioLogLevel::Error;
    } else if (level == AV_LOG_WARNING) {
        ours = AudioLogLevel::Warn;
    } else {
        return;
    }
    char line[1024];
    int printPrefix = 1;
    av_log_format_line2(avcl, level, format, args, line, sizeof(line), &printPrefix);
    Emit(ours, line);
}

}  // namespace

void AudioLog(AudioLogLevel level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = Format(format, args);
    va_end(args);
    Emit(level, std::move(message));
}

void SetAudioLogSink(AudioLogSink sink) {
    LogState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.sink = std::move(sink);
}

void InstallFFmpegLogCallback() {
    static std::once_flag sOnce;
    std::call_once(sOnce, [] { av_log_set_callback(FFmpegLogCallback); });
}

}  // namespace SOLVANE
