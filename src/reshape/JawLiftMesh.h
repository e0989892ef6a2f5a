#pragma once
// Jaw lift mesh (reshape type 1313): 66 points over the lower face — an inner line across
// the cheeks and under the nose, the jaw line pushed out from the nose point 48 by up to
// 10 % at the chin, a guide line from jaw point 93 through the nose point 49 to jaw point
// 103, and an outer ring at 1.6 x the jaw — with one fixed list of 94 triangles.
// p0 draws the jaw line in towards the inner line (0.15 x p0), p1 lifts the nine chin
// points towards the guide line (0.15 x p1; 1 / 0.15 puts them on it). Exactly two
// parameters (checked by the renderer); both 0 give target = source.
#include <vector>

#include "reshape/FaceMesh.h"

namespace Orvix {

bool BuildJawLiftMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);

}  // namespace Orvix
