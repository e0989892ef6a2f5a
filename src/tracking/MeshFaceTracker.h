#pragma once
// MeshFaceTracker: the network face-tracker back end (detector + 468-point mesh).
//
// Per frame: every tracked face is re-cropped from its previous mesh and the mesh is run
// again; a face whose presence drops below kPresenceThreshold is lost. The detector runs
// when no face is tracked and every DetectInterval-th frame otherwise; a detection that
// overlaps no tracked face starts a new face with the next id (ids count from 0 after
// Reset). Two tracks that converge on one face keep the older one. At most 10 faces.
// Output per face: the bounding box of its mesh and the mesh mapped to the 77 points by
// MeshToLandmarks77.
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "tracking/FaceDetector.h"
#include "tracking/FaceMesh.h"
#include "tracking/FaceTrackerBackend.h"

namespace Orvix {

class MeshFaceTracker : public FaceTrackerBackend {
public:
    static constexpr float kPresenceThreshold = 0.5f;

    bool Load(const std::string& detectorPath, const std::string& meshPath, const char* caller);

    void Track(const unsigned char* rgba, int width, int height,
               std::vector<TrackedFace>& faces) override;
    void Reset() override;
    void SetDetectInterval(int frames) override { mDetectInterval = frames < 1 ? 1 : frames; }

private:
    struct FaceTrack {
        int id = 0;
        MeshResult mesh;
    };
    void Output(std::vector<TrackedFace>& faces) const;

    FaceDetector mDetector;
    FaceMesh mMesh;
    std::vector<FaceTrack> mTracks;
    cv::Mat mRgb;
    int mDetectInterval = 5;
    long long mFrame = 0;
    int mNextId = 0;
};

}  // namespace Orvix
