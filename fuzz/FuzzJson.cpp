// Feeds arbitrary bytes to the json loader and reads every value of the tree.
#include <cstddef>
#include <cstdint>

#include "config/OVRapidJson.h"
#include "platform/Log.h"

namespace {

// Declared ahead because values, dictionaries and arrays call one another down the tree.
void Walk(const Orvix::OVRapidAny& value);

void WalkDict(Orvix::OVRapidDict* dict) {
    if (!dict) return;
    (void)dict->GetName();
    for (auto it = dict->Begin(); it != dict->End(); ++it) Walk(it->second);
}

void WalkArray(Orvix::OVRapidArray* array) {
    if (!array) return;
    for (int i = 0; i < array->Count(); ++i) WalkDict(array->At(i));
}

// Every getter runs whatever kind the value has, so mismatched conversions are exercised too.
void Walk(const Orvix::OVRapidAny& value) {
    (void)value.GetName();
    (void)value.GetString();
    (void)value.ToInt();
    (void)value.ToInt64();
    (void)value.ToFloat();
    (void)value.ToDouble();
    (void)value.ToBool();
    // Both calls are made without asking for the kind; a null result ends that branch in the
    // callee.
    WalkDict(value.ToDict());
    WalkArray(value.ToArray());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Orvix::Log::SetQuiet(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Orvix::OVRapidJson json;
    const bool loaded = json.LoadBuffer(reinterpret_cast<const char*>(data), size);
    // A refused buffer must leave no root behind.
    if (!loaded && json.GetRoot()) __builtin_trap();
    // Also runs after a failed load, then with a null root.
    Walk(Orvix::OVRapidAny(json.GetRoot()));
    return 0;
}
