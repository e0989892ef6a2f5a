#pragma once
// FaceTrackerBackend: the interface of the face tracker's back ends (scripted, networks).
#include <vector>

#include "tracking/TrackedFace.h"

namespace Orvix {

// A source of tracked faces, one call per frame. Faces come in a stable order: a face
// keeps its place while it is tracked and new faces are appended.
class FaceTrackerBackend {
public:
    virtual ~FaceTrackerBackend() = default;
    // RGBA pixels, rows of width x 4 bytes; orientation: how far the picture is turned
    // clockwise from upright (0, 90, 180 or 270 degrees). Fills faces (at most
    // kMaxTrackedFaces) in the pixels of the frame as given.
    virtual void Track(const unsigned char* rgba, int width, int height, int orientation,
                       std::vector<TrackedFace>& faces) = 0;
    // Forgets the tracked faces and starts ids again.
    virtual void Reset() = 0;
    // Frames between detector runs while faces are tracked (back ends that detect; with a
    // background search, only while that search is off).
    virtual void SetDetectInterval(int /*frames*/) {}
    // Switches a back end's background search for new faces on or off (on by default).
    virtual void SetBackgroundSearch(bool /*on*/) {}
    // The frame of the last Track has been shown: a search held for it may start.
    virtual void FrameShown() {}
    // Blocks until a back end's background search has no frame left to search (tests and
    // benchmarks; the frame road never calls it).
    virtual void WaitForSearch() {}
    // frames > 0: a back end's background search runs in step with the frames, so that the
    // same frames give the same faces on every run (the search of a frame is taken that
    // many frames later, the next search is of the frame `spacing` frames after that); 0:
    // it runs when the host leaves room.
    virtual void SetSearchInStep(int /*frames*/, int /*spacing*/) {}
};

}  // namespace Orvix
