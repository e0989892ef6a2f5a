/*
 * Reads names, texts and numbers out of the node a handle points at. The numeric conversions start
 * from GetValue, whose empty text stands in for a missing node, so they need no null check of
 * their own.
 */
#include "config/OVRapidAny.h"

#include "config/NumberText.h"
#include "config/OVRapidArray.h"
#include "config/OVRapidDict.h"
#include "config/OVRapidObject.h"

namespace Orvix {

const char* OVRapidAny::GetName() const { return mObject ? mObject->GetName() : ""; }

const char* OVRapidAny::GetValue() const { return mObject ? mObject->GetValue() : ""; }

// dynamic_cast turns a null pointer into null, so an empty handle needs no check.
OVRapidDict* OVRapidAny::ToDict() const { return dynamic_cast<OVRapidDict*>(mObject); }

OVRapidArray* OVRapidAny::ToArray() const { return dynamic_cast<OVRapidArray*>(mObject); }

int32_t OVRapidAny::ToInt() const { return TextToInt(GetValue()); }

int64_t OVRapidAny::ToInt64() const { return TextToInt64(GetValue()); }

float OVRapidAny::ToFloat() const { return NarrowToFloat(TextToDouble(GetValue())); }

double OVRapidAny::ToDouble() const { return TextToDouble(GetValue()); }

bool OVRapidAny::ToBool() const { return ToInt() != 0; }

}  // namespace Orvix
