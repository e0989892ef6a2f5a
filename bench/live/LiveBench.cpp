// The live view's whole frame road on the offscreen context (llvmpipe): per frame the tick
// (video decode, scripted face tracking, face records) and the paint (upload, face update,
// the face-sticker sample drawn by the suit, presentation into a 1280x720 view), ended by
// glFinish. A 1280x720 H.264 clip of 48 frames is made at start and loops.
//  - road: tick + paint;
//  - road_recording: the same while recording to MP4 (read-back and H.264 encoding).
//  - road_real_tracker: the fetched 400x300 talking-head clip through the face networks
//    (skipped when scripts/fetch has not run), for comparison.
// Counters: tick_ms and paint_ms (the two halves), frame_ms = the whole road.
//
// With the real tracker (skipped when scripts/fetch has not run): the fetched talking-head
// clip (4:3) scaled at start as a camera or a video editor would, with a smooth filter
// (area averaging down, bilinear up), its aspect kept and the sides padded black, to
// 1280x720 and 1920x1080 (its first 150 frames); the engine's resources (the default mask
// included) and the networks under models/:
//  - sample/<name>/<size>[/recording]: each sample material's whole frame with the
//    options its row of samples/materials/README.md names (--segmentation, --hands),
//    without and with recording. Counters: frame_ms and fps (the road as the user meets
//    it), tick_ms (read, analysis: faces, hands, the wait for the mask in flight) and
//    paint_ms (upload, face update, mask chain, the suit, recording, presentation); then,
//    over 20 more frames, each part of the suit bracketed by glFinish: <PartKind>_ms per
//    frame for each part kind, parts_ms (all parts) and paint_other_ms (the paint
//    besides the parts). The GL context is 1920x1080; the view has the clip's size.
//  - BM_MaskChain/new_mask: the segmentation chain on a new network mask (every frame with
//    segmentation on); BM_MaskChain/unchanged: on a mask that does not change (the
//    default mask);
//  - no_material: the view with nothing loaded against, in the same iterations, a bare
//    decode, one tracker call and one full-frame pass (counter ratio = frame / that sum).
//  - recording_busy_1280x960/{fixed_nice,raised_when_full}: face_sticker recorded at
//    1280x960 while busy threads keep the same processors busy, with the encoding lowered
//    for the whole recording or raised while the road would wait on it.
// Run on two cores: taskset -c 0,1 build/.../live_bench
#include <benchmark/benchmark.h>

#include <cxxabi.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "engine/GlobalStateService.h"
#include "engine/MakeupSuit.h"
#include "face/FaceReferenceData.h"
#include "filters/CFabbyProcessing.h"
#include "live/CShowView.h"
#include "media/CVideoDecoder.h"
#include "media/FrameRecorder.h"
#include "media/FrameRecordingWorker.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "render/SVFilterBase.h"
#include "segmentation/SegmentationState.h"
#include "tracking/FaceTracker.h"
#include "parts/PartKinds.h"
#include "platform/GLContext.h"
#include "platform/Log.h"

namespace {

// Times the benchmark's frames: the tick (next frame, analysis) and the paint (drawing and
// presentation, finished on the GPU), summed over the iterations.
struct FrameTimes {
    double tickSeconds = 0;
    double paintSeconds = 0;
    int faceFrames = 0;
    double n = 1;
};

FrameTimes TimeFrames(benchmark::State& state, Orvix::CShowView& view) {
    FrameTimes times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (view.UpdateFrame() == 0) view.UpdateFrame();  // the clip loops
        const auto t1 = std::chrono::steady_clock::now();
        view.Paint();
        glFinish();
        view.FrameOnScreen();
        const auto t2 = std::chrono::steady_clock::now();
        times.tickSeconds += std::chrono::duration<double>(t1 - t0).count();
        times.paintSeconds += std::chrono::duration<double>(t2 - t1).count();
        times.faceFrames += view.FaceCount() > 0 ? 1 : 0;
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }
    times.n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    return times;
}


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
        view.FrameOnScreen();
    }
    glFinish();
    const FrameTimes times = TimeFrames(state, view);
    const double tickSeconds = times.tickSeconds, paintSeconds = times.paintSeconds, n = times.n;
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

// ---------------------------------------------------------------------------------------
// The real tracker at 1280x720

const std::string kTalkingHead = std::string(OV_SOURCE_ROOT) + "/media/examples/media/cap13_edit2.mp4";
constexpr int kRealClipFrames = 150;

// A realistic clip of the road's size, or empty when the fetched clip is missing.
struct RealClip {
    int width = 0;
    int height = 0;
    std::string path;
};
RealClip gClip720;
RealClip gClip1080;

// The first frames of the fetched clip scaled with a smooth filter into width x height,
// aspect kept, centred on black.
bool MakeRealClip(const std::string& path, int width, int height) {
    CVideoDecoder decoder;
    if (decoder.Open(kTalkingHead.c_str()) != 0) return false;
    FrameRecorder recorder;
    if (recorder.OpenOutput(path.c_str(), width, height) != 0 || recorder.OpenVideoEncoder(width, height) != 0 ||
        recorder.WriteHeader() != 0)
        return false;
    cv::Mat canvas(height, width, CV_8UC4);
    cv::Mat scaled;
    int k = 0;
    while (k < kRealClipFrames) {
        const uint8_t* frame = decoder.ReadFrame();
        if (frame == nullptr) break;
        const int w = decoder.OutputWidth(), h = decoder.OutputHeight();
        const cv::Mat source(h, w, CV_8UC4, const_cast<uint8_t*>(frame));
        const double scale = std::min(static_cast<double>(width) / w, static_cast<double>(height) / h);
        const int sw = std::min(width, static_cast<int>(std::lround(w * scale)));
        const int sh = std::min(height, static_cast<int>(std::lround(h * scale)));
        cv::resize(source, scaled, cv::Size(sw, sh), 0, 0, scale < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR);
        canvas.setTo(cv::Scalar(0, 0, 0, 255));
        scaled.copyTo(canvas(cv::Rect((width - sw) / 2, (height - sh) / 2, sw, sh)));
        if (recorder.RecordFrame(canvas.data, width, height, k++ * 0.04) != 1) return false;
    }
    const bool ok = recorder.Finish() == 1 && k > 0;
    recorder.Release();
    return ok;
}

const RealClip& ClipOf(int height) { return height >= 1080 ? gClip1080 : gClip720; }

LiveViewOptions RealOptions() {
    LiveViewOptions options = LiveViewOptions::Defaults();
    options.resourceRoot = std::string(OV_SOURCE_ROOT) + "/resources";
    return options;
}

std::string Sample(const std::string& name) {
    return std::string(OV_SOURCE_ROOT) + "/samples/materials/" + name + "/material.plist";
}

// The options column of the sample's row in samples/materials/README.md ("| `name` | ...
// | options |"): the switches a user ticks for it.
struct SampleOptions {
    bool segmentation = false;
    bool hands = false;
};
std::map<std::string, SampleOptions> ReadSampleOptions() {
    std::map<std::string, SampleOptions> table;
    std::ifstream in(std::string(OV_SOURCE_ROOT) + "/samples/materials/README.md");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells;
        std::stringstream row(line.substr(1));
        std::string cell;
        while (std::getline(row, cell, '|')) cells.push_back(cell);
        if (cells.size() < 2) continue;
        const size_t a = cells[0].find('`'), b = cells[0].find('`', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        const std::string& options = cells.back();
        SampleOptions o;
        o.segmentation = options.find("--segmentation") != std::string::npos;
        o.hands = options.find("--hands") != std::string::npos;
        table[cells[0].substr(a + 1, b - a - 1)] = o;
    }
    return table;
}

// The part's class without its namespace ("MakeupBlurPart").
std::string KindOf(const MakeupPart& part) {
    const char* mangled = typeid(part).name();
    int status = 0;
    char* text = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && text != nullptr ? text : mangled;
    std::free(text);
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

// One tick and one paint, ended by glFinish; the clip loops.
void Frame(CShowView& view) {
    if (view.UpdateFrame() == 0) view.UpdateFrame();
    view.Paint();
    glFinish();
    view.FrameOnScreen();
}

void BM_Sample(benchmark::State& state, const std::string& material, int height, bool recording,
               SampleOptions sampleOptions) {
    const RealClip& clip = ClipOf(height);
    if (clip.path.empty()) {
        state.SkipWithError("run scripts/fetch for the clip and the networks");
        return;
    }
    CShowView view(RealOptions());
    view.SetSegmentation(sampleOptions.segmentation);
    view.SetHandTracking(sampleOptions.hands);
    if (!view.Create(clip.width, clip.height) || !view.OpenVideo(clip.path) ||
        (!material.empty() && !view.LoadMakeupConfig(Sample(material)))) {
        state.SkipWithError("the view could not be set up");
        return;
    }
    if (sampleOptions.segmentation && !view.SegmentationReady()) {
        state.SkipWithError("the segmentation network is missing (scripts/fetch)");
        return;
    }
    if (recording) {
        view.SetRecordPath(gDir + "/sample_record.mp4");
        if (!view.StartRecording(true)) {
            state.SkipWithError("the recording could not be opened");
            return;
        }
    }
    for (int i = 0; i < 5; ++i) Frame(view);
    const FrameTimes times = TimeFrames(state, view);
    const double tickSeconds = times.tickSeconds, paintSeconds = times.paintSeconds, n = times.n;
    const int faces = times.faceFrames;
    const double seconds = tickSeconds + paintSeconds;
    state.counters["frame_ms"] = seconds / n * 1e3;
    state.counters["fps"] = seconds > 0 ? n / seconds : 0.0;
    state.counters["tick_ms"] = tickSeconds / n * 1e3;
    state.counters["paint_ms"] = paintSeconds / n * 1e3;
    state.counters["face_frames"] = faces / n;

    // The parts one by one: each bracketed by glFinish, so its time is what the GL work
    // it queued costs (these frames are not in the figures above).
    std::map<std::string, double> partSeconds;
    std::chrono::steady_clock::time_point partStart;
    view.Suit()->SetPartRenderHook([&](const MakeupPart& part, bool after) {
        glFinish();
        const auto now = std::chrono::steady_clock::now();
        if (!after) partStart = now;
        else partSeconds[KindOf(part)] += std::chrono::duration<double>(now - partStart).count();
    });
    constexpr int kProfiledFrames = 20;
    double profiledPaint = 0;
    for (int i = 0; i < kProfiledFrames; ++i) {
        if (view.UpdateFrame() == 0) view.UpdateFrame();
        glFinish();
        const auto t0 = std::chrono::steady_clock::now();
        view.Paint();
        glFinish();
        view.FrameOnScreen();
        profiledPaint += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    view.Suit()->SetPartRenderHook(nullptr);
    double parts = 0;
    for (const auto& [kind, s] : partSeconds) {
        state.counters[kind + "_ms"] = s / kProfiledFrames * 1e3;
        parts += s;
    }
    state.counters["parts_ms"] = parts / kProfiledFrames * 1e3;
    state.counters["paint_other_ms"] = (profiledPaint - parts) / kProfiledFrames * 1e3;
    if (recording) view.StartRecording(false);
    view.Destroy();
}

// Every folder of samples/materials, so a new sample is measured without editing this list.
void RegisterSamples() {
    std::vector<std::string> names;
    std::error_code error;
    const std::string folder = std::string(OV_SOURCE_ROOT) + "/samples/materials";
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (std::filesystem::exists(entry.path() / "material.plist")) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    const std::map<std::string, SampleOptions> options = ReadSampleOptions();
    for (const std::string& name : names) {
        const auto row = options.find(name);
        const SampleOptions o = row != options.end() ? row->second : SampleOptions();
        for (int height : {720, 1080})
            for (bool recording : {false, true}) {
                const std::string title = "sample/" + name + (height == 720 ? "/1280x720" : "/1920x1080") +
                                          (recording ? "/recording" : "");
                benchmark::RegisterBenchmark(title.c_str(), [name, height, recording, o](benchmark::State& s) {
                    BM_Sample(s, name, height, recording, o);
                })
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    ->MinTime(2.0);
            }
    }
}

// The chain on a 256x256 network mask (a soft disc), as a new mask each frame or unchanged
// (as the default mask is).
void BM_MaskChain(benchmark::State& state, bool newMask) {
    const int w = 256, h = 256;
    std::vector<uint8_t> pixels(static_cast<size_t>(w * h * 4), 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double d = std::hypot(x - w / 2.0, y - h / 2.0) / (0.3 * w);
            const auto v = static_cast<uint8_t>(d < 0.9 ? 255 : d > 1.1 ? 0 : (1.1 - d) * 5 * 255);
            uint8_t* p = &pixels[static_cast<size_t>((y * w + x) * 4)];
            p[0] = p[1] = p[2] = v;
        }
    const GLuint mask = CreateTextureEx(pixels.data(), w, h, GL_RGBA, false, false);
    CGLProgramPool pool;
    CGLProgramPool::SetProgramPool(&pool);
    GlobalStateService global;
    global.needsMask = true;
    global.needsInverseMask = true;
    SegmentationState chain;
    uint64_t version = 1;
    chain.UpdateSegmentation(global, mask, w, h, version);
    glFinish();
    for (auto _ : state) {
        if (newMask) ++version;
        chain.UpdateSegmentation(global, mask, w, h, version);
        glFinish();
    }
    state.counters["runs"] = static_cast<double>(chain.ProcessCount());
    if (!chain.IsUsable()) state.SkipWithError("the chain gave no mask");
    CGLProgramPool::SetProgramPool(nullptr);
    GLuint name = mask;
    glDeleteTextures(1, &name);
}
BENCHMARK_CAPTURE(BM_MaskChain, new_mask, true)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK_CAPTURE(BM_MaskChain, unchanged, false)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The view with nothing loaded against a bare decode, one tracker call and one full-frame
// pass, measured in the same iterations.
void BM_NoMaterial(benchmark::State& state) {
    const std::string realClip = gClip720.path;
    if (realClip.empty()) {
        state.SkipWithError("run scripts/fetch for the clip and the networks");
        return;
    }
    const LiveViewOptions options = RealOptions();
    CShowView view(options);
    CVideoDecoder decoder;
    sdm::FaceTracker tracker;
    const std::string detector = options.modelRoot + "/face_detection_front_128x128.onnx";
    const std::string mesh = options.modelRoot + "/face_landmark.onnx";
    if (!view.Create(kWidth, kHeight) || !view.OpenVideo(realClip) || decoder.Open(realClip.c_str()) != 0 ||
        !tracker.LoadModel(detector.c_str(), mesh.c_str(), nullptr)) {
        state.SkipWithError("the view or the reference could not be set up");
        return;
    }
    tracker.SetDetectInterval(5);
    tracker.StartTracking();
    const GLuint texture = CreateTexture(kWidth, kHeight);
    SVFilterBase pass;
    pass.Initialize();
    for (int i = 0; i < 5; ++i) Frame(view);
    double viewSeconds = 0, referenceSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Frame(view);
        const auto t1 = std::chrono::steady_clock::now();
        const uint8_t* frame = decoder.ReadFrame();
        if (frame == nullptr) {
            decoder.Rewind();
            frame = decoder.ReadFrame();
        }
        if (frame != nullptr) {
            tracker.Track(frame, nullptr, kWidth, kHeight, 0, nullptr);
            UpdateSubTexture(texture, frame, kWidth, kHeight);
        }
        pass.BindSource(texture, kWidth, kHeight, 0);
        pass.FilterToFBO();
        glFinish();
        const auto t2 = std::chrono::steady_clock::now();
        viewSeconds += std::chrono::duration<double>(t1 - t0).count();
        referenceSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["frame_ms"] = viewSeconds / n * 1e3;
    state.counters["reference_ms"] = referenceSeconds / n * 1e3;
    state.counters["ratio"] = referenceSeconds > 0 ? viewSeconds / referenceSeconds : 0.0;
    pass.Release();
    GLuint name = texture;
    glDeleteTextures(1, &name);
    tracker.StopTracking();
    view.Destroy();
}
BENCHMARK(BM_NoMaterial)->Name("no_material")->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

// Fixed arithmetic with no memory traffic and no threads: how much the machine alone
// stretches a stretch of work from one run to the next.
double gSink = 0.0;
void FixedWork(long steps) {
    double x = gSink;
    for (long i = 0; i < steps; ++i) x = x * 0.999999 + 1e-9 * static_cast<double>(i & 1023);
    gSink = x;
}

struct Spread {
    double median = 0.0, p99 = 0.0, slowest = 0.0;
    int overOneAndHalf = 0;  // frames over 1.5x the median
};

Spread SpreadOf(std::vector<double> ms) {
    Spread s;
    if (ms.empty()) return s;
    std::sort(ms.begin(), ms.end());
    s.median = ms[ms.size() / 2];
    s.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    s.slowest = ms.back();
    for (double v : ms) s.overOneAndHalf += v > 1.5 * s.median ? 1 : 0;
    return s;
}

// The hand option on with no hand in view (the talking head at 1280x720, face sticker):
// 300 frames on the 40 ms tick of the dialog (the rest of each tick is slept, so the
// palm search's worker runs beside the road as it does live). Counters: the median, the
// 99th percentile and the slowest frame, their ratios and the frames over 1.5x the
// median. Every tick starts with a fixed piece of arithmetic of about half a frame, timed
// as the reference: its spread is what the machine alone adds (a shared virtual machine
// stretches even that several-fold now and then). It comes before the frame, so that the
// palm search, which runs after the frame is shown, has the rest of the tick to itself as
// it has live. The same road with the option off, for comparison.
void BM_HandOptionNoHand(benchmark::State& state, bool hands) {
    const std::string realClip = gClip720.path;
    if (realClip.empty()) {
        state.SkipWithError("run scripts/fetch for the clip and the networks");
        return;
    }
    CShowView view(RealOptions());
    view.SetHandTracking(hands);
    if (!view.Create(kWidth, kHeight) || !view.OpenVideo(realClip) || !view.LoadMakeupConfig(Sample("face_sticker")) ||
        (hands && !view.HandTrackerReady())) {
        state.SkipWithError("the view or the hand tracker could not be set up");
        return;
    }
    for (int i = 0; i < 5; ++i) Frame(view);
    // Calibrate the reference to about 8 ms.
    long steps = 1 << 20;
    for (int i = 0; i < 4; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        FixedWork(steps);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (ms > 0.1) steps = static_cast<long>(static_cast<double>(steps) * 8.0 / ms);
    }
    std::vector<double> frameMs, referenceMs;
    for (auto _ : state) {
        const auto tick = std::chrono::steady_clock::now();
        FixedWork(steps);
        const auto t0 = std::chrono::steady_clock::now();
        Frame(view);
        const auto t1 = std::chrono::steady_clock::now();
        const double s = std::chrono::duration<double>(t1 - t0).count();
        frameMs.push_back(s * 1e3);
        referenceMs.push_back(std::chrono::duration<double, std::milli>(t0 - tick).count());
        state.SetIterationTime(s);
        std::this_thread::sleep_until(tick + std::chrono::milliseconds(40));
    }
    const Spread frames = SpreadOf(frameMs);
    const Spread reference = SpreadOf(referenceMs);
    if (frames.median > 0 && reference.median > 0) {
        state.counters["median_ms"] = frames.median;
        state.counters["slowest_ms"] = frames.slowest;
        state.counters["slowest_over_median"] = frames.slowest / frames.median;
        state.counters["p99_over_median"] = frames.p99 / frames.median;
        state.counters["frames_over_1.5x"] = frames.overOneAndHalf;
        state.counters["ref_slowest_over_median"] = reference.slowest / reference.median;
        state.counters["ref_p99_over_median"] = reference.p99 / reference.median;
        state.counters["ref_over_1.5x"] = reference.overOneAndHalf;
    }
    view.Destroy();
}
BENCHMARK_CAPTURE(BM_HandOptionNoHand, hand_option_no_hand_1280x720, true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(300);
BENCHMARK_CAPTURE(BM_HandOptionNoHand, hand_option_off_1280x720, false)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(300);

// ---------------------------------------------------------------------------------------
// Recording on a busy machine

// One busy thread on each processor this process may use, pinned there, at the road's own
// nice: other programs keeping the same cores busy.
class BusyProcessors {
public:
    BusyProcessors() {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) return;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &allowed)) continue;
            mThreads.emplace_back([this, cpu] {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
                uint64_t x = static_cast<uint64_t>(cpu) + 1;
                while (!mStop.load(std::memory_order_relaxed))
                    for (int i = 0; i < 4096; ++i) x = x * 6364136223846793005ull + 1442695040888963407ull;
                mSink += x;
            });
        }
    }
    ~BusyProcessors() {
        mStop = true;
        for (std::thread& thread : mThreads) thread.join();
    }
    int Count() const { return static_cast<int>(mThreads.size()); }

private:
    std::atomic<bool> mStop{false};
    std::atomic<uint64_t> mSink{0};
    std::vector<std::thread> mThreads;
};

RealClip gClip960;

// face_sticker on the talking head at 1280x960 (4:3, the clip's own shape) through the real
// tracker, recorded, frame after frame, while BusyProcessors keeps every allowed processor
// busy. The encoding is lowered for the whole recording (fixed_nice, as the recorder used
// to run) or raised to the road's nice while the road would wait on it (raised_when_full).
// Counters: frame_ms (tick + paint, the recording's read-back and hand-over included),
// median_ms and p99_ms of the frames, tick_ms, paint_ms, busy_threads.
void BM_RecordingOnBusyProcessors(benchmark::State& state, FrameRecordingWorker::PriorityPolicy policy) {
    if (gClip960.path.empty() && std::ifstream(kTalkingHead)) {
        const std::string path = gDir + "/real_960.mp4";
        if (MakeRealClip(path, 1280, 960)) gClip960 = RealClip{1280, 960, path};
    }
    if (gClip960.path.empty()) {
        state.SkipWithError("run scripts/fetch for the clip and the networks");
        return;
    }
    CShowView view(RealOptions());
    view.SetRecordingPriority(policy);
    if (!view.Create(gClip960.width, gClip960.height) || !view.OpenVideo(gClip960.path) ||
        !view.LoadMakeupConfig(Sample("face_sticker"))) {
        state.SkipWithError("the view could not be set up");
        return;
    }
    view.SetRecordPath(gDir + "/busy_record.mp4");
    if (!view.StartRecording(true)) {
        state.SkipWithError("the recording could not be opened");
        return;
    }
    BusyProcessors busy;
    for (int i = 0; i < 10; ++i) Frame(view);
    std::vector<double> frameMs;
    double tickSeconds = 0, paintSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (view.UpdateFrame() == 0) view.UpdateFrame();
        const auto t1 = std::chrono::steady_clock::now();
        view.Paint();
        glFinish();
        view.FrameOnScreen();
        const auto t2 = std::chrono::steady_clock::now();
        tickSeconds += std::chrono::duration<double>(t1 - t0).count();
        paintSeconds += std::chrono::duration<double>(t2 - t1).count();
        frameMs.push_back(std::chrono::duration<double, std::milli>(t2 - t0).count());
        state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }
    const double n = static_cast<double>(std::max<size_t>(frameMs.size(), 1));
    const Spread frames = SpreadOf(frameMs);
    state.counters["frame_ms"] = (tickSeconds + paintSeconds) / n * 1e3;
    state.counters["median_ms"] = frames.median;
    state.counters["p99_ms"] = frames.p99;
    state.counters["tick_ms"] = tickSeconds / n * 1e3;
    state.counters["paint_ms"] = paintSeconds / n * 1e3;
    state.counters["busy_threads"] = busy.Count();
    view.StartRecording(false);
    view.Destroy();
}
BENCHMARK_CAPTURE(BM_RecordingOnBusyProcessors, recording_busy_1280x960/fixed_nice,
                  FrameRecordingWorker::PriorityPolicy::kFixed)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(5.0);
BENCHMARK_CAPTURE(BM_RecordingOnBusyProcessors, recording_busy_1280x960/raised_when_full,
                  FrameRecordingWorker::PriorityPolicy::kRaisedWhenFull)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(5.0);

}  // namespace

int main(int argc, char** argv) {
    Log::SetQuiet(true);
    std::string error;
    auto context = OffscreenGLContext::Create(1920, 1080, &error);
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
    if (std::ifstream(kTalkingHead)) {
        for (RealClip* clip : {&gClip720, &gClip1080}) {
            const bool big = clip == &gClip1080;
            const int w = big ? 1920 : 1280, h = big ? 1080 : 720;
            const std::string path = gDir + (big ? "/real_1080.mp4" : "/real_720.mp4");
            if (MakeRealClip(path, w, h)) *clip = RealClip{w, h, path};
        }
    }
    RegisterSamples();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    context.reset();
    std::string command = "rm -rf '" + gDir + "'";
    return std::system(command.c_str()) == 0 ? 0 : 0;
}
