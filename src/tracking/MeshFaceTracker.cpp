#include "tracking/MeshFaceTracker.h"

#include <algorithm>

#include "face/FaceReferenceData.h"

namespace Orvix {
namespace {

constexpr float kDuplicateIou = 0.5f;

}  // namespace

bool MeshFaceTracker::Load(const std::string& detectorPath, const std::string& meshPath, const char* caller) {
    Reset();
    return mFinder.Load(detectorPath, "", meshPath, caller);
}

void MeshFaceTracker::Reset() {
    mTracks.clear();
    mFrame = 0;
    mSearches = 0;
    mDeferredTile = -1;
    mNextId = 0;
}

void MeshFaceTracker::Track(const unsigned char* rgba, int width, int height, int orientation,
                            std::vector<TrackedFace>& faces) {
    faces.clear();
    if (rgba == nullptr || width <= 0 || height <= 0 || !mFinder.IsLoaded()) return;
    const cv::Mat frame(height, width, CV_8UC4, const_cast<unsigned char*>(rgba));
    const int turns = (4 - ((orientation / 90) % 4 + 4) % 4) % 4;

    // The search regions of this frame: the whole frame, and on every other search one
    // tile in turn. While faces are tracked (a search every mDetectInterval frames) the
    // tile waits half an interval, so that no frame carries both searches.
    std::vector<cv::Rect> regions;
    if (mTracks.empty() || mFrame % mDetectInterval == 0) {
        regions.emplace_back(0, 0, width, height);
        const std::vector<cv::Rect> tiles = FaceFinder::LiveTiles(frame.size());
        mDeferredTile = -1;
        if (!tiles.empty() && mSearches % 2 == 1) {
            const int tile = static_cast<int>((mSearches / 2) % static_cast<long long>(tiles.size()));
            if (mTracks.empty() || mDetectInterval < 2)
                regions.push_back(tiles[static_cast<size_t>(tile)]);
            else
                mDeferredTile = tile;
        }
        ++mSearches;
    } else if (mDeferredTile >= 0 && mFrame % mDetectInterval == mDetectInterval / 2) {
        const std::vector<cv::Rect> tiles = FaceFinder::LiveTiles(frame.size());
        if (mDeferredTile < static_cast<int>(tiles.size())) regions.push_back(tiles[static_cast<size_t>(mDeferredTile)]);
        mDeferredTile = -1;
    }

    // Follow the tracked faces from their previous meshes while the detector searches.
    const int follows = static_cast<int>(mTracks.size());
    std::vector<MeshResult> next(follows);
    std::vector<char> followed(follows, 0);
    std::vector<std::vector<FaceDetection>> found(regions.size());
    FaceFinder::RunTasks(follows + static_cast<int>(regions.size()), [&](int i, int w) {
        if (i < follows) {
            followed[i] = mFinder.Follow(frame, mTracks[i].mesh, next[i], w) ? 1 : 0;
        } else {
            found[i - follows] = mFinder.Detect(frame, regions[i - follows], turns, w);
        }
    });
    std::vector<FaceTrack> kept;
    kept.reserve(mTracks.size());
    for (int i = 0; i < follows; ++i) {
        if (!followed[i]) continue;
        bool duplicate = false;
        for (const FaceTrack& k : kept) duplicate = duplicate || BoxIou(MeshBox(k.mesh), MeshBox(next[i])) > kDuplicateIou;
        if (!duplicate) kept.push_back({mTracks[i].id, next[i]});
    }
    mTracks.swap(kept);

    // New faces: detections (whole frame first) that overlap no tracked face.
    std::vector<FaceDetection> fresh;
    for (const auto& list : found) {
        for (const FaceDetection& d : list) {
            const cv::Point2f centre(d.box.x + d.box.width / 2, d.box.y + d.box.height / 2);
            bool known = false;
            for (const FaceTrack& t : mTracks) {
                const cv::Rect2f box = MeshBox(t.mesh);
                known = known || box.contains(centre) || BoxIou(box, d.box) > FaceDetector::kNmsThreshold;
            }
            for (const FaceDetection& f : fresh) known = known || SameFace(f.box, d.box, FaceDetector::kNmsThreshold);
            if (!known) fresh.push_back(d);
        }
    }
    const int room = kMaxTrackedFaces - static_cast<int>(mTracks.size());
    if (static_cast<int>(fresh.size()) > room) fresh.resize(static_cast<size_t>(std::max(room, 0)));
    std::vector<MeshResult> meshes;
    const std::vector<char> fitted = mFinder.FitDetections(frame, fresh, meshes);
    for (size_t i = 0; i < fresh.size(); ++i) {
        if (!fitted[i]) continue;
        bool duplicate = false;
        for (const FaceTrack& t : mTracks) duplicate = duplicate || BoxIou(MeshBox(t.mesh), MeshBox(meshes[i])) > kDuplicateIou;
        if (!duplicate) mTracks.push_back({mNextId++, meshes[i]});
    }
    ++mFrame;
    Output(faces);
}

void MeshFaceTracker::Output(std::vector<TrackedFace>& faces) const {
    faces.resize(mTracks.size());
    for (size_t i = 0; i < mTracks.size(); ++i) {
        TrackedFace& f = faces[i];
        f.id = mTracks[i].id;
        const cv::Rect2f box = MeshBox(mTracks[i].mesh);
        f.rect[0] = box.x;
        f.rect[1] = box.y;
        f.rect[2] = box.width;
        f.rect[3] = box.height;
        MapMeshToLandmarks(mTracks[i].mesh.points.data(), MeshToLandmarks77, kLandmarkCount77, f.landmarks.data());
    }
}

}  // namespace Orvix
