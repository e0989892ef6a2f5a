#pragma once
// Pose of 3D points from their 2D images, and 2D pose fitting of point sets.
#include "nuvik/Matrix4.h"

namespace nuvik {

// The rotation vector and translation that project the count object points (x, y, z
// triples) onto the image points (x, y pairs) through the 3 x 3 row-major camera matrix
// (no lens distortion). With useGuess the rotation vector and translation passed in
// start the iterative refinement (a tracked face moves little from frame to frame, so
// this is much faster); otherwise the solver starts from scratch. False when count < 4,
// an array is null or the solver fails (the outputs are then left as they were).
bool SolvePnP(int count, const double* objectPoints, const double* imagePoints,
              const double cameraMatrix[9], double rotationVector[3], double translation[3],
              bool useGuess = false);

// Rotation vector (axis times angle in radians) to a row-major 3 x 3 rotation matrix.
void RodriguesV2M(const double rotationVector[3], double rotation[9]);

// Fits a 2D similarity (rotation, uniform scale, translation) taking source points onto
// target points in the least-squares sense, then moves other points by it.
class PosEstimator {
public:
    PosEstimator() = default;
    // False (and the identity kept) for fewer than 2 points, null arrays or coincident
    // source points.
    bool Run(int count, const Vector2* source, const Vector2* target);
    void GetPoints(int count, const Vector2* in, Vector2* out) const;

private:
    double mA = 1.0;  // scale * cos
    double mB = 0.0;  // scale * sin
    double mTx = 0.0;
    double mTy = 0.0;
};

}  // namespace nuvik
