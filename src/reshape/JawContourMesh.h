#pragma once
// Jaw contour mesh (reshape type 2100): both sides of the lower face as strips of 40
// columns (outer ring, contour, inner line). p0 pulls paired jaw points of the two sides
// towards each other (shared between the sides by a head-turn estimate: the distances
// from the nose to jaw points 91 and 105); p1 lengthens (> 0, 0.1 p1) or shortens (< 0,
// 0.05 |p1|) the chin along the line from dense 48. 240 points, 312 strip triangles.
// Exactly two parameters (checked by the renderer); p0 = p1 = 0 gives target = source.
#include <vector>

#include "reshape/FaceMesh.h"

namespace Orvix {

bool BuildFaceMesh2100(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);

// The share of the pull taken by the first side (0..1; 0.5 for a frontal face).
float JawTurnShare(const float* points);

}  // namespace Orvix
