// The movie player's cost on the caller's thread and its playing speed, for a 640 x 480
// plain movie and a 640 x 960 packed-alpha movie (H.264 in MP4, written by the recorder
// at start).
//   BM_TakePooledFrame: one getFrameByFrameIndex whose frame waits in the pool (the
//     caller's whole cost per frame: pool lookup, alpha packing, datagram).
//   BM_PlayInOrder: frames asked in order, each waited for: how fast the fill thread
//     decodes (items per second = frames per second).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "media/FrameRecorder.h"
#include "movie/OVMovieFrame.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFrames = 60;

std::string MoviePath(bool packed) {
    return (std::filesystem::temp_directory_path() /
            (packed ? "ov_movie_bench_alpha.mp4" : "ov_movie_bench_plain.mp4"))
        .string();
}

bool WriteMovie(bool packed) {
    const int height = packed ? kHeight * 2 : kHeight;
    Orvix::FrameRecorder recorder;
    const std::string path = MoviePath(packed);
    if (recorder.OpenOutput(path.c_str(), kWidth, height) < 0 ||
        recorder.OpenVideoEncoder(kWidth, height) < 0 || recorder.WriteHeader() < 0) {
        return false;
    }
    std::vector<uint8_t> rgba(size_t(kWidth) * height * 4);
    for (int i = 0; i < kFrames; ++i) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = &rgba[(size_t(y) * kWidth + x) * 4];
                p[0] = uint8_t(x + i * 4);
                p[1] = uint8_t(y * 2);
                p[2] = uint8_t((x ^ y) + i);
                p[3] = 255;
            }
        }
        if (recorder.RecordFrame(rgba.data(), kWidth, height, i / 25.0) != 1) return false;
    }
    const bool done = recorder.Finish() == 1;
    recorder.Release();
    return done;
}

bool EnsureMovies() {
    static const bool sWritten = WriteMovie(false) && WriteMovie(true);
    return sWritten;
}

// Asks for `index` until it is delivered.
bool WaitFor(Orvix::OVMovieFrame& player, int index) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!player.getFrameByFrameIndex(index) || player.GetCurrentIndex() != index) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void BM_TakePooledFrame(benchmark::State& state) {
    const bool packed = state.range(0) != 0;
    Orvix::OVMovieFrame player;
    if (!EnsureMovies() || !player.loadfile(MoviePath(packed), 5, packed ? 1 : 0)) {
        state.SkipWithError("cannot open the movie");
        return;
    }
    int index = 0;
    for (auto _ : state) {
        // The next frame is decoded ahead: wait for it outside the timing.
        state.PauseTiming();
        const int next = (index + 1) % kFrames;
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
        state.ResumeTiming();
        auto frame = player.getFrameByFrameIndex(next);
        benchmark::DoNotOptimize(frame);
        state.PauseTiming();
        if (player.GetCurrentIndex() != next && !WaitFor(player, next)) {
            state.SkipWithError("frame never came");
            break;
        }
        index = next;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TakePooledFrame)->Arg(0)->Arg(1)->ArgName("packed")->Unit(benchmark::kMicrosecond);

void BM_PlayInOrder(benchmark::State& state) {
    const bool packed = state.range(0) != 0;
    Orvix::OVMovieFrame player;
    if (!EnsureMovies() || !player.loadfile(MoviePath(packed), 5, packed ? 1 : 0)) {
        state.SkipWithError("cannot open the movie");
        return;
    }
    int index = 0;
    for (auto _ : state) {
        if (!WaitFor(player, index)) {
            state.SkipWithError("frame never came");
            break;
        }
        index = (index + 1) % kFrames;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayInOrder)->Arg(0)->Arg(1)->ArgName("packed")->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
