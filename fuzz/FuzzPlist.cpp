// Feeds arbitrary bytes to the plist loader (plain or scrambled) and reads every value of
// the tree through the getters and the list parsers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config/FileReader.h"
#include "config/OVPugiPlist.h"
#include "config/ValueListParser.h"
#include "platform/Log.h"

namespace {

void ReadText(const char* text) {
    std::vector<int32_t> ints;
    std::vector<float> floats;
    std::vector<std::string> words;
    // Every group, as a reader of several groups walks them.
    const size_t length = std::strlen(text);
    for (size_t at = 0; at <= length;) {
        const int stop = Orvix::ParseIntList(text + at, &ints);
        if (stop < 0) __builtin_trap();
        at += static_cast<size_t>(stop) + 1;
    }
    Orvix::ParseFloatListFromText(text, &floats);
    Orvix::ParseStringList(text, &words);
    float values[8];
    Orvix::ParseFloatList(text, values, 8);
    float rect[4] = {};
    if (Orvix::ParseRect(text, rect) > 4) __builtin_trap();
}

void Walk(const Orvix::OVPugiAny& value);

void WalkDict(Orvix::OVPugiDict* dict) {
    if (!dict) return;
    ReadText(dict->GetValue());
    for (auto it = dict->Begin(); it != dict->End(); ++it) Walk(it->second);
}

void WalkArray(Orvix::OVPugiArray* array) {
    if (!array) return;
    ReadText(array->GetName());
    ReadText(array->GetValue());
    for (int i = 0; i < array->Count(); ++i) WalkDict(array->At(i));
}

void Walk(const Orvix::OVPugiAny& value) {
    ReadText(value.GetName());
    ReadText(value.GetString());
    (void)value.ToInt();
    (void)value.ToInt64();
    (void)value.ToFloat();
    (void)value.ToDouble();
    (void)value.ToBool();
    (void)value.ToIntVector();
    (void)value.ToFloatVector();
    (void)value.ToStringVector();
    (void)value.ToUShortVector();
    WalkDict(value.ToDict());
    WalkArray(value.ToArray());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Orvix::Log::SetQuiet(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // As a file would arrive: scrambled files are unscrambled first.
    std::unique_ptr<char[]> buffer(new char[size + 1]);
    if (size) std::memcpy(buffer.get(), data, size);
    buffer[size] = '\0';
    size_t length = size;
    Orvix::CheckMarker(buffer.get(), &length);

    Orvix::OVPugiPlist plist;
    if (plist.LoadBuffer(buffer.get(), length)) {
        Orvix::OVPugiArray* root = plist.GetRoot();
        if (!root) __builtin_trap();
        WalkArray(root);
    } else if (plist.GetRoot()) {
        __builtin_trap();  // a failed parse leaves the document empty
    }
    plist.LoadString(buffer.get());
    return 0;
}
