/*
 * Reads numbers out of material key texts tolerantly and logs what had to be left out. The public
 * readers take the text from the value and pass it to ReadLeading, directly for a single number or
 * item by item through ReadList. DroppedText then words the leftovers and LogDropped writes them
 * with the owner, file and key. The output is overwritten in every case, so a default set by the
 * caller does not survive an unreadable text.
 */
#include "parts/reshape/ReshapeKeyReader.h"

#include <cstdio>

#include "config/NumberText.h"
#include "config/OVPugiAny.h"
#include "platform/Log.h"

namespace Orvix {

namespace {

// Plain comparisons do not depend on the locale, and they accept negative char values, which
// std::isspace must not be given.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Splits a list text into items; ',', ';' and blanks separate them, empty items vanish.
std::vector<std::string> Items(const std::string& text) {
    std::vector<std::string> items;
    std::string current;
    for (char c : text) {
        if (c == ',' || c == ';' || IsBlank(c)) {
            // Skipping empty items moves later ones forward: "1,,3" gives two items, with 3 at
            // index 1. This matters for lists read in pairs or by position.
            if (!current.empty()) items.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) items.push_back(current);
    return items;
}

// One text read by its leading number.
struct Leading {
    double value = 0.0;
    bool number = false;   // the text starts with a number
    std::string dropped;   // what follows it, trailing blanks left out
};

// [blanks] [sign] digits, then for a float [. digits] [e [sign] digits]; a float needs a
// digit before or after the point.
Leading ReadLeading(const std::string& text, bool isFloat) {
    Leading out;
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    // Counts digits on both sides of the point together, so ".5" and "5." are numbers while "." or
    // a lone sign is not.
    size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
    if (isFloat && i < text.size() && text[i] == '.') {
        size_t fraction = i + 1;
        while (fraction < text.size() && IsDigit(text[fraction])) ++fraction, ++digits;
        if (digits > 0) i = fraction;
    }
    if (digits > 0 && isFloat && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // The exponent is taken only if a digit follows: "2e3" reads as 2000, but "2e+" reads as 2
        // and drops "e+".
        size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-')) ++e;
        if (e < text.size() && IsDigit(text[e])) {
            while (e < text.size() && IsDigit(text[e])) ++e;
            i = e;
        }
    }
    out.number = digits > 0;
    // Without a number the whole text counts as dropped, including blanks and a sign already
    // passed.
    if (!out.number) i = 0;
    // Only the scanned characters reach the converters, so they cannot accept more than the scan
    // did: "0x10" reads as 0 and drops "x10", and "12.7" read as an integer gives 12 and drops
    // ".7".
    const std::string number = text.substr(start, out.number ? i - start : 0);
    if (out.number)
        out.value = isFloat ? double(NarrowToFloat(TextToDouble(number.c_str()))) : double(TextToInt(number.c_str()));
    size_t end = text.size();
    while (end > i && IsBlank(text[end - 1])) --end;
    out.dropped = text.substr(i, end - i);
    return out;
}

// %g keeps six significant digits, so the log may show a rounded value; the stored one is not
// affected.
std::string Shown(double value, bool isFloat) {
    char text[64];
    if (isFloat) std::snprintf(text, sizeof(text), "%g", value);
    else std::snprintf(text, sizeof(text), "%d", static_cast<int>(value));
    return text;
}

// "\"<text>\" read as <value> (\"<rest>\" dropped)", or empty when nothing was left out.
std::string DroppedText(const std::string& text, const Leading& read, bool isFloat) {
    // Empty text has no number either, so a key with an empty value is reported as read as 0.
    if (read.number && read.dropped.empty()) return std::string();
    if (!read.number) return "\"" + text + "\" holds no number, read as 0";
    return "\"" + text + "\" read as " + Shown(read.value, isFloat) + " (\"" + read.dropped + "\" dropped)";
}

template <typename T>
std::vector<T> ReadList(const std::string& text, bool isFloat, std::string* dropped) {
    std::vector<T> values;
    const std::vector<std::string> items = Items(text);
    for (size_t i = 0; i < items.size(); ++i) {
        const Leading read = ReadLeading(items[i], isFloat);
        // An item without a number still adds a 0, which keeps the items after it at their index:
        // "1,x,3" gives 1, 0, 3.
        values.push_back(static_cast<T>(read.value));
        const std::string what = DroppedText(items[i], read, isFloat);
        // Notes for several items are joined with "; ", so a list key logs at most one line. Item
        // numbers start at 0.
        if (!what.empty()) *dropped += (dropped->empty() ? "" : "; ") + ("item " + std::to_string(i) + " " + what);
    }
    return values;
}

// A null string becomes empty text: a single number then reads as 0 with a log line, while a list
// comes out empty with nothing logged.
std::string TextOf(const OVPugiAny& value) {
    const char* text = value.GetString();
    return text ? text : "";
}

}  // namespace

ReshapeKeyReader::ReshapeKeyReader(const char* owner, const std::string& file)
    : mOwner(owner), mFile(file.empty() ? "(material)" : file) {}

// Callers pass their note unconditionally; an empty one means the text was read in full.
void ReshapeKeyReader::LogDropped(const char* key, const std::string& what) const {
    if (what.empty()) return;
    OV_LOGW("%s::ReadConfig(): %s: key \"%s\": %s", mOwner.c_str(), mFile.c_str(), key, what.c_str());
}

void ReshapeKeyReader::ReadInt(const char* key, const OVPugiAny& value, int32_t* out) const {
    const std::string text = TextOf(value);
    const Leading read = ReadLeading(text, false);
    *out = static_cast<int32_t>(read.value);
    LogDropped(key, DroppedText(text, read, false));
}

void ReshapeKeyReader::ReadFloat(const char* key, const OVPugiAny& value, float* out) const {
    const std::string text = TextOf(value);
    const Leading read = ReadLeading(text, true);
    *out = static_cast<float>(read.value);
    LogDropped(key, DroppedText(text, read, true));
}

// The list is replaced, not appended to, so reading a key again leaves no old values behind.
void ReshapeKeyReader::ReadIntList(const char* key, const OVPugiAny& value, std::vector<int32_t>* out) const {
    std::string dropped;
    *out = ReadList<int32_t>(TextOf(value), false, &dropped);
    LogDropped(key, dropped);
}

void ReshapeKeyReader::ReadFloatList(const char* key, const OVPugiAny& value, std::vector<float>* out) const {
    std::string dropped;
    *out = ReadList<float>(TextOf(value), true, &dropped);
    LogDropped(key, dropped);
}

}  // namespace Orvix
