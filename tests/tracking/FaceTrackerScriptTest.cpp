// The scripted face-tracker back end: faces, rectangles, landmarks and ids per frame as
// the script says; malformed scripts refused with the file and line named.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "face/FaceReferenceData.h"
#include "support/LogCapture.h"
#include "tracking/FaceTracker.h"

namespace {

using Orvix::LogLevel;
using Orvix::Test::LogCapture;

// Plays small script files through sdm::FaceTracker and checks what it reports after each Track.
// Start loads a script and begins playback; TrackOnce then takes one frame and copies the result
// out through the three list getters. An accepted Track on a started tracker moves the script on
// by one frame, so the order of calls in a test decides which frame is being checked. Good scripts
// are read from the data folder, while the malformed ones are written to the output folder, loaded
// and deleted again.
const std::string kDataDir = std::string(OV_TEST_DATA_DIR) + "/tracking/";

struct FrameResult {
    int count = 0;
    std::vector<float> rects;
    std::vector<float> landmarks;
    std::vector<int> ids;
};

// Sizes the buffers for 10 faces: 4 floats for a rectangle, 154 for 77 landmarks as x, y pairs,
// and one id. They are filled with -1 first, so a test can tell slots the tracker wrote from slots
// it left alone. The 2 x 2 picture is only a valid argument; the faces come from the script.
FrameResult TrackOnce(sdm::FaceTracker& tracker) {
    static const uint8_t kPixel[16] = {};
    FrameResult r;
    r.count = tracker.Track(kPixel, nullptr, 2, 2, 0, nullptr);
    r.rects.assign(4 * 10, -1.0f);
    r.landmarks.assign(154 * 10, -1.0f);
    r.ids.assign(10, -1);
    EXPECT_EQ(tracker.GetListRect(r.rects.data()), r.count);
    EXPECT_EQ(tracker.GetListLandmark(r.landmarks.data()), r.count);
    EXPECT_EQ(tracker.GetListId(r.ids.data()), r.count);
    return r;
}

// The && keeps StartTracking from being called when the load fails.
bool Start(sdm::FaceTracker& tracker, const std::string& script) {
    return tracker.LoadModel(script.c_str(), nullptr, nullptr) && tracker.StartTracking();
}

TEST(FaceTrackerScript, TwoFacesFramesPlayInOrderAndLoop) {
    sdm::FaceTracker tracker;
    ASSERT_TRUE(Start(tracker, kDataDir + "two_faces.ovface"));
    EXPECT_EQ(tracker.GetNumPoint(), 77);

    FrameResult f0 = TrackOnce(tracker);
    ASSERT_EQ(f0.count, 1);
    EXPECT_EQ(f0.ids[0], 3);
    // A rectangle is x, y, width, height, so this face spans x 40 to 140 and y 30 to 150, the
    // limits used for the landmarks below.
    EXPECT_EQ(std::vector<float>(f0.rects.begin(), f0.rects.begin() + 4), (std::vector<float>{40, 30, 100, 120}));
    // Nose tip (landmark 21) is mesh vertex 1 of the canonical face, stretched over the rectangle.
    EXPECT_FLOAT_EQ(f0.landmarks[2 * 21], 40.0f + Orvix::CanonicalMesh468[1][0] * 100.0f);
    EXPECT_FLOAT_EQ(f0.landmarks[2 * 21 + 1], 30.0f + Orvix::CanonicalMesh468[1][1] * 120.0f);
    for (int k = 0; k < 77; ++k) {
        EXPECT_GE(f0.landmarks[2 * k], 40.0f);
        EXPECT_LE(f0.landmarks[2 * k], 140.0f);
        EXPECT_GE(f0.landmarks[2 * k + 1], 30.0f);
        EXPECT_LE(f0.landmarks[2 * k + 1], 150.0f);
    }
    // The frame has one face, so slot 1 must still hold the -1 that TrackOnce put there.
    EXPECT_EQ(f0.ids[1], -1) << "nothing written past the face count";

    FrameResult f1 = TrackOnce(tracker);
    ASSERT_EQ(f1.count, 2);
    EXPECT_EQ(f1.ids[0], 3);
    EXPECT_EQ(f1.ids[1], 4);
    EXPECT_EQ(std::vector<float>(f1.rects.begin(), f1.rects.begin() + 8),
              (std::vector<float>{42, 30, 100, 120, 200, 40, 80, 100}));
    // The first face moved 2 pixels right: every landmark moved with it.
    for (int k = 0; k < 77; ++k) {
        // Subtracting two rounded floats leaves a small error, hence the tolerance; y did not move
        // and is compared directly.
        EXPECT_NEAR(f1.landmarks[2 * k] - f0.landmarks[2 * k], 2.0f, 1e-4f);
        EXPECT_FLOAT_EQ(f1.landmarks[2 * k + 1], f0.landmarks[2 * k + 1]);
    }
    // The second face's landmarks follow the first face's 154 floats, so the x of its landmark 21
    // is at index 154 + 42 = 196.
    EXPECT_FLOAT_EQ(f1.landmarks[154 + 2 * 21], 200.0f + Orvix::CanonicalMesh468[1][0] * 80.0f);

    FrameResult again = TrackOnce(tracker);  // the script loops
    ASSERT_EQ(again.count, 1);
    // Compares the whole buffer, including the -1 filler behind the single face.
    EXPECT_EQ(again.landmarks, f0.landmarks);

    tracker.StopTracking();
    EXPECT_EQ(TrackOnce(tracker).count, 0);
    ASSERT_TRUE(tracker.StartTracking());  // starts at frame 0 again
    // Frame 1, with two faces, was next before the stop, so getting frame 0 here shows that the
    // restart rewinds.
    EXPECT_EQ(TrackOnce(tracker).landmarks, f0.landmarks);
}

TEST(FaceTrackerScript, ExplicitPointsAndEmptyFrames) {
    sdm::FaceTracker tracker;
    ASSERT_TRUE(Start(tracker, kDataDir + "points.ovface"));
    FrameResult f0 = TrackOnce(tracker);
    ASSERT_EQ(f0.count, 1);
    EXPECT_EQ(f0.ids[0], 9);
    EXPECT_EQ(std::vector<float>(f0.rects.begin(), f0.rects.begin() + 4),
              (std::vector<float>{10.5f, 20.25f, 120.0f, 160.0f}));
    for (int k = 0; k < 77; ++k) {
        // Explicit points come back as picture coordinates, not stretched over the rectangle:
        // landmark 76 is at 10.5 + 114 = 124.5, 20.25 + 152 = 172.25.
        EXPECT_FLOAT_EQ(f0.landmarks[2 * k], 10.5f + 1.5f * k) << k;
        EXPECT_FLOAT_EQ(f0.landmarks[2 * k + 1], 20.25f + 2.0f * k) << k;
    }
    // A frame without faces still takes its turn: this call reports 0 and the next one gets the
    // frame after it.
    EXPECT_EQ(TrackOnce(tracker).count, 0);
    FrameResult f2 = TrackOnce(tracker);
    ASSERT_EQ(f2.count, 1);
    EXPECT_EQ(f2.ids[0], 9);
    EXPECT_FLOAT_EQ(f2.landmarks[2 * 21 + 1], Orvix::CanonicalMesh468[1][1] * 96.0f);
}

TEST(FaceTrackerScript, LifecycleAndCallChecks) {
    sdm::FaceTracker tracker;
    static const uint8_t kPixel[16] = {};
    EXPECT_EQ(tracker.Track(kPixel, nullptr, 2, 2, 0, nullptr), 0) << "nothing loaded";
    {
        LogCapture log;
        EXPECT_FALSE(tracker.StartTracking());
        EXPECT_TRUE(log.HasError({"StartTracking"}));
    }
    ASSERT_TRUE(tracker.LoadModel((kDataDir + "two_faces.ovface").c_str(), nullptr, nullptr));
    EXPECT_EQ(tracker.Track(kPixel, nullptr, 2, 2, 0, nullptr), 0) << "loaded, not started";
    ASSERT_TRUE(tracker.StartTracking());
    // Created after the earlier calls, so the count of 3 below covers just the three refused
    // Tracks, one error each.
    LogCapture log;
    EXPECT_EQ(tracker.Track(kPixel, nullptr, 2, 2, 45, nullptr), 0) << "orientation is a quarter turn";
    EXPECT_EQ(tracker.Track(nullptr, nullptr, 2, 2, 0, nullptr), 0);
    EXPECT_EQ(tracker.Track(kPixel, nullptr, 0, 2, 0, nullptr), 0);
    EXPECT_EQ(log.ErrorCount(), 3) << log.Dump();
    // Frame 0 has one face and frame 1 has two. Had the three refused calls advanced the two-frame
    // script, this would land on frame 1 and return 2.
    EXPECT_EQ(tracker.Track(kPixel, nullptr, 2, 2, 0, nullptr), 1) << "refused calls do not advance the script";
    tracker.SetDetectInterval(5);
    EXPECT_EQ(tracker.DetectInterval(), 5);
    // An interval below 1 is raised to 1.
    tracker.SetDetectInterval(-3);
    EXPECT_EQ(tracker.DetectInterval(), 1);
}

// The name becomes part of both the script's file name and the test name, so it must be unique in
// the table and hold only characters allowed in a test name.
struct BadScript {
    const char* name;
    const char* text;
    const char* reason;  // fragment of the logged error
};

class FaceTrackerBadScript : public ::testing::TestWithParam<BadScript> {};

// Writes the script to its own file, then expects the load to fail, the tracker to stay unloaded
// and unstartable, and one logged error to hold the method, the path and the reason.
TEST_P(FaceTrackerBadScript, RefusedWithFileAndLineNamed) {
    const BadScript& c = GetParam();
    const std::string path = std::string(OV_TEST_OUTPUT_DIR) + "/tracking_bad_" + c.name + ".ovface";
    std::filesystem::create_directories(OV_TEST_OUTPUT_DIR);
    {
        // The block closes the stream, so the text is on disk before LoadModel reads it. Binary
        // mode keeps the line ends as written.
        std::ofstream out(path, std::ios::binary);
        out << c.text;
    }
    sdm::FaceTracker tracker;
    LogCapture log;
    EXPECT_FALSE(tracker.LoadModel(path.c_str(), nullptr, nullptr));
    EXPECT_FALSE(tracker.IsLoaded());
    EXPECT_FALSE(tracker.StartTracking());
    EXPECT_TRUE(log.HasError({"sdm::FaceTracker::LoadModel()", path, c.reason})) << log.Dump();
    std::remove(path.c_str());
}

// Eleven faces, one over the limit of 10, with ids 0 to 10 all different so that the repeated-id
// check is not what refuses them. It is a namespace constant because BadScript keeps only the
// pointer from c_str().
const std::string kTooMany = [] {
    std::string s = "ovfacescript 1\nframes 1\nframe 0\n";
    for (int i = 0; i < 11; ++i) s += "face " + std::to_string(i) + " 0 0 10 10 reference\n";
    return s;
}();

INSTANTIATE_TEST_SUITE_P(
    Table, FaceTrackerBadScript,
    ::testing::Values(
        BadScript{"version", "ovfacescript 2\nframes 1\n", "line 1: unsupported version 2"},
        BadScript{"noframes", "ovfacescript 1\nframe 0\n", "line 2: 'frames N' expected"},
        BadScript{"zeroframes", "ovfacescript 1\nframes 0\n", "line 2: frame count out of range"},
        BadScript{"keyword", "ovfacescript 1\nframes 2\nframe 0\nfase 1 0 0 10 10 reference\n",
                  "line 4: unknown keyword 'fase'"},
        BadScript{"facefirst", "ovfacescript 1\nframes 2\nface 1 0 0 10 10 reference\n",
                  "line 3: 'face' before the first 'frame'"},
        BadScript{"order", "ovfacescript 1\nframes 3\nframe 1\nframe 0\n", "line 4: frame numbers must rise"},
        BadScript{"range", "ovfacescript 1\nframes 3\nframe 3\n", "line 3: frame number out of range"},
        BadScript{"number", "ovfacescript 1\nframes 1\nframe 0\nface 1 0 0 1O 10 reference\n",
                  "line 4: bad rectangle width '1O'"},
        BadScript{"comma", "ovfacescript 1\nframes 1\nframe 0\nface 1 0 0 10,5 10 reference\n",
                  "bad rectangle width '10,5'"},
        BadScript{"nan", "ovfacescript 1\nframes 1\nframe 0\nface 1 nan 0 10 10 reference\n",
                  "bad rectangle x 'nan'"},
        BadScript{"negative", "ovfacescript 1\nframes 1\nframe 0\nface 1 0 0 -10 10 reference\n",
                  "negative rectangle size"},
        BadScript{"shape", "ovfacescript 1\nframes 1\nframe 0\nface 1 0 0 10 10 guess\n",
                  "'reference' or 'points' expected, found 'guess'"},
        BadScript{"shortpoints", "ovfacescript 1\nframes 1\nframe 0\nface 1 0 0 10 10 points\n1 2 3\n",
                  "missing landmark coordinate (landmark 1 of 77)"},
        BadScript{"twice", "ovfacescript 1\nframes 1\nframe 0\nface 1 0 0 10 10 reference\nface 1 5 5 10 10 reference\n",
                  "face id 1 twice in a frame"},
        BadScript{"toomany", kTooMany.c_str(), "more than 10 faces in a frame"},
        BadScript{"truncated", "ovfacescript 1\nframes 1\nframe 0\nface 1 0 0 10\n", "line 4: missing rectangle height"},
        BadScript{"empty", "ovfacescript\n", "missing version"}),
    [](const ::testing::TestParamInfo<BadScript>& info) { return std::string(info.param.name); });

TEST(FaceTrackerScript, MissingFileNamed) {
    sdm::FaceTracker tracker;
    LogCapture log;
    const std::string path = kDataDir + "no_such_script.ovface";
    EXPECT_FALSE(tracker.LoadModel(path.c_str(), nullptr, nullptr));
    EXPECT_TRUE(log.HasError({path})) << log.Dump();
}

}  // namespace
