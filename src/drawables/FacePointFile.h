#pragma once
// FacePointFile: the face points of a face-anchored drawable, read from a binary file.
//
// Layout (every field 4 bytes):
//   0   byte-order flag: 0 = every later field (floats included) is big-endian,
//       any other value = little-endian
//   4   N, points per frame (unsigned, at most kFacePointCount)
//   8   a second count (not used)
//   12  F, frames (signed, at least 1)
//   16  F records of 16 bytes (not used)
//   16 + 16F  for each frame N points of two floats x, y (fractions of the drawable's
//       rectangle)
// Only the last frame's points are kept; entries beyond N stay (0, 0).
//
// The sizes are checked before anything is read: a file that cannot be opened, is
// shorter than its header says, or has N above kFacePointCount or F below 1 is logged
// with its path and leaves the caller's points untouched.
#include <array>
#include <string>

#include "nuvik/Matrix4.h"

namespace Orvix {

constexpr int kFacePointCount = 171;

using FacePointArray = std::array<nuvik::Vector2, kFacePointCount>;

class FacePointFile {
public:
    // True and *points set (the last frame, zeros beyond N) when the file is sound.
    static bool Read(const std::string& path, FacePointArray* points);
};

}  // namespace Orvix
