// The live view's whole frame road on the offscreen context (llvmpipe): per frame the tick
// (video decode, scripted face tracking, face records) and the paint (upload, face update,
// the face-sticker sample drawn by the suit, presentation into a 1280x720 view), ended by
// glFinish. A 1280x720 H.264 clip of 48 frames is made at start and loops.
//  - road: tick + paint;
//  - road_recording: the same while recording to MP4 (read-back and H.264 encoding).
//  - road_real_tracker: the fetched 400x300 talking-head clip through the face networks
//    (skipped when scripts/fetch has not run), for comparison.
// Counters: tick_ms and paint_ms (the two halves), frame_ms = the whole road.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "face/FaceReferenceData.h"
#include "live/CShowView.h"
#include "media/FrameRecorder.h"
#include "parts/PartKinds.h"
#include "platform/GLContext.h"
#include "platform/Log.h"

namespace {

using namespace Orvix;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kClipFrames = 48;

std::string gDir;

bool MakeClip(const std::string& path) {
    FrameRecorder recorder;
    if (recorder.OpenOutput(path.c_str(), kWidth, kHeight) != 0 || recorder.OpenVideoEncoder(kWidth, kHeight) != 0 ||
        recorder.WriteHeader() != 0)
        return false;
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth * kHeight * 4));
    for (int k = 0; k < kClipFrames; ++k) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = &rgba[static_cast<size_t>((y * kWidth + x) * 4)];
                p[0] = static_cast<uint8_t>(x * 255 / (kWidth - 1));
                p[1] = static_cast<uint8_t>(y * 255 / (kHeight - 1));
                p[2] = static_cast<uint8_t>((x * 7 + y * 13 + k * 5) % 256);
                p[3] = 255;
            }
        if (recorder.RecordFrame(rgba.data(), kWidth, kHeight, k * 0.04) != 1) return false;
    }
    const bool ok = recorder.Finish() == 1;
    recorder.Release();
    return ok;
}

// One face, the reference face at 0.45 scale centred on the frame, on every frame.
bool MakeScript(const std::string& path) {
    const float scale = 0.45f;
    const float tx = kWidth / 2.0f - 500.0f * scale, ty = kHeight / 2.0f - 750.0f * scale;
    std::ofstream out(path);
    out << "ovfacescript 1\nframes 1\nframe 0\nface 1 " << tx << " " << ty << " " << 1000 * scale << " "
        << 1500 * scale << " points\n";
    for (int k = 0; k < kLandmarkCount77; ++k)
        out << RefLandmarks77[k][0] * kReferenceFrameWidth * scale + tx << " "
            << RefLandmarks77[k][1] * kReferenceFrameHeight * scale + ty << "\n";
    return static_cast<bool>(out);
}

void BM_LiveRoad(benchmark::State& state, bool recording, bool realTracker) {
    LiveViewOptions options;
    options.modelRoot = gDir;  // no networks: faces come from the script
    options.resourceRoot = gDir;
    options.faceScript = gDir + "/face.ovface";
    std::string clip = gDir + "/clip.mp4";
    if (realTracker) {
        options = LiveViewOptions::Defaults();
        options.resourceRoot = gDir;
        clip = std::string(OV_SOURCE_ROOT) + "/media/examples/media/cap13_edit2.mp4";
        std::ifstream probe(clip);
        if (!probe) {
            state.SkipWithError("run scripts/fetch for the clip and the networks");
            return;
        }
    }
    CShowView view(options);
    if (!view.Create(kWidth, kHeight) || !view.OpenVideo(clip) ||
        !view.LoadMakeupConfig(std::string(OV_SOURCE_ROOT) + "/samples/materials/face_sticker/material.plist")) {
        state.SkipWithError("the view could not be set up");
        return;
    }
    if (recording) {
        view.SetRecordPath(gDir + "/bench_record.mp4");
        if (!view.StartRecording(true)) {
            state.SkipWithError("the recording could not be opened");
            return;
        }
    }
    for (int i = 0; i < 10; ++i) {
        if (view.UpdateFrame() == 0) view.UpdateFrame();
        view.Paint();
    }
    glFinish();
    double tickSeconds = 0, paintSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (view.UpdateFrame() == 0) view.UpdateFrame();  // the clip loops
        const auto t1 = std::chrono::steady_clock::now();
        view.Paint();
        glFinish();
        const auto t2 = std::chrono::steady_clock::now();
        tickSeconds += std::chrono::duration<double>(t1 - t0).count();
        paintSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["tick_ms"] = tickSeconds / n * 1e3;
    state.counters["paint_ms"] = paintSeconds / n * 1e3;
    state.counters["frame_ms"] = (tickSeconds + paintSeconds) / n * 1e3;
    if (view.FaceCount() != 1) state.SkipWithError("the scripted face was not tracked");
    if (recording) view.StartRecording(false);
    view.Destroy();
}

BENCHMARK_CAPTURE(BM_LiveRoad, road_1280x720, false, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(3.0);
BENCHMARK_CAPTURE(BM_LiveRoad, road_recording_1280x720, true, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(3.0);
BENCHMARK_CAPTURE(BM_LiveRoad, road_real_tracker_400x300, false, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    Log::SetQuiet(true);
    std::string error;
    auto context = OffscreenGLContext::Create(kWidth, kHeight, &error);
    if (!context) {
        std::fprintf(stderr, "no offscreen GL context: %s\n", error.c_str());
        return 1;
    }
    std::printf("GL: %s\n", context->Renderer().c_str());
    char pattern[] = "/tmp/live_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    gDir = pattern;
    if (!MakeClip(gDir + "/clip.mp4") || !MakeScript(gDir + "/face.ovface")) {
        std::fprintf(stderr, "the bench clip could not be made in %s\n", gDir.c_str());
        return 1;
    }
    RegisterAllPartKinds();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    context.reset();
    std::string command = "rm -rf '" + gDir + "'";
    return std::system(command.c_str()) == 0 ? 0 : 0;
}
