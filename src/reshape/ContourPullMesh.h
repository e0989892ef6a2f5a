#pragma once
// Contour pull mesh (reshape type 2199): 25 control points — the ends of the forehead arc
// (dense 82, 83, 84 and 88, 87, 86) and the jaw line 89..107 — are each pulled towards the
// nose point 41 by 2 x their pull weight, and the picture around each follows with a
// cosine falloff inside a circle (in pixels) of the pull's length, scaled by its gain and
// the strength squared. Vertices are concentric rings around each active control point
// (weight and gain not 0; weights up to 0.01 add no rings), triangulated by Delaunay.
//
// Parameters: 51 values (strength, 25 pull weights, 25 gains), or any other count of at
// least one (strength; built-in weights and gains). No strength (empty list): false.
#include <cstdint>
#include <vector>

#include "reshape/FaceMesh.h"

namespace Orvix {

bool BuildFaceMesh2199(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params,
                       int32_t width, int32_t height);

// The control points' dense indices and the built-in pull weights and gains (25 each).
const int* ContourPullIndices();
const float* ContourPullDefaultWeights();
const float* ContourPullDefaultGains();

}  // namespace Orvix
