#pragma once
// Mouth-region meshes of reshape types 1305, 1307, 1308 and 1310: one 74-point mesh over
// the lips and the area between the nose, the cheeks and the jaw (the lips, a ring of 22
// cheek and chin points, a fixed border of 14 blended points, and 8 points of the
// resampled lip curve). The lips are drawn smaller about the mouth centre with the ring
// following partly, the lip contour is reshaped by rigid moving-least-squares steps, and
// the whole mouth block is shifted by the strength p0 along the axis from the lips towards
// the nose point 49 ((L49 - (L62 + L54) / 2) x p0 x 0.15; the ring by 0.73 of that).
// The border (points 52-63, 72, 73) never moves. Triangles: Delaunay of the target points.
//
//   BuildFaceMesh1305, 1308   strong shrink (0.86), lower-lip contour reshaped by MLS
//   BuildFaceMesh1307, 1310   mouth corners moved along L54 -> L49 (1307: forward by
//                             0.143 of it; 1310: back by 0.25) and the lips carried with
//                             them through four MLS steps, mild shrink (0.956)
// Exactly one parameter (checked by the renderer); any sign or size is used as it comes.
// False when the lip curve resamples to fewer than 23 points.
#include <vector>

#include "reshape/FaceMesh.h"

namespace Orvix {

bool BuildFaceMesh1305(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);
bool BuildFaceMesh1307(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);
bool BuildFaceMesh1308(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);
bool BuildFaceMesh1310(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);

// The 74 source points of the mouth-region mesh (false when the lip curve is too short).
bool MouthRegionSource(const float* points, std::vector<nuvik::Vector2>& source);

}  // namespace Orvix
