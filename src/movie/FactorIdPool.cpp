/*
 * Hands out ids from a fixed range using a set of ids in use and a rolling counter, both guarded
 * by one mutex.
 */
#include "movie/FactorIdPool.h"

#include "platform/Log.h"

namespace Orvix {

FactorIdPool& FactorIdPool::Instance() {
    static FactorIdPool sPool;
    return sPool;
}

int32_t FactorIdPool::Acquire() {
    std::lock_guard<std::mutex> lock(mMutex);
    constexpr int32_t kIdCount = kLastId - kFirstId + 1;
    if (static_cast<int32_t>(mInUse.size()) >= kIdCount) {
        OV_LOGE("FactorIdPool::Acquire(): all %d ids are in use", kIdCount);
        return kNoId;
    }
    // The check above leaves at least one id free, so this search ends; starting after the last id
    // delays reuse of one just released.
    do {
        ++mCounter;
        if (mCounter > kLastId) mCounter = kFirstId;
    } while (mInUse.count(mCounter) != 0);
    mInUse.insert(mCounter);
    return mCounter;
}

bool FactorIdPool::Release(int32_t id) {
    std::lock_guard<std::mutex> lock(mMutex);
    return mInUse.erase(id) != 0;
}

size_t FactorIdPool::InUseCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mInUse.size();
}

}  // namespace Orvix
