#pragma once
// Ids for the movie players' wake-up channels, unique while in use.
//
// Acquire hands out the next free id after the last one, counting 10001, 10002, ...
// up to 60000 and wrapping to 10000; ids still in use are passed over. When all 50001
// ids are in use Acquire logs and returns kNoId. Thread-safe.
#include <cstdint>
#include <mutex>
#include <set>

namespace Orvix {

class FactorIdPool {
public:
    static constexpr int32_t kNoId = -1;
    static constexpr int32_t kFirstId = 10000;
    static constexpr int32_t kLastId = 60000;

    FactorIdPool() = default;

    // The process-wide pool, created on first use.
    static FactorIdPool& Instance();

    int32_t Acquire();
    // True when the id was in use (it is free now); false, changing nothing, otherwise.
    bool Release(int32_t id);
    size_t InUseCount() const;

private:
    mutable std::mutex mMutex;
    std::set<int32_t> mInUse;
    int32_t mCounter = kFirstId;
};

}  // namespace Orvix
