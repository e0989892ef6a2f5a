// The search road shared by the live tracker and the still detector: search tiles, the
// spreading of tasks over the workers, the mesh shape check, turned detection, and stills on pictures the test makes from the
// fetched portrait and clip (small faces in a large photo, groups, rotated pictures,
// pictures without faces). Network cases skip when scripts/fetch has not placed the files.
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <opencv2/core/utility.hpp>

#include "face/FaceReferenceData.h"
#include "platform/Log.h"
#include "tracking/FaceFinder.h"
#include "tracking/FacePictures.h"
#include "tracking/TrackingMedia.h"

namespace {

using namespace Orvix;
using namespace Orvix::Test;

constexpr const char* kDetector = "models/face_detection_front_128x128.onnx";
constexpr const char* kFullRange = "models/face_detection_full_range.onnx";
constexpr const char* kMesh = "models/face_landmark.onnx";
constexpr const char* kDogs = "media/faces/dogs.jpg";

// A macro rather than a function, because a GoogleTest skip inside a helper would return from the
// helper and let the test go on.
#define SKIP_WITHOUT_FINDER() OV_SKIP_WITHOUT(kDetector, kFullRange, kMesh)

// One finder serves all the tests that call this, so the networks load once per program run. A
// failed load is tried again on the next call and its result is not checked here, so a test calls
// SKIP_WITHOUT_FINDER first.
FaceFinder& Finder() {
    static FaceFinder sFinder;
    if (!sFinder.IsLoaded()) sFinder.Load(RepoPath(kDetector), RepoPath(kFullRange), RepoPath(kMesh), "test");
    return sFinder;
}

// Reduces the dense mesh to 77 points, stored as x, y pairs: point k is at 2k and 2k + 1.
std::vector<float> Landmarks77(const MeshResult& mesh) {
    std::vector<float> l(2 * kLandmarkCount77);
    MapMeshToLandmarks(mesh.points.data(), MeshToLandmarks77, kLandmarkCount77, l.data());
    return l;
}

// Eyes above the mouth, the picture's left eye on the left: an upright, unmirrored face.
void ExpectUpright(const std::vector<float>& l, const std::string& where) {
    // Image y grows downwards, so "above" means a smaller y in the checks below.
    const auto y = [&](int k) { return l[2 * k + 1]; };
    const auto x = [&](int k) { return l[2 * k]; };
    // Points 8 and 17 stand for the two eyes, 21 for the nose tip, 23 and 25 for the mouth. A face
    // upside down fails the two height checks; one that is only mirrored passes them and fails the
    // order of the eyes.
    EXPECT_LT((y(8) + y(17)) / 2, y(21)) << where << ": eyes above the nose tip";
    EXPECT_LT(y(21), (y(23) + y(25)) / 2) << where << ": nose tip above the mouth";
    EXPECT_LT(x(8), x(17)) << where << ": eyes in order";
}

// Checks the geometry of the tiles alone, without a network, so it runs even where the model files
// are missing.
TEST(FaceFinderTiles, EveryFaceTheWholePassMissesLiesInATile) {
    struct Case {
        int width, height;
    };
    const Case cases[] = {{4000, 3000}, {3000, 4000}, {1000, 1000}, {640, 480}, {1280, 720}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const cv::Size size(c.width, c.height);
        const std::vector<cv::Rect> tiles = FaceFinder::StillTiles(size);
        ASSERT_FALSE(tiles.empty());
        const int longSide = std::max(c.width, c.height);
        // Tiles lie in the frame and are small enough for the smallest face to show.
        const float smallest = 0.03f * longSide;
        // A tile equals its intersection with the frame only if it lies inside. In a 4000 x 3000
        // frame the smallest face is 120 pixels, so a tile side may be at most about 1690 pixels
        // for the face to fill 0.071 of it.
        for (const cv::Rect& t : tiles) {
            EXPECT_EQ(t & cv::Rect(0, 0, c.width, c.height), t);
            EXPECT_GE(smallest / std::max(t.width, t.height), 0.071f);
        }
        // Any face up to the size the whole-frame pass needs lies wholly in some tile.
        const int face = static_cast<int>(0.07f * longSide);
        // The sweep moves a square of 0.07 of the long side over the frame: 280 pixels for 4000 x
        // 3000, in steps of 81 down and 97 across. The lower limit of 1 keeps a very small frame
        // from giving a step of zero and an endless loop.
        for (int y = 0; y + face <= c.height; y += std::max(1, c.height / 37)) {
            for (int x = 0; x + face <= c.width; x += std::max(1, c.width / 41)) {
                const cv::Rect f(x, y, face, face);
                bool inside = false;
                // The face must fit in one single tile. Tiles that merely cover the frame together
                // would cut a face at a seam, so neighbours have to overlap by at least a face.
                for (const cv::Rect& t : tiles) inside = inside || (t & f) == f;
                ASSERT_TRUE(inside) << "face at " << x << "," << y;
            }
        }
    }
}

// The canonical face scaled to 200 pixels about (300, 300), turned by degrees.
std::vector<float> CanonicalFace(float degrees, float squashY = 1.0f) {
    // The canonical points are centred on 0.5, scaled, squashed in y and only then turned, so the
    // squash follows the face's own axis. A squashY of 0.25 flattens the face and -1 turns its top
    // to the bottom without a rotation.
    std::vector<float> p(2 * kMeshPointCount);
    const float a = degrees * static_cast<float>(CV_PI) / 180.0f;
    for (int k = 0; k < kMeshPointCount; ++k) {
        const float x = (CanonicalMesh468[k][0] - 0.5f) * 200.0f;
        const float y = (CanonicalMesh468[k][1] - 0.5f) * 200.0f * squashY;
        // With y pointing down, a positive angle turns the face clockwise as seen in the picture.
        p[2 * k] = 300.0f + std::cos(a) * x - std::sin(a) * y;
        p[2 * k + 1] = 300.0f + std::sin(a) * x + std::cos(a) * y;
    }
    return p;
}

// Every task runs once on a worker of its own; with two threads a task left over when the
// others pair up runs last, on worker 0.
TEST(FaceFinderTasks, EachTaskRunsOnceAndTheOddOneRunsLast) {
    // The thread count is a setting of the whole process, so it is kept here and put back at the
    // end for the tests that follow.
    const int threads = cv::getNumThreads();
    struct Case {
        int threads, count;
    };
    // The pairs cover no task at all, a single thread, and both even and odd counts with two
    // threads.
    for (const Case& c : std::vector<Case>{{1, 0}, {1, 3}, {2, 1}, {2, 2}, {2, 3}, {2, 8}, {2, 9}}) {
        SCOPED_TRACE(std::to_string(c.threads) + " threads, " + std::to_string(c.count) + " tasks");
        cv::setNumThreads(c.threads);
        // Each task writes only its own elements, so these vectors need no lock. The -1 marks a
        // task that never ran.
        std::vector<int> runs(static_cast<size_t>(c.count), 0), worker(static_cast<size_t>(c.count), -1),
            finished(static_cast<size_t>(c.count), -1);
        std::atomic<int> done{0};
        // One lock per worker, held while a task runs. A task that cannot take its worker's lock
        // at once has met another task on that worker, which would mean two tasks sharing one
        // worker's networks.
        std::mutex busy[FaceFinder::kWorkers];
        bool overlapped = false;
        FaceFinder::RunTasks(c.count, [&](int i, int w) {
            // A failed ASSERT in this lambda leaves only the lambda, so the thread count is still
            // restored below; the task then shows up as not run.
            ASSERT_TRUE(w >= 0 && w < FaceFinder::kWorkers);
            std::unique_lock<std::mutex> own(busy[w], std::try_to_lock);
            if (!own.owns_lock()) overlapped = true;
            ++runs[static_cast<size_t>(i)];
            worker[static_cast<size_t>(i)] = w;
            // The shared counter numbers the tasks in the order they finish, from 0.
            finished[static_cast<size_t>(i)] = done++;
        });
        EXPECT_FALSE(overlapped) << "two tasks at once on one worker";
        for (int i = 0; i < c.count; ++i) EXPECT_EQ(runs[static_cast<size_t>(i)], 1) << "task " << i;
        // With two threads and 9 tasks, tasks 0 to 7 can pair up; task 8 must run on worker 0 and
        // finish as number 8. With one thread the order is not checked.
        if (c.threads >= 2 && c.count % 2 == 1) {
            EXPECT_EQ(worker.back(), 0);
            EXPECT_EQ(finished.back(), c.count - 1);
        }
    }
    cv::setNumThreads(threads);
}

TEST(FaceMeshShape, UprightFacesPassUpsideDownAndMisshapenOnesFail) {
    struct Case {
        float faceDegrees;
        float cropDegrees;
        float squashY;
        bool face;
    };
    // What counts is the face's turn relative to its crop, not to the picture: 180 in a crop
    // turned by 180 passes, while 180 in an upright crop fails. A lean of 20 degrees is still
    // accepted, 90 is not. The squashed and flipped faces fail although their angles agree with
    // the crop.
    const Case cases[] = {
        {0, 0, 1, true},     {30, 30, 1, true},    {-60, -60, 1, true}, {90, 90, 1, true},  {180, 180, 1, true},
        {20, 0, 1, true},    {180, 0, 1, false},   {0, 180, 1, false},  {90, 0, 1, false},  {0, 0, 0.25f, false},
        {0, 0, -1, false},   {150, 0, 1, false},
    };
    for (const Case& c : cases) {
        const std::vector<float> points = CanonicalFace(c.faceDegrees, c.squashY);
        FaceCrop crop;
        crop.centre = cv::Point2f(300, 300);
        crop.side = 300;
        crop.angle = c.cropDegrees * static_cast<float>(CV_PI) / 180.0f;
        EXPECT_EQ(FaceMesh::HasFaceShape(points.data(), crop), c.face)
            << "face " << c.faceDegrees << " crop " << c.cropDegrees << " squash " << c.squashY;
    }
    // Index 17 is the y of point 8. Every ordered comparison with a NaN is false, so a check that
    // only looks for values out of range would let this mesh pass.
    std::vector<float> broken = CanonicalFace(0);
    broken[17] = std::nanf("");
    EXPECT_FALSE(FaceMesh::HasFaceShape(broken.data(), FaceCrop{cv::Point2f(300, 300), 300, 0}));
    // The crop that frames a turned face is turned with it and holds it, at one size.
    const float uprightSide = FaceMesh::CropFromMesh(CanonicalFace(0).data()).side;
    // The crop of the 200-pixel canonical face must be more than 180 pixels wide.
    EXPECT_GT(uprightSide, 1.5f * 120.0f);
    for (float degrees : {0.0f, 45.0f, -90.0f, 180.0f}) {
        const FaceCrop crop = FaceMesh::CropFromMesh(CanonicalFace(degrees).data());
        // The remainder takes out whole turns before comparing: a crop at -179 degrees for a face
        // at 180 differs by -359, which becomes 1.
        const float turned = std::remainder(crop.angle * 180.0f / static_cast<float>(CV_PI) - degrees, 360.0f);
        EXPECT_NEAR(turned, 0.0f, 3.0f) << degrees;
        EXPECT_NEAR(crop.centre.x, 300.0f, 20.0f) << degrees;
        EXPECT_NEAR(crop.centre.y, 300.0f, 20.0f) << degrees;
        // A side taken from an upright box around the points would change with the angle, for
        // instance at 45 degrees; the crop has to be measured along the face's own axes.
        EXPECT_NEAR(crop.side, uprightSide, 0.01f * uprightSide) << degrees;
    }
}

// The workers' copies load side by side; a file that does not load is reported once,
// naming it, to the calling thread's error collector.
TEST(FaceFinderNetworks, AFileThatDoesNotLoadIsReportedOnceOnTheCallingThread) {
    SKIP_WITHOUT_FINDER();
    const std::string missing = RepoPath("models/no_such_network.onnx");
    struct Case {
        const char* name;
        std::string detector, fullRange, mesh;
        bool loaded, fullRangeOn;
        std::string reported;  // the file the one error names ("" for none)
        const char* reason;
    };
    // The front detector and the mesh are required, so without either the load fails. The
    // full-range detector is optional: without it the finder loads but reports HasFullRange as
    // false. A missing detector or mesh does not stop the full-range network from loading. The
    // last case gives a file that exists but is the wrong network.
    const std::vector<Case> cases = {
        {"all there", RepoPath(kDetector), RepoPath(kFullRange), RepoPath(kMesh), true, true, "", ""},
        {"no detector", missing, RepoPath(kFullRange), RepoPath(kMesh), false, true, missing, "network file missing"},
        {"no mesh", RepoPath(kDetector), RepoPath(kFullRange), missing, false, true, missing, "network file missing"},
        {"no full range", RepoPath(kDetector), missing, RepoPath(kMesh), true, false, missing, "network file missing"},
        {"front as full range", RepoPath(kDetector), RepoPath(kDetector), RepoPath(kMesh), true, false, RepoPath(kDetector),
         "not the full-range detector"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The networks load on several threads and the sink may be called from any of them, hence
        // the lock around the list.
        std::mutex mutex;
        std::vector<std::string> everywhere;
        Log::SetSink([&](const LogRecord& r) {
            std::lock_guard<std::mutex> lock(mutex);
            if (r.level == LogLevel::Error) everywhere.push_back(r.message);
        });
        std::vector<std::string> here;
        {
            // The collector must exist before Load runs. It gathers what reaches this thread,
            // while the sink above gathers errors from every thread.
            Log::ErrorCollector errors;
            FaceFinder finder;
            EXPECT_EQ(finder.Load(c.detector, c.fullRange, c.mesh, "test"), c.loaded);
            EXPECT_EQ(finder.IsLoaded(), c.loaded);
            EXPECT_EQ(finder.HasFullRange(), c.fullRangeOn);
            // Copied out while the collector is still alive.
            here = errors.Messages();
        }
        // The sink holds references to this round's mutex and list, so it is taken away before
        // they go out of scope, and before the ASSERT below that could leave the test early.
        Log::SetSink({});
        // Equal lists mean that no error stayed on a loading thread and none was delivered twice.
        EXPECT_EQ(here, everywhere) << "every error reaches the calling thread";
        if (c.reported.empty()) {
            EXPECT_TRUE(everywhere.empty());
        } else {
            ASSERT_EQ(everywhere.size(), 1u);
            // The message starts with the label given to Load, followed by the path of the file
            // that failed.
            EXPECT_NE(everywhere[0].find("test: " + c.reported + ": "), std::string::npos) << everywhere[0];
            EXPECT_NE(everywhere[0].find(c.reason), std::string::npos) << everywhere[0];
        }
    }
}

// Uses a detector of its own rather than the shared finder, to test the quarter-turn argument of
// Detect without the search around it.
TEST(FaceFinderNetworks, TurnedDetectionMapsBackOntoThePicture) {
    SKIP_WITHOUT_FINDER();
    OV_SKIP_WITHOUT(kPortrait);
    const cv::Mat portrait = LoadRgba(RepoPath(kPortrait));
    FaceDetector detector;
    ASSERT_TRUE(detector.Load(RepoPath(kDetector), "test"));
    const std::vector<FaceDetection> upright = detector.Detect(portrait);
    ASSERT_EQ(upright.size(), 1u);
    // The distance between the first two key points, the eyes, is the yardstick: errors are
    // allowed up to 5% of it, whatever the size of the portrait.
    const float eyes = static_cast<float>(cv::norm(upright[0].keypoints[1] - upright[0].keypoints[0]));
    for (int degrees : {90, 180, 270}) {
        SCOPED_TRACE(degrees);
        cv::Matx23d toTurned;
        const cv::Mat turned = Turned(portrait, degrees, toTurned);
        const int turns = OrientationOf(degrees) / 90;
        // The detector is told the quarter turns that undo the picture's own: 1 is answered by 3,
        // 2 by 2 and 3 by 1. The modulo turns 4 into 0. The key points must still come back in the
        // coordinates of the turned picture.
        const std::vector<FaceDetection> found =
            detector.Detect(turned, cv::Rect(0, 0, turned.cols, turned.rows), (4 - turns) % 4);
        ASSERT_EQ(found.size(), 1u);
        for (int k = 0; k < 6; ++k) {
            const cv::Point2f& u = upright[0].keypoints[k];
            // The 2 x 3 matrix maps a point of the upright portrait to its place in the turned
            // one: a linear part and then a shift.
            const cv::Point2f expected(static_cast<float>(toTurned(0, 0) * u.x + toTurned(0, 1) * u.y + toTurned(0, 2)),
                                       static_cast<float>(toTurned(1, 0) * u.x + toTurned(1, 1) * u.y + toTurned(1, 2)));
            EXPECT_LT(cv::norm(found[0].keypoints[k] - expected), 0.05 * eyes) << "key point " << k;
        }
    }
}

TEST(FaceFinderNetworks, StillFindsSmallFacesInALargePhoto) {
    SKIP_WITHOUT_FINDER();
    OV_SKIP_WITHOUT(kPortrait);
    const cv::Mat portrait = LoadRgba(RepoPath(kPortrait));
    struct Case {
        float fraction;
        int x, y;
    };
    // Positions in the middle, by a corner and across the seams of the tiles.
    std::vector<Case> cases = {{0.03f, 2500, 700}, {0.03f, 1900, 1400}, {0.03f, 40, 2500},   {0.03f, 1050, 100}, {0.03f, 3600, 2600},
                               {0.04f, 2600, 1700}, {0.05f, 1700, 1000}, {0.10f, 2900, 300}, {0.10f, 900, 1100},
                               {0.03f, 2500, 700}};
    // Adds a grid of 12 positions, x from 300 to 3300 and y from 250 to 2250, all with the
    // smallest face.
    for (int x = 300; x < 4000; x += 1000) {
        for (int y = 250; y < 3000; y += 1000) cases.push_back({0.03f, x, y});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fraction) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        cv::Mat photo(3000, 4000, CV_8UC4, cv::Scalar(120, 130, 110, 255));
        const cv::Rect pasted = PasteFace(photo, portrait, c.fraction, c.x, c.y);
        const std::vector<MeshResult> faces = Finder().FindInStill(photo, 10);
        // Exactly one result is required although up to 10 are allowed: a face seen in overlapping
        // tiles or in more than one pass must be merged into one.
        ASSERT_EQ(faces.size(), 1u);
        const cv::Rect2f box = MeshBox(faces[0]);
        const cv::Point2f centre(box.x + box.width / 2, box.y + box.height / 2);
        EXPECT_TRUE(cv::Rect2f(pasted).contains(centre));
        // For a fraction of 0.03 in a 4000-pixel picture the box should be 132 pixels wide, give
        // or take 60. This catches a mesh that has settled on the right place at the wrong scale.
        EXPECT_NEAR(box.width, c.fraction * 4000 * 1.1f, c.fraction * 4000 * 0.5f) << "box about the face's size";
        ExpectUpright(Landmarks77(faces[0]), "pasted face");
    }
}

TEST(FaceFinderNetworks, GroupPictureFindsEveryFaceUpToTen) {
    SKIP_WITHOUT_FINDER();
    OV_SKIP_WITHOUT(kPortrait, kClip);
    const cv::Mat portrait = LoadRgba(RepoPath(kPortrait));
    cv::Mat mirrored;
    cv::flip(portrait, mirrored, 1);
    const cv::Mat clip = ClipFrame(10);
    ASSERT_FALSE(clip.empty());
    // Three different looks, so that neighbouring cells never hold the same picture. The clip
    // frame is cut down to the area around its person.
    const cv::Mat people[3] = {portrait, mirrored, clip(cv::Rect(50, 20, 300, 280)).clone()};
    for (int count : {6, 12}) {
        SCOPED_TRACE(std::to_string(count) + " people");
        cv::Mat group(1600, 2400, CV_8UC4, cv::Scalar(90, 100, 110, 255));
        std::vector<cv::Rect> placed;
        for (int i = 0; i < count; ++i) {
            // Four cells of 600 x 533 to a row; three rows take 1599 of the 1600 pixels. Six
            // people fill one row and half of the next.
            const cv::Rect cell((i % 4) * 600, (i / 4) * 533, 600, 533);
            cv::Mat person;
            // Every third person is about 480 pixels high and the others about 373, so the faces
            // differ in size.
            const float scale = (i % 3 == 0 ? 0.9f : 0.7f) * 533.0f / static_cast<float>(people[i % 3].rows);
            cv::resize(people[i % 3], person, cv::Size(), scale, scale, cv::INTER_AREA);
            const cv::Rect at(cell.x + (cell.width - person.cols) / 2, cell.y + (cell.height - person.rows) / 2, person.cols,
                              person.rows);
            person.copyTo(group(at));
            placed.push_back(at);
        }
        const std::vector<MeshResult> faces = Finder().FindInStill(group, 10);
        // With 12 people the limit of 10 applies, and the search must fill it completely.
        EXPECT_EQ(static_cast<int>(faces.size()), std::min(count, 10));
        std::vector<int> hits(placed.size(), 0);
        for (const MeshResult& f : faces) {
            const cv::Rect2f box = MeshBox(f);
            const cv::Point2f centre(box.x + box.width / 2, box.y + box.height / 2);
            // Counts the faces whose centre falls in each person's rectangle.
            for (size_t p = 0; p < placed.size(); ++p) hits[p] += cv::Rect2f(placed[p]).contains(centre) ? 1 : 0;
            ExpectUpright(Landmarks77(f), "group face");
        }
        // Zero is allowed because two of the 12 people are left out by the limit; two hits would
        // mean that duplicates were not merged.
        for (size_t p = 0; p < placed.size(); ++p) EXPECT_LE(hits[p], 1) << "person " << p << " found once at most";
    }
}

TEST(FaceFinderNetworks, StillRotatedFacesMapBackOntoTheUprightResult) {
    SKIP_WITHOUT_FINDER();
    OV_SKIP_WITHOUT(kPortrait, kClip);
    const cv::Mat clip = ClipFrame(10);
    ASSERT_FALSE(clip.empty());
    const cv::Mat pictures[2] = {LoadRgba(RepoPath(kPortrait)), clip};
    for (const cv::Mat& picture : pictures) {
        const std::vector<MeshResult> upright = Finder().FindInStill(picture, 10);
        ASSERT_EQ(upright.size(), 1u);
        // The points found in the unturned picture serve as the reference, so no marked-up data is
        // needed and only the effect of the turn is measured.
        const std::vector<float> reference = Landmarks77(upright[0]);
        // Angles between the quarter turns are included, since there the face stays tilted
        // whichever quarter turn the search tries.
        for (int degrees : {30, -30, 60, 90, 135, 180, 225, 270}) {
            SCOPED_TRACE(std::to_string(picture.cols) + " wide, turned " + std::to_string(degrees));
            cv::Matx23d toTurned;
            const cv::Mat turned = Turned(picture, degrees, toTurned);
            const std::vector<MeshResult> faces = Finder().FindInStill(turned, 10);
            ASSERT_EQ(faces.size(), 1u);
            const std::vector<float> back = MapBack(Landmarks77(faces[0]).data(), kLandmarkCount77, toTurned);
            // Points are compared index by index, so a face read upside down or mirrored fails
            // even if its box is right. The mean error is relative to the eye distance, which lets
            // one limit serve both pictures.
            EXPECT_LT(MeanErrorOverEyeDistance(reference.data(), back.data()), 0.06f);
        }
    }
}

TEST(FaceFinderNetworks, PicturesWithoutFacesGiveNone) {
    SKIP_WITHOUT_FINDER();
    std::vector<std::pair<std::string, cv::Mat>> pictures;
    for (const cv::Scalar& colour : {cv::Scalar(0, 0, 0, 255), cv::Scalar(255, 255, 255, 255), cv::Scalar(128, 128, 128, 255),
                                     cv::Scalar(200, 40, 30, 255)}) {
        pictures.emplace_back("flat", cv::Mat(720, 1280, CV_8UC4, colour));
    }
    cv::Mat noise(720, 1280, CV_8UC4);
    cv::RNG rng(14);
    // For integer pixels the upper bound is exclusive, so 256 gives the full range of 0 to 255.
    // The fixed seed keeps the noise the same on every run.
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    pictures.emplace_back("noise", noise);
    for (const char* file : {kLandscape, kDogs}) {
        // The photos are added only where they are present; the flat and noise pictures are tested
        // in any case.
        if (FileExists(RepoPath(file))) pictures.emplace_back(file, LoadRgba(RepoPath(file)));
    }
    for (const auto& [name, picture] : pictures) {
        ASSERT_FALSE(picture.empty()) << name;
        EXPECT_TRUE(Finder().FindInStill(picture, 10).empty()) << name;
    }
}

// A search run in steps (as the live tracker's worker runs it: one step at a time, each
// inside a one-item parallel loop so its layers run in place) finds the same faces with
// the same points as the search run at once: on a face, a group, a face turned by a
// quarter (found by the turned passes) and a picture without a face. The steps come one
// at a time.
TEST(FaceFinderNetworks, SteppedSearchFindsWhatTheDirectSearchFinds) {
    SKIP_WITHOUT_FINDER();
    OV_SKIP_WITHOUT(kPortrait, kClip, kLandscape);
    const cv::Mat portrait = LoadRgba(RepoPath(kPortrait));
    std::vector<std::pair<std::string, cv::Mat>> pictures;
    cv::Mat scene(720, 1280, CV_8UC4, cv::Scalar(120, 130, 110, 255));
    PasteFace(scene, portrait, 0.05f, 900, 200);
    PasteFace(scene, portrait, 0.15f, 200, 300);
    pictures.emplace_back("two faces", scene);
    cv::Mat group(1600, 2400, CV_8UC4, cv::Scalar(90, 100, 110, 255));
    // Twelve faces in four sizes, from 0.04 to 0.07 by column, are more than the limit of 10, so
    // both ways of searching must also agree on which faces to leave out.
    for (int i = 0; i < 12; ++i) PasteFace(group, portrait, 0.04f + 0.01f * static_cast<float>(i % 4), (i % 4) * 600 + 100, (i / 4) * 533 + 100);
    pictures.emplace_back("group", group);
    cv::Matx23d toTurned;
    pictures.emplace_back("turned", Turned(ClipFrame(10), 90, toTurned));
    pictures.emplace_back("no face", LoadRgba(RepoPath(kLandscape)));
    for (const auto& [name, picture] : pictures) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(picture.empty());
        const std::vector<MeshResult> direct = Finder().FindInStill(picture, 10);
        int steps = 0;
        bool inStep = false, overlapped = false;
        // The callback is handed each piece of work as a function and runs it to the end before it
        // returns.
        const std::vector<MeshResult> stepped =
            Finder().FindInStill(picture, 10, [&](FaceFinder::StepKind, const std::function<void()>& step) {
                cv::parallel_for_(cv::Range(0, 1), [&](const cv::Range&) {
                    // The flag would still be up if a step began inside another one or alongside
                    // it on a second thread.
                    overlapped = overlapped || inStep;
                    inStep = true;
                    step();
                    inStep = false;
                });
                ++steps;
            });
        EXPECT_FALSE(overlapped);
        // Holds for the picture without a face too, so the search cannot pass by running
        // everything as one step.
        EXPECT_GE(steps, 3) << "the whole-picture passes are steps of their own";
        // Asserted before the loop, which indexes both lists by the same position.
        ASSERT_EQ(stepped.size(), direct.size());
        // Keeps the comparison from passing with two empty results on pictures that do have faces.
        EXPECT_EQ(direct.empty(), name == "no face");
        for (size_t f = 0; f < direct.size(); ++f) {
            // Equality is exact, without a tolerance: running the layers in place must not change
            // a single bit of the points, and the faces must come in the same order.
            EXPECT_TRUE(stepped[f].points == direct[f].points) << "face " << f;
            EXPECT_EQ(stepped[f].presence, direct[f].presence) << "face " << f;
        }
    }
}

}  // namespace
