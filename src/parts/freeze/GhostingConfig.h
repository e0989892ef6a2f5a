#pragma once
// GhostingConfig: one ghost layer of the freeze ghosting part (MakeupFreezeGhostringPart)
// and the timeline of its sideways offset. The timeline is GL-free.
//
// Keys of a "GhostingConfig" element: "FilterType" int (103 the comic look, any other a
// blend kind), "ORGBA" ints opacity, r, g, b, a on 0..255 (the numbers present; the rest
// keep opacity 1 and white), "AdditionalTexture" image path, "MaxOffset", "MinOffset"
// floats (fractions of the picture width).
//
// Offset timeline at t seconds since the capture, with S, I, K, E the start, init, keep
// and end times, T1 = S + I, T2 = T1 + K and mid = (MaxOffset + MinOffset) / 2:
//   t < S: 0;  S < t < T1: (t - S) / I x mid;
//   T1 < t < T2: swings by `step` a frame between MinOffset and MaxOffset (turning up
//     when at or below MinOffset, down when at or above MaxOffset);
//   t > T2: offset += min(1, (t - T2) / E) x (mid - offset), so it settles on mid;
//   at t = S, T1 or T2 exactly, and after ResetTime, the offset keeps its value.
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "render/SVFilterBase.h"

namespace Orvix {

struct GhostingTimes {
    float startTime = 1.0f;
    float initTime = 1.5f;
    float keepTime = 2.5f;
    float endTime = 1.0f;
};

struct GhostingConfig {
    static constexpr int32_t kComicFilterType = 103;

    GhostingConfig() = default;
    ~GhostingConfig();
    GhostingConfig(const GhostingConfig&) = delete;
    GhostingConfig& operator=(const GhostingConfig&) = delete;
    // The configuration fields of other (not its GL objects).
    void CopyConfiguration(const GhostingConfig& other);
    // Deletes the GL objects (context current).
    void ReleaseGL();

    // One step of the offset timeline at t seconds (resetTime: nothing changes after it).
    void Advance(const GhostingTimes& times, float t, float resetTime);

    int32_t filterType = -1;
    std::string additionalTexture;
    int32_t additionalWidth = 0;
    int32_t additionalHeight = 0;
    float opacity = 1.0f;
    std::array<float, 4> color{1.0f, 1.0f, 1.0f, 1.0f};
    std::unique_ptr<SVFilterBase> filterPass;
    GLuint additionalTextureId = 0;
    int32_t strengthFactor = 1;
    float maxOffset = 0.0f;
    float minOffset = 0.0f;
    float offset = 0.0f;
    bool rising = false;
    float step = 0.01f;
    GLuint ghostTexture = 0;
};

}  // namespace Orvix
