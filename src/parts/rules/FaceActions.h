#pragma once
// Face actions the face-dance game recognises on a tracked face (GL-free):
//   2  first eye closed:  (L7.y - L5.y) / (L6.x - L4.x) < 0.18
//   3  second eye closed: (L16.y - L14.y) / (L13.x - L15.x) < 0.18
//   10 mouth open: the distance-ratio test with threshold 0.64
//   15 head turned the second way, 16 head turned the first way (the record's flags)
// L is the 77-point landmark array (x, y pairs). A zero denominator counts as "not
// performed".
#include <set>

namespace Orvix {

class SuitFace;

constexpr float kEyeClosedRatio = 0.18f;
constexpr float kMouthOpenRatio = 0.64f;

std::set<int> DetectFaceActions(const float* landmarks, bool firstTurn, bool secondTurn);
// The same for a suit face (head-turn flags from its face record when it has one); empty
// for null, the placeholder face or a face without landmarks.
std::set<int> DetectFaceActions(const SuitFace* face);
// The distance-ratio test of the face model on 77 landmarks.
bool DistanceRatioAbove(const float* landmarks, float threshold);

}  // namespace Orvix
