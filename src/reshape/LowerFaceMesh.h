#pragma once
// Lower-face meshes:
//   BuildFaceMesh2400  2400  three rings of 17 points around the lower face (cheek line,
//                            a U-shaped curve past the chin, that curve pushed away from
//                            the nose point 48); only the middle ring moves, 0.1 x p0 of
//                            the way to the inner ring (negative values push it out).
//                            False for an empty parameter list or a degenerate face (the
//                            two upper anchors coincide).
//   BuildFaceMesh2105  2105  lip outline, two rings around it and the mouth centre,
//                            Delaunay over the moved points: p0 draws the outline towards
//                            the mouth centre, p1 shifts the lips towards the nose point
//                            49; both scaled by a head-turn factor. Exactly two parameters.
#include <vector>

#include "reshape/FaceMesh.h"

namespace Orvix {

bool BuildFaceMesh2400(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);
bool BuildFaceMesh2105(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);

// The 2400 triangle table (62 triangles over 51 points).
std::vector<uint16_t> LowerFaceRingTriangles();
// The head-turn factor of 2105: sqrt(min(r, 1 / r)) with r = |L94 - L50| / |L102 - L58|;
// 0 when a distance is 0.
float LipTurnFactor(const float* points);

}  // namespace Orvix
