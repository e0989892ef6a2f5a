#pragma once
// A value handle of the plist object model: one pointer to a node, copied by value.
//
// Handles never own: every node belongs to its container, and the document owns the
// whole tree. A handle is valid until its document is cleared, reloaded or destroyed.
//
// Conversions read the value text (the held node's GetValue) by the C rules, in the "C"
// locale, and never fail: ToInt is atoi (saturating at the int32 range), ToInt64 atoll,
// ToFloat/ToDouble atof, ToBool "atoi != 0" (so "1", "-1" are true; "0", "true", "yes"
// and "" are false: an XML <true/> element reads false). An empty handle reads as the
// empty text.
#include <cstdint>
#include <string>
#include <vector>

namespace Orvix {

class OVPugiObject;
class OVPugiDict;
class OVPugiArray;

class OVPugiAny {
public:
    OVPugiAny() = default;
    explicit OVPugiAny(OVPugiObject* object) : mObject(object) {}

    // Points the handle at object (the object stays owned by its container).
    void SetObject(OVPugiObject* object) { mObject = object; }
    // Empties the handle.
    void Reset() { mObject = nullptr; }

    const char* GetName() const;
    const char* GetValue() const;
    const char* GetString() const { return GetValue(); }
    OVPugiObject* GetObject() const { return mObject; }
    // The held node as a dictionary or array; null when empty or of another kind.
    OVPugiDict* ToDict() const;
    OVPugiArray* ToArray() const;

    int32_t ToInt() const;
    int64_t ToInt64() const;
    float ToFloat() const;
    double ToDouble() const;
    bool ToBool() const;
    // The value text resolved by the owning document's OVPathHelper (a default helper,
    // giving "res/" + text, when the node has no document).
    std::string ToPath() const;

    // The first group of the value text read by the list parsers (ValueListParser.h).
    std::vector<int32_t> ToIntVector() const;
    std::vector<float> ToFloatVector() const;
    std::vector<std::string> ToStringVector() const;
    std::vector<uint16_t> ToUShortVector() const;

private:
    OVPugiObject* mObject = nullptr;
};

}  // namespace Orvix
