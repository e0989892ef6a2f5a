#pragma once
// MeshFaceTracker: the network face-tracker back end (detector + 468-point mesh, through
// FaceFinder).
//
// Per frame: every tracked face is re-cropped from its previous mesh (rolled by its eye
// line) and the mesh is run again; a face whose presence drops below the threshold or
// whose mesh loses the shape of a face is lost. A search runs when no face is tracked and
// every DetectInterval-th frame otherwise: the detector on the whole frame and, every
// other search, on one of the live tiles in turn (FaceFinder::LiveTiles; while faces are
// tracked, half an interval after the whole frame, so no frame carries both), the frame
// turned upright by the orientation first. A detection that overlaps no tracked face is fitted and starts a
// new face with the next id (ids count from 0 after Reset). Two tracks that converge on
// one face keep the older one. At most 10 faces. The meshes of the tracked faces and the
// search are spread over two workers (FaceFinder::RunTasks). The frame is read in place
// (RGBA), never converted whole.
// Output per face: the bounding box of its mesh and the mesh mapped to the 77 points by
// MeshToLandmarks77, in the pixels of the frame as given.
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "tracking/FaceFinder.h"
#include "tracking/FaceTrackerBackend.h"

namespace Orvix {

class MeshFaceTracker : public FaceTrackerBackend {
public:
    bool Load(const std::string& detectorPath, const std::string& meshPath, const char* caller);

    void Track(const unsigned char* rgba, int width, int height, int orientation,
               std::vector<TrackedFace>& faces) override;
    void Reset() override;
    void SetDetectInterval(int frames) override { mDetectInterval = frames < 1 ? 1 : frames; }

private:
    struct FaceTrack {
        int id = 0;
        MeshResult mesh;
    };
    void Output(std::vector<TrackedFace>& faces) const;

    FaceFinder mFinder;
    std::vector<FaceTrack> mTracks;
    int mDetectInterval = 5;
    long long mFrame = 0;
    long long mSearches = 0;
    int mDeferredTile = -1;  // the tile of the last search, searched half an interval later
    int mNextId = 0;
};

}  // namespace Orvix
