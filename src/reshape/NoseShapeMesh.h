#pragma once
// Nose shape mesh (reshape type 2110): 64 control points over the nose, the bridge between
// the eyes and the cheek strip beside the nose, with 100 fixed triangles. Five controls
// pull points towards the nose axis (C1-C3) or the line across the bridge (C7-C19):
// p0 side width, p1 lower-nose width, p2 bridge width, p3 length, p4 tip gathering. Feet
// on the lines are taken from the source points, so no pull depends on an earlier one
// (except the tip gathering). A degenerate line (its two points equal) pulls nothing.
// At least five parameters (checked by the renderer).
#include <vector>

#include "reshape/FaceMesh.h"

namespace Orvix {

bool BuildNoseShapeMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);

}  // namespace Orvix
