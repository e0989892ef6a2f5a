/*
 * Cleans numeric text as it is typed. SanitizeField picks a rule by the family FamilyOfField gives
 * for a box id; the rule scans the text up to the first character it cannot use, prints the value
 * back and asks for a rewrite when the result differs. The functions keep no state of their own,
 * so the caller has to apply the rewrite and ignore the change it causes.
 */
#include "editor/EmitterFieldRules.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace Orvix {

namespace {

constexpr long long kCountLimit = 99999999;

FieldCleanup Keep() { return FieldCleanup{}; }

FieldCleanup Rewrite(const std::string& text, int caret, bool acceptable = false) {
    FieldCleanup r;
    r.acceptable = acceptable;
    r.rewrite = true;
    r.text = text;
    r.caret = caret;
    return r;
}

// The caret counts bytes, which equals characters because the rewritten text is plain ASCII.
FieldCleanup RewriteToEnd(const std::string& text) { return Rewrite(text, static_cast<int>(text.size())); }

// Digits from `start` while the value stays within the count limit; returns the index
// where the scan stopped.
size_t ScanCount(const std::string& text, size_t start, long long* value) {
    size_t i = start;
    for (; i < text.size(); ++i) {
        const int d = ClassifyChar(text[i]);
        if (d < 0 || d > 9) break;
        // Stops before the digit that would exceed the limit: 123456789 yields 12345678 and leaves
        // the 9 unread.
        if (*value * 10 + d > kCountLimit) break;
        *value = *value * 10 + d;
    }
    return i;
}

// Reads at most ten characters and prints the value with as many decimals as were typed. "1.25x"
// stops at the x and becomes "1.25", ".5" becomes "0.5", and "5." stays because the point is
// printed again.
FieldCleanup SanitizeDecimal(const std::string& text, bool allowSign) {
    if (text.empty()) return Keep();
    if (allowSign) {
        // Unfinished negative numbers pass as typed; otherwise a lone "-" would be printed as "-0"
        // under the user's hands.
        if (text == "-" || text == "-0" || text == "-0.") return Keep();
        if (text == ".") return Rewrite("", 0);
    } else if (text == "-" || text == ".") {
        return Rewrite("", 0);
    }
    double value = 0.0, scale = 0.1, sign = 1.0;
    int decimals = 0;
    bool point = false;
    const size_t limit = text.size() < 10 ? text.size() : 10;
    size_t i = 0;
    for (; i < limit; ++i) {
        const int c = ClassifyChar(text[i]);
        // A minus sign counts in the first position alone; later its code 45 fails the digit test
        // and ends the scan.
        if (allowSign && c == 45 && i == 0) {
            sign = -1.0;
            continue;
        }
        if (c == 46) {
            if (point) break;
            point = true;
            continue;
        }
        if (c < 0 || c > 9) break;
        if (!point) {
            value = value * 10.0 + c;
        } else {
            value += c * scale;
            scale *= 0.1;
            ++decimals;
        }
    }
    char out[64];
    if (point && decimals == 0) {
        std::snprintf(out, sizeof(out), "%.0lf.", sign * value);
    } else {
        char format[16];
        std::snprintf(format, sizeof(format), "%%.%dlf", decimals);
        std::snprintf(out, sizeof(out), format, sign * value);
    }
    const std::string rewritten(out);
    // Either characters were left over or the printed form has another length, as "007" and "7"
    // have.
    if (i < text.size() || rewritten.size() != text.size()) return RewriteToEnd(rewritten);
    return Keep();
}

}  // namespace

// The codes for '-' and '.' lie above 9, so the scans reject them with the same test that limits
// digits.
int ClassifyChar(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c == '-') return 45;
    if (c == '.') return 46;
    return -1;
}

FieldCleanup SanitizeIntegerField(const std::string& text) {
    if (text.empty()) return Keep();
    long long value = 0;
    const size_t stop = ScanCount(text, 0, &value);
    const std::string rewritten = std::to_string(value);
    // Once the scan has reached the end, leading zeros are what can still change the length, so
    // comparing lengths is enough. "12a" becomes "12" and "a" becomes "0".
    if (stop < text.size() || rewritten.size() != text.size()) return RewriteToEnd(rewritten);
    return Keep();
}

FieldCleanup SanitizeEmitterRefField(const std::string& text) {
    if (text.empty() || text == "-") return Keep();
    if (text == "--") {
        FieldCleanup r = Rewrite("-", 1);
        r.scrollCaret = true;
        return r;
    }
    long long sign = 1, value = 0;
    size_t start = 0;
    if (text[0] == '-') {
        sign = -1;
        start = 1;
    }
    const size_t stop = ScanCount(text, start, &value);
    long long result = sign * value;
    // Any negative number means no emitter and collapses to -1, so "-5" becomes "-1" and "-0"
    // becomes "0".
    if (result < 0) result = -1;
    const std::string rewritten = std::to_string(result);
    // The whole text is compared, not its length, because "-5" and "-1" are equally long.
    if (stop < text.size() || rewritten != text) return RewriteToEnd(rewritten);
    return Keep();
}

FieldCleanup SanitizeSignedFloatField(const std::string& text) { return SanitizeDecimal(text, true); }

FieldCleanup SanitizeUnsignedFloatField(const std::string& text) { return SanitizeDecimal(text, false); }

FieldCleanup SanitizeColorField(const std::string& text) {
    if (text.empty()) return Keep();
    // Text worth zero is handled first: "00" shrinks to "0", while a single character stays as
    // typed.
    if (ParseIntText(text) == 0) {
        if (text.size() > 1) {
            FieldCleanup r = Rewrite("0", 1);
            r.scrollCaret = true;
            return r;
        }
        return Keep();
    }
    int value = 0;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        const int d = ClassifyChar(text[i]);
        // Typing 300 stops at 30, because the last digit would pass 255. The rewrite then reports
        // the text as not acceptable, whereas 128 is rewritten with itself and accepted.
        if (d < 0 || d > 9 || value * 10 + d > 255) break;
        value = value * 10 + d;
    }
    return Rewrite(std::to_string(value), static_cast<int>(std::to_string(value).size()), i == text.size());
}

FieldFamily FamilyOfField(int id) {
    switch (id) {
        case 1287: case 1296: case 1301: case 1324: case 1325: case 1326: case 1327:
        case 1330: case 1338: case 1339: case 1342: case 1345:
            return FieldFamily::Count;
        case 1307: case 1310: case 1313:
            return FieldFamily::EmitterRef;
        case 1333: case 1334: case 1423: case 1424: case 1438:
            return FieldFamily::SignedDecimal;
        case 1349: case 1350: case 1353: case 1354: case 1357: case 1358:
            return FieldFamily::UnsignedDecimal;
        default: break;
    }
    // The vector rows repeat every five ids: 1393 to 1395 are edits, 1396 and 1397 are not, and
    // 1398 starts the next row.
    if (id >= 1393 && id <= 1420) {
        const int offset = (id - 1393) % 5;  // three edits, then label and button ids
        if (offset < 3) return FieldFamily::SignedDecimal;
    }
    // The colour rows repeat every six ids: 1362 to 1365 are edits, 1366 and 1367 are not.
    if (id >= 1362 && id <= 1383) {
        const int offset = (id - 1362) % 6;  // four edits, then button and label ids
        if (offset < 4) return FieldFamily::Colour;
    }
    return FieldFamily::None;
}

FieldCleanup SanitizeField(FieldFamily family, const std::string& text) {
    switch (family) {
        case FieldFamily::Count: return SanitizeIntegerField(text);
        case FieldFamily::EmitterRef: return SanitizeEmitterRefField(text);
        case FieldFamily::SignedDecimal: return SanitizeSignedFloatField(text);
        case FieldFamily::UnsignedDecimal: return SanitizeUnsignedFloatField(text);
        case FieldFamily::Colour: return SanitizeColorField(text);
        case FieldFamily::None: break;
    }
    return Keep();
}

int ParseIntText(const std::string& text) {
    errno = 0;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    // Clamped before the cast, which would otherwise change the value: 3000000000 becomes
    // 2147483647.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

double ParseDoubleText(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

}  // namespace Orvix
