#pragma once
// The warp mesh of a face reshape and the face view a mesh builder reads.
//
// A mesh is a list of vertices, each with the place in the frame where the picture is
// sampled (source) and the place where that sample is drawn (target), both in frame
// pixels, and a triangle list over the vertices (16-bit indices, three per triangle).
// The renderer normalises the source points into texture coordinates and draws the
// triangles with the target points as pixel positions, so a vertex whose target equals
// its source leaves the picture unchanged there and pixels outside the triangles are not
// touched at all.
//
// Ownership: a builder allocates the arrays with array new; the record owns them from
// then on and Reset/Release free them. Builders keep no state between calls.
//
// The records live in Orvix::Reshape: Orvix::FaceMesh is the tracker's face-mesh network.
#include <cstdint>
#include <vector>

#include "nuvik/Matrix4.h"

namespace Orvix {
namespace Reshape {

struct FaceMesh {
    float* sourcePoints = nullptr;  // pointCount (x, y) pairs, frame pixels
    float* targetPoints = nullptr;  // pointCount (x, y) pairs, frame pixels
    float* extraPoints = nullptr;   // never filled by the builders; freed if set
    int32_t pointCount = 0;
    uint16_t* indices = nullptr;    // indexCount entries, three per triangle
    int32_t indexCount = 0;
    nuvik::Vector2 reserved[2];

    FaceMesh() = default;
    ~FaceMesh() { Reset(); }
    FaceMesh(const FaceMesh&) = delete;
    FaceMesh& operator=(const FaceMesh&) = delete;

    // Zeroes every field without freeing anything (a record handed to a builder).
    void Clear();
    // Frees the arrays and zeroes every field, the reserved pairs included.
    void Reset();
    // Frees the arrays and zeroes the pointers and counts; the reserved pairs stay.
    void Release();
};

// One face as a mesh builder sees it: the face's 310 dense points (frame pixels) and four
// words the renderer sets to 0 and no builder reads.
struct FaceTransformControl {
    const float* points = nullptr;
    int32_t reserved[4] = {0, 0, 0, 0};
};
using MeshFaceInput = FaceTransformControl;

}  // namespace Reshape
}  // namespace Orvix
