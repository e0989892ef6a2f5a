#pragma once
// Nose meshes of reshape types 2101 and 2104: a fixed 32-point, 40-triangle mesh over the
// nose; five pairs of points on and beside the nose are pulled towards a weighted centre
// of each pair by (1 - rate x s), s = max(p0, 0), narrowing the nose. 2104 uses rates
// about 2.5 times those of 2101. Exactly one parameter (checked by the renderer).
#include <vector>

#include "reshape/FaceMesh.h"

namespace Orvix {

bool BuildFaceMesh2101(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);
bool BuildFaceMesh2104(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);

}  // namespace Orvix
