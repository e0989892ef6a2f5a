#pragma once
// Timing of a stroke layer: the key-frame lists of its colour and width and the frame of
// its video material at a time of the before or after timeline. GL-free.
//
// Key-frame lists (colour and width alike): a timeline plays its Once list, then its
// Circle list in a loop. onceEnd is the time of the Once list's last key when it holds at
// least two keys, else 0; circleEnd likewise.
//   t <= onceEnd: onceEnd 0 gives zero (colour 0, 0, 0, 0 or width 0), else the Once
//                 list at t;
//   t >  onceEnd: circleEnd 0 gives zero, else the Circle list at fmod(t - onceEnd,
//                 circleEnd).
// A list at u: the first pair of neighbours i, i + 1 with time(i) <= u <= time(i + 1);
// equal times give zero; otherwise p = (u - time(i)) / (time(i + 1) - time(i)),
// e = ease(easeId of key i, p), value = value(i) (1 - e) + value(i + 1) e. No such pair
// leaves the value unchanged.
//
// Video material: onceDuration = once frame count x 1000 / once fps (0 without a
// decoder), circleDuration likewise; t <= onceDuration shows the Once frame
// trunc(fps x t / 1000) (or the transparent pixel when onceDuration is 0), later the
// Circle frame trunc(fmod(t - onceDuration, circleDuration) x fps / 1000) (or the
// transparent pixel when circleDuration is 0).
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "parts/stroke/StrokeConfigRecord.h"

namespace Orvix {

using StrokeEaseFunction = std::function<float(int32_t easeId, float x)>;

void PlayColorKeys(const std::vector<StrokeColorKey>& once, const std::vector<StrokeColorKey>& circle,
                   float t, const StrokeEaseFunction& ease, std::array<float, 4>* color);
void PlayRangeKeys(const std::vector<StrokeRangeKey>& once, const std::vector<StrokeRangeKey>& circle,
                   float t, const StrokeEaseFunction& ease, float* range);

// One sequence of a video material: its frame count and rate (frames <= 0: none).
struct StrokeSequenceTiming {
    int64_t frames = 0;
    int32_t fps = StrokeVideoMaterial::kDefaultFps;
};

struct StrokeMaterialFrame {
    enum class Source { kTransparent, kOnce, kCircle };
    Source source = Source::kTransparent;
    int64_t frame = 0;
};

StrokeMaterialFrame PickMaterialFrame(const StrokeSequenceTiming& once, const StrokeSequenceTiming& circle,
                                      float t);

}  // namespace Orvix
