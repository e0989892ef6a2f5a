#pragma once
// Rigid moving-least-squares deformation of points by control-point pairs (Schaefer et
// al., weights 1 / distance^2): every point moves by the rotation and translation that
// best take the source control points to the target control points, weighted by its
// closeness to each source point; a point on a source control point goes to its target.
// Points and control points travel as two arrays each, y values first, then x values.
// With one control point (or control points that fix no rotation) the points move by
// the weighted translation. Output may alias the input. Returns false (and writes
// nothing) for null arrays or counts below 1.
namespace nuvik {

bool MLSD2DpointsDefRigid(const float* pointsY, const float* pointsX, int count, const float* srcY,
                          const float* srcX, const float* dstY, const float* dstX, int controlCount,
                          float* outY, float* outX);

}  // namespace nuvik
