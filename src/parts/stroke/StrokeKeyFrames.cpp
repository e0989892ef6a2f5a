/*
 * Evaluates a layer's timelines at a given time: colour and width from key lists, and the frame
 * number of a video material. Each timeline is a once part followed by a circle part that repeats,
 * and the time alone selects the part and the position in it. The colour and width entry points
 * share the Play and PlayList templates, with the overloads of EndOf, Zero and Blend supplying
 * what differs by type. No state is held, so the same inputs give the same result in any call
 * order.
 */
#include "parts/stroke/StrokeKeyFrames.h"

#include <cmath>

namespace Orvix {

namespace {

// A list needs two keys to span an interval; a shorter one has length 0, which Play treats as
// absent.
float EndOf(const std::vector<StrokeColorKey>& keys) {
    return keys.size() >= 2 ? static_cast<float>(keys.back().time) : 0.0f;
}
float EndOf(const std::vector<StrokeRangeKey>& keys) {
    return keys.size() >= 2 ? static_cast<float>(keys.back().time) : 0.0f;
}

void Zero(std::array<float, 4>* color) { color->fill(0.0f); }
void Zero(float* range) { *range = 0.0f; }

void Blend(const StrokeColorKey& a, const StrokeColorKey& b, float e, std::array<float, 4>* color) {
    for (int c = 0; c < 4; ++c) (*color)[c] = a.color[c] * (1.0f - e) + b.color[c] * e;
}
void Blend(const StrokeRangeKey& a, const StrokeRangeKey& b, float e, float* range) {
    *range = a.range * (1.0f - e) + b.range * e;
}

// Takes the first interval containing u, both ends included, so at a shared key time the earlier
// interval wins with p = 1. Outside all intervals, for instance before a first key later than 0,
// *value stays as the caller passed it.
template <typename Key, typename Value>
void PlayList(const std::vector<Key>& keys, float u, const StrokeEaseFunction& ease, Value* value) {
    if (keys.size() < 2) return;
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        const float t0 = static_cast<float>(keys[i].time);
        const float t1 = static_cast<float>(keys[i + 1].time);
        if (!(t0 <= u && u <= t1)) continue;
        // Guards the division below. Keys at 0, 0 and 100 reach it at u = 0.
        if (t0 == t1) {
            Zero(value);
            return;
        }
        const float p = (u - t0) / (t1 - t0);
        const float e = ease ? ease(keys[i].easeId, p) : p;
        Blend(keys[i], keys[i + 1], e, value);
        return;
    }
}

// With once ending at 500 and circle at 1000, t = 1700 plays circle at fmod(1200, 1000) = 200.
// Without a once list, t = 0 still takes the first branch and gives zero; circle starts just
// after.
template <typename Key, typename Value>
void Play(const std::vector<Key>& once, const std::vector<Key>& circle, float t,
          const StrokeEaseFunction& ease, Value* value) {
    const float onceEnd = EndOf(once);
    const float circleEnd = EndOf(circle);
    if (t <= onceEnd) {
        if (onceEnd == 0.0f) Zero(value);
        else PlayList(once, t, ease, value);
    } else {
        if (circleEnd == 0.0f) Zero(value);
        else PlayList(circle, std::fmod(t - onceEnd, circleEnd), ease, value);
    }
}

float DurationMs(const StrokeSequenceTiming& s) {
    if (s.frames <= 0 || s.fps <= 0) return 0.0f;
    return static_cast<float>(s.frames) * 1000.0f / static_cast<float>(s.fps);
}

}  // namespace

void PlayColorKeys(const std::vector<StrokeColorKey>& once, const std::vector<StrokeColorKey>& circle,
                   float t, const StrokeEaseFunction& ease, std::array<float, 4>* color) {
    if (color) Play(once, circle, t, ease, color);
}

void PlayRangeKeys(const std::vector<StrokeRangeKey>& once, const std::vector<StrokeRangeKey>& circle,
                   float t, const StrokeEaseFunction& ease, float* range) {
    if (range) Play(once, circle, t, ease, range);
}

StrokeMaterialFrame PickMaterialFrame(const StrokeSequenceTiming& once, const StrokeSequenceTiming& circle,
                                      float t) {
    StrokeMaterialFrame out;
    const float onceDuration = DurationMs(once);
    const float circleDuration = DurationMs(circle);
    if (t <= onceDuration) {
        if (onceDuration == 0.0f) return out;
        out.source = StrokeMaterialFrame::Source::kOnce;
        out.frame = static_cast<int64_t>(static_cast<float>(once.fps) * t / 1000.0f);
    } else {
        if (circleDuration == 0.0f) return out;
        out.source = StrokeMaterialFrame::Source::kCircle;
        out.frame = static_cast<int64_t>(std::fmod(t - onceDuration, circleDuration) *
                                         static_cast<float>(circle.fps) / 1000.0f);
    }
    // The last instant of a sequence would name the frame just past its end.
    const int64_t count = out.source == StrokeMaterialFrame::Source::kOnce ? once.frames : circle.frames;
    // 48 frames at 24 fps last 2000 ms, and t = 2000 computes frame 48, which becomes 47. A
    // non-zero duration implies a positive count, so the result stays within 0 and count - 1.
    if (out.frame >= count) out.frame = count - 1;
    if (out.frame < 0) out.frame = 0;
    return out;
}

}  // namespace Orvix
