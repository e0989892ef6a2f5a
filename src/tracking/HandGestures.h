#pragma once
// Gesture bits of one hand from its 21 landmarks (x, y in image pixels, y down):
// 0 wrist; thumb 1-4 (1 base ... 4 tip); index 5-8, middle 9-12, ring 13-16, pinky 17-20
// (each: knuckle, middle joint, last joint, tip).
//
// A finger is straight when its tip lies farther from the wrist than its middle joint by
// kStraightRatio, and bent when nearer than kBentRatio times that distance. The thumb is
// out when its tip is farther from the index knuckle than its own middle joint. "Up" is
// the picture's up; the hand's direction is the wrist -> middle-knuckle line.
//  - palm      0x1000: all five fingers straight, the hand pointing up (within 45 deg)
//  - hand lift 0x8000: the four fingers straight, the hand lying sideways (within 35 deg
//                      of horizontal), palm held flat as if carrying something
//  - thumbs-up 0x800:  the four fingers bent, the thumb out and pointing up (within 45 deg)
//  - heart     0x4000: thumb tip and index tip together (closer than 0.3 x palm length),
//                      middle, ring and pinky bent (the finger heart)
//  - fist salute 0x20000: all four fingers bent and the thumb not out (a closed fist)
// Anything else gives 0. At most one bit is set.
#include <cstdint>

namespace Orvix {

constexpr int kHandLandmarkCount = 21;

struct GestureResult {
    uint32_t gesture = 0;
    float score = 0.0f;  // how clearly the pose holds, 0 to 1 (0 when no gesture)
};

GestureResult ClassifyHandGesture(const float* points);

}  // namespace Orvix
