#pragma once
// A request for the triangle mesh of one region type of the current face.
//
// The caller owns and sizes the arrays: 4 vertices and 6 indices for the quad types;
// kDensePointCount (310) vertices and 3 x kDenseFaceTriangleCount (1635) indices for the
// dense, feature and eye types (region types 2, 5, 6-10, 12, 13). The builder writes
// the index count and vertex count.
#include <cstdint>

#include "face/DenseFace.h"

namespace Orvix {

constexpr int kMaxMeshVertices = kDensePointCount;
constexpr int kMaxMeshIndices = 3 * kDenseFaceTriangleCount;

struct TriangleMeshRequest {
    uint16_t* indices = nullptr;      // out
    int indexCount = 0;               // out
    FacePoint* positions = nullptr;   // out, frame pixels
    FacePoint* texCoords = nullptr;   // out, into the material image
    int vertexCount = 0;              // out
    // The material rectangle (reference-frame units for face-anchored types).
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    const uint16_t* alignIndices = nullptr;   // first selection of dense indices
    int alignCount = 0;
    const uint16_t* centreIndices = nullptr;  // second selection of dense indices
    int centreCount = 0;
    uint8_t leaveMouthOpen = 0;  // leaves out the 14 inner-mouth triangles (types 2 and 5)
    int regionType = 0;          // 0..26, the part's "LocateMethod"
};

}  // namespace Orvix
