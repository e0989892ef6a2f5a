#include "tracking/MeshFaceTracker.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "face/FaceReferenceData.h"

namespace Orvix {
namespace {

constexpr float kDetectionCropScale = 1.5f;
constexpr float kDuplicateIou = 0.5f;

cv::Rect2f MeshBox(const MeshResult& mesh) {
    float minX = mesh.points[0], maxX = mesh.points[0], minY = mesh.points[1], maxY = mesh.points[1];
    for (int k = 1; k < kMeshPointCount; ++k) {
        minX = std::min(minX, mesh.points[2 * k]);
        maxX = std::max(maxX, mesh.points[2 * k]);
        minY = std::min(minY, mesh.points[2 * k + 1]);
        maxY = std::max(maxY, mesh.points[2 * k + 1]);
    }
    return cv::Rect2f(minX, minY, maxX - minX, maxY - minY);
}

bool MeshIsFinite(const MeshResult& mesh) {
    for (float v : mesh.points) {
        if (!std::isfinite(v)) return false;
    }
    return true;
}

}  // namespace

bool MeshFaceTracker::Load(const std::string& detectorPath, const std::string& meshPath, const char* caller) {
    const bool detector = mDetector.Load(detectorPath, caller);
    const bool mesh = mMesh.Load(meshPath, caller);
    Reset();
    return detector && mesh;
}

void MeshFaceTracker::Reset() {
    mTracks.clear();
    mFrame = 0;
    mNextId = 0;
}

void MeshFaceTracker::Track(const unsigned char* rgba, int width, int height, std::vector<TrackedFace>& faces) {
    faces.clear();
    if (rgba == nullptr || width <= 0 || height <= 0 || !mDetector.IsLoaded() || !mMesh.IsLoaded()) return;
    const cv::Mat frame(height, width, CV_8UC4, const_cast<unsigned char*>(rgba));
    cv::cvtColor(frame, mRgb, cv::COLOR_RGBA2RGB);

    // Follow the tracked faces from their previous meshes.
    std::vector<FaceTrack> kept;
    kept.reserve(mTracks.size());
    for (FaceTrack& t : mTracks) {
        MeshResult next;
        if (mMesh.Run(mRgb, FaceMesh::CropFromMesh(t.mesh.points.data()), next) &&
            next.presence >= kPresenceThreshold && MeshIsFinite(next)) {
            bool duplicate = false;
            for (const FaceTrack& k : kept) {
                if (BoxIou(MeshBox(k.mesh), MeshBox(next)) > kDuplicateIou) duplicate = true;
            }
            if (!duplicate) kept.push_back({t.id, next});
        }
    }
    mTracks.swap(kept);

    // Look for new faces.
    if (mTracks.empty() || mFrame % mDetectInterval == 0) {
        for (const FaceDetection& d : mDetector.Detect(mRgb)) {
            if (mTracks.size() >= static_cast<size_t>(kMaxTrackedFaces)) break;
            const cv::Point2f centre(d.box.x + d.box.width / 2, d.box.y + d.box.height / 2);
            bool known = false;
            for (const FaceTrack& t : mTracks) {
                const cv::Rect2f box = MeshBox(t.mesh);
                if (box.contains(centre) || BoxIou(box, d.box) > FaceDetector::kNmsThreshold) known = true;
            }
            if (known) continue;
            FaceCrop crop;
            crop.centre = centre;
            crop.side = kDetectionCropScale * std::max(d.box.width, d.box.height);
            crop.angle = std::atan2(d.keypoints[1].y - d.keypoints[0].y, d.keypoints[1].x - d.keypoints[0].x);
            MeshResult mesh;
            if (mMesh.Run(mRgb, crop, mesh) && mesh.presence >= kPresenceThreshold && MeshIsFinite(mesh)) {
                // One more pass from the mesh's own crop settles the points.
                MeshResult refined;
                if (mMesh.Run(mRgb, FaceMesh::CropFromMesh(mesh.points.data()), refined) &&
                    refined.presence >= kPresenceThreshold && MeshIsFinite(refined)) {
                    mesh = refined;
                }
                mTracks.push_back({mNextId++, mesh});
            }
        }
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
