#pragma once
// Locale-independent text <-> number conversions used by the configuration readers.
//
// Material files always write numbers with a '.' decimal point, whatever locale the host
// process runs in, so every conversion here uses the "C" locale without touching the
// process locale (which would race other threads).
#include <cstdint>
#include <string>

namespace Orvix {

// C atoi rules: leading blanks, optional sign, decimal digits up to the first other
// character; no digits give 0. Values outside int32 saturate. A null text gives 0.
int32_t TextToInt(const char* text);
// C atoll rules, saturating at the int64 range.
int64_t TextToInt64(const char* text);
// C atof rules in the "C" locale (decimal point '.'); no number gives 0.
double TextToDouble(const char* text);
// Like strtod in the "C" locale: *end receives the first character not used.
double TextToDouble(const char* text, const char** end);

// A double narrowed to float; values beyond the float range give +-FLT_MAX, NaN stays NaN.
float NarrowToFloat(double value);

// printf "%f" (six decimals) of a value, in the "C" locale.
std::string FormatFixed6(double value);

}  // namespace Orvix
