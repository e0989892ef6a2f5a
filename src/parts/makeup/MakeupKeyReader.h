#pragma once
// Key readers shared by the makeup and filter part kinds.
//
// Each reader converts a value like the plist model does (atoi / atof; lists are the
// ','-separated fields of the first ';'-group, config/ValueListParser.h) and, when the text is not what the key takes (not a whole
// number, not a number, a list entry that is not a number), logs once naming the
// material file, the part and the key: "<Part>::ReadConfig(): <file>: "<Key>" = "<text>"
// is not <kind>; read as <value>". The converted value is still returned, so a material
// keeps loading as it did.
#include <cstdint>
#include <string>
#include <vector>

namespace Orvix {

class OVPugiAny;
class OVPugiDict;

// Whole decimal integer, optional sign, surrounding blanks allowed.
bool IsIntegerText(const char* text);
// A decimal floating-point number (as strtod reads it, whole text used).
bool IsNumberText(const char* text);

class MakeupKeyReader {
public:
    // part: the class name used in the log lines.
    MakeupKeyReader(const OVPugiDict& dict, const char* part);

    int32_t Int(const char* key, const OVPugiAny& value) const;
    float Float(const char* key, const OVPugiAny& value) const;
    std::vector<float> FloatList(const char* key, const OVPugiAny& value) const;
    std::vector<int32_t> IntList(const char* key, const OVPugiAny& value) const;
    // Logs "<Part>::ReadConfig(): <file>: "<Key>" = "<text>" <problem>".
    void Report(const char* key, const OVPugiAny& value, const std::string& problem) const;

    const std::string& File() const { return mFile; }

private:
    std::string mFile;
    const char* mPart;
};

}  // namespace Orvix
