/*
 * Wraps HandTracker in plain functions that return status codes. Create loads the models and
 * registers the new object's address; the track and frame-shown calls look the address up before
 * they use it, and destroy takes it out again before freeing. The registry's mutex is not held
 * while a tracker works.
 */
#include "tracking/HtMobile.h"

#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/Log.h"
#include "tracking/HandTracker.h"

namespace {

// A handle is the address of one of these. Live handles are registered, so a stale or
// foreign handle is refused instead of being used.
struct HandHandle {
    Orvix::HandTracker tracker;
};

std::mutex sHandlesMutex;
std::set<const void*>& LiveHandles() {
    static std::set<const void*> sHandles;
    return sHandles;
}

// Compares the address only, without reading through it. The lock ends with the lookup, so a
// handle must not be destroyed while another call uses it.
HandHandle* Live(ht_handle_t handle) {
    std::lock_guard<std::mutex> lock(sHandlesMutex);
    return LiveHandles().count(handle) != 0 ? static_cast<HandHandle*>(handle) : nullptr;
}

}  // namespace

int ht_mobile_tracker_hand_create(const char* modelPath, unsigned int config, ht_handle_t* handle) {
    if (handle == nullptr) return HT_E_INVALID_ARGUMENT;
    *handle = nullptr;
    if (modelPath == nullptr || config != 0) {
        OV_LOGE("ht_mobile_tracker_hand_create(): no model folder or unknown configuration %u", config);
        return HT_E_INVALID_ARGUMENT;
    }
    auto created = std::make_unique<HandHandle>();
    if (!created->tracker.Load(modelPath, "ht_mobile_tracker_hand_create()")) return HT_E_MODEL;
    std::lock_guard<std::mutex> lock(sHandlesMutex);
    *handle = created.release();
    LiveHandles().insert(*handle);
    return HT_OK;
}

int ht_mobile_tracker_hand_track(ht_handle_t handle, const uint8_t* image, int pixelFormat, int width, int height,
                                 int stride, int orientation, Orvix::HandRecord** results, int* count) {
    // Cleared before the checks, so the error returns below leave no old pointer or count behind.
    if (results != nullptr) *results = nullptr;
    if (count != nullptr) *count = 0;
    HandHandle* h = Live(handle);
    if (h == nullptr) return HT_E_HANDLE;
    // The upper limits come before the stride test: width x 4 is then at most 65536 and cannot
    // overflow.
    if (results == nullptr || count == nullptr || image == nullptr || width <= 0 || height <= 0 ||
        width > 16384 || height > 16384 || stride < width * 4 || orientation != 0) {
        return HT_E_INVALID_ARGUMENT;
    }
    if (pixelFormat != HT_PIX_FMT_RGBA8888) return HT_E_PIXEL_FORMAT;
    const std::vector<Orvix::HandRecord>& records = h->tracker.Track(image, width, height, stride);
    *count = static_cast<int>(records.size());
    *results = records.empty() ? nullptr : const_cast<Orvix::HandRecord*>(records.data());
    return HT_OK;
}

int ht_mobile_tracker_frame_shown(ht_handle_t handle) {
    HandHandle* h = Live(handle);
    if (h == nullptr) return HT_E_HANDLE;
    h->tracker.FrameShown();
    return HT_OK;
}

int ht_mobile_tracker_hand_destroy(ht_handle_t handle) {
    if (handle == nullptr) return HT_OK;
    {
        std::lock_guard<std::mutex> lock(sHandlesMutex);
        // Only the call that erases the entry goes on to delete, outside the lock because the
        // destructor may wait for a running search.
        if (LiveHandles().erase(handle) == 0) return HT_E_HANDLE;
    }
    delete static_cast<HandHandle*>(handle);
    return HT_OK;
}
