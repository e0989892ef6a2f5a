#pragma once
// Shared types of the dense face: a point, the 310-point face and its region index.
#include <cstdint>

#include "face/FaceReferenceData.h"
#include "nuvik/Matrix4.h"

namespace Orvix {

using FacePoint = nuvik::Vector2;

constexpr int kMaxDenseFaces = 5;  // face slots of a dense-face object

// The dense face of one face: 310 (x, y) points in frame pixels, in the fixed layout
// shown in docs/face_points_310.png (0-19 eyes, 20-39 brows, 40-49 nose, 50-79 lips,
// 80-107 outline, 108-112 forehead line, 113-152 cheeks, 153-168 around nose and mouth,
// 169-170 eye centres, 171-174 always (0, 0), 175-214 forehead grid, 215-298 three
// outline rings, 299-309 chin line).
struct DenseFace310 {
    FacePoint points[kDensePointCount];
};

// Groups of the dense face with their indices and a copy of their points.
enum DenseRegionGroup {
    kGroupLeftEye, kGroupRightEye, kGroupLeftBrow, kGroupRightBrow, kGroupNose, kGroupLips,
    kGroupOutline, kGroupForeheadLine, kGroupLeftCheek, kGroupRightCheek, kGroupEyeCentres,
    kGroupForeheadGrid, kGroupOutlineRings, kDenseRegionGroupCount
};

struct DenseRegionIndex {
    static constexpr int kCapacity = 279;  // sum of the group sizes
    uint16_t first[kDenseRegionGroupCount] = {};  // offset of each group in the arrays
    uint16_t count[kDenseRegionGroupCount] = {};
    uint16_t indices[kCapacity] = {};
    FacePoint points[kCapacity];
};

// Landmark model kinds.
constexpr int kModel77 = 0;
constexpr int kModel106 = 1;

}  // namespace Orvix
