// Per-frame cost of the tracking stand-ins on the talking-head clip (400 x 300):
// face tracking (detector + mesh, tracking from the previous mesh with the detector every
// 5th frame), the detector and the mesh alone, person segmentation (general and landscape
// network), the palm network alone, and the hand tracker on frames without a hand (the
// palm search on its worker).
// Face tracking on 1280 x 720 frames with 0 to 3 heads pasted in (faces 18 % of the long
// side; the background search runs beside it), the face search of stills of 1280 x 960
// and 4000 x 3000 with one face (10 %), and of a 12-megapixel photo with 1 and 10 faces
// (the finder alone, with and without loading its networks, and the still-image tool's
// whole face road), and loading the finder. Frames paced at 25 fps: Track with one face
// with the background search on and off in the same run, and the frames until a small
// face is found. The search on a desktop (BM_SearchOnADesktop): as root and as a user,
// quiet and beside busy programs, on 1 and 2 processors, each in a child process
// (`tracking_bench --benchmark_filter=Desktop --benchmark_counters_tabular=true`).
// Argument: OpenCV threads.
// Needs scripts/fetch; a missing network or clip is reported as an error of the benchmark.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "media/CVideoDecoder.h"
#include "photo/algorithms/StillImageFaceDetector.h"
#include "platform/Log.h"
#include "platform/RoadWork.h"
#include "support/BusyPrograms.h"
#include "support/FixedWork.h"
#include "support/OtherLoad.h"
#include "support/RoadSchedule.h"
#include "support/UserProcess.h"
#include "tracking/FacePictures.h"
#include "tracking/TrackingMedia.h"
#include "tracking/FaceDetector.h"
#include "tracking/FaceFinder.h"
#include "tracking/FaceMesh.h"
#include "tracking/FaceTracker.h"
#include "tracking/HtMobile.h"
#include "tracking/MeshFaceTracker.h"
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

// The portrait's head (RGBA) scaled so that its face is about `percent` % of `longSide`
// (the portrait's face box is about 200 pixels wide; the head is 300 x 380 around it).
cv::Mat Head(double percent, int longSide) {
    const cv::Mat portrait = cv::imread(Repo("media/facedetect/grace_hopper_512x512.jpg"), cv::IMREAD_COLOR);
    cv::Mat head;
    if (portrait.empty()) return head;
    const double scale = longSide * percent / 100.0 / 200.0;
    cv::resize(portrait(cv::Rect(106, 40, 300, 380)), head, cv::Size(), scale, scale, cv::INTER_AREA);
    cv::cvtColor(head, head, cv::COLOR_BGR2RGBA);
    return head;
}

void Paste(const cv::Mat& head, cv::Mat& frame, int x, int y) {
    const cv::Rect at = cv::Rect(x, y, head.cols, head.rows) & cv::Rect(0, 0, frame.cols, frame.rows);
    head(cv::Rect(0, 0, at.width, at.height)).copyTo(frame(at));
}

// A frame (RGBA, 1280 x 720 unless given) with `faces` heads cut from the portrait side
// by side, each face about `percent` % of the long side, on the ice picture scaled up.
cv::Mat FrameWithFaces(int faces, cv::Size size = cv::Size(1280, 720), int percent = 18) {
    cv::Mat frame;
    const cv::Mat ice = cv::imread(Repo("media/facedetect/640px-IceBlockNearJoekullsarlon.jpg"), cv::IMREAD_COLOR);
    const cv::Mat head = Head(percent, std::max(size.width, size.height));
    if (ice.empty() || head.empty()) return frame;
    cv::resize(ice, frame, size, 0, 0, cv::INTER_LINEAR);
    cv::cvtColor(frame, frame, cv::COLOR_BGR2RGBA);
    for (int i = 0; i < faces; ++i) Paste(head, frame, size.width / 32 + i * head.cols * 6 / 5, (size.height - head.rows) / 2);
    return frame;
}

// The networks of the search and the pictures of the scenes.
bool TrackingMediaReady(benchmark::State& state) {
    return Ready(state, {sdm::FaceTracker::kDetectorModel, sdm::FaceTracker::kMeshModel,
                         "models/face_detection_full_range.onnx", "media/facedetect/grace_hopper_512x512.jpg",
                         "media/facedetect/640px-IceBlockNearJoekullsarlon.jpg"});
}

// Track per 1280 x 720 frame: arg 0 threads, arg 1 faces in the frame.
void BM_FaceTrack720p(benchmark::State& state) {
    if (!Ready(state, {sdm::FaceTracker::kDetectorModel, sdm::FaceTracker::kMeshModel,
                       "media/facedetect/grace_hopper_512x512.jpg", "media/facedetect/640px-IceBlockNearJoekullsarlon.jpg"})) {
        return;
    }
    const cv::Mat frame = FrameWithFaces(static_cast<int>(state.range(1)));
    sdm::FaceTracker tracker;
    tracker.LoadModel(Repo(sdm::FaceTracker::kDetectorModel).c_str(), Repo(sdm::FaceTracker::kMeshModel).c_str(), nullptr);
    tracker.SetDetectInterval(5);
    tracker.StartTracking();
    int64_t faces = 0;
    for (int i = 0; i < 10; ++i) tracker.Track(frame.data, nullptr, frame.cols, frame.rows, 0, nullptr);
    for (auto _ : state) faces += tracker.Track(frame.data, nullptr, frame.cols, frame.rows, 0, nullptr);
    state.counters["faces_per_frame"] = benchmark::Counter(static_cast<double>(faces), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FaceTrack720p)->ArgsProduct({{1, 2}, {0, 1, 2, 3}})->ArgNames({"threads", "faces"})->Unit(benchmark::kMillisecond);

// The face search of a still with one face (FaceFinder::FindInStill): arg 0 threads,
// arg 1 the width (4:3).
void BM_StillFaceSearch(benchmark::State& state) {
    if (!Ready(state, {sdm::FaceTracker::kDetectorModel, sdm::FaceTracker::kMeshModel, "models/face_detection_full_range.onnx",
                       "media/facedetect/grace_hopper_512x512.jpg", "media/facedetect/640px-IceBlockNearJoekullsarlon.jpg"})) {
        return;
    }
    const int width = static_cast<int>(state.range(1));
    const cv::Mat still = FrameWithFaces(1, cv::Size(width, width * 3 / 4), 10);
    Orvix::FaceFinder finder;
    finder.Load(Repo(sdm::FaceTracker::kDetectorModel), Repo("models/face_detection_full_range.onnx"),
                Repo(sdm::FaceTracker::kMeshModel), "bench");
    int64_t faces = 0;
    for (auto _ : state) faces += static_cast<int64_t>(finder.FindInStill(still, 10).size());
    state.counters["faces"] = benchmark::Counter(static_cast<double>(faces), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StillFaceSearch)->ArgsProduct({{1, 2}, {1280, 4000}})->ArgNames({"threads", "width"})->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;
constexpr auto kFramePeriod = std::chrono::milliseconds(40);  // 25 fps

// Track of 1280 x 720 frames with one face (18 %), paced at 25 fps the way the live view
// calls it (Track, a paint of 20 ms, FrameShown, then the next frame on its tick; with
// fewer than 10 faces the search follows search), 300 frames with the
// background search off and then on, in the same run, after kPacedWarmUp frames (the
// first_second_slowest_over_median counter shows the slowest of those, after the first,
// apart). Counters: the median and mean Track in ms of each, their ratios (on / off),
// the slowest and the 95th percentile over the median frame, the mean of the frames that
// run the road's detector, and the searches. The machine's own noise in the same run: the
// slowest of the frames without search and detector over the median
// (off_tracking_slowest_over_median), and the frames over 1.5 x the median of each run;
// steps run on the road (steps_by_road), and the frames whose Track met a step
// (frames_meeting_a_step, warm-up included).
constexpr int kPacedWarmUp = 40;
constexpr double kPacedPaintMs = 20.0;
void BM_FaceTrackPacedSearchOnOff(benchmark::State& state) {
    if (!TrackingMediaReady(state)) return;
    constexpr int kFrames = 300;
    const cv::Mat frame = FrameWithFaces(1);
    struct Figures {
        double median = 0, mean = 0, slowest = 0, p95 = 0, detectorFrames = 0, warmUpSlowest = 0;
        double trackingSlowest = 0;  // the slowest frame without the road's detector
        int overOneAndHalf = 0;      // frames slower than 1.5 x the median
        long long searches = 0, stepsByRoad = 0, framesMeetingAStep = 0;
    };
    const auto run = [&](bool search) {
        Orvix::MeshFaceTracker tracker;
        tracker.Load(Repo(sdm::FaceTracker::kDetectorModel), Repo(sdm::FaceTracker::kMeshModel), "bench");
        tracker.SetBackgroundSearch(search);
        std::vector<Orvix::TrackedFace> faces;
        std::vector<double> ms;
        auto tick = Clock::now();
        std::vector<double> warmUp;
        for (int i = 0; i < kFrames + kPacedWarmUp; ++i) {
            const auto t0 = Clock::now();
            tracker.Track(frame.data, frame.cols, frame.rows, 0, faces);
            const auto t1 = Clock::now();
            const double frameMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
            if (i >= kPacedWarmUp) ms.push_back(frameMs);
            else if (i > 0) warmUp.push_back(frameMs);  // the first frame loads nothing but runs the detector
            Orvix::Test::PaintFor(kPacedPaintMs);
            tracker.FrameShown();
            tick += kFramePeriod;
            std::this_thread::sleep_until(tick);
        }
        Figures f;
        f.searches = tracker.SearchesQueued();
        f.stepsByRoad = tracker.StepsRunByRoad();
        f.framesMeetingAStep = tracker.FramesMeetingAStep();
        double sum = 0;
        for (double v : ms) sum += v;
        f.mean = sum / static_cast<double>(ms.size());
        f.slowest = *std::max_element(ms.begin(), ms.end());
        f.warmUpSlowest = *std::max_element(warmUp.begin(), warmUp.end());
        // The frames on which the road's detector runs (every 5th: interval 5, frame 0 first).
        for (size_t k = 0; k < ms.size(); ++k) {
            if (k % 5 == 0)
                f.detectorFrames += ms[k] / static_cast<double>((ms.size() + 4) / 5);
            else
                f.trackingSlowest = std::max(f.trackingSlowest, ms[k]);
        }
        std::sort(ms.begin(), ms.end());
        f.median = ms[ms.size() / 2];
        for (double v : ms) f.overOneAndHalf += v > 1.5 * f.median ? 1 : 0;
        f.p95 = ms[ms.size() * 95 / 100];
        return f;
    };
    for (auto _ : state) {
        const Figures off = run(false);
        const Figures on = run(true);
        state.counters["off_median_ms"] = off.median;
        state.counters["on_median_ms"] = on.median;
        state.counters["median_on_over_off"] = on.median / off.median;
        state.counters["off_mean_ms"] = off.mean;
        state.counters["on_mean_ms"] = on.mean;
        state.counters["mean_on_over_off"] = on.mean / off.mean;
        state.counters["off_slowest_over_median"] = off.slowest / off.median;
        state.counters["off_tracking_slowest_over_median"] = off.trackingSlowest / off.median;
        state.counters["off_frames_over_1.5x"] = off.overOneAndHalf;
        state.counters["on_frames_over_1.5x"] = on.overOneAndHalf;
        state.counters["on_slowest_over_median"] = on.slowest / on.median;
        state.counters["on_first_second_slowest_over_median"] = on.warmUpSlowest / on.median;
        state.counters["off_p95_over_median"] = off.p95 / off.median;
        state.counters["on_p95_over_median"] = on.p95 / on.median;
        state.counters["off_detector_frame_ms"] = off.detectorFrames;
        state.counters["on_detector_frame_ms"] = on.detectorFrames;
        state.counters["searches"] = static_cast<double>(on.searches);
        state.counters["steps_by_road"] = static_cast<double>(on.stepsByRoad);
        state.counters["frames_meeting_a_step"] = static_cast<double>(on.framesMeetingAStep);
    }
}
BENCHMARK(BM_FaceTrackPacedSearchOnOff)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

// Frames on the live host's road (Track, a paint that keeps the processor busy for
// 20 ms, FrameShown, the next frame `interval` after the last) until `faces` faces are
// tracked, over 5 starts of the tracker; counters: the mean and the most frames (250:
// never).
void FramesUntilTracked(benchmark::State& state, const cv::Mat& frame, int faces, std::chrono::milliseconds interval) {
    constexpr int kStarts = 5, kGiveUp = 250;
    sdm::FaceTracker tracker;
    tracker.LoadModel(Repo(sdm::FaceTracker::kDetectorModel).c_str(), Repo(sdm::FaceTracker::kMeshModel).c_str(), nullptr);
    tracker.SetDetectInterval(5);
    for (auto _ : state) {
        double sum = 0, most = 0;
        for (int start = 0; start < kStarts; ++start) {
            tracker.StartTracking();
            int frames = 1;
            auto tick = Clock::now();
            while (frames < kGiveUp && tracker.Track(frame.data, nullptr, frame.cols, frame.rows, 0, nullptr) < faces) {
                Orvix::Test::PaintFor(20.0);
                tracker.FrameShown();
                tick += interval;
                std::this_thread::sleep_until(tick);
                ++frames;
            }
            sum += frames;
            most = std::max(most, static_cast<double>(frames));
            tracker.StopTracking();
        }
        state.counters["mean_frames"] = sum / kStarts;
        state.counters["most_frames"] = most;
    }
}

// Frames at 25 fps on the live road until a face of arg 1 % of the long side (alone in a
// 1280 x 720 scene) is tracked.
void BM_FaceFoundAfterFrames(benchmark::State& state) {
    if (!TrackingMediaReady(state)) return;
    FramesUntilTracked(state, FrameWithFaces(1, cv::Size(1280, 720), static_cast<int>(state.range(1))), 1, kFramePeriod);
}
BENCHMARK(BM_FaceFoundAfterFrames)
    ->ArgsProduct({{2}, {4, 6}})
    ->ArgNames({"threads", "percent"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Frames until a second face of arg 2 % of the long side (on the right of a 1280 x 720
// scene) is tracked beside a near face (18 %) that is tracked from the first frame, on the
// live road with frames every arg 1 ms (40: 25 fps; 0: back to back), confined to arg 0
// processors.
void BM_SecondFaceJoinsOnTheRoad(benchmark::State& state) {
    if (!TrackingMediaReady(state)) return;
    const Orvix::Test::ProcessorScope processors(static_cast<int>(state.range(0)));
    if (!processors.Confined()) {
        state.SkipWithError("cannot confine the process to the processors asked for");
        return;
    }
    cv::Mat frame = FrameWithFaces(1);
    Paste(Head(static_cast<double>(state.range(2)), 1280), frame, 900, 200);
    FramesUntilTracked(state, frame, 2, std::chrono::milliseconds(state.range(1)));
}
BENCHMARK(BM_SecondFaceJoinsOnTheRoad)
    ->ArgsProduct({{1, 2}, {40, 0}, {6}})
    ->ArgNames({"processors", "interval_ms", "percent"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// What the search costs the frames, with the search on and off in one run, confined to
// arg 0 processors, frames every arg 1 ms (40: 25 fps; 0: back to back), a 20 ms paint:
//  - held: 150 frames of a 1280 x 720 scene with a near face and a 7 % face; how long
//    FrameShown returned after the later of the next tick and its call (held_*: frames over
//    2 ms and the longest), and the frame the small face joined (joined_at, 150: never);
//  - quiet: 40 frames, then 150 measured, of the near face alone (nothing new to find):
//    the mean frame (Track start to Track start) and its ratio on / off; the frames whose
//    Track met a search step.
void BM_FramesHeldBySearch(benchmark::State& state) {
    if (!TrackingMediaReady(state)) return;
    const Orvix::Test::ProcessorScope processors(static_cast<int>(state.range(0)));
    if (!processors.Confined()) {
        state.SkipWithError(processors.Reason().c_str());
        return;
    }
    const auto interval = std::chrono::milliseconds(state.range(1));
    cv::Mat two = FrameWithFaces(1);
    Paste(Head(7.0, 1280), two, 900, 200);
    const cv::Mat one = FrameWithFaces(1);
    struct Figures {
        Orvix::Test::HeldFrames held;
        int joinedAt = 150;
        long long searches = 0, steps = 0, roadSteps = 0;
        double quietMeanMs = 0;
        long long meetings = 0;
    };
    const auto run = [&](bool search) {
        Figures f;
        Orvix::MeshFaceTracker tracker;
        tracker.Load(Repo(sdm::FaceTracker::kDetectorModel), Repo(sdm::FaceTracker::kMeshModel), "bench");
        tracker.SetBackgroundSearch(search);
        std::vector<Orvix::TrackedFace> faces;
        const auto road = [&](const cv::Mat& frame, int frames, auto&& each) {
            auto tick = Clock::now();
            for (int i = 0; i < frames; ++i) {
                const auto start = Clock::now();
                tracker.Track(frame.data, frame.cols, frame.rows, 0, faces);
                Orvix::Test::PaintFor(kPacedPaintMs);
                tick = interval.count() > 0 ? tick + interval : Clock::now();
                const auto shown = Clock::now();
                tracker.FrameShown();
                each(i, start, shown, tick);
                std::this_thread::sleep_until(tick);
            }
        };
        road(two, 150, [&](int i, Clock::time_point, Clock::time_point shown, Clock::time_point tick) {
            f.held.Add(shown, tick, Clock::now());
            if (faces.size() >= 2 && f.joinedAt == 150) f.joinedAt = i;
        });
        f.searches = tracker.SearchesQueued();
        f.steps = tracker.SearchStepsStarted();
        f.roadSteps = tracker.StepsRunByRoad();
        tracker.Reset();
        Clock::time_point first{}, last{};
        const long long meetings = tracker.FramesMeetingAStep();
        road(one, 190, [&](int i, Clock::time_point start, Clock::time_point, Clock::time_point) {
            if (i == 40) first = start;
            last = start;
        });
        f.quietMeanMs = std::chrono::duration<double, std::milli>(last - first).count() / 149.0;
        f.meetings = tracker.FramesMeetingAStep() - meetings;
        return f;
    };
    for (auto _ : state) {
        const Figures off = run(false);
        const Figures on = run(true);
        state.counters["on_held_over_2ms"] = on.held.over2Ms;
        state.counters["on_held_longest_ms"] = on.held.longestMs;
        state.counters["off_held_over_2ms"] = off.held.over2Ms;
        state.counters["off_held_longest_ms"] = off.held.longestMs;
        state.counters["joined_at"] = on.joinedAt;
        state.counters["searches"] = static_cast<double>(on.searches);
        state.counters["search_steps"] = static_cast<double>(on.steps);
        state.counters["road_steps"] = static_cast<double>(on.roadSteps);
        state.counters["quiet_off_frame_ms"] = off.quietMeanMs;
        state.counters["quiet_on_frame_ms"] = on.quietMeanMs;
        state.counters["quiet_on_over_off"] = on.quietMeanMs / off.quietMeanMs;
        state.counters["quiet_frames_meeting_a_step"] = static_cast<double>(on.meetings);
    }
}
BENCHMARK(BM_FramesHeldBySearch)
    ->ArgsProduct({{1, 2}, {40, 0}})
    ->ArgNames({"processors", "interval_ms"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The search on a desktop: the live host's road (Track, a paint of 20 ms of fixed
// processor work, FrameShown, the next Track 40 ms after the last one started) in a child
// process confined to arg 0 processors (the first of the affinity), as a user (arg 1 = 1:
// no CAP_SYS_NICE, RLIMIT_NICE 0) or with this program's rights (0: root's, when run as
// root), quiet or beside one busy program per processor (arg 2 = 1: nice 0, started by
// this program on the same processors). The child runs, each with a tracker of its own:
//  - 150 frames of a 1280 x 720 scene with a near face (20 % of the long side) and a 6 %
//    one, and 150 of a 1920 x 1080 scene with three faces (20, 8 and 6 %), with the
//    search off and then on for the first, on and then off for the second;
//  - the scene with no face, back to back (the next Track as the last FrameShown returns),
//    30 frames, then the search switched off and on in turns, 32 blocks of 12 measured
//    frames each (EmptyRoomInTurns);
//  - the empty scene on the road until a 6 % face comes into it (WalkInFrames).
// Counters: the frame every face of each scene is tracked from with the search on
// (joined_720, joined_1080; 150: not within 150 frames); the paints' wall time with the
// search on over off, mean and 95th percentile, over both scenes (paint_mean_x,
// paint_p95_x), and their mean with it off (paint_off_ms); the frames whose FrameShown
// returned more than 2 ms after the later of its call and the next tick, of 150, with the
// search on (held_720, held_1080) and off (held_off, the 720 scene), and the longest hold
// (held_max_ms); with nobody in view the mean frame time on over off (empty_x, over all
// blocks; the least and the most over a quarter of them, empty_least_x and empty_most_x),
// the frames held with the search on (empty_held, of 384), the frame
// time off (empty_frame_ms), the process's other threads' processor time a frame in the
// blocks with it off and on (empty_others_off_ms, empty_others_on_ms: the search's, and on
// more than one processor the frames' own parallel loops') and the road thread's own
// processor time on over off
// (empty_road_x: the frame's copy and what the search's steps leave in the caches); the
// processors' worth other programs used on the road's processors meanwhile, with the
// search off and on (others_off, others_on: the busy programs, and whatever else runs;
// where they differ, so does the machine's load between the runs compared); the frame a
// 6 % face that comes into the empty room at the latest moment (WalkInFrames) is tracked
// from on the road (walk_in).
constexpr int kDesktopFrames = 150;
constexpr int kEmptyWarmUp = 30;
constexpr int kEmptyBlockFrames = Orvix::MeshFaceTracker::kEmptySpacing;
constexpr int kEmptyBlocks = 32;  // of each, off and on
constexpr int kEmptyParts = 4;    // the least and the most of these parts of the blocks are reported
constexpr double kDesktopPaintMs = 20.0;
constexpr const char* kDesktopScenario = "--desktop-scenario=";

struct DesktopRoad {
    int joinedAt = kDesktopFrames;
    std::vector<Orvix::Test::PaintTime> paints;
    Orvix::Test::HeldFrames held;
    double others = 0;  // processors' worth other programs used meanwhile
};

// Whether one of the tracked faces has its centre in the rectangle.
bool AFaceIn(const std::vector<Orvix::TrackedFace>& faces, const cv::Rect& r) {
    return std::any_of(faces.begin(), faces.end(), [&](const Orvix::TrackedFace& f) {
        return cv::Rect2f(r).contains(cv::Point2f(f.rect[0] + f.rect[2] / 2, f.rect[1] + f.rect[3] / 2));
    });
}

// One frame on the desktop road: Track, the paint of fixed work, FrameShown; the paint's
// times and when FrameShown was called.
struct ShownFrame {
    Orvix::Test::PaintTime paint;
    Clock::time_point shown;
};
ShownFrame DesktopFrame(Orvix::MeshFaceTracker& tracker, const cv::Mat& picture, std::vector<Orvix::TrackedFace>& faces) {
    tracker.Track(picture.data, picture.cols, picture.rows, 0, faces);
    ShownFrame f{Orvix::Test::PaintFixedWork(kDesktopPaintMs), Clock::now()};
    tracker.FrameShown();
    return f;
}

// `frames` frames of `frame` on the road, a frame every `intervalMs`; the frame from which
// each of `placed` holds the centre of a tracked face.
DesktopRoad RunDesktopRoad(const cv::Mat& frame, const std::vector<cv::Rect>& placed, bool search, int frames,
                           double intervalMs) {
    DesktopRoad road;
    Orvix::MeshFaceTracker tracker;
    tracker.Load(Repo(sdm::FaceTracker::kDetectorModel), Repo(sdm::FaceTracker::kMeshModel), "bench");
    tracker.SetBackgroundSearch(search);
    std::vector<Orvix::TrackedFace> faces;
    const auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(intervalMs));
    const Orvix::Test::OtherLoad load(Orvix::Test::AffinityProcessors());
    Clock::time_point tick{};
    for (int i = 0; i < frames; ++i) {
        if (i > 0) std::this_thread::sleep_until(tick);
        tick = Clock::now() + interval;
        const ShownFrame f = DesktopFrame(tracker, frame, faces);
        road.paints.push_back(f.paint);
        road.held.Add(f.shown, tick, Clock::now());
        if (road.joinedAt == kDesktopFrames && !placed.empty() &&
            std::all_of(placed.begin(), placed.end(), [&](const cv::Rect& r) { return AFaceIn(faces, r); }))
            road.joinedAt = i;
    }
    road.others = load.Processors();
    return road;
}

// The empty room with the search off and on, measured in turns on one road thread.
// Beside busy programs a frame's wall time is set by where the scheduler puts the road and
// the programs, which holds for seconds and changes from one stretch of them to the next (a
// run of a hundred frames took from 60 to 125 ms a frame); short blocks of frames with the
// search switched off and on in turns, in the order off-on, on-off, ..., meet the same
// placements and the same drift of the machine's load, so their ratio holds still where
// separate runs' did not. One tracker sees every frame (a second one, fed only every other
// block, would take the other's blocks for gaps between its frames and search in them). A
// block is as long as the search's longest rest with nobody in view: a search in flight as
// the search is switched off runs on into the off block, and one is queued as soon as it is
// switched on again, which the next block's first frames pay, so about one search a block
// falls where it is counted.
struct EmptyRoomTurns {
    double offMs = 0, onMs = 0;          // the mean frame time, Track start to Track start
    double roadOffMs = 0, roadOnMs = 0;  // the road thread's processor time a frame
    double othersOffMs = 0, othersOnMs = 0;  // the process's other threads' a frame
    double leastX = 0, mostX = 0;        // on over off within a quarter of the blocks
    int held = 0;                        // frames with it on whose FrameShown held over 2 ms
};

EmptyRoomTurns EmptyRoomInTurns(const cv::Mat& empty) {
    Orvix::MeshFaceTracker tracker;
    tracker.Load(Repo(sdm::FaceTracker::kDetectorModel), Repo(sdm::FaceTracker::kMeshModel), "bench");
    std::vector<Orvix::TrackedFace> faces;
    for (int i = 0; i < kEmptyWarmUp; ++i) DesktopFrame(tracker, empty, faces);
    EmptyRoomTurns turns;
    Orvix::Test::HeldFrames held;
    double wallMs[kEmptyParts][2] = {}, roadMs[2] = {}, otherMs[2] = {};
    using Ms = std::chrono::duration<double, std::milli>;
    for (int block = 0; block < 2 * kEmptyBlocks; ++block) {
        const int on = (block + block / 2) % 2;  // off, on, on, off, off, on, ...
        const int part = block * kEmptyParts / (2 * kEmptyBlocks);
        tracker.SetBackgroundSearch(on == 1);
        const double road0 = Orvix::Test::ThreadCpuMs(), process0 = Orvix::Test::ProcessCpuMs();
        const auto blockStart = Clock::now();
        for (int i = 0; i < kEmptyBlockFrames; ++i) {
            const auto start = Clock::now();
            const ShownFrame f = DesktopFrame(tracker, empty, faces);
            if (on == 1) held.Add(f.shown, start, Clock::now());
        }
        // The block's last frame ends as the next Track would start.
        wallMs[part][on] += Ms(Clock::now() - blockStart).count();
        const double road = Orvix::Test::ThreadCpuMs() - road0;
        roadMs[on] += road;
        otherMs[on] += Orvix::Test::ProcessCpuMs() - process0 - road;
    }
    const double frames = kEmptyBlocks * kEmptyBlockFrames;
    double off = 0, onMs = 0;
    for (int part = 0; part < kEmptyParts; ++part) {
        const double x = wallMs[part][0] > 0 ? wallMs[part][1] / wallMs[part][0] : 0;
        turns.leastX = part == 0 ? x : std::min(turns.leastX, x);
        turns.mostX = std::max(turns.mostX, x);
        off += wallMs[part][0];
        onMs += wallMs[part][1];
    }
    turns.offMs = off / frames;
    turns.onMs = onMs / frames;
    turns.roadOffMs = roadMs[0] / frames;
    turns.roadOnMs = roadMs[1] / frames;
    turns.othersOffMs = otherMs[0] / frames;
    turns.othersOnMs = otherMs[1] / frames;
    turns.held = held.over2Ms;
    return turns;
}

// A small face that comes into an empty room on the road (frames every 40 ms) on the frame
// after the third search of the room was queued, the latest moment (that search, of the
// room without it, has just begun): the frames until it is tracked (kDesktopFrames: not
// within as many).
int WalkInFrames(const cv::Mat& empty, const cv::Mat& withFace, const cv::Rect& placed) {
    Orvix::MeshFaceTracker tracker;
    tracker.Load(Repo(sdm::FaceTracker::kDetectorModel), Repo(sdm::FaceTracker::kMeshModel), "bench");
    std::vector<Orvix::TrackedFace> faces;
    Clock::time_point tick{};
    const auto frame = [&](const cv::Mat& picture, bool first) {
        if (!first) std::this_thread::sleep_until(tick);
        tick = Clock::now() + std::chrono::milliseconds(40);
        DesktopFrame(tracker, picture, faces);
    };
    for (int i = 0; tracker.SearchesQueued() < 3 && i < 4 * kDesktopFrames; ++i) frame(empty, i == 0);
    for (int i = 0; i < kDesktopFrames; ++i) {
        frame(withFace, false);
        if (AFaceIn(faces, placed)) return i;
    }
    return kDesktopFrames;
}

// The child's part: the roads on `processors` processors, figures to the parent.
int RunDesktopScenario(int processors) {
    Orvix::Log::SetQuiet(true);
    // The first processors: the busy programs, where the case has them, run there.
    const Orvix::Test::ProcessorScope scope(processors, Orvix::Test::ProcessorPick::First);
    if (!scope.Confined()) {
        std::fprintf(stderr, "%s\n", scope.Reason().c_str());
        return 3;
    }
    const cv::Mat portrait = Orvix::Test::LoadRgba(Repo(Orvix::Test::kPortrait));
    const cv::Mat landscape = Orvix::Test::LoadRgba(Repo(Orvix::Test::kLandscape));
    if (portrait.empty() || landscape.empty()) {
        std::fprintf(stderr, "the portrait or the landscape is missing (run scripts/fetch)\n");
        return 3;
    }
    const auto scene = [&](cv::Size size) {
        cv::Mat m;
        cv::resize(landscape, m, size, 0, 0, cv::INTER_LINEAR);
        return m;
    };
    cv::Mat two = scene(cv::Size(1280, 720));
    const std::vector<cv::Rect> twoPlaced = {Orvix::Test::PasteFace(two, portrait, 0.2f, 60, 150),
                                             Orvix::Test::PasteFace(two, portrait, 0.06f, 900, 250)};
    cv::Mat three = scene(cv::Size(1920, 1080));
    const std::vector<cv::Rect> threePlaced = {Orvix::Test::PasteFace(three, portrait, 0.2f, 90, 225),
                                               Orvix::Test::PasteFace(three, portrait, 0.08f, 1150, 100),
                                               Orvix::Test::PasteFace(three, portrait, 0.06f, 1500, 560)};
    const cv::Mat empty = scene(cv::Size(1280, 720));
    cv::Mat one = scene(cv::Size(1280, 720));
    const cv::Rect onePlaced = Orvix::Test::PasteFace(one, portrait, 0.06f, 900, 250);
    const int walkIn = WalkInFrames(empty, one, onePlaced);
    // Off, on, then on, off: a drift of the machine's load over the runs cancels in the
    // paints' ratio.
    const DesktopRoad twoOff = RunDesktopRoad(two, twoPlaced, false, kDesktopFrames, 40.0);
    const DesktopRoad twoOn = RunDesktopRoad(two, twoPlaced, true, kDesktopFrames, 40.0);
    const DesktopRoad threeOn = RunDesktopRoad(three, threePlaced, true, kDesktopFrames, 40.0);
    const DesktopRoad threeOff = RunDesktopRoad(three, threePlaced, false, kDesktopFrames, 40.0);
    const EmptyRoomTurns emptyRoom = EmptyRoomInTurns(empty);
    Orvix::Test::PaintTimes on, off;
    for (const DesktopRoad* r : {&twoOn, &threeOn})
        for (const Orvix::Test::PaintTime& t : r->paints) on.Add(t);
    for (const DesktopRoad* r : {&twoOff, &threeOff})
        for (const Orvix::Test::PaintTime& t : r->paints) off.Add(t);
    const Orvix::Test::Stretch stretch = Orvix::Test::StretchOf(on, off);
    using Orvix::Test::ReportToParent;
    ReportToParent("joined_720", twoOn.joinedAt);
    ReportToParent("joined_1080", threeOn.joinedAt);
    ReportToParent("paint_mean_x", stretch.mean);
    ReportToParent("paint_p95_x", stretch.p95);
    ReportToParent("paint_off_ms", off.MeanMs());
    ReportToParent("held_720", twoOn.held.over2Ms);
    ReportToParent("held_1080", threeOn.held.over2Ms);
    ReportToParent("held_off", twoOff.held.over2Ms);
    ReportToParent("held_max_ms", std::max(twoOn.held.longestMs, threeOn.held.longestMs));
    ReportToParent("empty_x", emptyRoom.offMs > 0 ? emptyRoom.onMs / emptyRoom.offMs : 0);
    ReportToParent("walk_in", walkIn);
    ReportToParent("empty_held", emptyRoom.held);
    ReportToParent("empty_road_x", emptyRoom.roadOffMs > 0 ? emptyRoom.roadOnMs / emptyRoom.roadOffMs : 0);
    ReportToParent("empty_others_off_ms", emptyRoom.othersOffMs);
    ReportToParent("empty_others_on_ms", emptyRoom.othersOnMs);
    ReportToParent("empty_frame_ms", emptyRoom.offMs);
    ReportToParent("empty_least_x", emptyRoom.leastX);
    ReportToParent("empty_most_x", emptyRoom.mostX);
    ReportToParent("others_off", (twoOff.others + threeOff.others) / 2);
    ReportToParent("others_on", (twoOn.others + threeOn.others) / 2);
    return 0;
}

void BM_SearchOnADesktop(benchmark::State& state) {
    for (const char* f : {sdm::FaceTracker::kDetectorModel, sdm::FaceTracker::kMeshModel,
                          "models/face_detection_full_range.onnx", Orvix::Test::kPortrait, Orvix::Test::kLandscape}) {
        if (!Exists(f)) {
            state.SkipWithError((std::string(f) + " missing (run scripts/fetch)").c_str());
            return;
        }
    }
    const int processors = static_cast<int>(state.range(0));
    const bool user = state.range(1) != 0, busy = state.range(2) != 0;
    if (!user && !Orvix::Test::HoldsCapability(CAP_SYS_NICE)) {
        state.SkipWithError("the root figures need CAP_SYS_NICE (run as root)");
        return;
    }
    const std::vector<int> taken = Orvix::Test::AffinityProcessors(processors);
    if (static_cast<int>(taken.size()) < processors) {
        state.SkipWithError("the affinity holds too few processors");
        return;
    }
    Orvix::Test::FixedWorkUnitsPerMs();  // calibrated before the busy programs start
    for (auto _ : state) {
        std::unique_ptr<Orvix::Test::BusyPrograms> programs;
        if (busy) programs = std::make_unique<Orvix::Test::BusyPrograms>(taken);
        const Orvix::Test::ChildRun run = Orvix::Test::RunProgramInChild(
            {kDesktopScenario + std::to_string(processors)},
            user ? Orvix::Test::Rights::User : Orvix::Test::Rights::Kept, 900);
        programs.reset();
        if (!run.Ok()) {
            state.SkipWithError(("the child's run failed: " + run.Describe()).substr(0, 400).c_str());
            return;
        }
        for (const auto& [name, value] : run.values) state.counters[name] = value;
    }
}
BENCHMARK(BM_SearchOnADesktop)
    ->ArgsProduct({{1, 2}, {0, 1}, {0, 1}})
    ->ArgNames({"processors", "user", "busy"})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// A 12-megapixel photo (4000 x 3000, RGBA): the ice picture scaled up with a smooth
// filter, with `faces` heads (1 to 10) cut from the portrait, its mirror image and a clip
// frame, two rows of five, faces of 4 to 10 % of the long side.
cv::Mat GroupPhoto(int faces) {
    cv::Mat photo;
    const cv::Mat ice = cv::imread(Repo("media/facedetect/640px-IceBlockNearJoekullsarlon.jpg"), cv::IMREAD_COLOR);
    cv::Mat portrait = cv::imread(Repo("media/facedetect/grace_hopper_512x512.jpg"), cv::IMREAD_COLOR);
    if (ice.empty() || portrait.empty() || ClipFrames().size() < 11) return photo;
    cv::resize(ice, photo, cv::Size(4000, 3000), 0, 0, cv::INTER_CUBIC);
    cv::GaussianBlur(photo, photo, cv::Size(0, 0), 2.0);
    cv::cvtColor(photo, photo, cv::COLOR_BGR2RGBA);
    cv::cvtColor(portrait, portrait, cv::COLOR_BGR2RGBA);
    cv::Mat mirrored;
    cv::flip(portrait, mirrored, 1);
    // Heads with the face box's width in their pixels (portrait: about 200; clip: about 150).
    const struct {
        cv::Mat head;
        float faceWidth;
    } people[3] = {{portrait(cv::Rect(106, 40, 300, 380)), 200.0f},
                   {mirrored(cv::Rect(106, 40, 300, 380)), 200.0f},
                   {ClipFrames()[10](cv::Rect(80, 20, 240, 280)), 150.0f}};
    for (int i = 0; i < faces; ++i) {
        const auto& person = people[i % 3];
        const float percent = 4.0f + static_cast<float>((i * 3) % 7);  // 4 to 10 %
        const double scale = 4000.0 * percent / 100.0 / person.faceWidth;
        cv::Mat head;
        cv::resize(person.head, head, cv::Size(), scale, scale, scale < 1.0 ? cv::INTER_AREA : cv::INTER_LINEAR);
        const cv::Rect cell((i % 5) * 800, (i / 5) * 1500, 800, 1500);
        const cv::Rect at = cv::Rect(cell.x + (cell.width - head.cols) / 2, cell.y + (cell.height - head.rows) / 2, head.cols,
                                     head.rows) & cv::Rect(0, 0, photo.cols, photo.rows);
        head(cv::Rect(0, 0, at.width, at.height)).copyTo(photo(at));
    }
    return photo;
}

const std::vector<std::string> kStillFiles = {sdm::FaceTracker::kDetectorModel, sdm::FaceTracker::kMeshModel,
                                               "models/face_detection_full_range.onnx",
                                               "media/facedetect/grace_hopper_512x512.jpg",
                                               "media/facedetect/640px-IceBlockNearJoekullsarlon.jpg"};

// The face search of a 12-megapixel photo: arg 0 threads, arg 1 faces in it, arg 2 1 when
// each search loads the networks first (a finder made for the one photo).
void BM_StillFaceSearch12MP(benchmark::State& state) {
    if (!Ready(state, kStillFiles)) return;
    const cv::Mat photo = GroupPhoto(static_cast<int>(state.range(1)));
    const bool load = state.range(2) != 0;
    const auto make = [] {
        auto finder = std::make_unique<Orvix::FaceFinder>();
        finder->Load(Repo(sdm::FaceTracker::kDetectorModel), Repo("models/face_detection_full_range.onnx"),
                     Repo(sdm::FaceTracker::kMeshModel), "bench");
        return finder;
    };
    std::unique_ptr<Orvix::FaceFinder> kept = make();
    int64_t faces = 0;
    for (auto _ : state) {
        std::unique_ptr<Orvix::FaceFinder> fresh = load ? make() : nullptr;
        faces += static_cast<int64_t>((load ? *fresh : *kept).FindInStill(photo, 10).size());
    }
    state.counters["faces"] = benchmark::Counter(static_cast<double>(faces), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StillFaceSearch12MP)
    ->ArgsProduct({{1, 2}, {1, 10}, {0, 1}})
    ->ArgNames({"threads", "faces", "load"})
    ->Unit(benchmark::kMillisecond);

// Loading the finder's networks (both workers' copies of the detector, the full-range
// detector and the mesh): arg 0 threads.
void BM_FaceFinderLoad(benchmark::State& state) {
    if (!Ready(state, kStillFiles)) return;
    for (auto _ : state) {
        Orvix::FaceFinder finder;
        benchmark::DoNotOptimize(finder.Load(Repo(sdm::FaceTracker::kDetectorModel),
                                             Repo("models/face_detection_full_range.onnx"),
                                             Repo(sdm::FaceTracker::kMeshModel), "bench"));
    }
}
BENCHMARK(BM_FaceFinderLoad)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The still-image tool's face road for one 12-megapixel photo (BGRA): Init (the networks),
// Detect (faces and 106 landmarks each), RefineEyeCentres. Arg 0 threads, arg 1 faces.
void BM_StillImageFaceDetector12MP(benchmark::State& state) {
    if (!Ready(state, kStillFiles)) return;
    cv::Mat photo = GroupPhoto(static_cast<int>(state.range(1)));
    cv::cvtColor(photo, photo, cv::COLOR_RGBA2BGRA);
    int64_t faces = 0;
    for (auto _ : state) {
        Orvix::StillImageFaceDetector detector;
        detector.SetModelRoot(OV_SOURCE_ROOT);
        detector.Init();
        detector.Detect(photo.data, photo.cols, photo.rows);
        detector.RefineEyeCentres(photo.data, photo.cols, photo.rows);
        faces += detector.FaceCount();
    }
    state.counters["faces"] = benchmark::Counter(static_cast<double>(faces), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StillImageFaceDetector12MP)
    ->ArgsProduct({{1, 2}, {1, 10}})
    ->ArgNames({"threads", "faces"})
    ->Unit(benchmark::kMillisecond);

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

// Person segmentation of the clip's frames (4:3): the general network (landscape 0) or,
// with the landscape network loaded (landscape 1), the landscape one these frames go to.
void BM_Segmentation(benchmark::State& state) {
    const bool landscape = state.range(1) != 0;
    if (!Ready(state, {OVSegmentCPU::kModel, landscape ? OVSegmentCPU::kLandscapeModel : OVSegmentCPU::kModel})) return;
    OVSegmentCPU segment;
    segment.Init(Repo(OVSegmentCPU::kModel).c_str(), nullptr);
    if (landscape) segment.InitLandscape(Repo(OVSegmentCPU::kLandscapeModel).c_str());
    const std::vector<cv::Mat>& frames = ClipFrames();
    std::vector<uint8_t> mask(static_cast<size_t>(segment.OutputWidthFor(frames[0].cols, frames[0].rows)) *
                              segment.OutputHeightFor(frames[0].cols, frames[0].rows) * 4);
    size_t i = 0;
    for (auto _ : state) {
        const cv::Mat& f = frames[i++ % frames.size()];
        benchmark::DoNotOptimize(segment.Forward(f.data, f.cols, f.rows, mask.data()));
    }
}
BENCHMARK(BM_Segmentation)->ArgsProduct({{1, 2}, {0, 1}})->ArgNames({"threads", "landscape"})->Unit(benchmark::kMillisecond);

// The road's own parallel work beside the face search: on arg 0 processors at 25 fps,
// each frame starts the person mask of the clip's frame on a thread of its own (as the
// live analysis does) while Track runs, then paints for 20 ms and is shown; 40 frames,
// then 70 measured, of a 1280 x 720 scene with a near face (so search follows search),
// with the search off and on by turns, three times each. Counters: the median mask and Track
// times of each and their ratios (on / off).
void BM_MaskAndTrackBesideSearch(benchmark::State& state) {
    if (!TrackingMediaReady(state) || !Ready(state, {OVSegmentCPU::kModel})) return;
    const Orvix::Test::ProcessorScope processors(static_cast<int>(state.range(0)));
    if (!processors.Confined()) {
        state.SkipWithError(processors.Reason().c_str());
        return;
    }
    OVSegmentCPU segment;
    segment.Init(Repo(OVSegmentCPU::kModel).c_str(), nullptr);
    const cv::Mat& person = ClipFrames()[0];
    std::vector<uint8_t> mask(static_cast<size_t>(segment.OutputWidthFor(person.cols, person.rows)) *
                              segment.OutputHeightFor(person.cols, person.rows) * 4);
    const cv::Mat frame = FrameWithFaces(1);
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    // Off and on by turns, kRounds each: a change in the machine's other load meets both.
    constexpr int kRounds = 3, kWarmFrames = 40, kMeasuredFrames = 70;
    std::vector<double> masks[2], tracks[2];
    const auto run = [&](bool search) {
        Orvix::MeshFaceTracker tracker;
        tracker.Load(Repo(sdm::FaceTracker::kDetectorModel), Repo(sdm::FaceTracker::kMeshModel), "bench");
        tracker.SetBackgroundSearch(search);
        std::vector<Orvix::TrackedFace> faces;
        auto tick = Clock::now();
        for (int i = 0; i < kWarmFrames + kMeasuredFrames; ++i) {
            auto job = std::async(std::launch::async, [&] {
                const Orvix::RoadWorkScope road;
                const auto t0 = Clock::now();
                segment.Forward(person.data, person.cols, person.rows, mask.data());
                return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            });
            const auto t0 = Clock::now();
            tracker.Track(frame.data, frame.cols, frame.rows, 0, faces);
            const double track = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            const double masked = job.get();
            if (i >= kWarmFrames) {
                masks[search ? 1 : 0].push_back(masked);
                tracks[search ? 1 : 0].push_back(track);
            }
            Orvix::Test::PaintFor(kPacedPaintMs);
            tracker.FrameShown();
            tick += kFramePeriod;
            std::this_thread::sleep_until(tick);
        }
    };
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            run(false);
            run(true);
        }
        const double maskOff = median(masks[0]), trackOff = median(tracks[0]);
        const double maskOn = median(masks[1]), trackOn = median(tracks[1]);
        state.counters["off_mask_ms"] = maskOff;
        state.counters["on_mask_ms"] = maskOn;
        state.counters["mask_on_over_off"] = maskOn / maskOff;
        state.counters["off_track_ms"] = trackOff;
        state.counters["on_track_ms"] = trackOn;
        state.counters["track_on_over_off"] = trackOn / trackOff;
    }
}
BENCHMARK(BM_MaskAndTrackBesideSearch)->Arg(2)->ArgName("processors")->Iterations(1)->Unit(benchmark::kMillisecond);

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

int main(int argc, char** argv) {
    // A child of BM_SearchOnADesktop runs its scenario alone.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kDesktopScenario, std::strlen(kDesktopScenario)) == 0)
            return RunDesktopScenario(std::atoi(argv[i] + std::strlen(kDesktopScenario)));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
