#pragma once
// The audio code's log: plain printf lines on standard output, prefixed
// "<[AudioCore] ERROR:> " or "<[AudioCore] WARN:> ". FFmpeg's own errors and warnings are
// routed here too (InstallFFmpegLogCallback). A test may install a sink that receives every
// line as well.
#include <functional>
#include <string>

namespace SOLVANE {

enum class AudioLogLevel { Error, Warn, Info };

void AudioLog(AudioLogLevel level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Receives every line (level, message without prefix); an empty function removes it.
using AudioLogSink = std::function<void(AudioLogLevel, const std::string&)>;
void SetAudioLogSink(AudioLogSink sink);

// Routes FFmpeg's error (16) and warning (24) messages to AudioLog; other levels are
// dropped. Installed once per process.
void InstallFFmpegLogCallback();

}  // namespace SOLVANE

#define AUDIO_LOGE(...) ::SOLVANE::AudioLog(::SOLVANE::AudioLogLevel::Error, __VA_ARGS__)
#define AUDIO_LOGW(...) ::SOLVANE::AudioLog(::SOLVANE::AudioLogLevel::Warn, __VA_ARGS__)
#define AUDIO_LOGI(...) ::SOLVANE::AudioLog(::SOLVANE::AudioLogLevel::Info, __VA_ARGS__)
