#pragma once
// Lets a test hold a threaded player's decoding: each decode takes one permit and waits
// while none is left. Counts the decodes per frame file.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "support/TimeBounds.h"

namespace Orvix::Test {

class DecodeGate {
public:
    static constexpr long long kUnlimited = 1LL << 40;

    explicit DecodeGate(long long permits = kUnlimited) : mPermits(permits) {}

    void Grant(long long permits) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mPermits += permits;
        }
        mChanged.notify_all();
    }
    void Open() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mPermits = kUnlimited;
        }
        mChanged.notify_all();
    }

    // Called by the decoder before it reads the file.
    void Pass(const std::string& fileName) {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait(lock, [&] { return mPermits > 0; });
        --mPermits;
        ++mDecodes[fileName];
        ++mTotal;
        mChanged.notify_all();
    }

    int Decodes(const std::string& fileName) const {
        std::lock_guard<std::mutex> lock(mMutex);
        auto found = mDecodes.find(fileName);
        return found == mDecodes.end() ? 0 : found->second;
    }
    int Total() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mTotal;
    }

private:
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    long long mPermits;
    int mTotal = 0;
    std::map<std::string, int> mDecodes;
};

// Polls the condition until it holds or kPatience has passed.
inline bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace Orvix::Test
