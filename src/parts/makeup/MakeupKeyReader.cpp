/*
 * Turns dictionary values into numbers and logs text that does not fit the expected kind. Each
 * reader converts first through OVPugiAny, then checks the raw text separately with IsIntegerText
 * or IsNumberText, so the check affects only the log and not the result. List readers split the
 * text with Tokens to find the offending field, and Report writes the message with the file name
 * fixed at construction.
 */
#include "parts/makeup/MakeupKeyReader.h"

#include <cctype>
#include <sstream>

#include "config/OVPathHelper.h"
#include "config/OVPugiAny.h"
#include "config/OVPugiDict.h"
#include "platform/Log.h"

namespace Orvix {

namespace {

std::string Trimmed(const char* text) {
    // Null text is treated as empty, so the two text checks below answer false for it.
    std::string s = text ? text : "";
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// Fields of the first group of a list text as the list parsers read it: ',' separates
// fields, ';' ends the group, blanks do not separate (a field keeps its blanks).
std::vector<std::string> Tokens(const char* text) {
    // Starts with one field, so empty text yields one empty field. "1,,2;3" yields "1", "" and
    // "2"; nothing after the ';' is checked.
    std::vector<std::string> out(1);
    for (const char* p = text ? text : ""; *p && *p != ';'; ++p) {
        if (*p == ',') out.emplace_back();
        else out.back() += *p;
    }
    return out;
}

std::string Join(const std::vector<float>& v) {
    std::ostringstream s;
    // The classic locale keeps '.' as the decimal point and adds no digit grouping, so the ", "
    // separators in the log stay unambiguous.
    s.imbue(std::locale::classic());
    for (size_t i = 0; i < v.size(); ++i) s << (i ? ", " : "") << v[i];
    return s.str();
}

}  // namespace

bool IsIntegerText(const char* text) {
    const std::string s = Trimmed(text);
    if (s.empty()) return false;
    size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    // A sign alone is not a number. " -12 " passes, "-" and "1.5" do not; only the form is tested,
    // not the range.
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

bool IsNumberText(const char* text) {
    const std::string s = Trimmed(text);
    if (s.empty()) return false;
    // Digits, one point, an exponent: checked by hand so the locale plays no part.
    size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    // At least one digit must stand before the exponent, on either side of the point: ".5" and
    // "5." pass, "." fails.
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits = true;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return false;
    if (i == s.size()) return true;
    // Whatever stopped the loop must be an exponent mark, so "1.2.3" fails at its second point and
    // "0x10" at the x.
    if (s[i] != 'e' && s[i] != 'E') return false;
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    // An exponent needs digits: "1e-3" passes, "1e" and "1e-" fail.
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// Only the pointer to the part name is kept, so the text must outlive the reader; a string literal
// does.
MakeupKeyReader::MakeupKeyReader(const OVPugiDict& dict, const char* part) : mPart(part) {
    const OVPathHelper* helper = dict.GetPathHelper();
    mFile = helper ? helper->GetConfigPath() : std::string();
    // Stands in for the file name in log lines when the dictionary has no path helper or the
    // helper's path is empty.
    if (mFile.empty()) mFile = "(material)";
}

void MakeupKeyReader::Report(const char* key, const OVPugiAny& value, const std::string& problem) const {
    OV_LOGE("%s::ReadConfig(): %s: \"%s\" = \"%s\" %s", mPart, mFile.c_str(), key, value.GetValue(),
            problem.c_str());
}

int32_t MakeupKeyReader::Int(const char* key, const OVPugiAny& value) const {
    const int32_t v = value.ToInt();
    if (!IsIntegerText(value.GetValue()))
        Report(key, value, "is not a whole number; read as " + std::to_string(v));
    return v;
}

float MakeupKeyReader::Float(const char* key, const OVPugiAny& value) const {
    const float v = value.ToFloat();
    if (!IsNumberText(value.GetValue())) Report(key, value, "is not a number; read as " + Join({v}));
    return v;
}

std::vector<float> MakeupKeyReader::FloatList(const char* key, const OVPugiAny& value) const {
    std::vector<float> v = value.ToFloatVector();
    for (const std::string& token : Tokens(value.GetValue())) {
        // An empty field repeats the value before it: allowed.
        if (!Trimmed(token.c_str()).empty() && !IsNumberText(token.c_str())) {
            Report(key, value, "holds \"" + token + "\", not a number; read as [" + Join(v) + "]");
            // Stops at the first bad field, so a list is logged once: "60, x, y" names only x.
            break;
        }
    }
    return v;
}

std::vector<int32_t> MakeupKeyReader::IntList(const char* key, const OVPugiAny& value) const {
    std::vector<int32_t> v = value.ToIntVector();
    for (const std::string& token : Tokens(value.GetValue())) {
        if (!Trimmed(token.c_str()).empty() && !IsIntegerText(token.c_str())) {
            // The copy to float exists only because Join takes floats; the returned list keeps its
            // integers.
            std::vector<float> f(v.begin(), v.end());
            Report(key, value, "holds \"" + token + "\", not a whole number; read as [" + Join(f) + "]");
            break;
        }
    }
    return v;
}

}  // namespace Orvix
