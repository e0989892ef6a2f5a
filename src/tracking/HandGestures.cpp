/*
 * Names the pose of one hand by comparing distances and directions between its landmarks. Each
 * finger's reach from the wrist is turned into a ratio, the thumb is judged by its distance from
 * the index knuckle, and a chain of tests takes the first pose that fits. Lengths are compared
 * with each other or with the palm, so the size of the hand in the picture does not matter, while
 * the angles depend on the picture being upright. No state is kept between calls.
 */
#include "tracking/HandGestures.h"

#include <algorithm>
#include <cmath>

#include "engine/HandRecord.h"

namespace Orvix {
namespace {

constexpr float kStraightRatio = 1.15f;
constexpr float kBentRatio = 1.0f;
constexpr float kPi = 3.14159265f;

struct P {
    float x;
    float y;
};

float Dist(P a, P b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Angle in degrees between the direction a -> b and the picture's up.
float AngleFromUp(P a, P b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    // Swapping the arguments and negating y puts zero at the picture's up, and the absolute value
    // drops the side. A direction of (10, -10) gives 45 degrees, and (0, 10) gives 180.
    return std::fabs(std::atan2(dx, -dy)) * 180.0f / kPi;
}

}  // namespace

GestureResult ClassifyHandGesture(const float* points) {
    GestureResult result;
    if (points == nullptr) return result;
    P p[kHandLandmarkCount];
    for (int k = 0; k < kHandLandmarkCount; ++k) {
        p[k] = {points[2 * k], points[2 * k + 1]};
        if (!std::isfinite(p[k].x) || !std::isfinite(p[k].y)) return result;
    }
    // Wrist to middle knuckle is the unit of length for the thumb tests; a hand collapsed to a
    // point has no scale and gives no gesture.
    const float palm = Dist(p[0], p[9]);
    if (!(palm > 1e-3f)) return result;

    // Per finger (index, middle, ring, pinky): tip-to-wrist over middle-joint-to-wrist.
    float ratio[4];
    int straight = 0;
    int bent = 0;
    for (int f = 0; f < 4; ++f) {
        // Gives knuckles 5, 9, 13 and 17. A tip 180 from the wrist with its middle joint at 130
        // has a ratio of 1.38, straight; a tip at 90 has 0.69, bent.
        const int base = 5 + 4 * f;
        const float joint = Dist(p[0], p[base + 1]);
        // A middle joint on top of the wrist gives 0 instead of a division by zero, and so counts
        // as bent.
        ratio[f] = joint > 1e-3f ? Dist(p[0], p[base + 3]) / joint : 0.0f;
        if (ratio[f] > kStraightRatio) ++straight;
        if (ratio[f] < kBentRatio) ++bent;
    }
    const bool thumbOut = Dist(p[4], p[5]) > Dist(p[3], p[5]) && Dist(p[4], p[5]) > 0.5f * palm;
    const float handFromUp = AngleFromUp(p[0], p[9]);
    const float thumbFromUp = AngleFromUp(p[2], p[4]);
    // The index finger is left out because the heart test judges it by its tip's distance from the
    // thumb.
    const bool middleRingPinkyBent = ratio[1] < kBentRatio && ratio[2] < kBentRatio && ratio[3] < kBentRatio;
    const float tipsApart = Dist(p[4], p[8]) / palm;

    const auto clarity = [](float margin) { return std::min(1.0f, std::max(0.0f, margin)); };
    float minStraight = ratio[0];
    float maxBent = ratio[0];
    for (float r : ratio) {
        minStraight = std::min(minStraight, r);
        maxBent = std::max(maxBent, r);
    }

    // The order decides between overlapping poses: a closed fist whose thumb tip touches the index
    // tip is a heart, since that test comes before the fist. Four straight fingers pointing 50
    // degrees from up fit neither of the first two tests and give no gesture.
    if (straight == 4 && thumbOut && handFromUp < 45.0f) {
        result.gesture = kGesturePalm;
        result.score = clarity((minStraight - 1.0f) / (kStraightRatio - 1.0f) * 0.5f + 0.5f);
    } else if (straight == 4 && std::fabs(handFromUp - 90.0f) < 35.0f) {
        result.gesture = kGestureHandLift;
        result.score = clarity((minStraight - 1.0f) / (kStraightRatio - 1.0f) * 0.5f + 0.5f);
    } else if (middleRingPinkyBent && tipsApart < 0.3f) {
        result.gesture = kGestureHeart;
        // Touching tips score 1, tips 0.15 palm lengths apart 0.75, and the score nears 0.5 at the
        // limit.
        result.score = clarity(1.0f - tipsApart / 0.3f * 0.5f);
    } else if (bent == 4 && thumbOut && thumbFromUp < 45.0f) {
        result.gesture = kGestureThumbsUp;
        result.score = clarity(1.0f - thumbFromUp / 90.0f);
    } else if (bent == 4 && !thumbOut) {
        result.gesture = kGestureFistSalute;
        // The least bent finger sets the score: a largest ratio of 0.9 gives 0.7, and 0.75 or less
        // gives 1.
        result.score = clarity((kBentRatio - maxBent) / kBentRatio * 2.0f + 0.5f);
    }
    return result;
}

}  // namespace Orvix
