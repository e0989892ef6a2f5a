// solvane_render: the live view without a window. Opens a video, loads a material, runs
// frames through the live view's frame road (tick, then paint) on an offscreen GL
// context, optionally records the output and writes a JPEG of the last frame, and prints
// a one-line summary.
//
//   solvane_render --video FILE --material DIR_OR_PLIST [--frames N] [--record OUT.mp4]
//                  [--snapshot OUT.jpg] [--landmarks SCRIPT]
//                  [--segmentation | --no-segmentation] [--hands] [--feature-points]
//
// The switches are the live dialog's: person segmentation (the network's mask instead of
// the default mask), hand tracking and the feature points drawn on the faces. Like the
// dialog, a material that reads the person mask (background blur, figure background,
// stroke) switches segmentation on, with a note; --no-segmentation keeps it off, and the
// material is then rendered on the default mask, with a warning.
//
// --material takes a material plist or a folder holding material.plist. Faces come from
// the tracking networks under models/ (scripts/fetch), or from a face script with
// --landmarks. The search for new faces runs in step with the frames (a frame's search
// is taken 5 frames later and the next is of the frame 15 after that, so a face that
// comes into view joins within 25 frames), the analysis runs on a fixed number of
// OpenCV's threads, random choices (particles, random parts, games) start from one
// fixed seed, each user of a material on a stream of its own, and the view's clock
// follows the clip (CShowView::SetClockFromSource: effects, timed tasks, and image
// sequences read ahead by a loader thread, which hand out exactly the frame asked for):
// a clip gives the same pictures on every run and on any number of
// processors, with the same build on processors of the same instruction sets (OpenCV and
// the blur's mix choose their vector code by the processor). Exit code 0 on success, 1 on
// bad input or a failure, naming the file: a shader of the material (or of the program)
// that cannot be read or compiled is such a failure, reported after the run with the
// shader files named (the clip and snapshot are still written).
#include <sys/stat.h>
#include <unistd.h>

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/GlobalStateService.h"
#include "live/CShowView.h"
#include "parts/PartKinds.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "platform/RandomSeed.h"
#include "render/GLProgram.h"
#include "render/JpegSnapshot.h"

namespace {

using namespace Orvix;

constexpr int kDefaultFrames = 100;
constexpr int kViewWidth = 640;
constexpr int kViewHeight = 480;
// A frame's face search is taken this many frames later, and the next search is of the
// frame this many after that: a face that comes into view is tracked within 25 frames.
constexpr int kSearchInStepFrames = 5, kSearchInStepSpacing = 15;
// OpenCV's threads: two, the face tracker's two network workers.
constexpr int kAnalysisThreads = 2;
// The seed of every random choice of a run (platform/RandomSeed.h).
constexpr uint32_t kRandomSeed = 1;

struct Arguments {
    std::string video;
    std::string material;
    int frames = kDefaultFrames;
    std::string record;
    std::string snapshot;
    std::string landmarks;
    bool segmentation = false;
    bool noSegmentation = false;
    bool hands = false;
    bool featurePoints = false;
};

void Usage() {
    std::fprintf(stderr,
                 "usage: solvane_render --video FILE --material DIR_OR_PLIST [--frames N] [--record OUT.mp4]\n"
                 "                      [--snapshot OUT.jpg] [--landmarks SCRIPT]\n"
                 "                      [--segmentation | --no-segmentation] [--hands] [--feature-points]\n");
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "solvane_render: %s\n", message.c_str());
    return 1;
}

bool IsFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// 0 parsed, 1 bad arguments (message printed).
int Parse(int argc, char** argv, Arguments* args) {
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        if (key == "--help" || key == "-h") {
            Usage();
            std::exit(0);
        }
        if (key == "--segmentation" || key == "--no-segmentation" || key == "--hands" || key == "--feature-points") {
            bool& flag = key == "--segmentation"      ? args->segmentation
                         : key == "--no-segmentation" ? args->noSegmentation
                         : key == "--hands"           ? args->hands
                                                      : args->featurePoints;
            flag = true;
            continue;
        }
        if (i + 1 >= argc) {
            Usage();
            return Fail(key + ": a value is missing");
        }
        const std::string value = argv[++i];
        if (key == "--video") {
            args->video = value;
        } else if (key == "--material") {
            args->material = value;
        } else if (key == "--record") {
            args->record = value;
        } else if (key == "--snapshot") {
            args->snapshot = value;
        } else if (key == "--landmarks") {
            args->landmarks = value;
        } else if (key == "--frames") {
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (end == value.c_str() || *end != '\0' || n < 1 || n > 1000000)
                return Fail("--frames " + value + ": not a frame count (1 to 1000000)");
            args->frames = static_cast<int>(n);
        } else {
            Usage();
            return Fail(key + ": unknown option");
        }
    }
    if (args->segmentation && args->noSegmentation) {
        Usage();
        return Fail("--segmentation and --no-segmentation exclude each other");
    }
    if (args->video.empty() || args->material.empty()) {
        Usage();
        return Fail("--video and --material are required");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (Parse(argc, argv, &args) != 0) return 1;
    SetRandomSeed(kRandomSeed);

    if (!IsFile(args.video)) return Fail(args.video + ": no such video file");
    std::string plist = args.material;
    if (IsDirectory(plist)) plist += "/material.plist";
    if (!IsFile(plist)) return Fail(plist + ": no such material file");
    // Shader files a material names are looked up under the shader folder unless their path
    // is absolute, so the material's own folder is made absolute here.
    if (plist[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd) != nullptr) plist = std::string(cwd) + "/" + plist;
    }
    if (!args.landmarks.empty() && !IsFile(args.landmarks)) return Fail(args.landmarks + ": no such face script");

    // The analysis on OpenCV threads of a fixed count, whatever processors the machine
    // gives: OpenCV would follow them, and the tracking's results differ between one thread
    // and more (on a two-face clip, landmarks by up to 2.6 px after 40 frames); on two and
    // more they are the same to the bit. The renderer's threads follow the processors
    // (OffscreenGLContext): its pictures do not depend on their count.
    cv::setNumThreads(kAnalysisThreads);
    std::string error;
    auto context = OffscreenGLContext::Create(kViewWidth, kViewHeight, &error);
    if (!context) return Fail("no offscreen GL context: " + error);
    RegisterAllPartKinds();

    LiveViewOptions options = LiveViewOptions::Defaults();
    options.faceScript = args.landmarks;
    CShowView view(options);
    // The face search in step with the frames: a clip gives the same pictures on every run
    // (the tracker's schedule in step does not depend on the processors).
    view.SetSearchInStep(kSearchInStepFrames, kSearchInStepSpacing);
    view.SetClockFromSource(true);
    view.SetSegmentation(args.segmentation);
    view.SetHandTracking(args.hands);
    view.SetFeaturePoints(args.featurePoints);
    if (!view.Create(kViewWidth, kViewHeight)) return Fail("the live view could not be created");
    if (args.segmentation && !view.SegmentationReady())
        std::fprintf(stderr, "solvane_render: warning: --segmentation: the segmentation network is missing; the default mask is used\n");
    if (args.hands && !view.HandTrackerReady())
        std::fprintf(stderr, "solvane_render: warning: --hands: the hand tracker is missing; no hands are tracked\n");
    if (!args.landmarks.empty() && !view.Tracker().IsLoaded()) {
        view.Destroy();
        return Fail(args.landmarks + ": not a usable face script");
    }
    if (!view.LoadMakeupConfig(plist)) {
        view.Destroy();
        return Fail(plist + ": not a usable material (no effect part could be read)");
    }
    if (!args.segmentation && GlobalStateService::getInstance()->needsSegmentation) {
        if (args.noSegmentation) {
            std::fprintf(stderr,
                         "solvane_render: warning: %s: the material reads the segmentation mask but segmentation is off "
                         "(--no-segmentation); the default mask is used\n",
                         plist.c_str());
        } else {
            view.SetSegmentation(true);
            std::fprintf(stderr,
                         "solvane_render: %s: the material reads the person mask: segmentation switched on "
                         "(--no-segmentation keeps it off)\n",
                         plist.c_str());
            if (!view.SegmentationReady())
                std::fprintf(stderr,
                             "solvane_render: warning: the segmentation network is missing; the default mask is used\n");
        }
    }
    // The video is opened once segmentation is settled: its first frame is analysed with
    // the mask when the material reads it.
    if (!view.OpenVideo(args.video)) {
        view.Destroy();
        return Fail(args.video + ": the video cannot be decoded");
    }
    if (!args.record.empty()) {
        view.SetRecordPath(args.record);
        if (!view.StartRecording(true)) {
            view.Destroy();
            return Fail(args.record + ": the recording cannot be written");
        }
    }

    // Each frame read from the video is painted (and recorded) once, in order. With the
    // person mask the analysis hands frames back one tick late: the tick that fills its
    // road brings nothing to paint, and the frame still in the road when the reading
    // stops (or the video ends) is drained and painted last.
    int framesWithFaces = 0;
    int mostFaces = 0;
    const auto paintNewFrame = [&] {
        if (!view.HasNewFrame()) return;
        view.Paint();
        view.FrameOnScreen();
        if (view.FaceCount() > 0) ++framesWithFaces;
        mostFaces = std::max(mostFaces, view.FaceCount());
    };
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < args.frames; ++i) {
        // OpenVideo read the first frame; at the end of the video the tick hands back the
        // last frame and restarts the video, and the next tick reads the first frame again.
        if (i > 0 && view.UpdateFrame() == 0) {
            paintNewFrame();
            view.UpdateFrame();
        }
        paintNewFrame();
    }
    if (view.DrainFrame()) paintNewFrame();
    glFinish();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / args.frames;

    int status = 0;
    if (!args.record.empty()) view.StartRecording(false);
    if (!args.snapshot.empty()) {
        std::vector<uint8_t> rgba;
        if (!view.ReadOutput(&rgba) ||
            saveGLToJPEG(args.snapshot.c_str(), rgba.data(), view.FrameWidth(), view.FrameHeight()) != 0)
            status = Fail(args.snapshot + ": the snapshot cannot be written");
    }
    // A shader that cannot be read or compiled (missing, empty, too short, UTF-16, a compile
    // error) leaves its effect out of the pictures: a failure of the run, though the clip
    // and the snapshot are still written.
    if (const int failed = CGLProgram::FailedBuilds(); failed > 0) {
        status = Fail(plist + ": " + std::to_string(failed) + " shader program" + (failed == 1 ? "" : "s") +
                      " could not be built (the first of " + CGLProgram::FirstFailedFiles() +
                      "; the errors above tell why); the pictures are without " + (failed == 1 ? "it" : "them"));
    }
    std::printf("frames %d, size %dx%d, faces seen in %d frames (at most %d at once), %.2f ms per frame%s%s\n",
                args.frames, view.FrameWidth(), view.FrameHeight(), framesWithFaces, mostFaces, ms,
                args.record.empty() ? "" : ", recorded to ", args.record.c_str());
    view.Destroy();
    return status;
}
