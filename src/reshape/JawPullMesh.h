#pragma once
// Jaw pull meshes: three rings of 15 points over the lower face — an inner line on the
// cheeks and under the nose, the jaw line (without jaw points 90, 95, 101, 106) and an
// outer ring pushed away from the nose point 48 — with one fixed list of 58 triangles.
// Only the jaw ring of the target moves, along the line to its inner-ring partner by
// s = p0 x k (s = 1 puts it on the partner; negative values push the jaw out).
//
//   BuildJawPullMesh      1302   jaw ring on the landmarks, outer ring 1.3 x, k = 0.04
//   BuildJawPullWideMesh  1312   jaw ring 1.17 x, outer ring 1.39 x, k = 0.16
// Exactly one parameter (checked by the renderer).
#include <vector>

#include "reshape/FaceMesh.h"

namespace Orvix {

bool BuildJawPullMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);
bool BuildJawPullWideMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);

}  // namespace Orvix
