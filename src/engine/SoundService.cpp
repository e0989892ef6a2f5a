/*
 * Hands out one shared sound service from a mutex-guarded slot, creating the default on first
 * request. Installing a null service makes the next request create a fresh default; earlier
 * holders keep theirs alive.
 */
#include "engine/SoundService.h"

#include <mutex>

namespace Orvix {

namespace {

struct SoundSlot {
    std::mutex mutex;
    std::shared_ptr<SoundService> service;
};

SoundSlot& Slot() {
    static SoundSlot sSlot;
    return sSlot;
}

}  // namespace

std::shared_ptr<SoundService> SoundService::getInstance() {
    SoundSlot& slot = Slot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (!slot.service) slot.service = std::make_shared<SoundService>();
    return slot.service;
}

void SoundService::SetInstance(std::shared_ptr<SoundService> service) {
    SoundSlot& slot = Slot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.service = std::move(service);
}

}  // namespace Orvix
