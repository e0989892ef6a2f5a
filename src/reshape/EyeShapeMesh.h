#pragma once
// Eye shape mesh (reshape type 2108): around each eye four rings of 20 points (an inner
// ring, the smoothed contour, and two outer rings spaced by the room between the eye and
// the brow, cheek, face side and nose bridge) and the eye centre: 162 points, 280 fixed
// triangles. Five controls act on the inner three rings in this order: size (p0), width
// (p4), height (p1), tilt (p2) and distance between the eyes (p3); the outer ring never
// moves. With six or more values p4 and p5 also give the reference radii of the two eyes
// (pixels). At least five parameters (checked by the renderer).
#include <cstdint>
#include <vector>

#include "reshape/FaceMesh.h"

namespace Orvix {

bool BuildEyeShapeMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params);

std::vector<uint16_t> EyeShapeTriangles();

}  // namespace Orvix
