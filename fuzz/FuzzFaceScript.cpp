// The face script of the scripted face tracker: the bytes as a script file through Load;
// a script that loads plays a few more frames than it holds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "tracking/ScriptedFaceTracker.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Orvix::Fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Orvix::Fuzz::WriteScratchFile("faces.ovface", data, size);
    if (path.empty()) return 0;
    (void)Orvix::ScriptedFaceTracker::IsScript(path);
    Orvix::ScriptedFaceTracker tracker;
    if (!tracker.Load(path, "fuzz")) {
        if (tracker.FrameCount() != 0) __builtin_trap();  // a failed load leaves it empty
        return 0;
    }
    if (tracker.FrameCount() < 1 || tracker.FrameCount() > 100000) __builtin_trap();
    const unsigned char pixels[4 * 4 * 4] = {};
    std::vector<Orvix::TrackedFace> faces;
    const int plays = tracker.FrameCount() < 4 ? tracker.FrameCount() + 2 : 6;
    for (int i = 0; i < plays; ++i) {
        tracker.Track(pixels, 4, 4, 0, faces);
        if (faces.size() > static_cast<size_t>(Orvix::kMaxTrackedFaces)) __builtin_trap();
        for (const Orvix::TrackedFace& face : faces) {
            if (face.rect[2] < 0.0f || face.rect[3] < 0.0f) __builtin_trap();
            for (float v : face.landmarks)
                if (!std::isfinite(v)) __builtin_trap();
        }
    }
    tracker.Reset();
    return 0;
}
