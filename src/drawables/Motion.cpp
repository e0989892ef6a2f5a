/*
 * Drives a transform's position and scale through two key lists. Update adds the time, runs
 * Advance for each channel and writes back what changed; once both done bits are set it ends the
 * motion or resets it for the next pass. A channel that finishes early is left alone until the
 * other is done. A new Motion is not running, so Reset has to be called first.
 */
#include "drawables/Motion.h"

#include <climits>
#include <cmath>

#include "drawables/Transform2D.h"
#include "platform/Log.h"

namespace Orvix {

namespace {

constexpr float kArriveEpsilon = 1e-7f;

nuvik::Vector3 KeyValue(const MotionKey& key) { return nuvik::Vector3(key.x, key.y, key.z); }

// Moves value one step towards target; true when it has arrived.
bool StepTowards(float target, float step, float* value) {
    const float distance = target - *value;
    // The last step is cut short to avoid overshooting: with target 1 and step 0.4 the value goes
    // 0, 0.4, 0.8, 1. A component with speed 0 that is away from its waypoint never arrives and
    // holds up its channel.
    if (std::fabs(distance) <= step || std::fabs(distance) <= kArriveEpsilon) {
        *value = target;
        return true;
    }
    *value += distance > 0.0f ? step : -step;
    return false;
}

}  // namespace

// Leaves mPassesCompleted alone, because Update calls this between passes and compares that count
// with the loop count.
void Motion::Reset() {
    mRunning = true;
    mTime = 0.0f;
    mTranslationIndex = 0;
    mScaleIndex = 0;
    mDoneBits = 0;
}

bool Motion::Advance(const std::vector<MotionKey>& keys, const nuvik::Vector3& speed, float dt,
                     int doneBit, size_t* index, nuvik::Vector3* value) {
    if (keys.empty()) {
        // An empty list counts as done, so a motion with keys for only one channel can still end.
        mDoneBits |= doneBit;
        return false;
    }
    if (mDoneBits & doneBit) return false;
    if (mType == kKeyFrames) {
        while (*index + 1 < keys.size() && keys[*index + 1].time <= mTime) ++*index;
        if (*index + 1 >= keys.size()) {
            *value = KeyValue(keys.back());
            mDoneBits |= doneBit;
            return true;
        }
        const MotionKey& from = keys[*index];
        const MotionKey& to = keys[*index + 1];
        const float span = to.time - from.time;
        // Avoids a division by zero when the first two keys share a time that is still ahead.
        if (span == 0.0f) {
            *value = KeyValue(to);
            return true;
        }
        // Keys at 1 s (x 10) and 3 s (x 30), time 1.5: f = 0.25, x = 15.
        const float f = (mTime - from.time) / span;
        *value = nuvik::Vector3(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f,
                                from.z + (to.z - from.z) * f);
        return true;
    }
    // Speeds: step towards the waypoint at the current index.
    const MotionKey& waypoint = keys[*index];
    const bool arrivedX = StepTowards(waypoint.x, speed.x * dt, &value->x);
    const bool arrivedY = StepTowards(waypoint.y, speed.y * dt, &value->y);
    const bool arrivedZ = StepTowards(waypoint.z, speed.z * dt, &value->z);
    if (arrivedX && arrivedY && arrivedZ) {
        ++*index;
        // The index is now past the end; the done bit keeps Advance from reading keys[*index]
        // until Reset.
        if (*index >= keys.size()) mDoneBits |= doneBit;
    }
    return true;
}

void Motion::Update(float seconds) {
    float dt = seconds;
    bool rerunAllowed = true;
    while (mRunning && mTarget) {
        if (mType != kKeyFrames && mType != kSpeeds) {
            OV_LOGE("invalid motion type");
            return;
        }
        mTime += dt;
        nuvik::Vector3 position = mTarget->Position();
        if (Advance(mTranslationKeys, mTranslationSpeed, dt, kTranslationDone, &mTranslationIndex,
                    &position)) {
            mTarget->SetPosition(position);
        }
        nuvik::Vector3 scale = mTarget->Scale();
        if (Advance(mScaleKeys, mScaleSpeed, dt, kScaleDone, &mScaleIndex, &scale)) {
            mTarget->SetScale(scale);
        }
        if ((mDoneBits & (kTranslationDone | kScaleDone)) != (kTranslationDone | kScaleDone)) return;
        // With loop count 2 this is reached with 0, 1 and 2 completed passes and ends the motion
        // on the third pass.
        if (mLoopCount >= 0 && mPassesCompleted >= mLoopCount) {
            // Cleared before the callback, so a Reset made inside it can start the motion again.
            mRunning = false;
            if (mFinish) mFinish();
            return;
        }
        const bool passTookTime = mTime > 0.0f;
        if (mPassesCompleted < INT_MAX) ++mPassesCompleted;
        Reset();
        if (mType == kSpeeds) return;
        // A key-frame pass starts again at once so its first key applies now, but only
        // once per update and only after a pass that took time (else it never ends).
        if (!rerunAllowed || !passTookTime) return;
        rerunAllowed = false;
        // The next pass begins at time 0; any time beyond the last key is dropped.
        dt = 0.0f;
    }
}

}  // namespace Orvix
