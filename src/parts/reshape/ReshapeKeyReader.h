#pragma once
// Readers of the reshape parts' number keys, which read a value as the part keys always
// have been: the leading number of the text, converted to an integer (C atoi: blanks,
// sign, digits) or a float (C atof on a decimal number: digits, fraction, exponent), and
// 0 when the text starts with no number. A list is one text whose items are separated by
// ',', ';' or blanks; each item is read the same way, so an odd item keeps its place
// ("1, x, 3" gives 1, 0, 3) and an empty text is an empty list. Every value is stored.
//
// Text that the reading leaves out ("1104.0" read as the integer 1104 drops ".0"; "3px"
// drops "px"; "slim" is no number) is logged as a warning naming the part, its material
// file, the key, the text and the value used:
//   MakeupFaceliftPart::ReadConfig(): <file>: key "FacemeshType": "1104.5" read as 1104
//   (".5" dropped)
#include <cstdint>
#include <string>
#include <vector>

namespace Orvix {

class OVPugiAny;

class ReshapeKeyReader {
public:
    // owner: the part's class, for the messages; file: the material file it was read from
    // (MakeupPart::ConfigFile()).
    ReshapeKeyReader(const char* owner, const std::string& file);

    void ReadInt(const char* key, const OVPugiAny& value, int32_t* out) const;
    void ReadFloat(const char* key, const OVPugiAny& value, float* out) const;
    void ReadIntList(const char* key, const OVPugiAny& value, std::vector<int32_t>* out) const;
    void ReadFloatList(const char* key, const OVPugiAny& value, std::vector<float>* out) const;

private:
    void LogDropped(const char* key, const std::string& what) const;

    std::string mOwner;
    std::string mFile;
};

}  // namespace Orvix
