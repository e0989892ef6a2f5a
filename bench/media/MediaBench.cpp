// Decoding to RGBA and recording to MP4, each against the ffmpeg command line doing the same
// work in the same run. Counters: fps (ours), ffmpeg_fps, and ratio = fps / ffmpeg_fps.
// BM_EncodeProcessorTime: the recorder's real-time settings against its stored-file ones.
//
// Inputs: the fetched real clip (media/examples/media/cap13_edit2.mp4, 400x300, 765 frames) and
// a 1280x720 H.264 clip recorded here from the real clip's frames scaled up (a synthetic pattern
// when the real clip is missing). Encoding: 300 frames of 1280x720 at the default quality,
// against ffmpeg with the same x264 settings reading the same frames as raw RGBA.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}
#include <libyuv.h>

#include "media/CVideoDecoder.h"
#include "media/FrameRecorder.h"
#include "platform/Log.h"

namespace {

using Clock = std::chrono::steady_clock;
using Orvix::CVideoDecoder;
using Orvix::FrameRecorder;

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kDistinctFrames = 30;   // cycled to make up the encoded sequences
constexpr int kEncodeFrames = 300;
constexpr int kClipFrames = 150;

const std::string kRealClip = std::string(OV_SOURCE_ROOT) + "/media/examples/media/cap13_edit2.mp4";

std::string WorkDir() {
    static const std::string dir = [] {
        const auto path = std::filesystem::temp_directory_path() / "ov-media-bench";
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return dir;
}

// 1280x720 RGBA frames: the real clip scaled up, or a moving pattern.
const std::vector<std::vector<uint8_t>>& SourceFrames() {
    static const std::vector<std::vector<uint8_t>> frames = [] {
        std::vector<std::vector<uint8_t>> out;
        CVideoDecoder decoder;
        if (std::filesystem::exists(kRealClip) && decoder.Open(kRealClip.c_str()) == 0) {
            while (static_cast<int>(out.size()) < kDistinctFrames) {
                const uint8_t* rgba = decoder.ReadFrame();
                if (!rgba) break;
                std::vector<uint8_t> big(size_t(kWidth) * kHeight * 4);
                libyuv::ARGBScale(rgba, decoder.OutputWidth() * 4, decoder.OutputWidth(), decoder.OutputHeight(),
                                  big.data(), kWidth * 4, kWidth, kHeight, libyuv::kFilterBilinear);
                out.push_back(std::move(big));
            }
        }
        for (int i = static_cast<int>(out.size()); i < kDistinctFrames; ++i) {
            std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4);
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    uint8_t* p = &frame[(size_t(y) * kWidth + x) * 4];
                    p[0] = uint8_t((x + 3 * i) ^ y);
                    p[1] = uint8_t(y * 255 / kHeight);
                    p[2] = uint8_t((x * 7 + y * 3 + 11 * i) & 0xFF);
                    p[3] = 255;
                }
            }
            out.push_back(std::move(frame));
        }
        return out;
    }();
    return frames;
}

// The recorder prints its lines on standard output; keeps them out of the report while it lives.
class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        mSaved = dup(1);
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, 1);
            close(devNull);
        }
    }
    ~QuietStdout() {
        std::fflush(stdout);
        if (mSaved >= 0) {
            dup2(mSaved, 1);
            close(mSaved);
        }
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int mSaved = -1;
};

bool Record(const std::string& path, int frameCount) {
    const auto& frames = SourceFrames();
    FrameRecorder recorder;
    if (recorder.OpenOutput(path.c_str(), kWidth, kHeight) < 0 || recorder.OpenVideoEncoder(kWidth, kHeight) < 0 ||
        recorder.WriteHeader() < 0) {
        return false;
    }
    for (int i = 0; i < frameCount; ++i) {
        if (recorder.RecordFrame(frames[i % frames.size()].data(), kWidth, kHeight, i / 25.0) != 1) return false;
    }
    const bool ok = recorder.Finish() == 1;
    recorder.Release();
    return ok;
}

const std::string& Clip720() {
    static const std::string path = [] {
        const std::string p = WorkDir() + "/clip720.mp4";
        QuietStdout quiet;
        return Record(p, kClipFrames) ? p : std::string();
    }();
    return path;
}

// Wall time of a shell command, best of `runs`; negative when it fails.
double TimeCommand(const std::string& command, int runs) {
    double best = -1.0;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        const int status = std::system(command.c_str());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (status != 0) return -1.0;
        if (best < 0 || seconds < best) best = seconds;
    }
    return best;
}

void Silence() {
    av_log_set_level(AV_LOG_QUIET);
    Orvix::Log::SetQuiet(true);
}

void DecodeBenchmark(benchmark::State& state, const std::string& path) {
    Silence();
    if (path.empty() || !std::filesystem::exists(path)) {
        state.SkipWithError("clip missing (run scripts/fetch)");
        return;
    }
    int frames = 0;
    int64_t total = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        CVideoDecoder decoder;
        if (decoder.Open(path.c_str()) != 0) {
            state.SkipWithError("cannot open the clip");
            return;
        }
        frames = 0;
        while (const uint8_t* rgba = decoder.ReadFrame()) {
            benchmark::DoNotOptimize(rgba);
            ++frames;
        }
        decoder.Close();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        total += frames;
    }
    const double fps = total / seconds;
    const double ffmpegSeconds =
        TimeCommand("ffmpeg -nostdin -v error -i '" + path + "' -f rawvideo -pix_fmt rgba -y /dev/null", 3);
    state.counters["frames"] = frames;
    state.counters["fps"] = fps;
    if (ffmpegSeconds > 0) {
        state.counters["ffmpeg_fps"] = frames / ffmpegSeconds;
        state.counters["ratio"] = fps / (frames / ffmpegSeconds);
    }
}

void BM_DecodeRealClip(benchmark::State& state) { DecodeBenchmark(state, kRealClip); }
void BM_Decode1280x720(benchmark::State& state) {
    Silence();
    DecodeBenchmark(state, Clip720());
}

void BM_Encode1280x720(benchmark::State& state) {
    Silence();
    const auto& frames = SourceFrames();
    const std::string out = WorkDir() + "/encode.mp4";
    double seconds = 0.0;
    int64_t total = 0;
    QuietStdout quiet;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!Record(out, kEncodeFrames)) {
            state.SkipWithError("recording failed");
            break;
        }
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        total += kEncodeFrames;
    }
    if (total == 0) return;

    // The same frames as raw RGBA, looped by ffmpeg to the same count.
    const std::string raw = WorkDir() + "/frames.rgba";
    {
        std::ofstream file(raw, std::ios::binary | std::ios::trunc);
        for (const auto& frame : frames) file.write(reinterpret_cast<const char*>(frame.data()), frame.size());
    }
    const int loops = kEncodeFrames / static_cast<int>(frames.size()) - 1;
    const std::string command =
        "ffmpeg -nostdin -v error -f rawvideo -pix_fmt rgba -s 1280x720 -r 25 -stream_loop " +
        std::to_string(loops) + " -i '" + raw +
        "' -c:v libx264 -profile:v baseline -crf 22 -level 4.1 -preset superfast -tune zerolatency"
        " -g 150 -keyint_min 20 -refs 3 -bf 2 -pix_fmt yuv420p -movflags +faststart -y '" +
        WorkDir() + "/encode-ffmpeg.mp4'";
    const double ffmpegSeconds = TimeCommand(command, 3);
    std::filesystem::remove(raw);
    const double fps = total / seconds;
    state.counters["fps"] = fps;
    if (ffmpegSeconds > 0) {
        state.counters["ffmpeg_fps"] = kEncodeFrames / ffmpegSeconds;
        state.counters["ratio"] = fps / (kEncodeFrames / ffmpegSeconds);
    }
}

// Processor time of all the process's threads, in seconds.
double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The encoder's processor time per frame (every thread counted, conversion included) with the
// live view's real-time settings against the stored-file settings, in turns in the same run,
// at 1280x720 and at 1920x1080 (the same frames scaled up). Counters: cpu_ms (real time),
// default_cpu_ms and ratio = cpu_ms / default_cpu_ms.
void BM_EncodeProcessorTime(benchmark::State& state) {
    Silence();
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    std::vector<std::vector<uint8_t>> frames;
    for (const auto& source : SourceFrames()) {
        frames.emplace_back(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        libyuv::ARGBScale(source.data(), kWidth * 4, kWidth, kHeight, frames.back().data(), width * 4, width, height,
                          libyuv::kFilterBilinear);
    }
    constexpr int kFrames = 100;
    const std::string out = WorkDir() + "/encode-cpu.mp4";
    QuietStdout quiet;
    double seconds[2] = {0.0, 0.0};
    int64_t total = 0;
    for (auto _ : state) {
        for (int realTime = 0; realTime < 2; ++realTime) {
            FrameRecorder recorder;
            recorder.SetRealTime(realTime == 1, 2);
            if (recorder.OpenOutput(out.c_str(), width, height) < 0 || recorder.OpenVideoEncoder(width, height) < 0 ||
                recorder.WriteHeader() < 0) {
                state.SkipWithError("recording failed");
                return;
            }
            const double start = ProcessCpuSeconds();
            for (int i = 0; i < kFrames; ++i)
                recorder.RecordFrame(frames[static_cast<size_t>(i) % frames.size()].data(), width, height, i / 25.0);
            recorder.Finish();
            seconds[realTime] += ProcessCpuSeconds() - start;
            recorder.Release();
        }
        total += kFrames;
    }
    if (total == 0) return;
    state.counters["cpu_ms"] = seconds[1] / static_cast<double>(total) * 1e3;
    state.counters["default_cpu_ms"] = seconds[0] / static_cast<double>(total) * 1e3;
    state.counters["ratio"] = seconds[0] > 0 ? seconds[1] / seconds[0] : 0.0;
}

BENCHMARK(BM_DecodeRealClip)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Decode1280x720)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_Encode1280x720)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_EncodeProcessorTime)->Args({1280, 720})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
