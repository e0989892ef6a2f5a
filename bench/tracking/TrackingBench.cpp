// Per-frame cost of the tracking stand-ins on the talking-head clip (400 x 300):
// face tracking (detector + mesh, tracking from the previous mesh with the detector every
// 5th frame), the detector and the mesh alone, person segmentation, the palm network
// alone, and the hand tracker on frames without a hand (the palm search on its worker).
// Argument: OpenCV threads.
// Needs scripts/fetch; a missing network or clip is reported as an error of the benchmark.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "media/CVideoDecoder.h"
#include "platform/Log.h"
#include "tracking/FaceDetector.h"
#include "tracking/FaceMesh.h"
#include "tracking/FaceTracker.h"
#include "tracking/HtMobile.h"
#include "tracking/OVSegmentCPU.h"
#include "tracking/PalmDetector.h"

namespace {

std::string Repo(const std::string& relative) { return std::string(OV_SOURCE_ROOT) + "/" + relative; }

bool Exists(const std::string& relative) {
    struct stat info {};
    return stat(Repo(relative).c_str(), &info) == 0;
}

constexpr int kClipFrames = 100;

// The first 100 frames of the clip, decoded once (RGBA).
const std::vector<cv::Mat>& ClipFrames() {
    static const std::vector<cv::Mat> sFrames = [] {
        std::vector<cv::Mat> frames;
        Orvix::CVideoDecoder decoder;
        if (decoder.Open(Repo("media/examples/media/cap13_edit2.mp4").c_str()) != 0) return frames;
        for (int i = 0; i < kClipFrames; ++i) {
            const uint8_t* p = decoder.ReadFrame();
            if (p == nullptr) break;
            frames.push_back(cv::Mat(decoder.OutputHeight(), decoder.OutputWidth(), CV_8UC4, const_cast<uint8_t*>(p)).clone());
        }
        return frames;
    }();
    return sFrames;
}

bool Ready(benchmark::State& state, const std::vector<std::string>& files) {
    Orvix::Log::SetQuiet(true);
    for (const std::string& f : files) {
        if (!Exists(f)) {
            state.SkipWithError((f + " missing (run scripts/fetch)").c_str());
            return false;
        }
    }
    if (ClipFrames().empty()) {
        state.SkipWithError("clip missing (run scripts/fetch)");
        return false;
    }
    cv::setNumThreads(static_cast<int>(state.range(0)));
    return true;
}

void BM_FaceTrackClip(benchmark::State& state) {
    if (!Ready(state, {sdm::FaceTracker::kDetectorModel, sdm::FaceTracker::kMeshModel})) return;
    sdm::FaceTracker tracker;
    tracker.LoadModel(Repo(sdm::FaceTracker::kDetectorModel).c_str(), Repo(sdm::FaceTracker::kMeshModel).c_str(), nullptr);
    tracker.SetDetectInterval(5);
    tracker.StartTracking();
    const std::vector<cv::Mat>& frames = ClipFrames();
    size_t i = 0;
    int64_t faces = 0;
    for (auto _ : state) {
        const cv::Mat& f = frames[i++ % frames.size()];
        faces += tracker.Track(f.data, nullptr, f.cols, f.rows, 0, nullptr);
    }
    state.counters["faces_per_frame"] = benchmark::Counter(static_cast<double>(faces), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FaceTrackClip)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_FaceDetector(benchmark::State& state) {
    if (!Ready(state, {sdm::FaceTracker::kDetectorModel})) return;
    Orvix::FaceDetector detector;
    detector.Load(Repo(sdm::FaceTracker::kDetectorModel), "bench");
    cv::Mat rgb;
    cv::cvtColor(ClipFrames()[0], rgb, cv::COLOR_RGBA2RGB);
    for (auto _ : state) benchmark::DoNotOptimize(detector.Detect(rgb));
}
BENCHMARK(BM_FaceDetector)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_FaceMesh(benchmark::State& state) {
    if (!Ready(state, {sdm::FaceTracker::kMeshModel})) return;
    Orvix::FaceMesh mesh;
    mesh.Load(Repo(sdm::FaceTracker::kMeshModel), "bench");
    cv::Mat rgb;
    cv::cvtColor(ClipFrames()[0], rgb, cv::COLOR_RGBA2RGB);
    Orvix::FaceCrop crop;
    crop.centre = cv::Point2f(205, 180);
    crop.side = 170;
    Orvix::MeshResult result;
    for (auto _ : state) benchmark::DoNotOptimize(mesh.Run(rgb, crop, result));
}
BENCHMARK(BM_FaceMesh)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Segmentation(benchmark::State& state) {
    if (!Ready(state, {OVSegmentCPU::kModel})) return;
    OVSegmentCPU segment;
    segment.Init(Repo(OVSegmentCPU::kModel).c_str(), nullptr);
    std::vector<uint8_t> mask(static_cast<size_t>(segment.OutputWidth()) * segment.OutputHeight() * 4);
    const std::vector<cv::Mat>& frames = ClipFrames();
    size_t i = 0;
    for (auto _ : state) {
        const cv::Mat& f = frames[i++ % frames.size()];
        benchmark::DoNotOptimize(segment.Forward(f.data, f.cols, f.rows, mask.data()));
    }
}
BENCHMARK(BM_Segmentation)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One palm-network run on the first frame: the network of models/ (arg 1 = 0) or the
// plain conversion (arg 1 = 1, convert_tflite.py --plain; ctest writes it for the hand
// test, tests/tracking/palm_detection_lite_plain.onnx of the build folder).
void BM_PalmDetectorRun(benchmark::State& state) {
    const bool plain = state.range(1) != 0;
    const std::string network = plain ? std::string(OV_BINARY_ROOT) + "/tests/tracking/palm_detection_lite_plain.onnx"
                                      : Repo("models/palm_detection_lite.onnx");
    if (!Ready(state, {"models/palm_detection_lite.onnx"})) return;
    Orvix::PalmDetector detector;
    if (!detector.Load(network, "bench")) {
        state.SkipWithError((network + " missing").c_str());
        return;
    }
    cv::Mat rgb;
    cv::cvtColor(ClipFrames()[0], rgb, cv::COLOR_RGBA2RGB);
    for (auto _ : state) benchmark::DoNotOptimize(detector.Detect(rgb));
}
BENCHMARK(BM_PalmDetectorRun)->ArgsProduct({{1, 2}, {0, 1}})->ArgNames({"threads", "plain"})->Unit(benchmark::kMillisecond);

void BM_HandTrackNoHand(benchmark::State& state) {
    if (!Ready(state, {"models/palm_detection_lite.onnx", "models/hand_landmark_lite.onnx"})) return;
    ht_handle_t handle = nullptr;
    ht_mobile_tracker_hand_create(Repo("models").c_str(), 0, &handle);
    const std::vector<cv::Mat>& frames = ClipFrames();
    size_t i = 0;
    for (auto _ : state) {
        const cv::Mat& f = frames[i++ % frames.size()];
        Orvix::HandRecord* results = nullptr;
        int count = 0;
        ht_mobile_tracker_hand_track(handle, f.data, HT_PIX_FMT_RGBA8888, f.cols, f.rows, f.cols * 4, 0, &results, &count);
    }
    ht_mobile_tracker_hand_destroy(handle);
}
BENCHMARK(BM_HandTrackNoHand)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
