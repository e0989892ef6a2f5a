#pragma once
// A hand-driven clock for timers and the input manager (nanoseconds).
#include <atomic>
#include <cstdint>
#include <memory>

#include "engine/FrameTimer.h"

namespace Orvix::Test {

class FakeClock {
public:
    FrameTimer::ClockFn Fn() {
        auto ns = mNs;
        return [ns] { return ns->load(); };
    }
    void SetMs(int64_t ms) { mNs->store(ms * 1000000); }
    void AdvanceMs(double ms) { mNs->fetch_add(static_cast<int64_t>(ms * 1e6)); }

private:
    std::shared_ptr<std::atomic<int64_t>> mNs = std::make_shared<std::atomic<int64_t>>(0);
};

}  // namespace Orvix::Test
