#pragma once
// The 3D face model of the head pose: one point (x, y, z, model units; y down, z away
// from the camera) per landmark 0-32 of the 77-point layout, and the landmark lists of
// the two pose solutions.

namespace Orvix {

// Rows not used by either list are zero.
extern const float FaceModel3D[33][3];
extern const int PoseLandmarks19[19];
extern const int PoseLandmarks16[16];

}  // namespace Orvix
