/*
 * Splits list texts into fields and converts each field to the element type. ParseGroup walks the
 * separators and hands each non-empty field to an extractor; the number extractors let NumberSpan
 * measure the number, then copy just that part for conversion. ParseFloatList has its own loop
 * over a fixed array, and ScanFloats moves on from where each number ended instead of searching
 * for separators. Nothing is remembered between calls.
 */
#include "config/ValueListParser.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#include "config/NumberText.h"

namespace Orvix {
namespace {

// The set is fixed, so the result does not change with the locale as std::isspace can.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the decimal number at the start of [p, end): [sign] digits [. digits]
// [e [sign] digits], at least one digit in the mantissa; 0 when there is none.
size_t NumberSpan(const char* p, const char* end, bool allowFraction) {
    const char* q = p;
    if (q < end && (*q == '+' || *q == '-')) ++q;
    size_t digits = 0;
    while (q < end && IsDigit(*q)) ++q, ++digits;
    if (allowFraction && q < end && *q == '.') {
        ++q;
        while (q < end && IsDigit(*q)) ++q, ++digits;
    }
    // A sign or a point alone is no number, while "5." has a digit and gives a span of 2.
    if (digits == 0) return 0;
    if (allowFraction && q < end && (*q == 'e' || *q == 'E')) {
        // The exponent is taken only when a digit follows it: "2e+5" has span 4, but "2e" has span
        // 1 and reads as 2.
        const char* e = q + 1;
        if (e < end && (*e == '+' || *e == '-')) ++e;
        if (e < end && IsDigit(*e)) {
            while (e < end && IsDigit(*e)) ++e;
            q = e;
        }
    }
    return static_cast<size_t>(q - p);
}

const char* SkipBlanks(const char* p, const char* end) {
    while (p < end && IsBlank(*p)) ++p;
    return p;
}

// Reads an integer from the field; no number gives 0; out-of-range values saturate.
template <typename T>
T ExtractInteger(const char* p, const char* end) {
    p = SkipBlanks(p, end);
    const size_t span = NumberSpan(p, end, false);
    if (span == 0) return T{};
    // The field is not NUL-terminated at its end, so the span is copied to stop the conversion
    // there.
    const std::string digits(p, span);
    const int64_t value = TextToInt64(digits.c_str());
    // For uint16_t, 70000 becomes 65535 and -5 becomes 0. For int64_t neither test can be true, so
    // saturation there rests on TextToInt64.
    if (value > static_cast<int64_t>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    if (value < static_cast<int64_t>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    return static_cast<T>(value);
}

// Reads a float: the number span, blanks skipped first; no number gives 0 and
// *ok = false; values beyond the float range saturate.
float ExtractFloat(const char* p, const char* end, const char** stop = nullptr, bool* ok = nullptr) {
    p = SkipBlanks(p, end);
    const size_t span = NumberSpan(p, end, true);
    if (ok) *ok = span > 0;
    // Without a number the stop is the first non-blank character, or end.
    if (stop) *stop = p + span;
    if (span == 0) return 0.0f;
    const std::string digits(p, span);
    return NarrowToFloat(TextToDouble(digits.c_str()));
}

std::string ExtractWord(const char* p, const char* end) {
    p = SkipBlanks(p, end);
    const char* q = p;
    while (q < end && !IsBlank(*q)) ++q;
    return std::string(p, q);
}

// The list grammar for one group; extract(begin, end) reads one non-empty field.
template <typename T, typename Extract>
int ParseGroup(const char* text, std::vector<T>* out, Extract extract) {
    // A null out is allowed; the stop index is still computed.
    if (out) out->clear();
    if (!text) return 0;
    const size_t n = std::strlen(text);
    size_t i = 0;
    T last{};
    while (i < n) {
        const size_t start = i;
        while (i < n && text[i] != ',' && text[i] != ';') ++i;
        // An empty field skips this and repeats last, so "1,,2" gives 1, 1, 2. A field of blanks
        // is not empty: "1, ,2" gives 1, 0, 2.
        if (i > start) last = extract(text + start, text + i);
        if (out) out->push_back(last);
        // Leaving before the increment keeps i on the ';', which is the index the caller resumes
        // from.
        if (i < n && text[i] == ';') break;
        // After the last field this moves past the end, so "3,4" returns 4 for a length of 3.
        ++i;
    }
    return i > static_cast<size_t>(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max()
                                                                      : static_cast<int>(i);
}

}  // namespace

int ParseIntList(const char* text, std::vector<int32_t>* out) {
    return ParseGroup(text, out, ExtractInteger<int32_t>);
}

int ParseInt64List(const char* text, std::vector<int64_t>* out) {
    return ParseGroup(text, out, ExtractInteger<int64_t>);
}

int ParseUShortList(const char* text, std::vector<uint16_t>* out) {
    return ParseGroup(text, out, ExtractInteger<uint16_t>);
}

int ParseFloatListFromText(const char* text, std::vector<float>* out) {
    // The lambda is needed because default arguments are lost when ExtractFloat is passed as a
    // function.
    return ParseGroup(text, out, [](const char* b, const char* e) { return ExtractFloat(b, e); });
}

int ParseStringList(const char* text, std::vector<std::string>* out) {
    return ParseGroup(text, out, ExtractWord);
}

void ParseFloatList(const char* text, float* values, size_t capacity) {
    if (!text || !values) return;
    const size_t n = std::strlen(text);
    size_t i = 0;
    size_t slot = 0;
    while (i < n && slot < capacity) {
        const size_t start = i;
        while (i < n && text[i] != ',' && text[i] != ';') ++i;
        // Unlike ParseGroup, nothing is repeated: "1,,2" writes 1, 0, 2. Slots after the group's
        // last field keep their old contents.
        values[slot++] = i > start ? ExtractFloat(text + start, text + i) : 0.0f;
        if (i < n && text[i] == ';') break;
        ++i;
    }
}

int ScanFloats(const char* text, float* values, int count) {
    if (!text || !values) return 0;
    const char* p = text;
    const char* end = text + std::strlen(text);
    int read = 0;
    for (; read < count; ++read) {
        if (read > 0) {
            // The comma must touch the number before it: "1, 2" reads two values, "1 ,2" only one.
            if (p >= end || *p != ',') break;
            ++p;
        }
        bool ok = false;
        const float value = ExtractFloat(p, end, &p, &ok);
        if (!ok) break;
        values[read] = value;
    }
    return read;
}

int ParseRect(const char* text, float rect[4]) { return ScanFloats(text, rect, 4); }

}  // namespace Orvix
