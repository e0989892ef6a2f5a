/*
 * Keeps the process-wide music service in a mutex-guarded slot that is filled on demand.
 */
#include "engine/MMusicManagerService.h"

#include <mutex>

namespace Orvix {

namespace {

struct MusicSlot {
    std::mutex mutex;
    std::shared_ptr<MMusicManagerService> service;
};

MusicSlot& Slot() {
    static MusicSlot sSlot;
    return sSlot;
}

}  // namespace

std::shared_ptr<MMusicManagerService> MMusicManagerService::getInstance() {
    MusicSlot& slot = Slot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    // An empty slot, at first use or after a null SetInstance, gets the base class, whose methods
    // do nothing.
    if (!slot.service) slot.service = std::make_shared<MMusicManagerService>();
    return slot.service;
}

void MMusicManagerService::SetInstance(std::shared_ptr<MMusicManagerService> service) {
    MusicSlot& slot = Slot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    // Callers holding the previous service keep it alive.
    slot.service = std::move(service);
}

}  // namespace Orvix
