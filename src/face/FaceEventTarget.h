#pragma once
// What a face condition fires. The effect parts of the engine implement it; a Face
// record keeps a list of (trigger word, target, state) bindings and, when a bound
// condition begins, marks the event as arrived and calls OnEvent with the binding's
// trigger word. Keeping this interface here lets the face model stay below the engine.
#include <cstdint>

namespace Orvix {

// Trigger word: the high 16 bits are the event id, the low 16 bits the mode
// (0 hidden until triggered, 1 shown until triggered).
inline uint32_t TriggerEventId(uint32_t word) { return word >> 16; }
inline uint32_t TriggerMode(uint32_t word) { return word & 0xffffu; }
inline uint32_t MakeTriggerWord(uint32_t eventId, uint32_t mode) {
    return (eventId << 16) | (mode & 0xffffu);
}

class FaceEventTarget {
public:
    virtual ~FaceEventTarget() = default;
    // Sets the per-frame event-arrived flag (1 before a dispatch, 0 to clear).
    virtual void SetEventArrived(int arrived) = 0;
    // The trigger logic of the target for one event carrying the given trigger word.
    virtual void OnEvent(uint32_t triggerWord) = 0;
};

}  // namespace Orvix
