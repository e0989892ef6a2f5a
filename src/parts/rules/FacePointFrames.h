#pragma once
// FacePointFrames: the character-face outlines of a face-animated material, read from
// its face-point files (GL-free).
//
// File layout (32-bit fields): byte-order marker (0 = every later field byte-reversed,
// else native little-endian), points per face (must be 171), frame count F, then per
// frame: face count K, K face rectangles of 16 bytes (skipped), K x 171 (x, y) floats
// normalised to the material. Frames of several files merge: frame f holds the faces
// of frame f of the first file, then of the second, ...
// Every read is checked: F and each K are bounded by the bytes left, a short file is an
// error naming it. A file that cannot be opened is logged and skipped; any other error
// stops loading, clears the frames and returns false.
#include <array>
#include <string>
#include <vector>

namespace Orvix {

constexpr int kMaterialFacePoints = 171;
using MaterialFace = std::array<float, 2 * kMaterialFacePoints>;

class FacePointFrames {
public:
    // Loads the files in order; true when at least one frame exists afterwards.
    bool Load(const std::vector<std::string>& paths);
    void Clear() { mFrames.clear(); }
    bool Loaded() const { return !mFrames.empty(); }
    const std::vector<std::vector<MaterialFace>>& Frames() const { return mFrames; }

private:
    bool LoadFile(const std::string& path);

    std::vector<std::vector<MaterialFace>> mFrames;
};

}  // namespace Orvix
