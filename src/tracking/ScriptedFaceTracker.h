#pragma once
// ScriptedFaceTracker: the deterministic face-tracker back end. It plays faces read from
// a text file, one frame per Track call, whatever the pixels show.
//
// Script format (UTF-8 text; '#' starts a comment that runs to the end of the line;
// tokens are separated by blanks and line breaks; numbers use '.' as decimal point):
//
//   ovfacescript 1            first line: the format mark and version
//   frames N                  the script is N frames long (1 to 100000); Track call k
//                             plays frame k mod N, so a looping video loops the script
//   frame K                   the faces below belong to frame K (0 <= K < N, K rising);
//                             frames that are not listed show no face
//   face ID X Y W H reference one face: id (int), rectangle x, y, width, height (pixels,
//                             width and height >= 0); landmarks: the 77-point reference
//                             face stretched over the rectangle
//   face ID X Y W H points    the same, with the 77 landmarks given as the next 154
//     x0 y0 x1 y1 ...         numbers (x, y pairs in pixels, any line layout)
//
// At most 10 faces a frame, each id at most once a frame. Anything else (unknown keyword,
// missing or extra number, a number that does not parse or is not finite, frames out of
// order) refuses the whole file with "<caller>: <file>: line N: <reason>".
//
// Example (tests/data/tracking/two_faces.ovface):
//   ovfacescript 1
//   frames 2
//   frame 0
//   face 3 40 30 100 120 reference
//   frame 1
//   face 3 42 30 100 120 reference
//   face 4 200 40 80 100 reference
#include <string>
#include <vector>

#include "tracking/FaceTrackerBackend.h"

namespace Orvix {

class ScriptedFaceTracker : public FaceTrackerBackend {
public:
    // True when the file starts with the script mark (after comments and blanks).
    static bool IsScript(const std::string& path);

    // Reads the script; false (logged as "<caller>: <file>: ..." ) when it is unreadable
    // or malformed. A failed load leaves the tracker empty.
    bool Load(const std::string& path, const char* caller);

    void Track(const unsigned char* rgba, int width, int height, int orientation,
               std::vector<TrackedFace>& faces) override;
    void Reset() override { mNextFrame = 0; }

    int FrameCount() const { return static_cast<int>(mFrames.size()); }

private:
    std::vector<std::vector<TrackedFace>> mFrames;
    long long mNextFrame = 0;
};

// The 77 landmarks of the reference face in the unit square (the canonical mesh mapped
// through the 77-point table; all 77 points are set).
const float* ReferenceLandmarks77Unit();

}  // namespace Orvix
