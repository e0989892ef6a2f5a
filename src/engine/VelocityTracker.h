#pragma once
// Velocity of a moving finger from its last ten samples.
#include <array>
#include <cstdint>

namespace Orvix {

class VelocityTracker {
public:
    static constexpr int kCapacity = 10;

    void Reset(int32_t timeMs, float x, float y);
    void AddSample(int32_t timeMs, float x, float y);
    // Mean movement per mean sample interval, in pixels per second; 0 with no samples
    // or a mean interval of 0 ms.
    float VelocityX() const { return Velocity(mDx); }
    float VelocityY() const { return Velocity(mDy); }

    float LastDx() const { return mLastDx; }
    float LastDy() const { return mLastDy; }
    int32_t LastTimeMs() const { return mLastTimeMs; }
    int32_t SampleCount() const { return mCount; }

private:
    float Velocity(const std::array<float, kCapacity>& deltas) const;

    float mLastX = 0.0f;
    float mLastY = 0.0f;
    float mLastDx = 0.0f;
    float mLastDy = 0.0f;
    int32_t mLastTimeMs = 0;
    int32_t mCount = 0;
    std::array<float, kCapacity> mDx{};
    std::array<float, kCapacity> mDy{};
    std::array<int32_t, kCapacity> mDt{};
};

}  // namespace Orvix
