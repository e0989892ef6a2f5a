/*
 * Turns landmark distances and head-turn flags into the set of action codes a face performs at
 * that moment. The face overload unpacks a SuitFace and passes its landmarks on to the array
 * overload; no state is kept between calls, and several codes can be present together.
 */
#include "parts/rules/FaceActions.h"

#include <algorithm>
#include <cmath>

#include "engine/FaceRecordAdapter.h"

namespace Orvix {

namespace {

float Dist(const float* l, int a, int b) {
    return std::hypot(l[2 * a] - l[2 * b], l[2 * a + 1] - l[2 * b + 1]);
}

// A negative quotient also counts as below the limit.
bool RatioBelow(float num, float den, float limit) { return den != 0.0f && num / den < limit; }

}  // namespace

// With d1 = d2 = 30 and d4 = 90, m is min(30, 20) = 20, so d3 = 15 gives 0.75 and passes a
// threshold of 0.64.
bool DistanceRatioAbove(const float* l, float threshold) {
    const float d1 = Dist(l, 40, 23), d2 = Dist(l, 25, 43), d3 = Dist(l, 43, 40), d4 = Dist(l, 24, 22);
    const float m = std::min((d1 + d2) * 0.5f, d4 / 4.5f);
    return m > 0.0f && d3 / m > threshold;
}

std::set<int> DetectFaceActions(const float* l, bool firstTurn, bool secondTurn) {
    std::set<int> actions;
    if (!l) return actions;
    if (RatioBelow(l[2 * 7 + 1] - l[2 * 5 + 1], l[2 * 6] - l[2 * 4], kEyeClosedRatio)) actions.insert(2);
    if (RatioBelow(l[2 * 16 + 1] - l[2 * 14 + 1], l[2 * 13] - l[2 * 15], kEyeClosedRatio)) actions.insert(3);
    if (DistanceRatioAbove(l, kMouthOpenRatio)) actions.insert(10);
    if (secondTurn) actions.insert(15);
    if (firstTurn) actions.insert(16);
    return actions;
}

std::set<int> DetectFaceActions(const SuitFace* face) {
    if (!face || face->IsNoFace() || !face->Landmarks()) return {};
    bool first = false, second = false;
    // Only this adapter carries the turn flags; other faces keep both false and can still report
    // eyes and mouth.
    if (const auto* adapter = dynamic_cast<const FaceRecordAdapter*>(face)) {
        if (const Face* record = adapter->Record()) {
            first = record->TurnA();
            second = record->TurnB();
        }
    }
    return DetectFaceActions(face->Landmarks(), first, second);
}

}  // namespace Orvix
