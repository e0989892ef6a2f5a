#pragma once
// Jaw stretch meshes and the face-warp point meshes: vertices in concentric rings around
// control points of the jaw line, for the GPU warp and stretch filters (target = source:
// the filter moves the picture) or, for type 2195, moved by the builder itself.
//
//   BuildFaceStretchMesh  stretch path: 11 stretch points (jaw 89, 92, 93, 94, 96, 98, 100,
//                         102, 103, 104, 107; the middle three pushed out by 0.1 from
//                         L48) returned to the caller, rings of radius 1.5 x weight x the
//                         distance to L48; 13 parameters (strength, six weights, six
//                         gains, mirrored to 11); false when no weight is set
//   BuildFaceMesh2195     type 2195: the same vertices, each stretch point moving the
//                         picture half way to L48 x gain x strength at its place, falling
//                         linearly to 0 at its ring radius; 13 parameters, else false
//   BuildFaceWarp2Mesh    warp paths: 25 contour control points (those of type 2199) pulled
//   BuildFaceWarp3Mesh    towards L41 by 2 x weight, returned as from/to pairs; four box
//                         corners (Warp2) or the 46-point ring set (Warp3) per moved point
#include <cstdint>
#include <vector>

#include "nuvik/Matrix4.h"
#include "reshape/FaceMesh.h"

namespace Orvix {

bool BuildFaceStretchMesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params,
                          nuvik::Vector2 stretchPoints[11]);
bool BuildFaceMesh2195(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& params,
                       int32_t width, int32_t height);
bool BuildFaceWarp2Mesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& pullWeights,
                        nuvik::Vector2 from[25], nuvik::Vector2 to[25]);
bool BuildFaceWarp3Mesh(const Reshape::MeshFaceInput* face, Reshape::FaceMesh* mesh, const std::vector<float>& pullWeights,
                        nuvik::Vector2 from[25], nuvik::Vector2 to[25]);

}  // namespace Orvix
