/*
 * Counts living scopes in one atomic and, when the count falls from 1 to 0, calls the registered
 * listeners on the thread that ended the last scope.
 */
#include "platform/RoadWork.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace Orvix {
namespace {
std::atomic<int> gRoadWork{0};

struct Listeners {
    std::mutex mutex;
    std::vector<const std::function<void()>*> ended;
};
Listeners& TheListeners() {
    static Listeners* listeners = new Listeners();  // never destroyed: scopes may end at exit
    return *listeners;
}
}  // namespace

RoadWorkScope::RoadWorkScope() { gRoadWork.fetch_add(1, std::memory_order_acq_rel); }

RoadWorkScope::~RoadWorkScope() {
    // fetch_sub returns the count before: of 2 scopes the first to end sees 2 and returns, the
    // last sees 1 and notifies.
    if (gRoadWork.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    Listeners& listeners = TheListeners();
    // Held during the calls, so a listener's destructor waits for them; the mutex is not
    // recursive, so a callback must not register or unregister.
    std::lock_guard<std::mutex> lock(listeners.mutex);
    for (const std::function<void()>* ended : listeners.ended) (*ended)();
}

bool RoadWorkRunning() { return gRoadWork.load(std::memory_order_acquire) > 0; }

RoadWorkListener::RoadWorkListener(std::function<void()> ended) : mEnded(std::move(ended)) {
    Listeners& listeners = TheListeners();
    std::lock_guard<std::mutex> lock(listeners.mutex);
    // The list keeps the member's address, so the destructor must remove it before mEnded goes.
    listeners.ended.push_back(&mEnded);
}

RoadWorkListener::~RoadWorkListener() {
    Listeners& listeners = TheListeners();
    std::lock_guard<std::mutex> lock(listeners.mutex);
    listeners.ended.erase(std::remove(listeners.ended.begin(), listeners.ended.end(), &mEnded), listeners.ended.end());
}

}  // namespace Orvix
