#pragma once
// Mouth shape mesh (reshape type 2109): the four lip lines, a ring above the upper lip and
// below the lower lip, a cheek-to-cheek curve under the nose and a chin curve (which never
// move), moved by four controls scaled by the head-turn factor of the lips: p0 mouth size
// (about the mouth centre), p1 lip fullness (each lip by its own thickness), p2 mouth
// width (each line towards its own middle; only one half when the head is turned far),
// p3 mouth height (towards or away from the nose point 49). Delaunay over the moved
// points. At least four parameters (checked by the renderer).
#include <vector>

#include "reshape/FaceMesh.h"

namespace Orvix {

bool BuildMouthShapeMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);

}  // namespace Orvix
