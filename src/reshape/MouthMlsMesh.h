#pragma once
// Lip reshape mesh (reshape type 1001): the 74-point mouth layout (lips, the ring around
// them, a fixed border and eight points of the resampled lower lip line) moved by three
// parameters: p0 mouth size (shrinking for p0 > 0; growing for p0 <= 0 with the corners
// kept inside the skin beside them), p1 lip thickness (the upper lip's outer line towards
// its inner line, the lower lip bent by a rigid moving-least-squares step, the skin
// following), p2 mouth height (along the line from the mouth to the nose base). The border
// (points 52-63, 72, 73) never moves. Delaunay over the moved points. Exactly three
// parameters (checked by the renderer).
#include <vector>

#include "reshape/FaceMesh.h"

namespace Orvix {

bool BuildMouthMlsMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);

}  // namespace Orvix
