#pragma once
// Events queued by the input manager: touches from the host and part messages.
#include <cstdint>

namespace Orvix {

enum InputEventType : int32_t {
    kTouchBegin = 0,
    kTouchMove = 1,
    kTouchEnd = 2,
    kPartMessage = 3,
};

class Event {
public:
    Event(int32_t type, int32_t timeMs) : mType(type), mTimeMs(timeMs) {}
    virtual ~Event() = default;
    int32_t Type() const { return mType; }
    int32_t TimeMs() const { return mTimeMs; }

private:
    int32_t mType;
    int32_t mTimeMs;
};

// A finger going down, moving or lifting, in the space where the host posted it.
class TouchEvent : public Event {
public:
    TouchEvent(int32_t type, int32_t timeMs, int32_t fingerId, float x, float y)
        : Event(type, timeMs), mFingerId(fingerId), mX(x), mY(y) {}
    int32_t FingerId() const { return mFingerId; }
    float X() const { return mX; }
    float Y() const { return mY; }

private:
    int32_t mFingerId;
    float mX;
    float mY;
};

// A message code from a part or the host (recording start 4, stop 5, ...).
class PartMsgEvent : public Event {
public:
    PartMsgEvent(int32_t timeMs, int32_t code) : Event(kPartMessage, timeMs), mCode(code) {}
    int32_t Code() const { return mCode; }

private:
    int32_t mCode;
};

}  // namespace Orvix
