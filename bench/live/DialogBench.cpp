// The real-time dialog's view in a window (run it on a display, e.g. under Xvfb:
// `xvfb-run -a -s "-screen 0 1600x1000x24" dialog_bench`): the fetched talking-head clip
// played on the dialog's 25 fps timer with the face_sticker sample and the real networks,
// with the face search off and on by turns, twice each, in the same run (one face in view:
// search follows search). What is timed is when frames reach the screen
// (QOpenGLWidget::frameSwapped): each time 40 frames, then 125 measured. Counters: the median and the 99th percentile of the
// intervals between frames on screen, with and without the search, and their ratios
// (on / off); the frames shown of each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>

#include "live/CShowView.h"
#include "live/qt/ShowViewWidget.h"
#include "parts/PartKinds.h"
#include "tracking/TrackingMedia.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kClip = std::string(OV_SOURCE_ROOT) + "/media/examples/media/cap13_edit2.mp4";

struct Intervals {
    double median = 0, p99 = 0;
    int frames = 0;
};

// Plays the clip and adds the intervals between the measured frames on screen to `ms`.
void Play(bool search, int warmUp, int measured, std::vector<double>& ms) {
    Orvix::LiveViewOptions options = Orvix::LiveViewOptions::Defaults();
    options.resourceRoot = std::string(OV_SOURCE_ROOT) + "/resources";
    auto widget = std::make_unique<Orvix::ShowViewWidget>(nullptr, options);
    widget->view()->SetBackgroundSearch(search);
    widget->OpenVideo(QString::fromStdString(kClip));
    widget->LoadMakeupConfig(QString::fromStdString(std::string(OV_SOURCE_ROOT) + "/samples/materials/face_sticker/material.plist"));
    widget->resize(960, 540);
    widget->show();
    std::vector<Clock::time_point> swapped;
    QObject::connect(widget.get(), &QOpenGLWidget::frameSwapped, [&] {
        if (widget->HasShownFrame()) swapped.push_back(Clock::now());
    });
    QElapsedTimer timer;
    timer.start();
    while (static_cast<int>(swapped.size()) < warmUp + measured + 1 && timer.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    for (size_t i = static_cast<size_t>(warmUp) + 1; i < swapped.size(); ++i)
        ms.push_back(std::chrono::duration<double, std::milli>(swapped[i] - swapped[i - 1]).count());
}

Intervals Summary(std::vector<double> ms) {
    Intervals out;
    out.frames = static_cast<int>(ms.size());
    if (ms.empty()) return out;
    std::sort(ms.begin(), ms.end());
    out.median = ms[ms.size() / 2];
    out.p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    return out;
}

void BM_DialogFramesOnScreen(benchmark::State& state) {
    if (!Orvix::Test::FileExists(kClip) || !Orvix::Test::FileExists(Orvix::Test::RepoPath("models/face_landmark.onnx"))) {
        state.SkipWithError("run scripts/fetch first: the clip or the networks are missing");
        return;
    }
    for (auto _ : state) {
        // Off and on by turns: a change in the machine's other load meets both.
        std::vector<double> offMs, onMs;
        for (int round = 0; round < 2; ++round) {
            Play(false, 40, 125, offMs);
            Play(true, 40, 125, onMs);
        }
        const Intervals off = Summary(offMs);
        const Intervals on = Summary(onMs);
        state.counters["off_median_ms"] = off.median;
        state.counters["on_median_ms"] = on.median;
        state.counters["off_p99_ms"] = off.p99;
        state.counters["on_p99_ms"] = on.p99;
        state.counters["p99_on_over_off"] = off.p99 > 0 ? on.p99 / off.p99 : 0;
        state.counters["off_frames"] = off.frames;
        state.counters["on_frames"] = on.frames;
    }
}
BENCHMARK(BM_DialogFramesOnScreen)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Orvix::RegisterAllPartKinds();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
