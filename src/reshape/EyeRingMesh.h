#pragma once
// Eye-ring meshes: per eye a 20-point contour ring (upper lid from the outer corner, then
// the lower lid), the eye centre, and two rings further out (spacing 0.41 x the first
// eye's outer-corner distance, the same for both eyes); 122 points and 200 fixed
// triangles, no triangle joining the two eyes. Ring 2 and the centres never move.
//
//   BuildEyeHeightenMesh       1100  lids opened along each eye's own axis (2 x p0 x weight)
//   BuildEyeCornerRaiseMesh    1102  outer corners raised (1.8 x p0 x weight)
//   BuildEyeCornerRaiseMesh2   2106  outer corners raised (p0 x weight, stronger table)
//   BuildEyeCornerLowerMesh    1103  outer corners lowered (1.8 x p0 x weight)
//   BuildEyeCornerLowerMesh2   2107  outer corners lowered (p0 x weight, stronger table)
// p0 <= 0 gives target = source. Exactly one parameter (checked by the renderer).
#include <cstdint>
#include <vector>

#include "reshape/FaceMesh.h"

namespace Orvix {

bool BuildEyeHeightenMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);
bool BuildEyeCornerRaiseMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);
bool BuildEyeCornerRaiseMesh2(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);
bool BuildEyeCornerLowerMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);
bool BuildEyeCornerLowerMesh2(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);

// The 600 indices of the eye-ring mesh (200 triangles over the 122 points).
const std::vector<uint16_t>& EyeRingTriangles();

}  // namespace Orvix
