#pragma once
// Face outline mesh (reshape type 1301): a closed outline of the whole face (an estimated
// top of the head, both sides, the jaw), three rings outside it, one inside and the nose
// point 48: 231 points. The outline and its two nearest outer rings are reshaped by rigid
// moving-least-squares steps driven by 14 control points; p1 chin, p2 sides of the face,
// p3 jaw further up, p4 jaw beside the chin (a control left at 0 takes 0.4 of a
// neighbour's); positive values draw the outline in. A strongly turned head (the lower
// halves differing in area tenfold) reshapes only the larger half. Triangles: bands
// between neighbouring rings and a fan around the centre. Exactly five parameters
// (checked by the renderer; p0 is not read).
#include <cstdint>
#include <vector>

#include "reshape/FaceMesh.h"

namespace Orvix {

bool BuildFaceOutlineMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);

// The mesh's triangles (bands and the centre fan over the 231 points).
std::vector<uint16_t> FaceOutlineTriangles();
// The four controls after the neighbour rule and the factor 1.5: a (chin), b (sides),
// c (upper jaw), d (jaw beside the chin).
void FaceOutlineControls(float p1, float p2, float p3, float p4, float out[4]);

}  // namespace Orvix
