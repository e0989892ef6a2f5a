#pragma once
// Contour scale meshes: the 23-point face contour (dense 83, 84, the jaw 89..107, 88, 87)
// scaled about the nose point 48 by a per-point weight and the strength p0, smoothed,
// and wrapped in two fixed rings (1.25 x the scaled contour, 0.8 x the unscaled one) so
// that the warp stays in a band around the contour.
//
//   BuildContourSlimMesh      1104        whole contour drawn in (most, 6 %, beside the jaw)
//   BuildJawAngleWidenMesh    1105        jaw angles pushed out (strength at least 1)
//   BuildJawWidenChinMesh     1106, 2103  as 1105, and the chin drawn in by 3-4 %
//   BuildLowerJawNarrowMesh   1304        lower jaw narrowed, jaw angles pushed out a little
//   BuildFaceMesh1306         1306        whole contour drawn in (6 % beside the chin)
//   BuildFaceMesh1309         1309        upper jaw pushed out (up to 10 %), chin drawn in
//
// Types other than 1104 correct one half's weights for a turned head (the half chosen by
// comparing two triangle areas about the nose). Mesh: 3n points (n = smoothed contour
// length), only ring 0 differs between source and target; Delaunay triangles of the
// source points with the nose centre inserted as an extra point, so the middle of the
// face is left out. Each takes exactly one parameter (checked by the renderer).
#include <vector>

#include "reshape/FaceMesh.h"

namespace Orvix {

bool BuildContourSlimMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);
bool BuildJawAngleWidenMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);
bool BuildJawWidenChinMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);
bool BuildLowerJawNarrowMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);
bool BuildFaceMesh1306(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);
bool BuildFaceMesh1309(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);

// The contour's dense indices (23) and each builder's weight table (23), for tests.
const int* ContourScaleIndices();
const float* ContourScaleWeights(int reshapeType);

}  // namespace Orvix
