// The network face-tracker back end on real media: the portrait, the talking-head clip
// and pictures without a face. Skipped when scripts/fetch has not placed the networks.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "media/CVideoDecoder.h"
#include "support/LogCapture.h"
#include "tracking/FaceFinder.h"
#include "tracking/FacePictures.h"
#include "tracking/FaceTracker.h"
#include "tracking/TrackerFrames.h"
#include "tracking/TrackingMedia.h"

namespace {

using namespace Orvix::Test;

// A macro rather than a function, so that OV_SKIP_WITHOUT expands in the body of the test itself.
// The tests that use it put it first, before they make a tracker.
#define SKIP_WITHOUT_NETWORKS() OV_SKIP_WITHOUT(sdm::FaceTracker::kDetectorModel, sdm::FaceTracker::kMeshModel)

// Every landmark inside the face box; eyes above the nose tip above the mouth; the eye on
// the left of the picture (landmarks 4-8) left of the other (13-17).
void ExpectFaceArrangement(const Faces& f, int face, const std::string& where) {
    SCOPED_TRACE(where);
    // Each face takes 4 floats in rects (x, y, width, height) and 154 in landmarks (77 x, y
    // pairs), so face 1 starts at rects[4] and landmarks[154].
    const float* r = f.rects + 4 * face;
    const float* p = f.landmarks + 154 * face;
    // A failed ASSERT leaves only this helper; the calling test goes on. Checked first, so that a
    // degenerate box gives one message instead of one for each landmark.
    ASSERT_GT(r[2], 20.0f);
    ASSERT_GT(r[3], 20.0f);
    for (int k = 0; k < 77; ++k) {
        // Half a pixel of slack on every side: with x = 100 and width = 50, values from 99.5 to
        // 150.5 pass.
        EXPECT_GE(p[2 * k], r[0] - 0.5f) << "landmark " << k;
        EXPECT_LE(p[2 * k], r[0] + r[2] + 0.5f) << "landmark " << k;
        EXPECT_GE(p[2 * k + 1], r[1] - 0.5f) << "landmark " << k;
        EXPECT_LE(p[2 * k + 1], r[1] + r[3] + 0.5f) << "landmark " << k;
    }
    const auto x = [&](int k) { return p[2 * k]; };
    const auto y = [&](int k) { return p[2 * k + 1]; };
    // One point from each eye, averaged, so that a slight tilt of the head cancels out. y grows
    // downwards, so "above" is tested with EXPECT_LT.
    const float eyesY = (y(8) + y(17)) / 2;
    const float mouthY = (y(23) + y(25)) / 2;
    EXPECT_LT(eyesY, y(21)) << "eyes above the nose tip";
    EXPECT_LT(y(21), mouthY) << "nose tip above the mouth";
    // These left-right and up-down checks hold only for an upright face, so the tests with turned
    // pictures compare landmarks mapped back by MapBack instead.
    EXPECT_LT(x(8), x(17)) << "left eye left of the right eye";
    EXPECT_LT(x(22), x(24)) << "left mouth corner left of the right one";
    EXPECT_LT((y(1) + y(10)) / 2, eyesY) << "brows above the eyes";
}

TEST(FaceTrackerNetwork, PortraitHasOneFaceInPlace) {
    SKIP_WITHOUT_NETWORKS();
    OV_SKIP_WITHOUT(kPortrait);
    sdm::FaceTracker tracker;
    ASSERT_TRUE(StartNetworks(tracker));
    const cv::Mat image = LoadRgba(RepoPath(kPortrait));
    ASSERT_FALSE(image.empty());
    const Faces f = Track(tracker, image.data, image.cols, image.rows);
    ASSERT_EQ(f.count, 1);
    ExpectFaceArrangement(f, 0, "portrait");
    // The face fills the middle of the 512 x 512 portrait.
    const float cx = f.rects[0] + f.rects[2] / 2;
    const float cy = f.rects[1] + f.rects[3] / 2;
    // The centre has to lie in the middle half of the width (512 / 4 = 128 to 3 * 512 / 4 = 384);
    // the range for y starts a little higher, at 100.
    EXPECT_GT(cx, 128.0f);
    EXPECT_LT(cx, 384.0f);
    EXPECT_GT(cy, 100.0f);
    EXPECT_LT(cy, 384.0f);
    // Wide limits around kPortraitFaceBox (200), the width that PasteFace scales by.
    EXPECT_GT(f.rects[2], 120.0f);
    EXPECT_LT(f.rects[2], 400.0f);
}

TEST(FaceTrackerNetwork, NoFaceWithoutAFace) {
    SKIP_WITHOUT_NETWORKS();
    sdm::FaceTracker tracker;
    ASSERT_TRUE(StartNetworks(tracker));
    // cv::Mat takes rows before columns: this picture is 400 wide and 300 high.
    const cv::Mat grey(300, 400, CV_8UC4, cv::Scalar(128, 128, 128, 255));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Track(tracker, grey.data, grey.cols, grey.rows).count, 0);
    const cv::Mat black(300, 400, CV_8UC4, cv::Scalar(0, 0, 0, 255));
    EXPECT_EQ(Track(tracker, black.data, black.cols, black.rows).count, 0);
    cv::Mat noise(720, 1280, CV_8UC4);
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    cv::RNG rng(7);
    // The upper bound is exclusive: the bytes, alpha included, run from 0 to 255.
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Track(tracker, noise.data, noise.cols, noise.rows).count, 0) << "noise";
    for (const char* file : {kLandscape, "media/faces/dogs.jpg"}) {
        // A missing picture is passed over instead of skipping the test, so the results for grey,
        // black and noise still count.
        if (!FileExists(RepoPath(file))) continue;
        const cv::Mat picture = LoadRgba(RepoPath(file));
        ASSERT_FALSE(picture.empty());
        // The same tracker sees the still picture ten times, because a false face could also turn
        // up after the first frame.
        for (int i = 0; i < 10; ++i) EXPECT_EQ(Track(tracker, picture.data, picture.cols, picture.rows).count, 0) << file;
    }
}

TEST(FaceTrackerNetwork, ClipFaceFoundAndFollowedWithOneId) {
    SKIP_WITHOUT_NETWORKS();
    OV_SKIP_WITHOUT(kClip);
    Orvix::CVideoDecoder decoder;
    ASSERT_EQ(decoder.Open(RepoPath(kClip).c_str()), 0);
    sdm::FaceTracker tracker;
    ASSERT_TRUE(StartNetworks(tracker));
    tracker.SetDetectInterval(5);

    constexpr int kFrames = 60;
    int withFace = 0;
    int idBreaks = 0;
    int previousId = -1;
    for (int i = 0; i < kFrames; ++i) {
        // The frame is used up before the next ReadFrame. ClipFrame has to clone its frame,
        // because there the picture outlives the decoder.
        const uint8_t* frame = decoder.ReadFrame();
        ASSERT_NE(frame, nullptr) << "frame " << i;
        const Faces f = Track(tracker, frame, decoder.OutputWidth(), decoder.OutputHeight());
        EXPECT_LE(f.count, 1) << "one person in the clip, frame " << i;
        if (f.count == 0) {
            // Forgetting the id makes a gap neutral: ids 3, none, 4 count no break, while 3
            // followed directly by 4 counts one. Gaps are limited by withFace instead.
            previousId = -1;
            continue;
        }
        ++withFace;
        ExpectFaceArrangement(f, 0, "clip frame " + std::to_string(i));
        if (previousId >= 0 && f.ids[0] != previousId) ++idBreaks;
        previousId = f.ids[0];
    }
    // Integer arithmetic from left to right: 60 * 9 / 10 = 54 frames, so up to 6 may be without a
    // face.
    EXPECT_GE(withFace, kFrames * 9 / 10) << "a face in most frames";
    EXPECT_EQ(idBreaks, 0) << "the id stays while the face is tracked";
}

// Two portraits side by side; the right one can be blanked to grey.
cv::Mat TwoPortraits(const cv::Mat& portrait, bool rightVisible) {
    // The blank half has the portrait's size and type, as hconcat needs equal heights and types.
    // With a 512 wide portrait the seam lies at x = 512, which the tests use to tell left from
    // right.
    cv::Mat right = rightVisible ? portrait : cv::Mat(portrait.size(), portrait.type(), cv::Scalar(128, 128, 128, 255));
    cv::Mat both;
    cv::hconcat(portrait, right, both);
    return both;
}

TEST(FaceTrackerNetwork, SecondFaceJoinsWithinTheDetectIntervalAndKeepsItsPlace) {
    SKIP_WITHOUT_NETWORKS();
    OV_SKIP_WITHOUT(kPortrait);
    const cv::Mat portrait = LoadRgba(RepoPath(kPortrait));
    ASSERT_FALSE(portrait.empty());
    const cv::Mat one = TwoPortraits(portrait, false);
    const cv::Mat two = TwoPortraits(portrait, true);
    // The detector's own interval: with the background search off, new faces beside
    // tracked ones come only from the detector every 3rd frame.
    sdm::FaceTracker tracker;
    tracker.SetBackgroundSearch(false);
    ASSERT_TRUE(StartNetworks(tracker));
    tracker.SetDetectInterval(3);

    Faces f = Track(tracker, one.data, one.cols, one.rows);  // frame 0: detector runs
    ASSERT_EQ(f.count, 1);
    const int firstId = f.ids[0];
    int joinedAt = -1;
    // The detector ran on frame 0, so it is next due on frame 3: frames 1 and 2 show the second
    // face but must not report it yet. Frame 4 checks that the pair lasts beyond the frame of the
    // find.
    for (int frame = 1; frame <= 4; ++frame) {
        f = Track(tracker, two.data, two.cols, two.rows);
        // Fatal, because the lines below read place 0.
        ASSERT_GE(f.count, 1);
        EXPECT_EQ(f.ids[0], firstId) << "the first face keeps place 0 and its id";
        EXPECT_LT(f.rects[0] + f.rects[2], 512.0f) << "place 0 is the left face";
        // Only the first frame with two faces is recorded; later ones leave joinedAt alone.
        if (f.count == 2 && joinedAt < 0) joinedAt = frame;
    }
    EXPECT_EQ(joinedAt, 3) << "the detector looks for new faces every 3rd frame";
    ASSERT_EQ(f.count, 2);
    EXPECT_NE(f.ids[1], firstId);
    EXPECT_GT(f.rects[4], 512.0f) << "place 1 is the right face";
    ExpectFaceArrangement(f, 0, "left face");
    ExpectFaceArrangement(f, 1, "right face");

    // Gone for a frame, then back: a new id.
    const int secondId = f.ids[1];
    f = Track(tracker, one.data, one.cols, one.rows);
    ASSERT_EQ(f.count, 1);
    EXPECT_EQ(f.ids[0], firstId);
    const cv::Mat grey(one.size(), one.type(), cv::Scalar(128, 128, 128, 255));
    // The grey frame ends the left face's track as well, so the next frame starts with nothing
    // tracked and need not wait for the interval.
    EXPECT_EQ(Track(tracker, grey.data, grey.cols, grey.rows).count, 0);
    f = Track(tracker, two.data, two.cols, two.rows);  // nothing tracked: the detector runs at once
    ASSERT_EQ(f.count, 2);
    // Place 0 is the left face again, yet it must get neither of the earlier ids: an id belongs to
    // one unbroken track, not to a person or a place.
    EXPECT_NE(f.ids[0], firstId);
    EXPECT_NE(f.ids[0], secondId);
    EXPECT_NE(f.ids[1], f.ids[0]);
}

TEST(FaceTrackerNetwork, MissingNetworkIsAnErrorNamingTheFile) {
    sdm::FaceTracker tracker;
    // Made before LoadModel, so that the error it logs is captured.
    LogCapture log;
    const std::string missing = RepoPath("models/no_such_detector.onnx");
    // The detector path is wrong on purpose, so this test needs no fetched networks and has no
    // skip.
    EXPECT_FALSE(tracker.LoadModel(missing.c_str(), RepoPath(sdm::FaceTracker::kMeshModel).c_str(), nullptr));
    EXPECT_TRUE(log.HasError({"sdm::FaceTracker::LoadModel()", missing})) << log.Dump();
    EXPECT_FALSE(tracker.StartTracking());
    const cv::Mat grey(30, 40, CV_8UC4, cv::Scalar::all(128));
    EXPECT_EQ(tracker.Track(grey.data, nullptr, 40, 30, 0, nullptr), 0) << "tracking stays off; the frame goes on";
}

std::vector<cv::Mat> PortraitAndClipFrame() {
    return {LoadRgba(RepoPath(kPortrait)), ClipFrame(10)};
}

// The landmarks of the first face of an upright picture (a fresh tracker).
std::vector<float> UprightLandmarks(const cv::Mat& picture) {
    sdm::FaceTracker tracker;
    if (!StartNetworks(tracker)) return {};
    const Faces f = Track(tracker, picture.data, picture.cols, picture.rows);
    // Anything but exactly one face gives an empty vector, which callers catch by asserting a size
    // of 154.
    if (f.count != 1) return {};
    return std::vector<float>(f.landmarks, f.landmarks + 154);
}

TEST(FaceTrackerNetwork, TurnedFramesGiveTheUprightLandmarks) {
    SKIP_WITHOUT_NETWORKS();
    OV_SKIP_WITHOUT(kPortrait, kClip);
    for (const cv::Mat& picture : PortraitAndClipFrame()) {
        ASSERT_FALSE(picture.empty());
        const std::vector<float> upright = UprightLandmarks(picture);
        // Stops here if no upright reference was found; the comparisons below read all of it
        // through a raw pointer.
        ASSERT_EQ(upright.size(), 154u);
        // Rolled heads (no orientation) and turned frames (with the orientation).
        const int turns[][2] = {{30, 0}, {-30, 0}, {60, 0}, {-60, 0}, {90, 0}, {-90, 0}, {90, 270}, {180, 180}, {270, 90}};
        // Where an orientation is given it is the clockwise counterpart of the counter-clockwise
        // turn, as in OrientationOf: 90 goes with 360 - 90 = 270. A turn of 180 without
        // orientation has its own test below, with a weaker demand.
        for (const auto& [degrees, orientation] : turns) {
            SCOPED_TRACE(std::to_string(picture.cols) + " wide, turned " + std::to_string(degrees) + ", orientation " +
                         std::to_string(orientation));
            cv::Matx23d toTurned;
            const cv::Mat turned = Turned(picture, degrees, toTurned);
            // A new tracker for each turn, so that no face or angle carries over from the turn
            // before.
            sdm::FaceTracker tracker;
            ASSERT_TRUE(StartNetworks(tracker));
            for (int frame = 0; frame < 3; ++frame) {
                const Faces f = Track(tracker, turned.data, turned.cols, turned.rows, orientation);
                ASSERT_EQ(f.count, 1) << "frame " << frame;
                // Brings the points into the upright picture's coordinates. For a 512 wide picture
                // turned by 90, the point (100, 50) lies at (50, 511 - 100 = 411) in the copy and
                // comes back as (100, 50).
                const std::vector<float> back = MapBack(f.landmarks, 77, toTurned);
                // The limit is relative to the eye distance, so it suits both picture sizes: with
                // eyes 60 pixels apart the mean error must stay below 3.6 pixels.
                EXPECT_LT(MeanErrorOverEyeDistance(upright.data(), back.data()), 0.06f) << "frame " << frame;
            }
        }
    }
}

TEST(FaceTrackerNetwork, UpsideDownFaceWithoutOrientationIsRightOrAbsent) {
    SKIP_WITHOUT_NETWORKS();
    OV_SKIP_WITHOUT(kPortrait, kClip);
    for (const cv::Mat& picture : PortraitAndClipFrame()) {
        const std::vector<float> upright = UprightLandmarks(picture);
        ASSERT_EQ(upright.size(), 154u);
        cv::Matx23d toTurned;
        const cv::Mat turned = Turned(picture, 180, toTurned);
        sdm::FaceTracker tracker;
        ASSERT_TRUE(StartNetworks(tracker));
        for (int frame = 0; frame < 6; ++frame) {
            const Faces f = Track(tracker, turned.data, turned.cols, turned.rows, 0);
            ASSERT_LE(f.count, 1);
            // Finding nothing is accepted on any frame; only a face with misplaced landmarks
            // fails.
            if (f.count == 0) continue;
            const std::vector<float> back = MapBack(f.landmarks, 77, toTurned);
            EXPECT_LT(MeanErrorOverEyeDistance(upright.data(), back.data()), 0.06f) << "frame " << frame;
        }
    }
}

// While a face is tracked the background search still runs (the frames themselves run no
// detector then): a small second face is found within 25 frames.
TEST(FaceTrackerNetwork, SmallFaceBesideATrackedOneIsFoundByTheSearch) {
    SKIP_WITHOUT_NETWORKS();
    OV_SKIP_WITHOUT(kPortrait);
    const cv::Mat portrait = LoadRgba(RepoPath(kPortrait));
    cv::Mat frame(720, 1280, CV_8UC4, cv::Scalar(100, 110, 120, 255));
    PasteFace(frame, portrait, 0.3f, 120, 120);
    // Pasted second because it overlaps the large portrait, which is 983 wide (scale 0.3 * 1280 /
    // 200 = 1.92) and reaches x = 1103. In the other order the large one would cover it.
    const cv::Rect small = PasteFace(frame, portrait, 0.06f, 900, 450);
    sdm::FaceTracker tracker;
    ASSERT_TRUE(StartNetworks(tracker));
    tracker.SetDetectInterval(5);
    int foundAt = -1;
    for (int i = 0; i < 25 && foundAt < 0; ++i) {
        const Faces f = TrackAndWait(tracker, frame);
        if (i == 0) {
            EXPECT_EQ(f.count, 1) << "the large face on the first frame";
        }
        for (int k = 0; k < f.count; ++k) {
            const cv::Point2f centre(f.rects[4 * k] + f.rects[4 * k + 2] / 2, f.rects[4 * k + 1] + f.rects[4 * k + 3] / 2);
            // The position tells which face was found: the large portrait is centred near x = 611,
            // well left of the small one, which starts at x = 900.
            if (cv::Rect2f(small).contains(centre)) foundAt = i;
        }
    }
    EXPECT_GE(foundAt, 0) << "the small face is found within 25 frames";
}

TEST(FaceTrackerNetwork, SmallFacesOnLiveFramesAreFoundWithinTwentyFiveFrames) {
    // With no face tracked the detector runs on every frame and the background search
    // over the whole frame and its tiles from the first one.
    SKIP_WITHOUT_NETWORKS();
    OV_SKIP_WITHOUT(kPortrait);
    const cv::Mat portrait = LoadRgba(RepoPath(kPortrait));
    struct Case {
        float fraction;
        int x, y;
    };
    // Fractions of the 1280 long side: 0.06 is a face about 77 pixels wide, 0.12 about 154. The
    // last portrait is 393 high at y = 400, so PasteFace cuts it off at the lower edge and returns
    // the clipped rectangle.
    const Case cases[] = {{0.06f, 100, 80}, {0.06f, 900, 450}, {0.08f, 560, 300}, {0.12f, 20, 400}};
    constexpr int kFrames = 25;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fraction) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        cv::Mat frame(720, 1280, CV_8UC4, cv::Scalar(100, 110, 120, 255));
        const cv::Rect pasted = PasteFace(frame, portrait, c.fraction, c.x, c.y);
        sdm::FaceTracker tracker;
        ASSERT_TRUE(StartNetworks(tracker));
        tracker.SetDetectInterval(5);
        int foundAt = -1;
        int id = -1;
        // Six frames beyond the limit, so that a face first found on frame 24, the last one
        // allowed, is still followed on frames 25 to 30.
        for (int i = 0; i < kFrames + 6; ++i) {
            const Faces f = TrackAndWait(tracker, frame);
            ASSERT_LE(f.count, 1);
            if (foundAt < 0 && f.count == 1) {
                foundAt = i;
                id = f.ids[0];
            }
            // Also runs on the frame of the find itself; from then on a single lost frame or
            // changed id fails.
            if (foundAt >= 0) {
                ASSERT_EQ(f.count, 1) << "kept at frame " << i;
                EXPECT_EQ(f.ids[0], id);
                const cv::Point2f centre(f.rects[0] + f.rects[2] / 2, f.rects[1] + f.rects[3] / 2);
                EXPECT_TRUE(cv::Rect2f(pasted).contains(centre));
                ExpectFaceArrangement(f, 0, "small face");
            }
        }
        // Needed beside the upper limit: a face never found leaves -1, which would pass the check
        // for less than 25.
        EXPECT_GE(foundAt, 0);
        EXPECT_LT(foundAt, kFrames) << "found within 25 frames";
    }
}

TEST(FaceTrackerNetwork, GroupFrameKeepsEveryFaceWithItsId) {
    SKIP_WITHOUT_NETWORKS();
    OV_SKIP_WITHOUT(kPortrait);
    // Three heads side by side, each face 18 % of the long side: the whole-frame search
    // finds them all at once.
    const cv::Mat head = LoadRgba(RepoPath(kPortrait))(cv::Rect(106, 40, 300, 380)).clone();
    cv::Mat frame(720, 1280, CV_8UC4, cv::Scalar(100, 110, 120, 255));
    // The scale is 0.18 * 1280 / 200 = 1.152, so a 300 wide head becomes 346 and steps of 410
    // leave 64 pixels between heads; the last ends at 1206. The uncropped portrait would be 590
    // wide and cover its neighbour. Cropping leaves the face size as it was, since PasteFace
    // measures by kPortraitFaceBox.
    for (int i = 0; i < 3; ++i) PasteFace(frame, head, 0.18f, 40 + 410 * i, 160);
    sdm::FaceTracker tracker;
    ASSERT_TRUE(StartNetworks(tracker));
    tracker.SetDetectInterval(5);
    Faces first = Track(tracker, frame.data, frame.cols, frame.rows);
    ASSERT_EQ(first.count, 3);
    // Twelve frames span more than two detect intervals of 5, so the faces have to last well
    // beyond the first detection.
    for (int i = 1; i < 12; ++i) {
        const Faces f = Track(tracker, frame.data, frame.cols, frame.rows);
        ASSERT_EQ(f.count, 3) << "frame " << i;
        for (int k = 0; k < 3; ++k) {
            // Compared place by place, so two faces that swap places fail even if both ids live
            // on.
            EXPECT_EQ(f.ids[k], first.ids[k]) << "frame " << i;
            ExpectFaceArrangement(f, k, "frame " + std::to_string(i));
        }
    }
}

}  // namespace
