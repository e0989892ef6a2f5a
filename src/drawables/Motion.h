#pragma once
// Motion: moves and scales one Transform2D over time, by interpolating key frames
// (type 0) or by stepping towards waypoints at a constant speed (type 1); repeats
// (loop count 0: one pass, n: n + 1 passes, negative: until stopped) and then calls the
// finish callback.
//
// Key frames are (time in seconds, x, y, z). Type 0: between two keys the value is
// interpolated linearly; two keys at one time take the later key's value; past the last
// key the value is the last key's and that list is done. Type 1: each component moves
// towards the current key by speed x dt per update and takes the key's value when
// within one step; a key reached by all three components moves the index on.
// A key-frame pass that ends inside an update starts the next pass at once (the first
// key applies in the same update), at most once per update and not after a pass that
// took no time.
//
//   Motion motion;
//   motion.SetTarget(&transform);
//   motion.SetType(Motion::kKeyFrames);
//   motion.AddTranslationKey({0, 0, 0, 0});
//   motion.AddTranslationKey({1, 100, 0, 0});
//   motion.Reset();          // starts it
//   motion.Update(0.25f);    // x = 25
#include <functional>
#include <vector>

#include "nuvik/Matrix4.h"

namespace Orvix {

class Transform2D;

struct MotionKey {
    float time = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

class Motion {
public:
    static constexpr int kKeyFrames = 0;
    static constexpr int kSpeeds = 1;
    static constexpr int kTranslationDone = 1;
    static constexpr int kScaleDone = 2;

    Motion() = default;

    // Advances the motion while it runs and has a target.
    void Update(float seconds);
    // Running, time 0, both key indices 0, done bits 0.
    void Reset();
    void Stop() { mRunning = false; }

    void SetTarget(Transform2D* target) { mTarget = target; }
    Transform2D* Target() const { return mTarget; }
    void SetType(int type) { mType = type; }
    int Type() const { return mType; }
    void AddTranslationKey(const MotionKey& key) { mTranslationKeys.push_back(key); }
    void AddScaleKey(const MotionKey& key) { mScaleKeys.push_back(key); }
    void ClearKeys() {
        mTranslationKeys.clear();
        mScaleKeys.clear();
    }
    const std::vector<MotionKey>& TranslationKeys() const { return mTranslationKeys; }
    const std::vector<MotionKey>& ScaleKeys() const { return mScaleKeys; }
    void SetTranslationSpeed(const nuvik::Vector3& speed) { mTranslationSpeed = speed; }
    void SetScaleSpeed(const nuvik::Vector3& speed) { mScaleSpeed = speed; }
    const nuvik::Vector3& TranslationSpeed() const { return mTranslationSpeed; }
    const nuvik::Vector3& ScaleSpeed() const { return mScaleSpeed; }
    void SetLoopCount(int count) { mLoopCount = count; }
    int LoopCount() const { return mLoopCount; }
    void SetFinishCallback(std::function<void()> callback) { mFinish = std::move(callback); }

    bool Running() const { return mRunning; }
    float Time() const { return mTime; }
    int PassesCompleted() const { return mPassesCompleted; }
    int DoneBits() const { return mDoneBits; }

private:
    // One channel (translation or scale) of a pass; true when the value changed.
    bool Advance(const std::vector<MotionKey>& keys, const nuvik::Vector3& speed, float dt,
                 int doneBit, size_t* index, nuvik::Vector3* value);

    int mType = -1;
    Transform2D* mTarget = nullptr;
    std::vector<MotionKey> mTranslationKeys;
    std::vector<MotionKey> mScaleKeys;
    nuvik::Vector3 mScaleSpeed;
    nuvik::Vector3 mTranslationSpeed;
    float mTime = 0.0f;
    size_t mTranslationIndex = 0;
    size_t mScaleIndex = 0;
    bool mRunning = false;
    int mLoopCount = 0;
    int mPassesCompleted = 0;
    int mDoneBits = 0;
    std::function<void()> mFinish;
};

}  // namespace Orvix
