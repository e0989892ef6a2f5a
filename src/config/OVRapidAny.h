#pragma once
// A value handle of the json object model: one pointer to a node, copied by value. It
// never owns (every node belongs to its container; the document owns the tree).
// Conversions read the value text by the rules of the plist model (OVPugiAny.h): ToInt
// atoi, ToInt64 atoll, ToFloat/ToDouble atof, ToBool "atoi != 0" (json true and false
// both read false). An empty handle reads as the empty text.
#include <cstdint>

namespace Orvix {

class OVRapidObject;
class OVRapidDict;
class OVRapidArray;

class OVRapidAny {
public:
    OVRapidAny() = default;
    explicit OVRapidAny(OVRapidObject* object) : mObject(object) {}

    // Points the handle at object (the object stays owned by its container).
    void SetObject(OVRapidObject* object) { mObject = object; }
    void Reset() { mObject = nullptr; }

    const char* GetName() const;
    const char* GetValue() const;
    const char* GetString() const { return GetValue(); }
    OVRapidObject* GetObject() const { return mObject; }
    // The held node as a dictionary or array; null when empty or of another kind.
    OVRapidDict* ToDict() const;
    OVRapidArray* ToArray() const;

    int32_t ToInt() const;
    int64_t ToInt64() const;
    float ToFloat() const;
    double ToDouble() const;
    bool ToBool() const;

private:
    OVRapidObject* mObject = nullptr;
};

}  // namespace Orvix
