/*
 * Reads the text of the node a handle points at and converts it on request. Each text conversion
 * starts from GetValue, a virtual call that lets the node's kind decide which element supplies the
 * text; an empty handle passes on the empty string. Nothing is cached, so each call parses again.
 */
#include "config/OVPugiAny.h"

#include "config/NumberText.h"
#include "config/OVPathHelper.h"
#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "config/OVPugiObject.h"
#include "config/ValueListParser.h"

namespace Orvix {

const char* OVPugiAny::GetName() const { return mObject ? mObject->GetName() : ""; }

const char* OVPugiAny::GetValue() const { return mObject ? mObject->GetValue() : ""; }

OVPugiDict* OVPugiAny::ToDict() const { return dynamic_cast<OVPugiDict*>(mObject); }

OVPugiArray* OVPugiAny::ToArray() const { return dynamic_cast<OVPugiArray*>(mObject); }

int32_t OVPugiAny::ToInt() const { return TextToInt(GetValue()); }

int64_t OVPugiAny::ToInt64() const { return TextToInt64(GetValue()); }

float OVPugiAny::ToFloat() const { return NarrowToFloat(TextToDouble(GetValue())); }

double OVPugiAny::ToDouble() const { return TextToDouble(GetValue()); }

// The fraction is cut before the test: "0.5" reads as 0 and gives false, "2.5" reads as 2 and
// gives true.
bool OVPugiAny::ToBool() const { return ToInt() != 0; }

std::string OVPugiAny::ToPath() const {
    // Null for an empty handle and for a node without an owning document.
    const OVPathHelper* helper = mObject ? mObject->GetPathHelper() : nullptr;
    if (helper) return helper->GetFullPath(GetValue());
    return OVPathHelper().GetFullPath(GetValue());
}

std::vector<int32_t> OVPugiAny::ToIntVector() const {
    std::vector<int32_t> values;
    ParseIntList(GetValue(), &values);
    return values;
}

std::vector<float> OVPugiAny::ToFloatVector() const {
    std::vector<float> values;
    ParseFloatListFromText(GetValue(), &values);
    return values;
}

std::vector<std::string> OVPugiAny::ToStringVector() const {
    std::vector<std::string> values;
    ParseStringList(GetValue(), &values);
    return values;
}

std::vector<uint16_t> OVPugiAny::ToUShortVector() const {
    std::vector<uint16_t> values;
    ParseUShortList(GetValue(), &values);
    return values;
}

}  // namespace Orvix
