#pragma once
// Eye scale meshes: both eyes enlarged about their centres.
//
//   BuildEyeScaleMesh         1101  contour scaled by (w - 1) s + 1 (lid middles w = 1.25,
//                                   corners 1.05), fixed ring at 1.5 x the scaled contour
//   BuildEyeScaleMesh2        1303  (1.25 w - 1) s + 1, ring at 2.0 x
//   BuildEyeRatioEnlargeMesh  1200  uniform scale k = (0.85 - eye widths / jaw length)
//                                   x s x 0.2 (eyes grow when narrower than 0.85 of the
//                                   jaw, shrink when wider), ring of 20 fixed points per eye
// s = p0 when p0 > 0, else 0. Each eye is triangulated by itself (Delaunay). Exactly one
// parameter (checked by the renderer).
#include <vector>

#include "reshape/FaceMesh.h"

namespace Orvix {

bool BuildEyeScaleMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);
bool BuildEyeScaleMesh2(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);
bool BuildEyeRatioEnlargeMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);

}  // namespace Orvix
