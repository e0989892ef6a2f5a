#pragma once
// Forehead-arc band mesh (reshape type 2111): seven points of the forehead arc (dense 83,
// 82, 81, 80, 85, 86, 87) smoothed into a 13-point curve, five rows of 13 points between
// that curve and beyond it (0.3 and 0.6 of the way to the nose point 40, and 0.2 and 0.55
// beyond the curve), and the nose point; 66 points and 108 fixed triangles. Rows 0, 1 and
// 3 move towards the nose point by 0.2, 0.18 and 0.07 (0.13 for a negative strength) x a
// bell profile along the arc x the strength; the end columns never move. At least one
// parameter (checked by the renderer).
#include <cstdint>
#include <vector>

#include "reshape/FaceMesh.h"

namespace Orvix {

bool BuildFaceMesh2111(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);

// The band's 324 triangle indices.
std::vector<uint16_t> ForeheadBandTriangles();

}  // namespace Orvix
