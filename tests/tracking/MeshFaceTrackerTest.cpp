// The network face tracker's background search on frames the tests make from the fetched
// media: small faces in a scene, a group, rolled heads and pictures without a face, on
// the live host's road (Track, a paint that keeps the processor busy, FrameShown, the
// next frame on its tick; nothing waits for the search), on one and two processors and
// with frames back to back; in step with the frames, the same faces on every schedule;
// a Reset cancels the search in flight. Skipped when scripts/fetch has not placed the
// networks.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/Processors.h"
#include "support/LogCapture.h"
#include "support/BusyPrograms.h"
#include "support/ChildTest.h"
#include "support/CpuQuotaGroup.h"
#include "support/FixedWork.h"
#include "support/OtherLoad.h"
#include "tracking/FacePictures.h"
#include "tracking/FaceTracker.h"
#include "tracking/MeshFaceTracker.h"
#include "tracking/TrackerFrames.h"
#include "tracking/TrackingMedia.h"

namespace {

using namespace Orvix::Test;

constexpr const char* kFullRange = "models/face_detection_full_range.onnx";
constexpr const char* kDogs = "media/faces/dogs.jpg";

// Frame bounds of the live road. The release build holds them with a margin for the
// machine's noise. The instrumented (sanitizer) build runs the tracker's own code several
// times slower on frames paced by the clock, so a frame bound there is a bound on wall
// time: none is asserted; its roads run longer (and end some frames after what they look
// for is found), and every face must still be found and keep its id.
#ifdef OV_INSTRUMENTED_BUILD
constexpr double kBoundScale = 4.0;
constexpr bool kFrameBoundsAsserted = false;
#else
constexpr double kBoundScale = 1.2;
constexpr bool kFrameBoundsAsserted = true;
#endif
// In the instrumented build a road ends this many frames after what it looks for was found.
constexpr int kFramesAfterFound = 10;
// On the live road other programs may take part of the processor: the bounds are scaled by
// the share the road had (they are given for a quiet machine).
int FrameBound(int frames, const LiveRoad& road) { return static_cast<int>(frames * kBoundScale / road.Share()); }

// The processor time one search of `frame` takes here, beside what runs now: trackers of
// their own take the frame (Track finds the near faces) and the search it starts is
// waited for (the process's processor time over the wait, less this thread's). Where the
// machine is busy it varies by several times from one search to the next: the dearer of two.
double SearchProcessorMs(const cv::Mat& frame) {
    double most = 0.0;
    for (int k = 0; k < 2; ++k) {
        sdm::FaceTracker tracker;
        if (!StartNetworks(tracker)) return 0.0;
        Track(tracker, frame.data, frame.cols, frame.rows);
        tracker.FrameShown();
        const double process = ProcessCpuMs(), own = ThreadCpuMs();
        tracker.WaitForSearch();
        most = std::max(most, (ProcessCpuMs() - process) - (ThreadCpuMs() - own));
    }
    return most;
}

// The share of a processor a search's worker may be left with on a road of more than one
// processor beside one busy program on each: it runs below the road's priority
// (kUnraisedNiceAbove over it where it may not be raised again: a fifth of a processor
// beside a program at the road's).
constexpr double kWorkerShareBesideBusy = 0.2;

// The frames within which a search costing `searchMs` joins what it finds, frames at least
// `frameMs` apart: on one processor, where the frames leave it no gap, it moves on within its
// share of their time alone (kOneProcessorShare); on more, its worker has at least
// kWorkerShareBesideBusy of a processor. Three times over by default: a search on the road
// may cost more than the one measured, and a second one may be needed. So it goes in the
// instrumented build, whose search's own layers run many times slower than the frames'
// clock allows for (its bounds take this where it is more than the one given); the release
// build's search fits the gaps, but for a user's beside busy programs on one processor.
int ShareFrames(double searchMs, double frameMs, int processors, double times = 3.0) {
    const double share = processors == 1 ? Orvix::MeshFaceTracker::kOneProcessorShare : kWorkerShareBesideBusy;
    return static_cast<int>(std::ceil(times * searchMs / (share * frameMs)));
}

// The cost of a search of `frame` where a road needs it for its bound (ShareFrames): in the
// instrumented build; else 0.
double InstrumentedSearchMs(const cv::Mat& frame) { return kFrameBoundsAsserted ? 0.0 : SearchProcessorMs(frame); }

// On one processor, where the search moves on within its share of the frames' time: the
// frames that share needs one and a half times over for the dearer of the search measured
// before the road (`measuredMs`) and the processor time the search has taken on the road so
// far. Beside busy programs a search can cost far more on the road than measured (its
// layers share the processor with the frames and other programs at a fine grain); what it
// took there, it had from its share, so the face is late only where the search had less.
// Roads that use this bound end at SharePacedCap frames.
int SharePacedFrames(double measuredMs, const LiveRoad& road, double frameMs) {
    return ShareFrames(std::max(measuredMs, road.SearchMs()), frameMs, 1, 1.5);
}
int SharePacedCap(double measuredMs, double frameMs) { return ShareFrames(measuredMs, frameMs, 1, 6.0); }

// The frame a face must join before on a road: the road's own bound, or where the search is
// paced by its share of the frames (`sharePaced`), SharePacedFrames where that is more (else
// `otherwise` where that is more). Where share-paced the road ends at SharePacedCap frames
// at most (past the road's own bound).
struct JoinBound {
    std::function<int()> roadBound;
    bool sharePaced = false;
    double searchMs = 0;
    double frameMs = 0;
    int otherwise = 0;

    int Bound(const LiveRoad& road) const {
        return std::max(roadBound(), sharePaced ? SharePacedFrames(searchMs, road, frameMs) : otherwise);
    }
    int Limit(const LiveRoad& road) const {
        return sharePaced ? std::min(Bound(road), std::max(roadBound(), SharePacedCap(searchMs, frameMs))) : Bound(road);
    }
};

#define SKIP_WITHOUT_SEARCH() OV_SKIP_WITHOUT(sdm::FaceTracker::kDetectorModel, sdm::FaceTracker::kMeshModel, kFullRange)

// The landscape picture scaled to the size given (RGBA): a scene with no face.
cv::Mat Scene(cv::Size size) {
    const cv::Mat landscape = LoadRgba(RepoPath(kLandscape));
    cv::Mat scene;
    if (!landscape.empty()) cv::resize(landscape, scene, size, 0, 0, cv::INTER_LINEAR);
    return scene;
}

// The picture with a camera's noise added (normal, `sigma` levels per channel).
cv::Mat WithNoise(const cv::Mat& picture, cv::RNG& rng, double sigma) {
    cv::Mat noise(picture.size(), CV_32FC4), sum;
    rng.fill(noise, cv::RNG::NORMAL, 0.0, sigma);
    picture.convertTo(sum, CV_32FC4);
    sum += noise;
    sum.convertTo(sum, CV_8UC4);
    return sum;
}

// A 1280 x 720 scene with the portrait's face pasted at (x, y), `fraction` of the long
// side (empty when a picture is missing).
cv::Mat SceneWithPortrait(float fraction, int x, int y) {
    const cv::Mat portrait = LoadRgba(RepoPath(kPortrait));
    cv::Mat frame = Scene(cv::Size(1280, 720));
    if (!frame.empty() && !portrait.empty()) PasteFace(frame, portrait, fraction, x, y);
    return portrait.empty() ? cv::Mat() : frame;
}

// A 1280 x 720 scene with the portrait's face near (20 % of the long side, on the left)
// and small (`fraction`, on the right); where each lies.
struct NearAndSmall {
    cv::Mat frame;
    cv::Rect near, small;
};
NearAndSmall SceneWithNearAndSmall(float fraction) {
    NearAndSmall scene;
    const cv::Mat portrait = LoadRgba(RepoPath(kPortrait));
    scene.frame = Scene(cv::Size(1280, 720));
    if (portrait.empty() || scene.frame.empty()) return NearAndSmall();
    scene.near = PasteFace(scene.frame, portrait, 0.2f, 60, 150);
    scene.small = PasteFace(scene.frame, portrait, fraction, 900, 250);
    return scene;
}

// For each placed rectangle, the index of the one tracked face whose centre lies in it
// (-1 when none does). Fails when a face lies in no rectangle or two faces in one.
std::vector<int> MatchFaces(const Faces& f, const std::vector<cv::Rect>& placed) {
    std::vector<int> match(placed.size(), -1);
    for (int k = 0; k < f.count; ++k) {
        bool inside = false;
        for (size_t p = 0; p < placed.size(); ++p) {
            if (!cv::Rect2f(placed[p]).contains(f.Centre(k))) continue;
            inside = true;
            EXPECT_EQ(match[p], -1) << "two faces on person " << p;
            match[p] = k;
        }
        EXPECT_TRUE(inside) << "face " << k << " at " << f.Centre(k) << " is on no person";
    }
    return match;
}

// Runs the current test again in a child process as an ordinary user (no CAP_SYS_NICE, a
// nice limit of 0) and expects it to pass there; in that child, nothing.
void AlsoAsUser() {
    if (InChildRun()) return;
    const ChildRun run = RunThisTestInChild(Rights::User);
    EXPECT_TRUE(run.Ok()) << "as an ordinary user: " << run.Describe();
}

// Other programs' time beside a road, from the system's counters since construction: on the
// road's processors, and on all of the test's (its affinity, taken before the road's scope):
// a build beside a road slows the search's steps through the memory they share, whichever
// processors it runs on. Busy where they took more than a tenth of the road's processors or
// a quarter of the affinity's; a road's bounds are then those of a search beside busy
// programs.
struct OthersBeside {
    OthersBeside(std::vector<int> roadProcessors, std::vector<int> affinity)
        : road(std::move(roadProcessors)), machine(std::move(affinity)) {}
    bool Busy() const {
        return road.Processors() > 0.1 * static_cast<double>(road.ProcessorNumbers().size()) ||
               machine.Processors() > 0.25 * static_cast<double>(machine.ProcessorNumbers().size());
    }
    OtherLoad road;
    OtherLoad machine;
};

// Four faces of 4 to 10 % of the frame are all tracked within 25 frames (50 where other
// programs keep the machine busy) and keep their ids.
TEST(MeshFaceTrackerSearch, FacesOfFourToTenPercentAreAllFoundAndKeepTheirIds) {
    SKIP_WITHOUT_SEARCH();
    OV_SKIP_WITHOUT(kPortrait, kLandscape);
    const cv::Mat portrait = LoadRgba(RepoPath(kPortrait));
    cv::Mat mirrored;
    cv::flip(portrait, mirrored, 1);
    struct Placement {
        float fraction;
        int x, y;
    };
    // Two layouts of the four sizes: apart, and near the corners and the tiles' seams.
    const std::vector<std::vector<Placement>> layouts = {
        {{0.04f, 100, 100}, {0.06f, 450, 380}, {0.08f, 800, 120}, {0.10f, 1000, 420}},
        {{0.10f, 20, 20}, {0.08f, 600, 250}, {0.06f, 1140, 580}, {0.04f, 480, 620}},
    };
    for (size_t l = 0; l < layouts.size(); ++l) {
        SCOPED_TRACE("layout " + std::to_string(l));
        cv::Mat frame = Scene(cv::Size(1280, 720));
        ASSERT_FALSE(frame.empty());
        std::vector<cv::Rect> placed;
        for (size_t i = 0; i < layouts[l].size(); ++i) {
            const Placement& p = layouts[l][i];
            placed.push_back(PasteFace(frame, i % 2 == 0 ? portrait : mirrored, p.fraction, p.x, p.y));
        }
        sdm::FaceTracker tracker;
        ASSERT_TRUE(StartNetworks(tracker));
        const OthersBeside others(AffinityProcessors(), AffinityProcessors());  // the road has them all
        LiveRoad road;
        const auto bound = [&] { return FrameBound(others.Busy() ? 50 : 25, road); };
        std::vector<int> ids(placed.size(), -1);
        int allAt = -1;
        for (int i = 0; i < bound() + 15; ++i) {
            if (!kFrameBoundsAsserted && allAt >= 0 && i > allAt + kFramesAfterFound) break;
            const Faces f = road.Frame(tracker, frame);
            const std::vector<int> match = MatchFaces(f, placed);
            for (size_t p = 0; p < placed.size(); ++p) {
                if (match[p] < 0) {
                    EXPECT_EQ(ids[p], -1) << "person " << p << " lost at frame " << i;
                    continue;
                }
                const int id = f.ids[match[p]];
                if (ids[p] < 0) ids[p] = id;
                EXPECT_EQ(id, ids[p]) << "person " << p << " keeps one id, frame " << i;
            }
            if (allAt < 0 && f.count == static_cast<int>(placed.size())) allAt = i;
        }
        EXPECT_GE(allAt, 0) << "every face found";
        if (kFrameBoundsAsserted) {
            EXPECT_LT(allAt, bound()) << "every face found within the bound; other programs used "
                                      << others.machine.Processors() << " of " << others.machine.ProcessorNumbers().size()
                                      << " processors";
        }
    }
}

TEST(MeshFaceTrackerSearch, GroupOfTwelveSmallFacesHasTenTrackedWithinTwentyFiveFrames) {
    SKIP_WITHOUT_SEARCH();
    OV_SKIP_WITHOUT(kPortrait, kLandscape, kClip);
    const cv::Mat portrait = LoadRgba(RepoPath(kPortrait));
    cv::Mat mirrored;
    cv::flip(portrait, mirrored, 1);
    const cv::Mat clip = ClipFrame(10);
    ASSERT_FALSE(clip.empty());
    // The clip's face box is about 0.4 x its height: its crop is scaled to the portrait's.
    cv::Mat clipFace;
    cv::resize(clip(cv::Rect(50, 20, 300, 280)), clipFace, cv::Size(), 2.0, 2.0, cv::INTER_LINEAR);
    const cv::Mat people[3] = {portrait, mirrored, clipFace};
    // Three rows of four in a 1280 x 926 scene, faces of 3 to 6 % of the long side.
    const float sizes[4] = {0.03f, 0.04f, 0.05f, 0.06f};
    cv::Mat frame = Scene(cv::Size(1280, 926));
    ASSERT_FALSE(frame.empty());
    std::vector<cv::Rect> placed;
    for (int i = 0; i < 12; ++i) {
        const int x = (i % 4) * 320 + 40 + (i / 4) * 30, y = (i / 4) * 300 + 40;
        placed.push_back(PasteFace(frame, people[i % 3], sizes[(i + i / 4) % 4], x, y));
    }
    // On two processors, as the bound is given for.
    const ProcessorScope scope(2);
    if (!scope.Confined()) GTEST_SKIP() << scope.Reason();
    sdm::FaceTracker tracker;
    ASSERT_TRUE(StartNetworks(tracker));
    constexpr double kIntervalMs = 40.0;
    LiveRoad road(kIntervalMs);
    const double searchMs = InstrumentedSearchMs(frame);
    const int shareFrames = ShareFrames(searchMs, kIntervalMs, 2);
    int tenAt = -1;
    for (int i = 0; i < std::max(FrameBound(25, road), shareFrames) + 5; ++i) {
        if (!kFrameBoundsAsserted && tenAt >= 0 && i > tenAt + kFramesAfterFound) break;
        const Faces f = road.Frame(tracker, frame);
        ASSERT_LE(f.count, 10);
        MatchFaces(f, placed);  // no false face, none twice
        if (tenAt < 0 && f.count == 10) tenAt = i;
        if (tenAt >= 0) {
            EXPECT_EQ(f.count, 10) << "kept at frame " << i;
        }
    }
    const int ran = std::max(FrameBound(25, road), shareFrames) + 5;
    EXPECT_GE(tenAt, 0) << "ten faces tracked within " << ran << " frames";
    std::printf("ten faces tracked at frame %d (the road had %.2f of its processor; it ran up to %d frames, a search "
                "took %.0f ms of processor time here)\n",
                tenAt, road.Share(), ran, searchMs);
    if (kFrameBoundsAsserted) {
        EXPECT_LT(tenAt, FrameBound(25, road)) << "ten faces tracked within 25 frames";
    }
}

// A second, small face beside a near one that is tracked from the first frame joins within
// 25 frames on two processors and 50 on one at 25 frames a second, and with frames back to
// back (no time between frames: on one processor the search has only its share of each
// frame) within 25 on two and 100 on one, and keeps its id; in a 1920 x 1080 frame
// (searched scaled down) it is found where it is. On two processors with frames back to
// back and a paint shorter than the search's steps need before the next frame (they meet
// its Track, within the search's share of the frames' time), within 50. The one-processor
// road at 25 frames a second also as an ordinary user, whose search may not come back to
// the road's priority: the gaps there are shorter than the search's dearest steps. On one
// processor with frames back to back the search moves on within its share of the frames'
// time, so there (the release build) the bound is 100 frames or the frames that share
// needs for a search as dear as one measured here one and a half times over, where that
// is more (as CheapStepsOnOneProcessorBackToBackStillFindTheSecondFace's). Where other
// programs take more than a tenth of the road's processors or a quarter of the affinity's
// (from the system's counters), the bounds are at least those of a search beside busy
// programs: 50 frames on two processors and 75 on one.
TEST(MeshFaceTrackerSearch, ASecondSmallFaceJoinsWithinBoundedFramesOnAnyRoad) {
    SKIP_WITHOUT_SEARCH();
    OV_SKIP_WITHOUT(kPortrait, kLandscape);
#ifndef OV_INSTRUMENTED_BUILD
    AlsoAsUser();  // the time bounds are the release build's
#endif
    const cv::Mat portrait = LoadRgba(RepoPath(kPortrait));
    struct Road {
        int processors;
        double intervalMs;
        double paintMs;
        int bound;
        cv::Size size;
    } roads[] = {{2, 40, 25, 25, {1280, 720}}, {2, 0, 25, 25, {1280, 720}}, {2, 0, 16, 50, {1280, 720}},
                 {1, 40, 25, 50, {1280, 720}}, {1, 0, 25, 100, {1280, 720}},
                 {2, 40, 25, 25, {1920, 1080}}};  // the last searched scaled down
    const std::vector<int> affinity = AffinityProcessors();  // the test's, before a road's scope
    std::string skipped;
    for (const Road& r : roads) {
        if (InUserChild() && !(r.processors == 1 && r.intervalMs > 0)) continue;
        const ProcessorScope scope(r.processors);
        if (!scope.Confined(&skipped)) continue;
        for (const float fraction : {0.04f, 0.06f, 0.08f}) {
            SCOPED_TRACE(testing::Message() << r.processors << " processors, interval " << r.intervalMs << " ms, paint "
                                            << r.paintMs << " ms, " << r.size << ", face " << fraction);
            cv::Mat frame = Scene(r.size);
            ASSERT_FALSE(frame.empty());
            const float at = r.size.width / 1280.0f;
            const cv::Rect near = PasteFace(frame, portrait, 0.2f, static_cast<int>(60 * at), static_cast<int>(150 * at));
            const cv::Rect small = PasteFace(frame, portrait, fraction, static_cast<int>(900 * at), static_cast<int>(250 * at));
            const bool sharePaced = kFrameBoundsAsserted && r.processors == 1 && r.intervalMs <= 0;
            const double searchMs = sharePaced ? SearchProcessorMs(frame) : 0.0;
            sdm::FaceTracker tracker;
            ASSERT_TRUE(StartNetworks(tracker));
            std::vector<int> cpus = AffinityProcessors();
            cpus.resize(static_cast<size_t>(r.processors));  // the scope's
            LiveRoad road(r.intervalMs, r.paintMs);
            const OthersBeside others(cpus, affinity);
            const auto roadBound = [&] {
                return FrameBound(others.Busy() ? std::max(r.bound, r.processors == 1 ? 75 : 50) : r.bound, road);
            };
            const JoinBound join{roadBound, sharePaced, searchMs, r.paintMs};
            // The bound as the face joined: the road runs on to it (the face is kept).
            int joinedAt = -1, smallId = -1, joinBound = 0;
            const auto limit = [&] { return joinedAt >= 0 ? joinBound : join.Limit(road); };
            for (int i = 0; i < limit() + 5; ++i) {
                if (!kFrameBoundsAsserted && joinedAt >= 0 && i > joinedAt + kFramesAfterFound) break;
                const Faces f = road.Frame(tracker, frame);
                const std::vector<int> match = MatchFaces(f, {near, small});
                if (i == 0) {
                    EXPECT_GE(match[0], 0) << "the near face from the first frame";
                }
                if (match[1] < 0) {
                    EXPECT_LT(joinedAt, 0) << "lost at frame " << i;
                    continue;
                }
                if (joinedAt < 0) {
                    joinedAt = i;
                    joinBound = join.Bound(road);
                    smallId = f.ids[match[1]];
                }
                EXPECT_EQ(f.ids[match[1]], smallId) << "frame " << i;
            }
            EXPECT_GE(joinedAt, 0) << "the small face joined";
            if (kFrameBoundsAsserted) {
                EXPECT_LT(joinedAt, limit()) << "within " << r.bound << " frames, or the search's share of them";
            }
            if (r.processors == 1 && r.intervalMs > 0)
                std::printf("1 processor%s, frames every %.0f ms, a paint of %.0f ms: the %.0f %% face joined at frame %d "
                            "(bound %d; other programs used %.2f of the processor, %.2f of %zu)\n",
                            InUserChild() ? ", as a user" : "", r.intervalMs, r.paintMs, 100 * fraction, joinedAt, limit(),
                            others.road.Processors(), others.machine.Processors(), affinity.size());
            if (sharePaced)
                std::printf("1 processor, frames back to back, a paint of %.0f ms: the %.0f %% face joined at frame %d "
                            "(bound %d, a search of %.0f ms; %.0f ms on the road)\n",
                            r.paintMs, 100 * fraction, joinedAt, limit(), searchMs, road.SearchMs());
        }
    }
    if (!skipped.empty()) GTEST_SKIP() << "roads left out: " << skipped;
}

// On one processor with frames back to back, the search has only its share of the frames'
// time, and every kind of step gets its turn in it: in a small frame whose steps cost
// little (less than a kind not seen yet is reckoned to cost), a second face still joins.
// Within 100 frames, or (the release build) the frames its share needs for a search as dear
// as one measured here one and a half times over, where that is more: the search here costs
// 120 to 175 ms, and it joins near the frame that share gives.
TEST(MeshFaceTrackerSearch, CheapStepsOnOneProcessorBackToBackStillFindTheSecondFace) {
    SKIP_WITHOUT_SEARCH();
    OV_SKIP_WITHOUT(kPortrait, kLandscape);
    const ProcessorScope scope(1);
    std::string skipped;
    if (!scope.Confined(&skipped)) GTEST_SKIP() << skipped;
    const cv::Mat portrait = LoadRgba(RepoPath(kPortrait));
    constexpr double kPaintMs = 25.0;
    for (const cv::Size size : {cv::Size(640, 360), cv::Size(800, 450)}) {
        SCOPED_TRACE(testing::Message() << size);
        cv::Mat frame = Scene(size);
        ASSERT_FALSE(frame.empty());
        const float at = size.width / 640.0f;
        const cv::Rect near = PasteFace(frame, portrait, 0.25f, static_cast<int>(30 * at), static_cast<int>(60 * at));
        const cv::Rect small = PasteFace(frame, portrait, 0.1f, static_cast<int>(450 * at), static_cast<int>(150 * at));
        const double searchMs = kFrameBoundsAsserted ? SearchProcessorMs(frame) : 0.0;
        sdm::FaceTracker tracker;
        ASSERT_TRUE(StartNetworks(tracker));
        LiveRoad road(0.0, kPaintMs);
        const JoinBound join{[&] { return FrameBound(100, road); }, kFrameBoundsAsserted, searchMs, kPaintMs};
        int joinedAt = -1;
        for (int i = 0; i < join.Limit(road) + 5 && joinedAt < 0; ++i) {
            const std::vector<int> match = MatchFaces(road.Frame(tracker, frame), {near, small});
            if (match[1] >= 0) joinedAt = i;
        }
        std::printf("%dx%d, frames back to back: the small face joined at frame %d (bound %d, the road ending at %d",
                    size.width, size.height, joinedAt, join.Bound(road), join.Limit(road) + 5);
        if (kFrameBoundsAsserted) std::printf(", a search of %.0f ms; %.0f ms on the road", searchMs, road.SearchMs());
        std::printf(")\n");
        EXPECT_GE(joinedAt, 0) << "the small face joined";
        if (kFrameBoundsAsserted) {
            EXPECT_LT(joinedAt, join.Bound(road));
        }
    }
}

// No search step holds the next frame: on the live road at 25 frames a second (Track, a
// paint of 20 ms, FrameShown, the next frame on its tick), with a near face tracked and a
// 7 % face to find, FrameShown returns before the next tick; the small face still joins
// (in the instrumented build, within ShareFrames where that is more). Only the release build
// holds the time bounds (the instrumented one runs the tracker's own code several times
// slower); the bounds carry a margin over the targets (2 % of the frames over 2 ms on two
// processors, 5 % on one, none over 8 ms by the tracker's own work). Also as an ordinary
// user.
TEST(MeshFaceTrackerSearch, NoStepHoldsTheNextFrame) {
    SKIP_WITHOUT_SEARCH();
    OV_SKIP_WITHOUT(kPortrait, kLandscape);
#ifndef OV_INSTRUMENTED_BUILD
    AlsoAsUser();  // the time bounds are the release build's
#endif
    const auto [frame, near, small] = SceneWithNearAndSmall(0.07f);
    ASSERT_FALSE(frame.empty());
    constexpr int kFrames = 150;
    struct Road {
        int processors;
        int joinBound;
        int heldOver2Ms;  // at most, of kFrames
    } roads[] = {{2, 25, 6}, {1, 50, 12}};
    std::string skipped;
    for (const Road& r : roads) {
        const ProcessorScope scope(r.processors);
        if (!scope.Confined(&skipped)) continue;
        SCOPED_TRACE(testing::Message() << r.processors << " processors");
        sdm::FaceTracker tracker;
        ASSERT_TRUE(StartNetworks(tracker));
        std::vector<int> cpus = AffinityProcessors();
        cpus.resize(static_cast<size_t>(r.processors));  // the scope's
        const OtherLoad others(cpus);
        constexpr double kIntervalMs = 40.0;
        const int shareFrames = ShareFrames(InstrumentedSearchMs(frame), kIntervalMs, r.processors);
        LiveRoad road(kIntervalMs, 20.0);
        int joinedAt = -1;
        for (int i = 0; i < std::max({kFrames, FrameBound(r.joinBound, road) + 5, shareFrames + 5}); ++i) {
            if (!kFrameBoundsAsserted && joinedAt >= 0 && i > joinedAt + kFramesAfterFound) break;
            const std::vector<int> match = MatchFaces(road.Frame(tracker, frame), {near, small});
            if (joinedAt < 0 && match[1] >= 0) joinedAt = i;
        }
        EXPECT_GE(joinedAt, 0) << "the small face joined";
        if (kFrameBoundsAsserted) {
            EXPECT_LT(joinedAt, FrameBound(r.joinBound, road));
        }
#ifndef OV_INSTRUMENTED_BUILD
        // Other programs' time on the road's processors, from the system's counters (not the
        // road's share, which the search's own worker would lower).
        const double busy = others.Processors();
        std::printf("%d processors%s: the small face joined at frame %d; %d of %d frames held over 2 ms, the longest "
                    "%.1f ms (%.1f by the tracker's own work); other programs used %.2f of the processors\n",
                    r.processors, InUserChild() ? ", as a user" : "", joinedAt, road.Held().over2Ms, road.Held().frames,
                    road.Held().longestMs, road.Held().longestOwnMs, busy / r.processors);
        if (busy > 0.1 * r.processors) {
            skipped += "the hold bounds on a busy machine (other programs used " + std::to_string(busy) + " of " +
                       std::to_string(r.processors) + " processors); ";
            continue;
        }
        EXPECT_LE(road.Held().over2Ms, r.heldOver2Ms) << "frames held over 2 ms, longest " << road.Held().longestMs;
        // Its own part: a program the kernel moves onto the processor for a moment (less
        // than the share above) may keep the road's thread from it for a time slice.
        EXPECT_LT(road.Held().longestOwnMs, 12.0)
            << "the longest hold by the tracker's own work (" << road.Held().longestMs << " ms in all; other programs used "
            << busy << " of " << r.processors << " processors)";
#endif
    }
    if (!skipped.empty()) GTEST_SKIP() << "roads left out: " << skipped;
}

// The search's first step runs off the frames' thread: its cost is not known yet (the first
// full-range pass costs two to three times the guess), and run at FrameShown it would hold
// the next frame for all of it. On one processor on the live road (40 ms, a paint of 20 ms),
// where the frames' thread runs a user's steps that fit before the next frame; as root and
// as a user.
TEST(MeshFaceTrackerSearch, TheSearchsFirstStepRunsOffTheFramesThread) {
    SKIP_WITHOUT_SEARCH();
    OV_SKIP_WITHOUT(kPortrait, kLandscape);
    AlsoAsUser();
    const ProcessorScope scope(1);
    std::string skipped;
    if (!scope.Confined(&skipped)) GTEST_SKIP() << skipped;
    const cv::Mat frame = SceneWithNearAndSmall(0.07f).frame;  // a near face tracked, a small one to find
    ASSERT_FALSE(frame.empty());
    Orvix::MeshFaceTracker tracker;
    ASSERT_TRUE(tracker.Load(RepoPath(sdm::FaceTracker::kDetectorModel), RepoPath(sdm::FaceTracker::kMeshModel), "test"));
    const std::thread::id road = std::this_thread::get_id();
    enum Where { kNotYet, kOnRoad, kOffRoad };
    std::atomic<int> first{kNotYet};
    tracker.SetStepHook([&] {
        int none = kNotYet;
        first.compare_exchange_strong(none, std::this_thread::get_id() == road ? kOnRoad : kOffRoad);
    });
    std::vector<Orvix::TrackedFace> faces;
    auto tick = std::chrono::steady_clock::now();
    for (int i = 0; i < 250 && first.load() == kNotYet; ++i) {
        tracker.Track(frame.data, frame.cols, frame.rows, 0, faces);
        PaintFor(20.0);
        tracker.FrameShown();
        tick += std::chrono::milliseconds(40);
        std::this_thread::sleep_until(tick);
    }
    ASSERT_NE(first.load(), kNotYet) << "a search step ran";
    EXPECT_EQ(first.load(), kOffRoad) << "the first step ran on the frames' thread";
}

// A search step that throws, on the worker or on the road's thread (an allocation that
// fails), ends that search: logged once, no face of it, nothing waits for ever; the next
// search finds the face, and the tracker is destroyed at once with a search in flight.
TEST(MeshFaceTrackerSearch, AStepThatThrowsEndsItsSearch) {
    SKIP_WITHOUT_SEARCH();
    OV_SKIP_WITHOUT(kPortrait, kLandscape);
    const cv::Mat frame = SceneWithPortrait(0.05f, 600, 300);
    ASSERT_FALSE(frame.empty());
    const std::thread::id road = std::this_thread::get_id();
    struct Throw {
        bool onRoad;
        bool standard;  // a std::exception, or anything else
    };
    for (const Throw t : {Throw{false, true}, Throw{true, true}, Throw{false, false}, Throw{true, false}}) {
        const bool onRoad = t.onRoad;
        SCOPED_TRACE(std::string(onRoad ? "thrown on the road's thread" : "thrown on the worker") +
                     (t.standard ? "" : ", no std::exception"));
        LogCapture log;
        Orvix::MeshFaceTracker tracker;
        ASSERT_TRUE(tracker.Load(RepoPath(sdm::FaceTracker::kDetectorModel), RepoPath(sdm::FaceTracker::kMeshModel), "test"));
        std::atomic<int> thrown{0};
        // On the road: in step with the frames, the steps a search has left when its result
        // is due run on the road's thread.
        if (onRoad) tracker.SetSearchInStep(1, Orvix::MeshFaceTracker::kSearchSpacing);
        tracker.SetStepHook([&] {
            if ((std::this_thread::get_id() == road) == onRoad && thrown.fetch_add(1) == 0) {
                if (t.standard) throw std::bad_alloc();
                throw 7;
            }
        });
        std::vector<Orvix::TrackedFace> faces;
        // Frames until the throw has happened: every 60 ms the worker runs the steps between
        // frames; back to back this thread runs what a search has left at its frame.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        auto tick = std::chrono::steady_clock::now();
        // (An earlier search may have found the face already, where the worker ran all of
        // its steps before this thread ran one.)
        size_t before = 0;
        while (thrown.load() == 0 && std::chrono::steady_clock::now() < until) {
            tracker.Track(frame.data, frame.cols, frame.rows, 0, faces);
            before = faces.size();
            PaintFor(5.0);
            tracker.FrameShown();
            tick += std::chrono::milliseconds(onRoad ? 0 : 60);
            std::this_thread::sleep_until(tick);
        }
        ASSERT_GT(thrown.load(), 0);
        tracker.WaitForSearch();  // returns: the failed search has ended
        tracker.Track(frame.data, frame.cols, frame.rows, 0, faces);
        EXPECT_EQ(faces.size(), before) << "nothing of the failed search is taken";
        EXPECT_EQ(log.Count(Orvix::LogLevel::Error, {"face search stopped"}), 1) << log.Dump();
        // The next search runs whole.
        for (int i = 0; i < 200 && faces.empty(); ++i) {
            tracker.WaitForSearch();
            tracker.Track(frame.data, frame.cols, frame.rows, 0, faces);
        }
        EXPECT_EQ(faces.size(), 1u) << "the next search finds the face";
    }
}

// In step with the frames, the search of a frame is taken a fixed number of frames later
// whatever the speed of the frames and of the machine: the same frames give the same
// faces, ids and points on a slow paced road and back to back, and the small face joins
// on the frame its search is due.
TEST(MeshFaceTrackerSearch, InStepWithTheFramesTheSameFramesGiveTheSameFaces) {
    SKIP_WITHOUT_SEARCH();
    OV_SKIP_WITHOUT(kPortrait, kLandscape);
    const cv::Mat frame = SceneWithNearAndSmall(0.06f).frame;
    ASSERT_FALSE(frame.empty());
    constexpr int kInStep = 8, kFrames = 30;
    const auto run = [&](double intervalMs, double paintMs) {
        sdm::FaceTracker tracker;
        tracker.SetSearchInStep(kInStep, 5);
        EXPECT_TRUE(StartNetworks(tracker));
        LiveRoad road(intervalMs, paintMs);
        std::vector<Faces> out;
        for (int i = 0; i < kFrames; ++i) {
            // A frame that moves a little, so following shows any difference of timing.
            cv::Mat moved;
            const cv::Matx23d shift(1, 0, (i % 7) - 3, 0, 1, (i % 5) - 2);
            cv::warpAffine(frame, moved, shift, frame.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
            out.push_back(road.Frame(tracker, moved));
        }
        return out;
    };
    const std::vector<Faces> slow = run(60.0, 30.0), fast = run(0.0, 0.0);
    for (int i = 0; i < kFrames; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(slow[i].count, i < kInStep ? 1 : 2);
        ASSERT_EQ(fast[i].count, slow[i].count);
        for (int k = 0; k < slow[i].count; ++k) {
            EXPECT_EQ(fast[i].ids[k], slow[i].ids[k]);
            for (int p = 0; p < 154; ++p) ASSERT_EQ(fast[i].landmarks[154 * k + p], slow[i].landmarks[154 * k + p]);
        }
    }
}

TEST(MeshFaceTrackerSearch, RolledFaceWithoutOrientationIsFoundAndFollowsTheUprightResult) {
    SKIP_WITHOUT_SEARCH();
    OV_SKIP_WITHOUT(kPortrait, kLandscape);
    const cv::Mat portrait = LoadRgba(RepoPath(kPortrait));
    // An upright 720 x 1280 scene with one face; turned a quarter either way it is a
    // 1280 x 720 frame with the head rolled 90 degrees, given with orientation 0.
    for (const float fraction : {0.10f, 0.16f}) {
        cv::Mat upright = Scene(cv::Size(720, 1280));
        ASSERT_FALSE(upright.empty());
        const cv::Rect pasted = PasteFace(upright, portrait, fraction, 150, 500);
        sdm::FaceTracker reference;
        ASSERT_TRUE(StartNetworks(reference));
        Faces expected;
        for (int i = 0; i < 25 && expected.count == 0; ++i) expected = TrackAndWait(reference, upright);
        ASSERT_EQ(expected.count, 1) << "the upright face, " << fraction;
        ASSERT_TRUE(cv::Rect2f(pasted).contains(expected.Centre(0)));
        for (const int degrees : {90, 270, 180}) {
            SCOPED_TRACE(std::to_string(fraction) + " rolled " + std::to_string(degrees));
            cv::Matx23d toTurned;
            const cv::Mat turned = Turned(upright, degrees, toTurned);
            sdm::FaceTracker tracker;
            ASSERT_TRUE(StartNetworks(tracker));
            LiveRoad road;
            int foundAt = -1;
            for (int i = 0; i < FrameBound(25, road) + 10; ++i) {
                if (!kFrameBoundsAsserted && foundAt >= 0 && i > foundAt + kFramesAfterFound) break;
                const Faces f = road.Frame(tracker, turned, 0);
                ASSERT_LE(f.count, 1) << "frame " << i;
                if (f.count == 0) {
                    EXPECT_LT(foundAt, 0) << "lost at frame " << i;
                    continue;
                }
                if (foundAt < 0) foundAt = i;
                const std::vector<float> back = MapBack(f.landmarks, 77, toTurned);
                EXPECT_LT(MeanErrorOverEyeDistance(expected.landmarks, back.data()), 0.06f) << "frame " << i;
            }
            std::printf("%.2f rolled %d: found at frame %d\n", fraction, degrees, foundAt);
            EXPECT_GE(foundAt, 0) << "found";
            if (kFrameBoundsAsserted) {
                EXPECT_LT(foundAt, FrameBound(25, road)) << "found within 25 frames";
            }
        }
    }
}

// A head that rolls on from upright to upside down, a few degrees a frame, stays one face
// with its id and upright-accurate landmarks; the search adds no second face.
TEST(MeshFaceTrackerSearch, RollingHeadIsFollowedWithOneIdThroughAHalfTurn) {
    SKIP_WITHOUT_SEARCH();
    OV_SKIP_WITHOUT(kPortrait, kClip);
    const cv::Mat clip = ClipFrame(10);
    ASSERT_FALSE(clip.empty());
    for (const cv::Mat& picture : {LoadRgba(RepoPath(kPortrait)), clip}) {
        SCOPED_TRACE(std::to_string(picture.cols) + " wide");
        sdm::FaceTracker reference;
        ASSERT_TRUE(StartNetworks(reference));
        const Faces upright = TrackAndWait(reference, picture);
        ASSERT_EQ(upright.count, 1);
        sdm::FaceTracker tracker;
        ASSERT_TRUE(StartNetworks(tracker));
        LiveRoad road;
        int id = -1;
        // Angles off the quarter turns: every frame has the same square canvas.
        for (int degrees = 3; degrees < 180; degrees += 5) {
            cv::Matx23d toTurned;
            const cv::Mat turned = Turned(picture, degrees, toTurned);
            const Faces f = road.Frame(tracker, turned);
            ASSERT_EQ(f.count, 1) << "rolled " << degrees;
            if (id < 0) id = f.ids[0];
            EXPECT_EQ(f.ids[0], id) << "rolled " << degrees;
            const std::vector<float> back = MapBack(f.landmarks, 77, toTurned);
            EXPECT_LT(MeanErrorOverEyeDistance(upright.landmarks, back.data()), 0.06f) << "rolled " << degrees;
        }
    }
}

TEST(MeshFaceTrackerSearch, NoFaceOnPicturesWithoutOneOverAHundredFrames) {
    SKIP_WITHOUT_SEARCH();
    std::vector<std::pair<std::string, cv::Mat>> pictures;
    cv::Mat noise(720, 1280, CV_8UC4);
    cv::RNG rng(21);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    pictures.emplace_back("noise", noise);
    for (const char* file : {kLandscape, kDogs}) {
        if (FileExists(RepoPath(file))) pictures.emplace_back(file, LoadRgba(RepoPath(file)));
    }
    if (FileExists(RepoPath(kLandscape))) pictures.emplace_back("landscape at 1280 x 720", Scene(cv::Size(1280, 720)));
    for (const auto& [name, picture] : pictures) {
        ASSERT_FALSE(picture.empty()) << name;
        sdm::FaceTracker tracker;
        ASSERT_TRUE(StartNetworks(tracker));
        LiveRoad road(0.0, 5.0);  // back to back: the search has its share of each frame
        cv::RNG jitter(5);
        cv::Mat frame;
        int withFace = 0;
        for (int i = 0; i < 100; ++i) {
            // Camera noise of a few levels, new each frame, so the search sees 100 frames.
            cv::Mat grain(picture.size(), CV_8UC4);
            jitter.fill(grain, cv::RNG::UNIFORM, 0, 4);
            cv::add(picture, grain, frame);
            withFace += road.Frame(tracker, frame).count > 0 ? 1 : 0;
        }
        EXPECT_EQ(withFace, 0) << name;
    }
}

// A Reset (tracking stopped) cancels the search in flight: no step of it runs afterwards,
// even with the road idle, and nothing of it is tracked; the first frame after the Reset
// starts a new search, which is.
TEST(MeshFaceTrackerSearch, AResetCancelsTheSearchInFlight) {
    SKIP_WITHOUT_SEARCH();
    OV_SKIP_WITHOUT(kPortrait, kLandscape);
    const cv::Mat frame = SceneWithPortrait(0.05f, 600, 300);
    ASSERT_FALSE(frame.empty());
    Orvix::MeshFaceTracker tracker;
    ASSERT_TRUE(tracker.Load(RepoPath(sdm::FaceTracker::kDetectorModel), RepoPath(sdm::FaceTracker::kMeshModel), "test"));
    std::vector<Orvix::TrackedFace> faces;
    tracker.Track(frame.data, frame.cols, frame.rows, 0, faces);
    EXPECT_TRUE(faces.empty()) << "a 5 % face is too small for the detector alone";
    tracker.FrameShown();
    // The search starts; a step or two run.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (tracker.SearchStepsStarted() < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(tracker.SearchStepsStarted(), 2);
    tracker.Reset();
    const long long atReset = tracker.SearchStepsStarted();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a search of the frame takes longer
    EXPECT_LE(tracker.SearchStepsStarted(), atReset) << "no step of the cancelled search runs";
    tracker.WaitForSearch();  // the step in flight has ended (other programs may slow it)
    EXPECT_LE(tracker.SearchStepsStarted(), atReset) << "no step of the cancelled search runs";
    tracker.Track(frame.data, frame.cols, frame.rows, 0, faces);
    EXPECT_TRUE(faces.empty()) << "nothing of the cancelled search is taken";
    tracker.WaitForSearch();
    tracker.Track(frame.data, frame.cols, frame.rows, 0, faces);
    EXPECT_EQ(faces.size(), 1u) << "the search after the Reset is";
    EXPECT_EQ(tracker.SearchesQueued(), 2);
}

// Frames every 40 ms until a search has started two steps since (one is then in flight),
// for at most `limit`; whether it had.
bool RunUntilAStepIsInFlight(Orvix::MeshFaceTracker& tracker, const cv::Mat& frame, std::chrono::seconds limit) {
    std::vector<Orvix::TrackedFace> faces;
    const long long before = tracker.SearchStepsStarted();
    const auto until = std::chrono::steady_clock::now() + limit;
    while (tracker.SearchStepsStarted() < before + 2 && std::chrono::steady_clock::now() < until) {
        tracker.Track(frame.data, frame.cols, frame.rows, 0, faces);
        tracker.FrameShown();
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return tracker.SearchStepsStarted() >= before + 2;
}

// Reset and destroying the tracker return at once with a search in flight, also with two
// busy programs on the same processor as the worker, for root and for an ordinary user
// (the test runs again in a child process without the right to raise a thread's
// priority): no further step runs, and a step in flight is not waited for (it ends on its
// own). Release build only (a time bound).
TEST(MeshFaceTrackerSearch, StoppingWithASearchInFlightIsPrompt) {
#ifdef OV_INSTRUMENTED_BUILD
    GTEST_SKIP() << "a time bound: release build only";
#endif
    SKIP_WITHOUT_SEARCH();
    OV_SKIP_WITHOUT(kPortrait, kLandscape);
    AlsoAsUser();
    const cv::Mat frame = SceneWithPortrait(0.05f, 600, 300);
    ASSERT_FALSE(frame.empty());
    const ProcessorScope scope(1);
    if (!scope.Confined()) GTEST_SKIP() << scope.Reason();
    // The bound is for a processor shared with the two programs below alone: where others
    // take part of it too, it is scaled by the share this thread has without them.
    const double share = std::min(1.0, PaintFor(100.0) / 100.0);
    const double boundMs = 1.5 * 50.0 / std::max(share, 0.05);  // 50 ms, with a margin for the machine's noise
    // Two busy programs on the same processor.
    const std::vector<int> cpu = AffinityProcessors();
    ASSERT_FALSE(cpu.empty());
    std::unique_ptr<BusyPrograms> busy = std::make_unique<BusyPrograms>(std::vector<int>{cpu[0], cpu[0]});
    ASSERT_EQ(busy->Count(), 2);
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    const auto inFlight = [&](Orvix::MeshFaceTracker& tracker) {
        return RunUntilAStepIsInFlight(tracker, frame, std::chrono::seconds(30));
    };
    double resetMs = 0, destroyMs = 0;
    {
        auto tracker = std::make_unique<Orvix::MeshFaceTracker>();
        ASSERT_TRUE(tracker->Load(RepoPath(sdm::FaceTracker::kDetectorModel), RepoPath(sdm::FaceTracker::kMeshModel), "test"));
        EXPECT_TRUE(inFlight(*tracker));
        auto t0 = Clock::now();
        tracker->Reset();
        resetMs = ms(Clock::now() - t0);
        EXPECT_TRUE(inFlight(*tracker));
        t0 = Clock::now();
        tracker.reset();
        destroyMs = ms(Clock::now() - t0);
    }
    busy.reset();
    std::printf("with a search in flight beside two busy programs%s: Reset %.1f ms, destruction %.1f ms\n",
                InUserChild() ? ", as a user" : "", resetMs, destroyMs);
    EXPECT_LT(resetMs, boundMs);
    EXPECT_LT(destroyMs, boundMs) << "this thread had " << share << " of the processor";
}

// A tracker destroyed with a step in flight leaves its state to its worker, which frees it
// (the networks) once the step has ended, at its own priority: beside busy programs, at the
// lowest priority, that takes seconds (minutes in the instrumented build). Destroying the
// next tracker (a source switched again) does not wait for it. Here what the first tracker
// holds takes 3 s to free; the second is destroyed while that runs.
TEST(MeshFaceTrackerSearch, DestroyingATrackerNeverWaitsForAnEarlierTrackersWorker) {
    SKIP_WITHOUT_SEARCH();
    OV_SKIP_WITHOUT(kPortrait, kLandscape);
    const cv::Mat frame = SceneWithPortrait(0.05f, 600, 300);
    ASSERT_FALSE(frame.empty());
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    struct SlowToFree {
        explicit SlowToFree(std::shared_ptr<std::atomic<bool>> flag) : freeing(std::move(flag)) {}
        ~SlowToFree() {
            freeing->store(true);
            std::this_thread::sleep_for(std::chrono::seconds(3));
            freed->store(true);
        }
        std::shared_ptr<std::atomic<bool>> freeing;
        std::shared_ptr<std::atomic<bool>> freed = std::make_shared<std::atomic<bool>>(false);
    };
    const auto stepInFlight = [&](Orvix::MeshFaceTracker& tracker) {
        return RunUntilAStepIsInFlight(tracker, frame, std::chrono::seconds(60));
    };
    const auto loaded = [] {
        auto tracker = std::make_unique<Orvix::MeshFaceTracker>();
        EXPECT_TRUE(tracker->Load(RepoPath(sdm::FaceTracker::kDetectorModel), RepoPath(sdm::FaceTracker::kMeshModel), "test"));
        return tracker;
    };
    const auto freeing = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> freed;
    {
        auto first = loaded();
        const auto slow = std::make_shared<SlowToFree>(freeing);
        freed = slow->freed;
        first->SetStepHook([slow] {});
        ASSERT_TRUE(stepInFlight(*first));
        const auto t0 = Clock::now();
        first.reset();
        // (Where the step had ended already, this thread freed the state: nothing to test.)
        if (ms(Clock::now() - t0) > 2000) GTEST_SKIP() << "the first tracker's step had ended before it was destroyed";
    }
    auto second = loaded();
    ASSERT_TRUE(stepInFlight(*second));
    for (const auto until = Clock::now() + std::chrono::seconds(60); !freeing->load() && Clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(freeing->load()) << "the first tracker's worker did not end its step";
    const auto t0 = Clock::now();
    second.reset();
    const double destroyMs = ms(Clock::now() - t0);
    const bool freedMeanwhile = freed->load();
    std::printf("the second tracker destroyed in %.1f ms while the first's state was freed\n", destroyMs);
    EXPECT_FALSE(freedMeanwhile) << "the destruction waited until the first tracker's state was freed";
    if (kFrameBoundsAsserted) {
        EXPECT_LT(destroyMs, 1000.0);  // (a time bound: the release build's)
    }
}

// Without the full-range detector beside the given one the tracker still runs (the
// search with the given detector alone) and the warning names the missing file.
TEST(MeshFaceTrackerSearch, MissingFullRangeDetectorIsAWarningNamingTheFile) {
    OV_SKIP_WITHOUT(sdm::FaceTracker::kDetectorModel, sdm::FaceTracker::kMeshModel, kPortrait);
    char folder[] = "/tmp/mesh_tracker_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string detector = std::string(folder) + "/detector.onnx";
    ASSERT_EQ(symlink(RepoPath(sdm::FaceTracker::kDetectorModel).c_str(), detector.c_str()), 0);
    {
        LogCapture log;
        Orvix::MeshFaceTracker tracker;
        ASSERT_TRUE(tracker.Load(detector, RepoPath(sdm::FaceTracker::kMeshModel), "test"));
        EXPECT_EQ(log.Count(Orvix::LogLevel::Warning,
                            {"test", std::string(folder) + "/" + Orvix::MeshFaceTracker::kFullRangeFile, "missing"}),
                  1)
            << log.Dump();
        const cv::Mat portrait = LoadRgba(RepoPath(kPortrait));
        std::vector<Orvix::TrackedFace> faces;
        tracker.Track(portrait.data, portrait.cols, portrait.rows, 0, faces);
        tracker.WaitForSearch();
        tracker.Track(portrait.data, portrait.cols, portrait.rows, 0, faces);
        EXPECT_EQ(faces.size(), 1u);
    }
    unlink(detector.c_str());
    rmdir(folder);
}

// A rectangle of a picture lands where cv::rotate puts its pixels, for each quarter turn.
TEST(MeshFaceTrackerTurns, TurnedRectIsWhereTheTurnedPixelsAre) {
    const cv::Size size(13, 7);
    const std::vector<cv::Rect> rects = {{0, 0, 1, 1}, {2, 1, 4, 3}, {9, 3, 4, 4}, {0, 0, 13, 7}, {5, 0, 1, 7}};
    const cv::RotateFlags flags[3] = {cv::ROTATE_90_CLOCKWISE, cv::ROTATE_180, cv::ROTATE_90_COUNTERCLOCKWISE};
    for (const cv::Rect& r : rects) {
        cv::Mat picture = cv::Mat::zeros(size, CV_8UC1);
        picture(r).setTo(255);
        for (int turns = 0; turns < 4; ++turns) {
            SCOPED_TRACE(std::to_string(turns) + " turns of " + std::to_string(r.x) + "," + std::to_string(r.y));
            cv::Mat turned = picture.clone();
            if (turns > 0) cv::rotate(picture, turned, flags[turns - 1]);
            EXPECT_EQ(Orvix::TurnedRect(r, turns, size.width, size.height), cv::boundingRect(turned));
        }
    }
}

// True when another thread is inside an OpenCV parallel loop (a search step runs in a
// one-item loop): a parallel loop of this thread then runs its whole range in one call,
// otherwise in parts.
bool ParallelLoopsTaken() {
    constexpr int kParts = 64;
    std::atomic<bool> whole{false};
    cv::parallel_for_(
        cv::Range(0, kParts), [&](const cv::Range& r) { whole = whole || r.end - r.start == kParts; }, kParts);
    return whole;
}

// A host that says when each frame is shown has no search step start while Track runs
// (the road's own parallel loops), and the first frame's search is held until it is shown,
// while the search runs between frames: frames with one tracked face and nothing else to
// find, so search follows search, every 250 ms. The tracker counts the frames
// that met a step; the test also looks from outside: no step runs while the first frame
// is painted (nothing has started before it), and steps run between frames.
TEST(MeshFaceTrackerSearch, StepsNeverStartWhileTrackRuns) {
    SKIP_WITHOUT_SEARCH();
    OV_SKIP_WITHOUT(kPortrait, kLandscape);
    AlsoAsUser();
    const int threads = cv::getNumThreads();
    cv::setNumThreads(2);
    int idle = 0;
    for (int i = 0; i < 1000; ++i) idle += ParallelLoopsTaken() ? 1 : 0;
    if (idle > 0) {
        cv::setNumThreads(threads);
        GTEST_SKIP() << "OpenCV runs parallel loops whole here: a running step cannot be seen";
    }
    const cv::Mat frame = SceneWithPortrait(0.18f, 500, 200);
    ASSERT_FALSE(frame.empty());
    Orvix::MeshFaceTracker tracker;
    ASSERT_TRUE(tracker.Load(RepoPath(sdm::FaceTracker::kDetectorModel), RepoPath(sdm::FaceTracker::kMeshModel), "test"));
    std::vector<Orvix::TrackedFace> faces;
    using Clock = std::chrono::steady_clock;
    constexpr auto kInterval = std::chrono::milliseconds(250), kPainting = std::chrono::milliseconds(20);
    int between = 0, tracked = 0;
    auto tick = Clock::now();
    const std::vector<int> cpus = AffinityProcessors();
    const double n = static_cast<double>(cpus.size());
    const bool raised = Orvix::ThreadNiceCanReturn(Orvix::MeshFaceTracker::kWorkerNice, 0);
    // A step foreseen to end long before the next frame still meets it where other
    // programs keep the search from the processors for a quarter of a second: with fewer
    // than two processors' worth left to this program (other programs' time, from the
    // system's counters, between a shown frame and the next Track, when such a step runs).
    // A worker that may not be raised (an ordinary user's) runs a little below other
    // programs all the while: a few of them queued on its processor keep it that long, so
    // there also where they take more than half of the processors.
    const double busyAbove = raised ? n - 2.0 : std::min(n - 2.0, n / 2.0);
    const OtherLoad others(cpus);  // how busy the machine is, judged from outside the tracker
    OtherLoad sinceShown(cpus);
    int quietFrames = 0, quietMet = 0;
    double busiest = 0;
    for (int i = 0; i < 24; ++i) {
        const double before = i > 0 ? sinceShown.Processors() : 0.0;
        const long long metBefore = tracker.FramesMeetingAStep();
        tracker.Track(frame.data, frame.cols, frame.rows, 0, faces);
        if (i > 0 && before <= busyAbove) {
            ++quietFrames;
            quietMet += tracker.FramesMeetingAStep() > metBefore ? 1 : 0;
        }
        busiest = std::max(busiest, before);
        tracked += faces.size() == 1 ? 1 : 0;
        PaintFor(5.0);
        // The first frame paints for longer: the worker has started by then.
        const auto painted = Clock::now() + (i == 0 ? 6 * kPainting : kPainting);
        bool seen = false;
        // Probes with pauses: probing without them would keep the low-priority worker
        // from the processor.
        while (Clock::now() < painted) {
            seen = ParallelLoopsTaken() || seen;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (i == 0) {
            EXPECT_FALSE(seen) << "the first frame holds the first search until it is shown";
        }
        tracker.FrameShown();
        sinceShown.Restart();
        tick += kInterval;
        while (Clock::now() < tick) {
            between += ParallelLoopsTaken() ? 1 : 0;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    tracker.WaitForSearch();
    cv::setNumThreads(threads);
    EXPECT_EQ(tracked, 24);
    EXPECT_GT(between, 0) << "the search ran between frames";
    const double busy = others.Processors();
    if (quietFrames == 0)
        GTEST_SKIP() << "a busy machine (other programs used " << busy << " of " << cpus.size()
                     << " processors, more than " << busyAbove << " before every frame): whether one of "
                     << tracker.FramesMeetingAStep() << " frames met a step is not asserted";
    if (!kFrameBoundsAsserted) {
        std::printf("%lld of 24 frames met a step (the instrumented build's steps are timed, not asserted)\n",
                    tracker.FramesMeetingAStep());
        return;
    }
    if (quietFrames < 23)
        std::printf("%d of 23 frames came after other programs left this one %.1f processors or more (at most %.1f of "
                    "%zu used before one): %lld frames met a step, %d of those\n",
                    quietFrames, n - busyAbove, busiest, cpus.size(), tracker.FramesMeetingAStep(), quietMet);
    EXPECT_EQ(quietMet, 0) << "no step ran during a Track that other programs left " << n - busyAbove
                           << " processors before (" << quietFrames << " such frames; other programs used " << busy
                           << " processors over the run)";
}

// The recent times are the last ones added however many have been (past the largest int,
// and past the largest count).
TEST(MeshFaceTrackerTimes, RecentTimesAreTheLastOnesPastAnyCount) {
    Orvix::RecentTimes<4> times;
    times.count = static_cast<long long>(std::numeric_limits<int>::max()) - 2;
    for (int i = 1; i <= 10; ++i) times.Add(i);
    EXPECT_EQ(times.Longest(), 10);
    EXPECT_EQ(times.Shortest(), 7);
    EXPECT_EQ(times.LongestButOne(), 9);
    times.count = std::numeric_limits<long long>::max() - 2;
    for (int i = 11; i <= 20; ++i) times.Add(i);
    EXPECT_EQ(times.Longest(), 20);
    EXPECT_EQ(times.Shortest(), 17);
    EXPECT_EQ(times.Size(), 4);
}

// On the only processor, frames that take most of it leave a step below the road short
// gaps: the step spans several frames, which is no sign of other programs keeping it from
// the processor. (Judged so, the search would run at the road's priority for a while and
// stretch the paints by up to a third.) The figures hold on a quiet processor: what other
// programs used of it is read from outside, and a run they took part of is said and not
// judged.
TEST(MeshFaceTrackerSearch, FramesThatFillTheOnlyProcessorDoNotMakeTheSearchLookStarved) {
    SKIP_WITHOUT_SEARCH();
    OV_SKIP_WITHOUT(kPortrait, kLandscape);
    const ProcessorScope scope(1);
    if (!scope.Confined()) GTEST_SKIP() << scope.Reason();
    cv::Mat frame = Scene(cv::Size(1280, 720));
    ASSERT_FALSE(frame.empty());
    const cv::Mat portrait = LoadRgba(RepoPath(kPortrait));
    PasteFace(frame, portrait, 0.2f, 60, 150);
    PasteFace(frame, portrait, 0.06f, 900, 250);
    FixedWorkUnitsPerMs();
    Orvix::MeshFaceTracker tracker;
    ASSERT_TRUE(tracker.Load(RepoPath(sdm::FaceTracker::kDetectorModel), RepoPath(sdm::FaceTracker::kMeshModel), "test"));
    const OtherLoad load(AffinityProcessors());
    std::vector<Orvix::TrackedFace> faces;
    // Track and a paint on a tick that together take 85 % of the frame in processor time:
    // 6 ms left a frame of 40 ms (the paint counted by the thread's processor time, so that
    // a busy sibling processor, which slows the work, does not take the gap away). The
    // instrumented build's Track may take more than that alone: its frames are twice as long.
    constexpr int kFrameMs = kFrameBoundsAsserted ? 40 : 80;
    constexpr double kFramesCpuMs = 0.85 * kFrameMs;
    auto tick = std::chrono::steady_clock::now();
    const double roadStart = ThreadCpuMs(), wallStart = WallMs();
    int overBudget = 0;  // frames whose Track alone took more than their 85 %
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_until(tick);
        tick = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFrameMs);
        const double trackStart = ThreadCpuMs();
        tracker.Track(frame.data, frame.cols, frame.rows, 0, faces);
        const double trackMs = ThreadCpuMs() - trackStart;
        overBudget += trackMs > kFramesCpuMs ? 1 : 0;
        WorkForCpuMs(kFramesCpuMs - trackMs);
        tracker.FrameShown();
    }
    const double wallMs = WallMs() - wallStart;
    const double roadShare = (ThreadCpuMs() - roadStart) / wallMs;
    const double others = load.Processors();
    tracker.WaitForSearch();
    std::printf("others used %.2f of the processor, the frames %.2f (Track alone more than their share in %d); %lld of "
                "%lld steps judged starved\n",
                others, roadShare, overBudget, tracker.StarvedSteps(), tracker.SearchStepsStarted());
    ASSERT_GT(tracker.SearchStepsStarted(), 0);
    if (others > 0.05) GTEST_SKIP() << "other programs used " << others << " of the processor: steps may be starved";
    // Each frame takes its 85 % unless Track alone took more (the first one, with the
    // detector on the whole frame, or the one a found face joins): where many did, the frames
    // leave the steps less than the tracker reckons with at least (a tenth of the processor).
    if (overBudget > 5 || roadShare > 0.92)
        GTEST_SKIP() << "the frames alone took " << roadShare << " of the processor; Track alone took more than "
                     << kFramesCpuMs << " ms of a " << kFrameMs << " ms frame in " << overBudget << " of 100 frames";
    // A step is judged starved when it ran a frame or more past twice its foreseen time: only
    // a frame's worth of other programs' time on the processor may starve one (a program of
    // a busy machine that the kernel moves here for a moment). The system counts a
    // processor's time in ticks (sysconf(_SC_CLK_TCK)), so what others used is known to
    // within two of them: less than a frame's worth read as none may still be there.
    const double tickMs = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    const long long byOthers = static_cast<long long>(std::ceil((others * wallMs + 2 * tickMs) / kFrameMs));
    EXPECT_LE(tracker.StarvedSteps(), byOthers) << "other programs used " << others * wallMs << " ms of the processor";
}

// With nobody in view the search rests: after searches that found nothing, the frames
// between two grow up to kEmptySpacing; a face that then comes into view is tracked by
// the next search. Each frame waits for the search it started, so the frames count the
// spacing alone.
TEST(MeshFaceTrackerSearch, AnEmptyRoomRestsTheSearchAndAFaceComingInIsFound) {
    SKIP_WITHOUT_SEARCH();
    OV_SKIP_WITHOUT(kPortrait, kLandscape);
    const cv::Mat empty = Scene(cv::Size(1280, 720));
    const cv::Mat withFace = SceneWithPortrait(0.06f, 700, 300);
    ASSERT_FALSE(empty.empty());
    ASSERT_FALSE(withFace.empty());
    Orvix::MeshFaceTracker tracker;
    ASSERT_TRUE(tracker.Load(RepoPath(sdm::FaceTracker::kDetectorModel), RepoPath(sdm::FaceTracker::kMeshModel), "test"));
    std::vector<Orvix::TrackedFace> faces;
    std::vector<int> queuedAt;
    const auto frame = [&](const cv::Mat& picture, int i) {
        const long long before = tracker.SearchesQueued();
        tracker.Track(picture.data, picture.cols, picture.rows, 0, faces);
        tracker.FrameShown();
        tracker.WaitForSearch();
        if (tracker.SearchesQueued() > before) queuedAt.push_back(i);
    };
    // A camera's noise, new on every frame, leaves the room still.
    cv::RNG rng(1216);
    const auto noisy = [&](const cv::Mat& picture) { return WithNoise(picture, rng, 4.0); };
    for (int i = 0; i < 60; ++i) {
        frame(noisy(empty), i);
        ASSERT_TRUE(faces.empty()) << "frame " << i;
    }
    ASSERT_GE(queuedAt.size(), 4u);
    EXPECT_EQ(queuedAt[1] - queuedAt[0], 1 + 2 * Orvix::MeshFaceTracker::kSearchSpacing) << "after one search that found nothing";
    for (size_t k = 2; k < queuedAt.size(); ++k)
        EXPECT_EQ(queuedAt[k] - queuedAt[k - 1], 1 + Orvix::MeshFaceTracker::kEmptySpacing) << "search " << k;
    // A scene that keeps changing (without a face) is searched at once, then every
    // kSearchSpacing frames.
    cv::Mat flipped;
    cv::flip(empty, flipped, 1);
    const size_t still = queuedAt.size();
    for (int i = 60; i < 80; ++i) frame(noisy(i % 2 == 0 ? flipped : empty), i);
    ASSERT_GE(queuedAt.size(), still + 3);
    EXPECT_EQ(queuedAt[still], 60) << "the changed scene is searched at once";
    for (size_t k = still + 1; k < queuedAt.size(); ++k)
        EXPECT_EQ(queuedAt[k] - queuedAt[k - 1], 1 + Orvix::MeshFaceTracker::kSearchSpacing) << "search " << k;
    // Still again: the rest comes back.
    for (int i = 80; i < 140; ++i) frame(noisy(empty), i);
    ASSERT_GE(queuedAt.size(), 2u);
    EXPECT_EQ(queuedAt.back() - queuedAt[queuedAt.size() - 2], 1 + Orvix::MeshFaceTracker::kEmptySpacing);
    // A small face that comes in changes the scene: it is searched at once and tracked
    // from the next frame, which takes that search's result.
    int foundAt = -1;
    for (int i = 140; i < 140 + Orvix::MeshFaceTracker::kEmptySpacing + 4 && foundAt < 0; ++i) {
        frame(noisy(withFace), i);
        if (!faces.empty()) foundAt = i - 140;
    }
    EXPECT_EQ(foundAt, 1) << "the face that came in is tracked by the search of the frame it came on";
}

// The coarse picture a room's stillness is judged on: a camera's noise and a slight change
// of exposure change no cell, a face of the smallest size the search finds changes enough,
// as does a frame of another shape.
TEST(MeshFaceTrackerScene, ChangedCellsSeeAFaceComeInAndNotTheNoise) {
    OV_SKIP_WITHOUT(kPortrait, kLandscape);
    const cv::Mat empty = Scene(cv::Size(1280, 720));
    const cv::Mat portrait = LoadRgba(RepoPath(kPortrait));
    ASSERT_FALSE(empty.empty());
    cv::RNG rng(1216);
    const cv::Mat noisy = WithNoise(empty, rng, 5.0);
    cv::Mat brighter;
    empty.convertTo(brighter, CV_8UC4, 1.0, 8.0);
    const auto withFace = [&](float fraction, int x, int y) {
        cv::Mat frame = empty.clone();
        PasteFace(frame, portrait, fraction, x, y);
        return frame;
    };
    cv::Mat squarer;
    cv::resize(empty, squarer, cv::Size(960, 720), 0, 0, cv::INTER_AREA);
    struct Case {
        const char* what;
        cv::Mat frame;
        bool changed;
    } cases[] = {{"the same frame", empty.clone(), false},
                 {"a camera's noise", noisy, false},
                 {"a slight change of exposure", brighter, false},
                 {"a 4 % face", withFace(0.04f, 300, 400), true},
                 {"a 6 % face", withFace(0.06f, 700, 300), true},
                 {"a 6 % face across cells", withFace(0.06f, 1001, 71), true},
                 {"a frame of another shape", squarer, true}};
    const Orvix::SceneCells before = Orvix::CoarseScene(empty, Orvix::MeshFaceTracker::kSceneColumns);
    EXPECT_EQ(before.columns, Orvix::MeshFaceTracker::kSceneColumns);
    EXPECT_EQ(before.rows, 18);
    for (const Case& c : cases) {
        const int cells = Orvix::ChangedCells(before, Orvix::CoarseScene(c.frame, Orvix::MeshFaceTracker::kSceneColumns),
                                              Orvix::MeshFaceTracker::kSceneChangeLevel);
        EXPECT_EQ(cells >= Orvix::MeshFaceTracker::kSceneChangedCells, c.changed) << c.what << ": " << cells << " cells";
    }
    EXPECT_TRUE(Orvix::CoarseScene(cv::Mat(), 32).Empty());
    const Orvix::SceneCells tiny = Orvix::CoarseScene(cv::Mat(3, 5, CV_8UC4, cv::Scalar::all(40)), 32);
    EXPECT_EQ(tiny.columns, 5);
    EXPECT_EQ(tiny.rows, 3);
}

// A small face (one the detector in Track does not see) that comes into a room where nobody
// was in view for a while, so that the search rests after searches that found nothing, is
// tracked within 25 frames of the live road at 25 frames a second on two processors and 50
// on one, for root and for an ordinary user (the test runs again in a child process
// without the right to raise a thread); where other programs take part of the road's
// processors, within 50 and 75, as a face beside a tracked one. The face comes on the
// frame after a search of the empty room was queued, the latest it can come: that search,
// of a frame without it, is in flight, and the rest would follow it (the third search, and
// the first, which no search ended before). The roads run again
// beside one busy program per processor (started here; the face comes on the frame after
// the first search was queued), where the empty room's share of the frames would keep the
// search of the changed scene back for hundreds of frames. There the frames leave no gap
// (the road has half of its processor) and the search moves on within its share of them,
// so where a search costs more than the bound's frames of it allow, the bound is the frames
// the share needs for it one and a half times over (SharePacedFrames: as dear as measured
// here, or as it has been on the road). In the instrumented build, whose Track is
// several times slower, the frames come every 120 ms, the face must come within
// ShareFrames where that is more, and the busy roads are left out (their searches would
// take minutes).
TEST(MeshFaceTrackerSearch, ASmallFaceComingIntoAnEmptyRoomIsTrackedWithinBoundedFrames) {
    SKIP_WITHOUT_SEARCH();
    OV_SKIP_WITHOUT(kPortrait, kLandscape);
#ifndef OV_INSTRUMENTED_BUILD
    AlsoAsUser();  // the frame bounds are the release build's
#endif
    const cv::Mat empty = Scene(cv::Size(1280, 720));
    const cv::Mat withFace = SceneWithPortrait(0.06f, 700, 300);
    ASSERT_FALSE(empty.empty());
    ASSERT_FALSE(withFace.empty());
    struct Road {
        int processors;
        bool besideBusy;     // one busy program per processor, started here
        long long searches;  // the face comes on the frame after this search of the room was queued
        int bound;           // on a quiet machine
        int busyBound;       // where other programs take part of the road's processors
    } roads[] = {{2, false, 3, 25, 50}, {1, false, 3, 50, 75}, {2, false, 1, 25, 50},
                 {2, true, 1, 50, 50},  {1, true, 1, 75, 75}};
    const std::vector<int> affinity = AffinityProcessors();  // the test's, before a road's scope
    std::string skipped;
    for (const Road& r : roads) {
        if (r.besideBusy && !kFrameBoundsAsserted) continue;
        const ProcessorScope scope(r.processors);
        if (!scope.Confined(&skipped)) continue;
        SCOPED_TRACE(testing::Message() << r.processors << " processors" << (r.besideBusy ? " beside busy programs" : "")
                                        << ", the face after search " << r.searches);
        std::vector<int> cpus = AffinityProcessors();
        cpus.resize(static_cast<size_t>(r.processors));  // the scope's
        const double intervalMs = kFrameBoundsAsserted ? 40.0 : 120.0;
        const int shareFrames = ShareFrames(InstrumentedSearchMs(withFace), intervalMs, r.processors);
        // Beside the busy programs the frames leave no gap: the search's share of them paces it
        // (on one processor that share is all it has), the search as dear as measured here
        // (before the programs start: beside them a user's search waited for has a sliver of
        // the processor), or as it has been on the road since it began (the room's first
        // search, queued as the face comes), where that is more: a machine busier than the
        // programs started here makes it dearer there (three times as dear on two processors
        // beside a whole suite's run and a build, the face at frame 62).
        const double searchMs = r.besideBusy ? SearchProcessorMs(withFace) : 0.0;
        std::unique_ptr<BusyPrograms> programs;
        if (r.besideBusy) {
            programs = std::make_unique<BusyPrograms>(cpus);
            ASSERT_EQ(programs->Count(), r.processors);
        }
        const bool sharePaced = r.besideBusy;
        Orvix::MeshFaceTracker tracker;
        ASSERT_TRUE(tracker.Load(RepoPath(sdm::FaceTracker::kDetectorModel), RepoPath(sdm::FaceTracker::kMeshModel), "test"));
        LiveRoad road(intervalMs, 20.0);
        // The third search: the second one rested after the first found nothing. Or the first,
        // the one search that none ended before (beside the busy programs: a search of the
        // empty room takes its share there, hundreds of frames).
        // Where other programs take the road's processor meanwhile, the frames leave the
        // searches of the still room no gap, and they move on at its share of the frames (far
        // fewer than three searches in 200 frames): the road is then left out.
        int frames = 0;
        const OtherLoad beforeFace(cpus);
        for (; tracker.SearchesQueued() < r.searches && frames < 200; ++frames)
            ASSERT_EQ(road.Frame(tracker, empty).count, 0) << "frame " << frames;
        if (tracker.SearchesQueued() < r.searches && !r.besideBusy && beforeFace.Busy(0.1 * r.processors)) {
            skipped += std::to_string(r.processors) + " processors, the face after search " + std::to_string(r.searches) +
                       ": other programs used " + std::to_string(beforeFace.Processors()) +
                       " processors, and the still room's searches rest (" + std::to_string(tracker.SearchesQueued()) +
                       " in " + std::to_string(frames) + " frames); ";
            continue;
        }
        ASSERT_EQ(tracker.SearchesQueued(), r.searches) << "searches of the empty room in " << frames << " frames";
        // Other programs' time while the face is looked for: beside them the search moves on
        // more slowly. Beside the busy programs alone the road has half of its processors; the
        // bound is scaled by the share it had where others take more.
        const OthersBeside others(cpus, affinity);
        const JoinBound join{[&] {
                                 if (r.besideBusy)
                                     return static_cast<int>(r.busyBound * kBoundScale / std::min(1.0, 2.0 * road.Share()));
                                 return FrameBound(others.Busy() ? r.busyBound : r.bound, road);
                             },
                             sharePaced, searchMs, intervalMs, shareFrames};
        int foundAt = -1;
        for (int i = 0; i < join.Limit(road) + 5 && foundAt < 0; ++i) {
            if (road.Frame(tracker, withFace).count > 0) foundAt = i;
        }
        const double busy = others.road.Processors();
        std::printf("%d processors%s%s, the face after search %lld: it was tracked at frame %d (other programs used %.2f "
                    "of the processors; bound %d",
                    r.processors, r.besideBusy ? " beside busy programs" : "", InUserChild() ? ", as a user" : "", r.searches,
                    foundAt, busy / r.processors, join.Bound(road));
        if (r.besideBusy) std::printf("; a search of %.0f ms, %.0f ms on the road", searchMs, road.SearchMs());
        std::printf(")\n");
        EXPECT_GE(foundAt, 0) << "the face that came in is tracked";
        if (kFrameBoundsAsserted) {
            EXPECT_LT(foundAt, join.Bound(road)) << "the road had " << road.Share() << " of its processor; other programs used "
                                                 << busy << " processors";
        }
    }
    if (!skipped.empty()) GTEST_SKIP() << "roads left out: " << skipped;
}

// The road's thread runs search steps only (buffers are made on the worker): each step it
// runs passes the step hook on its thread. Frames back to back, in step with the search (the
// road runs what a search has left when its result is due), of two sizes in turn, so
// buffers are made again and again.
TEST(MeshFaceTrackerSearch, TheRoadRunsNoBufferStep) {
    SKIP_WITHOUT_SEARCH();
    OV_SKIP_WITHOUT(kPortrait, kLandscape);
    const cv::Mat large = SceneWithPortrait(0.05f, 600, 300);
    ASSERT_FALSE(large.empty());
    cv::Mat small;
    cv::resize(large, small, cv::Size(960, 540), 0, 0, cv::INTER_AREA);
    Orvix::MeshFaceTracker tracker;
    ASSERT_TRUE(tracker.Load(RepoPath(sdm::FaceTracker::kDetectorModel), RepoPath(sdm::FaceTracker::kMeshModel), "test"));
    tracker.SetSearchInStep(1, Orvix::MeshFaceTracker::kSearchSpacing);
    const std::thread::id road = std::this_thread::get_id();
    std::atomic<long long> onRoad{0};
    tracker.SetStepHook([&] {
        if (std::this_thread::get_id() == road) ++onRoad;
    });
    std::vector<Orvix::TrackedFace> faces;
    for (int i = 0; i < 120; ++i) {
        const cv::Mat& frame = (i / 20) % 2 == 0 ? large : small;
        tracker.Track(frame.data, frame.cols, frame.rows, 0, faces);
        PaintFor(5.0);
        tracker.FrameShown();
    }
    tracker.WaitForSearch();
    EXPECT_GT(onRoad.load(), 0) << "the road ran steps";
    EXPECT_EQ(tracker.StepsRunByRoad(), onRoad.load());
}

// A step that throws while the worker runs raised (at the road's priority: a step still
// running when Track starts, more than one processor) leaves the worker at its own
// priority again. Needs the right to raise a thread again (root).
TEST(MeshFaceTrackerSearch, AStepThatThrowsWhileRaisedLeavesTheWorkerLowered) {
    SKIP_WITHOUT_SEARCH();
    OV_SKIP_WITHOUT(kPortrait, kLandscape);
    if (!Orvix::ThreadNiceCanReturn(Orvix::MeshFaceTracker::kWorkerNice, 0))
        GTEST_SKIP() << "the worker is raised only where a thread's priority may be raised again (CAP_SYS_NICE)";
    const ProcessorScope scope(2);
    if (!scope.Confined()) GTEST_SKIP() << scope.Reason();
    const cv::Mat frame = SceneWithPortrait(0.05f, 600, 300);
    ASSERT_FALSE(frame.empty());
    Orvix::MeshFaceTracker tracker;
    ASSERT_TRUE(tracker.Load(RepoPath(sdm::FaceTracker::kDetectorModel), RepoPath(sdm::FaceTracker::kMeshModel), "test"));
    const std::thread::id road = std::this_thread::get_id();
    std::atomic<long> worker{0};
    std::atomic<bool> armed{false}, inStep{false}, go{false};
    std::atomic<int> calls{0};
    tracker.SetStepHook([&] {
        if (!armed || std::this_thread::get_id() == road || calls.fetch_add(1) != 0) return;
        worker = Orvix::CurrentThreadId();
        inStep = true;
        while (!go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        throw std::runtime_error("a step that fails");
    });
    LogCapture log;
    std::vector<Orvix::TrackedFace> faces;
    // First a whole search: the worker has its frame buffers made after it, so that no
    // buffer step (which lowers the worker on its own) follows the failed search.
    tracker.Track(frame.data, frame.cols, frame.rows, 0, faces);
    tracker.FrameShown();
    tracker.WaitForSearch();
    tracker.Reset();
    armed = true;
    tracker.Track(frame.data, frame.cols, frame.rows, 0, faces);
    tracker.FrameShown();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!inStep && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(inStep.load());
    int roadNice = 0, nice = 0;
    ASSERT_TRUE(Orvix::ThreadNice(Orvix::CurrentThreadId(), &roadNice));
    tracker.Track(frame.data, frame.cols, frame.rows, 0, faces);  // meets the step: raised
    ASSERT_TRUE(Orvix::ThreadNice(worker, &nice));
    EXPECT_EQ(nice, roadNice) << "raised while its step meets Track";
    // The step throws while the frame is still on the road. Nothing of the tracker is
    // called until the search has ended (it logs the failure): a frame shown meanwhile
    // would find the step running for far longer than it costs and rightly keep the worker
    // raised for a while (as one kept from the processors), and WaitForSearch lowers the
    // worker itself; neither would show what the failed step left behind.
    go = true;
    const auto ended = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (log.Count(Orvix::LogLevel::Error, {"face search stopped"}) == 0 && std::chrono::steady_clock::now() < ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(log.Count(Orvix::LogLevel::Error, {"face search stopped"}), 1) << log.Dump();
    ASSERT_TRUE(Orvix::ThreadNice(worker, &nice));
    EXPECT_EQ(nice, std::min(Orvix::MeshFaceTracker::kWorkerNice, roadNice + Orvix::MeshFaceTracker::kWorkerNiceAbove))
        << "lowered again after the step threw";
    tracker.FrameShown();
    tracker.WaitForSearch();
}

// The worker's nice value follows the road's, read again on each frame: a road that runs
// at a higher priority (root) has its worker that much higher too (or at the road's own,
// raised).
TEST(MeshFaceTrackerSearch, TheWorkersNiceFollowsTheRoads) {
    SKIP_WITHOUT_SEARCH();
    OV_SKIP_WITHOUT(kPortrait, kLandscape);
    if (!Orvix::ThreadNiceCanReturn(Orvix::MeshFaceTracker::kWorkerNice, 0) || !Orvix::ThreadNiceCanReturn(0, -6))
        GTEST_SKIP() << "a road above nice 0 needs CAP_SYS_NICE";
    const cv::Mat frame = SceneWithPortrait(0.05f, 600, 300);
    ASSERT_FALSE(frame.empty());
    Orvix::MeshFaceTracker tracker;
    ASSERT_TRUE(tracker.Load(RepoPath(sdm::FaceTracker::kDetectorModel), RepoPath(sdm::FaceTracker::kMeshModel), "test"));
    const std::thread::id road = std::this_thread::get_id();
    std::atomic<long> worker{0};
    tracker.SetStepHook([&] {
        if (std::this_thread::get_id() != road) worker = Orvix::CurrentThreadId();
    });
    const long self = Orvix::CurrentThreadId();
    int own = 0;
    ASSERT_TRUE(Orvix::ThreadNice(self, &own));
    std::vector<Orvix::TrackedFace> faces;
    tracker.Track(frame.data, frame.cols, frame.rows, 0, faces);
    tracker.FrameShown();
    tracker.WaitForSearch();
    ASSERT_NE(worker.load(), 0);
    EXPECT_EQ(Orvix::ThreadPolicy(worker), SCHED_BATCH) << "waking, the worker never takes the processor from the road";
    const int above = Orvix::MeshFaceTracker::kWorkerNiceAbove, most = Orvix::MeshFaceTracker::kWorkerNice;
    int nice = 0;
    for (const int roadNice : {own - 6, own}) {
        ASSERT_TRUE(Orvix::SetThreadNice(self, roadNice));
        tracker.Track(frame.data, frame.cols, frame.rows, 0, faces);
        tracker.FrameShown();
        ASSERT_TRUE(Orvix::ThreadNice(worker, &nice));
        // At its own priority, or raised to the road's (a step that meets Track).
        EXPECT_TRUE(nice == std::min(most, roadNice + above) || nice == roadNice)
            << "road at " << roadNice << ", worker at " << nice;
    }
    tracker.WaitForSearch();
}

// On one processor with time between the frames, the search's steps run at the lowest
// priority, also for an ordinary user (whose threads may not come back from it: there a
// second thread of the search's runs them), so that a step that runs on into the next
// frame takes next to nothing from it; the steps of the search's share of frames that
// leave no gap run a little below the road. The tracker is then destroyed with the search
// going on. On a busy machine the worker runs its steps itself, and frames that leave no gap
// (their Track slowed, as beside programs that keep the memory busy) have their steps run in
// the search's share: the test counts the steps of the frames that left one, and says so and
// skips where there are too few.
TEST(MeshFaceTrackerSearch, OnOneProcessorTheStepsBetweenFramesRunAtTheLowestPriorityWhoeverRunsIt) {
    SKIP_WITHOUT_SEARCH();
    OV_SKIP_WITHOUT(kPortrait, kLandscape);
    AlsoAsUser();
    const ProcessorScope scope(1);
    if (!scope.Confined()) GTEST_SKIP() << scope.Reason();
    const auto [frame, near, small] = SceneWithNearAndSmall(0.05f);
    ASSERT_FALSE(frame.empty());
    std::vector<int> cpus = AffinityProcessors();
    cpus.resize(1);
    const OtherLoad others(cpus);
    int roadNice = 0;
    ASSERT_TRUE(Orvix::ThreadNice(Orvix::CurrentThreadId(), &roadNice));
    const int lowest = std::min(Orvix::MeshFaceTracker::kWorkerNice, roadNice + Orvix::MeshFaceTracker::kWorkerNiceAbove);
    const std::thread::id road = std::this_thread::get_id();
    constexpr int kFrames = 60;
    std::array<std::atomic<int>, 40> atNice{};  // the steps off the road by their nice (-20 to 19)
    // The steps off the road by the frame they started in, all and at the lowest priority.
    std::array<std::atomic<int>, kFrames> stepsIn{}, lowestIn{};
    std::atomic<int> frameNo{0};
    const auto index = [](int nice) { return static_cast<size_t>(std::clamp(nice, -20, 19) + 20); };
    // Frames with a gap the search's steps need not fit, half their time or more on a
    // slower machine too (the instrumented build's Track is several times slower: its
    // frames come less often).
    const std::chrono::milliseconds interval(kFrameBoundsAsserted ? 60 : 120);
    const auto intervalMs = static_cast<double>(interval.count());
    std::array<double, kFrames> gapMs{};  // from each frame's FrameShown to the next frame's time
    {
        Orvix::MeshFaceTracker tracker;
        ASSERT_TRUE(tracker.Load(RepoPath(sdm::FaceTracker::kDetectorModel), RepoPath(sdm::FaceTracker::kMeshModel), "test"));
        tracker.SetStepHook([&] {
            int nice = 0;
            if (std::this_thread::get_id() == road || !Orvix::ThreadNice(Orvix::CurrentThreadId(), &nice)) return;
            ++atNice[index(nice)];
            const auto f = static_cast<size_t>(frameNo.load());
            ++stepsIn[f];
            if (nice == lowest) ++lowestIn[f];
        });
        std::vector<Orvix::TrackedFace> faces;
        auto tick = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) {
            std::this_thread::sleep_until(tick);
            tick += interval;
            frameNo = i;
            tracker.Track(frame.data, frame.cols, frame.rows, 0, faces);
            PaintFor(20.0);
            tracker.FrameShown();
            const std::chrono::duration<double, std::milli> gap = tick - std::chrono::steady_clock::now();
            gapMs[static_cast<size_t>(i)] = std::max(0.0, gap.count());
        }
    }  // destroyed with the search going on
    const double busy = others.Processors();
    int steps = 0;
    std::string elsewhere;
    for (size_t n = 0; n < atNice.size(); ++n) {
        steps += atNice[n];
        if (atNice[n] > 0 && n != index(lowest))
            elsewhere += ", " + std::to_string(atNice[n].load()) + " at nice " + std::to_string(static_cast<int>(n) - 20);
    }
    // A frame that left less than a quarter of its interval before the next (its Track
    // slower, on a slower machine or beside programs that keep the memory busy) leaves no gap
    // for a step: a step that waited through it runs as part of the search's share of the
    // frames, a little below the road. The steps that started in such a frame or the one
    // after it are not held to the lowest priority.
    int narrow = 0, heldSteps = 0, heldLowest = 0;
    for (size_t i = 0; i < kFrames; ++i) {
        const bool noGap = gapMs[i] < intervalMs / 4;
        narrow += noGap;
        if (noGap || (i > 0 && gapMs[i - 1] < intervalMs / 4)) continue;
        heldSteps += stepsIn[i];
        heldLowest += lowestIn[i];
    }
    std::vector<double> sorted(gapMs.begin(), gapMs.end());
    std::sort(sorted.begin(), sorted.end());
    const int atLowest = atNice[index(lowest)];
    std::printf("1 processor%s: %d of %d steps off the road at nice %d%s; other programs used %.2f of it; the frames "
                "left %.0f ms before the next (median; least %.0f), %d of %d less than a quarter of the %.0f ms "
                "interval; %d of the other frames' %d steps at nice %d\n",
                InUserChild() ? ", as a user" : "", atLowest, steps, lowest, elsewhere.c_str(), busy,
                sorted[sorted.size() / 2], sorted.front(), narrow, kFrames, intervalMs, heldLowest, heldSteps, lowest);
    ASSERT_GT(steps, 0) << "the worker ran steps";
    if (busy > 0.1) GTEST_SKIP() << "a busy machine (other programs used " << busy << " of the processor)";
    if (heldSteps < steps / 2)
        GTEST_SKIP() << "the frames left the steps too little time (" << narrow << " of " << kFrames
                     << " left less than a quarter of their interval; " << steps - heldSteps << " of " << steps
                     << " steps started in them or the frame after)";
    EXPECT_GE(heldLowest, heldSteps * 3 / 4);
}

// A second small face joins beside one busy program per processor (started here, on the
// processors of the affinity), for root and for an ordinary user (the test runs again in a
// child process without the right to raise a thread): within 50 frames of the live road
// on two processors and 75 on one. The bounds are for a road beside those programs alone
// (half of its processor); where others take more, they are scaled by the share it had. On
// one processor a user's search may not take the busy program's priority: there it moves
// on within its share of the frames' time, so where a search costs more than 75 frames of
// that share allow, the bound is the frames the share needs for it one and a half times
// over, the search as dear as measured here or as it has been on the road (SharePacedFrames).
// So it goes on both roads in the instrumented build, whose Track takes longer than the
// frames' tick: there the frames leave the search no gap on two processors either.
TEST(MeshFaceTrackerSearch, ASmallFaceJoinsBesideBusyProgramsWhoeverRunsIt) {
    SKIP_WITHOUT_SEARCH();
    OV_SKIP_WITHOUT(kPortrait, kLandscape);
    AlsoAsUser();
    const auto [frame, near, small] = SceneWithNearAndSmall(0.06f);
    ASSERT_FALSE(frame.empty());
    struct Road {
        int processors;
        int bound;
    } roads[] = {{2, 50}, {1, 75}};
    std::string skipped;
    for (const Road& r : roads) {
        const ProcessorScope scope(r.processors);
        if (!scope.Confined(&skipped)) continue;
        SCOPED_TRACE(testing::Message() << r.processors << " processors");
        // The search's cost, before the busy programs start: beside them a search waited for
        // at the lowest priority (a user's) has a sliver of a processor, and takes minutes.
        constexpr double kIntervalMs = 40.0;
        const bool sharePaced = !kFrameBoundsAsserted || r.processors == 1;
        const double searchMs = sharePaced ? SearchProcessorMs(frame) : 0.0;
        const BusyPrograms busy(AffinityProcessors());
        ASSERT_EQ(busy.Count(), r.processors);
        sdm::FaceTracker tracker;
        ASSERT_TRUE(StartNetworks(tracker));
        LiveRoad road(kIntervalMs, 20.0);
        int joinedAt = -1;
        const JoinBound join{[&] { return static_cast<int>(r.bound * kBoundScale / std::min(1.0, 2.0 * road.Share())); },
                             sharePaced, searchMs, kIntervalMs};
        for (int i = 0; i < join.Limit(road) + 5 && joinedAt < 0; ++i) {
            const std::vector<int> match = MatchFaces(road.Frame(tracker, frame), {near, small});
            if (match[1] >= 0) joinedAt = i;
        }
        EXPECT_GE(joinedAt, 0) << "the small face joined";
        if (kFrameBoundsAsserted) {
            EXPECT_LT(joinedAt, join.Bound(road)) << "the road had " << road.Share() << " of its processor";
        }
        const std::string measured = searchMs > 0 ? "; a search took " + std::to_string(static_cast<int>(searchMs)) +
                                                        " ms of processor time here, " +
                                                        std::to_string(static_cast<int>(road.SearchMs())) + " on the road"
                                                  : std::string();
        std::printf("%d processors beside %d busy programs%s: the small face joined at frame %d (the road had %.2f of its "
                    "processor; bound %d%s)\n",
                    r.processors, busy.Count(), InUserChild() ? ", as a user" : "", joinedAt, road.Share(), join.Bound(road),
                    measured.c_str());
    }
    if (!skipped.empty()) GTEST_SKIP() << "roads left out: " << skipped;
}

// On one processor beside a busy program the frames leave the search no gap: it moves on
// within its share of the frames' time (kOneProcessorShare of their wall time), for root
// and for an ordinary user. Its worker's steps then run over several frames each (a little
// below the road and the busy program); from its first step until the small face joined,
// the processor time the search had is its share of that time, not a part of it, and no
// more than that and the first step (which waited for its share before). Where more
// programs than the one started here take the processor (more than 0.6 of it in all), a
// user's worker may not have its share of the processor: the least is then not asserted,
// and the test says why.
TEST(MeshFaceTrackerSearch, OnOneBusyProcessorTheSearchTakesItsShareOfTheFrames) {
    SKIP_WITHOUT_SEARCH();
    OV_SKIP_WITHOUT(kPortrait, kLandscape);
    AlsoAsUser();
    const auto [frame, near, small] = SceneWithNearAndSmall(0.06f);
    ASSERT_FALSE(frame.empty());
    const ProcessorScope scope(1);
    if (!scope.Confined()) GTEST_SKIP() << scope.Reason();
    const BusyPrograms busy(AffinityProcessors());
    ASSERT_EQ(busy.Count(), 1);
    const OtherLoad others(AffinityProcessors());
    Orvix::MeshFaceTracker tracker;
    ASSERT_TRUE(tracker.Load(RepoPath(sdm::FaceTracker::kDetectorModel), RepoPath(sdm::FaceTracker::kMeshModel), "test"));
    using Clock = std::chrono::steady_clock;
    std::atomic<Clock::rep> firstStep{0};  // when the first step started (0: not yet)
    tracker.SetStepHook([&] {
        Clock::rep none = 0;
        firstStep.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
    });
    LiveRoad road(40.0, 20.0, PaintKind::FixedWork);
    int frames = 0, joinedAt = -1;
    for (; frames < 150 && joinedAt < 0; ++frames) {
        const std::vector<int> match = MatchFaces(road.Frame(tracker, frame), {near, small});
        if (match[1] >= 0) joinedAt = frames;
    }
    ASSERT_NE(firstStep.load(), 0) << "no step started in " << frames << " frames";
    const Clock::time_point first{Clock::duration(firstStep.load())};
    const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - first).count();
    const double share = road.SearchMs() / wallMs, given = Orvix::MeshFaceTracker::kOneProcessorShare;
    const double taken = others.Processors();
    std::printf("1 processor beside a busy program%s: the search had %.1f ms of processor time in %.0f ms from its first "
                "step: %.3f of that time (its share %.3f); the small face joined at frame %d; other programs took %.2f "
                "of the processor%s\n",
                InUserChild() ? ", as a user" : "", road.SearchMs(), wallMs, share, given, joinedAt, taken,
                taken > 0.6 ? " (more than the busy program: the least share not asserted)" : "");
    // (The instrumented build's frames take three times as long and its steps cost several
    // times more: its share moves more, 0.79 of it once beside a build.)
    const double least = kFrameBoundsAsserted ? 0.8 : 0.65;
    if (taken <= 0.6) {
        EXPECT_GE(share, least * given) << "over " << frames << " frames";
    }
    EXPECT_LE(share, 1.6 * given) << "over " << frames << " frames";
}

// Where a CPU quota grants one processor and the affinity holds two, the search stays within
// the road's processor budget: on the live road (a paint of fixed work) the control group is
// throttled no longer with the search on than off (a worker beside the road on the other
// processor would use the quota up while the frame is painted, and the throttle would then
// stop the road for the rest of the period), and the small face still joins. The quota is
// the whole process's: the test runs in a child process of its own.
TEST(MeshFaceTrackerSearch, UnderAQuotaOfOneProcessorTheSearchNeverThrottlesTheRoad) {
    SKIP_WITHOUT_SEARCH();
    OV_SKIP_WITHOUT(kPortrait, kLandscape);
    if (!InChildRun()) {
        const ChildRun run = RunThisTestInChild(Rights::Kept);
        if (run.SkippedTest()) GTEST_SKIP() << run.output.substr(run.output.rfind("Skipped") == std::string::npos ? 0 : run.output.rfind("Skipped"), 300);
        EXPECT_TRUE(run.Ok()) << run.Describe();
        for (size_t at = run.output.find("a quota of one"); at != std::string::npos; at = run.output.find("a quota of one", at + 1))
            std::printf("%s\n", run.output.substr(at, run.output.find('\n', at) - at).c_str());
        return;
    }
    const ProcessorScope scope(2);
    if (!scope.Confined()) GTEST_SKIP() << scope.Reason();
    CpuQuotaGroup group(1.0);
    if (!group.Entered()) GTEST_SKIP() << group.Reason();
    ASSERT_EQ(Orvix::QuotaProcessors(), 1);
    Orvix::MatchAnalysisThreadsToUsableProcessors();  // as the program does
    const auto [frame, near, small] = SceneWithNearAndSmall(0.06f);
    ASSERT_FALSE(frame.empty());
    // Throttled time over 100 frames; then, with the search on, the road runs on until the
    // small face has joined (within the bound of the road's share of its processor: the
    // instrumented build's steps, or other programs, may take longer than 100 frames). And
    // the processor time the process's other threads (the search's) used meanwhile, against
    // the frames' thread's.
    struct Pass {
        double throttledMs = 0;
        int joinedAt = -1;
        double othersMs = 0, roadMs = 0;
        double filled = 0;  // of the quota by the frames' thread over the first 100 frames
    };
    const auto runRoad = [&](double paintMs, bool search) {
        Pass pass;
        sdm::FaceTracker tracker;
        EXPECT_TRUE(StartNetworks(tracker));
        tracker.SetBackgroundSearch(search);
        LiveRoad road(40.0, paintMs, PaintKind::FixedWork);
        const double before = group.ThrottledMs();
        const double processBefore = ProcessCpuMs(), roadBefore = ThreadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 100 || (search && pass.joinedAt < 0 && i < std::max(100, FrameBound(100, road))); ++i) {
            const std::vector<int> match = MatchFaces(road.Frame(tracker, frame), {near, small});
            if (match[1] >= 0 && pass.joinedAt < 0) pass.joinedAt = i;
            if (i == 99) {
                pass.throttledMs = group.ThrottledMs() - before;
                pass.filled = (ThreadCpuMs() - roadBefore) /
                              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            }
        }
        pass.roadMs = ThreadCpuMs() - roadBefore;
        pass.othersMs = ProcessCpuMs() - processBefore - pass.roadMs;
        return pass;
    };
    // A paint of half the frame, and one that leaves the quota no room for a step beside the
    // frames (as the road of a slow machine): the search moves on all the same.
    // A period as slack for the throttle: the kernel hands the quota to each processor in
    // slices, and may throttle a thread that moves between them near the quota, with the
    // search off as well (beside a busy build and busy programs on the same processors, 32 ms
    // over 100 frames with it off, 47 ms with it on in another run). A worker spending the
    // quota beside the road is throttled some third of every period: over a second in 100
    // frames.
    // A road that fills nearly all of it (the second paint, or the first in a slower build or
    // beside a build that shares the memory: more than 90 % of the quota with the search off)
    // meets that with the search off too, and more often the more of the quota is used: there
    // it is not compared.
    const struct {
        double paintMs;
        bool throttleCompared;
    } paints[] = {{20.0, true}, {32.0, false}};
    for (const auto& [paintMs, throttleCompared] : paints) {
        SCOPED_TRACE(testing::Message() << "a paint of " << paintMs << " ms");
        const Pass off = runRoad(paintMs, false);
        const Pass on = runRoad(paintMs, true);
        EXPECT_GE(on.joinedAt, 0) << "the small face joined";
        // The search's steps run on the frames' thread, so the process never uses more than
        // one processor at a time: its other threads (the search's only makes buffers ready)
        // use little more than with the search off.
        EXPECT_LE(on.othersMs - off.othersMs, 0.03 * on.roadMs)
            << "the other threads used " << on.othersMs << " ms with the search on, " << off.othersMs << " off";
        const bool compared = throttleCompared && off.filled <= 0.9;
        if (compared) {
            EXPECT_LE(on.throttledMs, off.throttledMs + CpuQuotaGroup::kPeriodUs / 1000.0)
                << "throttled " << on.throttledMs << " ms with the search on, " << off.throttledMs << " off";
        }
        std::printf("a quota of one processor, a paint of %.0f ms: throttled %.1f ms with the search on, %.1f off%s; "
                    "other threads %.0f ms of %.0f (%.0f off); the road filled %.0f %% of the quota with the search off; "
                    "the small face joined at frame %d\n",
                    paintMs, on.throttledMs, off.throttledMs, compared ? "" : " (not compared)", on.othersMs,
                    on.roadMs, off.othersMs, 100 * off.filled, on.joinedAt);
    }
}

}  // namespace
