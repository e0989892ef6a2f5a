#pragma once
// Moving-least-squares deformation of points by control-point pairs.

namespace nuvik {

class MLS {
public:
    // Affine moving least squares (Schaefer et al., weights 1 / distance^2): every point
    // moves by the affine map that best takes the source control points to the target
    // control points, weighted by its closeness to each source point; a point on a
    // source control point goes to its target. Points and control points travel as two
    // arrays each, y values first, then x values. With fewer than 3 control points, or
    // collinear ones, the points move by the weighted translation. Output may alias the
    // input. Returns false (and writes nothing) for null arrays or counts below 1.
    static bool MLSD2DpointsDefAffine(const float* pointsY, const float* pointsX, int count,
                                      const float* srcY, const float* srcX, const float* dstY,
                                      const float* dstX, int controlCount, float* outY,
                                      float* outX);
};

}  // namespace nuvik
