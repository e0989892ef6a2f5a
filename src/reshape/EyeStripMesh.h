#pragma once
// Eye strip meshes: four strips of 3 x 15 points, one above and one below each eye. Each
// strip holds an outer boundary curve (never moves), a lid curve pushed away from the eye
// centre, and the middle line through both eye corners and the centre, stretched towards
// the corners; every curve is the interpolating curve of three control points sampled at
// 15 points. 180 points, 224 fixed strip triangles.
//
//   BuildEyeEnlargeMesh  1300  seven parameters: p0 switch/strength, p1 strength, p2 taper
//                              of the lower-lid push, p3 region size, p4 corner margin,
//                              p5 extra lid margin, p6 weight at the curve ends
//   BuildFaceMesh1311    1311  one parameter (strength x 0.24), weight tables per lid
//   BuildFaceMesh2102    2102  one parameter (strength x 0.25), linear profiles
// A strength at or below 0 gives target = source.
#include <cstdint>
#include <vector>

#include "reshape/FaceMesh.h"

namespace Orvix {

bool BuildEyeEnlargeMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);
bool BuildFaceMesh1311(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);
bool BuildFaceMesh2102(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);

// The strip triangles over `strips` blocks of 3 rows x `columns` points (outer, lid,
// middle), block after block.
std::vector<uint16_t> StripTriangles(int strips, int columns);

}  // namespace Orvix
