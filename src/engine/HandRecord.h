#pragma once
// One hand as the hand tracker delivers it (36 bytes, copied unchanged): rectangle,
// hand score, two words only the tracker uses, gesture bits and gesture score.
#include <cstdint>

namespace Orvix {

enum HandGesture : uint32_t {
    kGestureThumbsUp = 0x800,
    kGesturePalm = 0x1000,
    kGestureHeart = 0x4000,
    kGestureHandLift = 0x8000,
    kGestureFistSalute = 0x20000,
};

struct HandRecord {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    float score = 0.0f;
    uint32_t trackerWords[2] = {0, 0};
    uint32_t gesture = 0;
    float gestureScore = 0.0f;
};
static_assert(sizeof(HandRecord) == 36, "a hand record is 36 bytes");

constexpr int kMaxHands = 10;

}  // namespace Orvix
