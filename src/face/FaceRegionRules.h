#pragma once
// The region rules that fill the dense face from landmarks. Each rule writes a fixed
// number of consecutive dense points from `start` and returns the next index. Lk below
// is landmark k (a float pair at landmarks[2k]); Dk is dense point k.
#include "face/DenseFace.h"

namespace Orvix {

// n points along the Lagrange curve through the control points (first and last
// included), in the frame of the chord from the first to the last control point.
void ResampleLagrangeCurve(const FacePoint* control, int controlCount, FacePoint* out, int n);

bool IsMouthOpen77(const float* landmarks);
bool IsMouthOpen106(const float* landmarks);

int FitNose106(const float* landmarks, int start, FacePoint* dense);
int FitNose77(const float* landmarks, int start, FacePoint* dense);
int FitLips106(const float* landmarks, int start, FacePoint* dense);
int FitLips77(const float* landmarks, int start, FacePoint* dense);
int FitForeheadLine(const float* landmarks, int start, FacePoint* dense);
int FitLeftCheek(const float* landmarks, int start, FacePoint* dense);
int FitRightCheek(const float* landmarks, int start, FacePoint* dense);
int FitNoseMouthRing(const float* landmarks, int start, FacePoint* dense);
int FitForeheadGrid(int start, FacePoint* dense);
int ExpandOutlines(int start, FacePoint* dense);
int FitChin(int start, FacePoint* dense);

// The forehead arc D80-D88 from the inner-eye midpoint M, the chin and the temples.
// The top is chin + (M - chin) scaled by 2 along the eye line and by 9/5 across it
// (eyeAxis runs from the left to the right eye), so the arc turns with the face.
void FitForeheadArc(const FacePoint& m, const FacePoint& chin, const FacePoint& leftTemple,
                    const FacePoint& rightTemple, const FacePoint& eyeAxis, FacePoint* dense);

}  // namespace Orvix
