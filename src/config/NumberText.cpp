/*
 * Turns text into numbers and back without consulting the process locale: parsing goes through the
 * _l functions with one shared "C" locale, formatting through std::to_chars. The 32-bit parser
 * builds on the 64-bit one. Finite values that do not fit the narrower type are clamped to its
 * limits rather than wrapped.
 */
#include "config/NumberText.h"

#include <locale.h>

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace Orvix {
namespace {

locale_t CLocale() {
    static const locale_t sLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return sLocale;
}

}  // namespace

int64_t TextToInt64(const char* text) {
    if (!text) return 0;
    errno = 0;
    const long long value = strtoll_l(text, nullptr, 10, CLocale());
    return static_cast<int64_t>(value);  // strtoll already saturates at LLONG_MIN/MAX
}

int32_t TextToInt(const char* text) {
    const int64_t value = TextToInt64(text);
    // "3000000000" still fits int64_t and becomes 2147483647 here.
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

double TextToDouble(const char* text, const char** end) {
    if (!text) {
        if (end) *end = text;
        return 0.0;
    }
    char* stop = nullptr;
    const double value = strtod_l(text, &stop, CLocale());
    if (end) *end = stop;
    return value;
}

double TextToDouble(const char* text) { return TextToDouble(text, nullptr); }

float NarrowToFloat(double value) {
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    // NaN fails both comparisons and reaches the cast; infinities were clamped above.
    return static_cast<float>(value);
}

std::string FormatFixed6(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // Sign, point and six decimals bring that to 317 characters, so to_chars cannot run out of
    // room.
    char buffer[400];  // the largest double has 309 integer digits
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

}  // namespace Orvix
