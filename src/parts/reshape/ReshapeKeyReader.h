#pragma once
// Strict readers of the reshape parts' material keys: a value that is not a number (or a
// list with an item that is not one) is logged as "<Owner>::ReadConfig(): <file>: key
// "<key>": malformed value "<text>" (default kept)" and the field keeps its value.
// List items are separated by ',', ';' or blanks; an empty text is an empty list.
#include <cstdint>
#include <string>
#include <vector>

namespace Orvix {

class OVPugiAny;
class OVPugiDict;

class ReshapeKeyReader {
public:
    ReshapeKeyReader(const char* owner, const OVPugiDict& dict);

    bool ReadInt(const char* key, const OVPugiAny& value, int32_t* out) const;
    bool ReadFloat(const char* key, const OVPugiAny& value, float* out) const;
    bool ReadIntList(const char* key, const OVPugiAny& value, std::vector<int32_t>* out) const;
    bool ReadFloatList(const char* key, const OVPugiAny& value, std::vector<float>* out) const;

private:
    void LogMalformed(const char* key, const char* text) const;

    std::string mOwner;
    std::string mFile;
};

}  // namespace Orvix
