/*
 * Keeps the settings, GL objects and moving offset of one ghosting effect. Advance takes the
 * offset from 0 to the middle of its range, swings it between the limits, then draws it back to
 * the middle.
 */
#include "parts/freeze/GhostingConfig.h"

#include "render/SVFilterBase.h"

namespace Orvix {

GhostingConfig::~GhostingConfig() = default;

void GhostingConfig::CopyConfiguration(const GhostingConfig& other) {
    filterType = other.filterType;
    additionalTexture = other.additionalTexture;
    opacity = other.opacity;
    color = other.color;
    strengthFactor = other.strengthFactor;
    maxOffset = other.maxOffset;
    minOffset = other.minOffset;
    step = other.step;
    rising = minOffset >= 0.0f;
}

void GhostingConfig::ReleaseGL() {
    if (additionalTextureId) glDeleteTextures(1, &additionalTextureId);
    if (ghostTexture) glDeleteTextures(1, &ghostTexture);
    // The ids are zeroed so that a second call deletes nothing.
    additionalTextureId = 0;
    ghostTexture = 0;
    additionalWidth = additionalHeight = 0;
    filterPass.reset();
}

void GhostingConfig::Advance(const GhostingTimes& times, float t, float resetTime) {
    if (t > resetTime) return;
    const float s = times.startTime;
    const float t1 = s + times.initTime;
    const float t2 = t1 + times.keepTime;
    const float mid = (maxOffset + minOffset) * 0.5f;
    if (t < s) {
        offset = 0.0f;
    } else if (s < t && t < t1) {
        // With limits 0 and 0.2, mid is 0.1, so halfway through initTime the offset is 0.05.
        offset = times.initTime > 0.0f ? (t - s) / times.initTime * mid : mid;
    } else if (t1 < t && t < t2) {
        // The direction turns only once a limit is reached or passed, so the offset can overshoot
        // it by part of a step.
        if (minOffset >= offset) rising = true;
        else if (offset >= maxOffset) rising = false;
        offset += rising ? step : -step;
    } else if (t > t2) {
        float fraction = times.endTime > 0.0f ? (t - t2) / times.endTime : 1.0f;
        if (fraction > 1.0f) fraction = 1.0f;
        if (fraction < 0.0f) fraction = 0.0f;
        // Starts from the current offset, not the one held at t2, so the pull toward mid compounds
        // from call to call.
        offset = offset + fraction * (mid - offset);
    }
}

}  // namespace Orvix
