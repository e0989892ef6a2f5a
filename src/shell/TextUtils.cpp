/*
 * Converts wide text to a newly allocated, terminated UTF-8 string. Surrogate pairs are first
 * joined into one code point, anything that is not a valid code point becomes '?', and the rest is
 * encoded byte by byte.
 */
#include "shell/TextUtils.h"

#include <cstdint>
#include <string>

namespace Orvix {
namespace {

constexpr char kDefaultChar = '?';

// Expects a code point already checked by the caller, as it tests neither surrogates nor the upper
// limit. 0x20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::unique_ptr<char[]> WideToAnsiBuffer(const wchar_t* text) {
    std::string out;
    if (text) {
        for (const wchar_t* p = text; *p; ++p) {
            uint32_t code = static_cast<uint32_t>(*p);
            if (code >= 0xD800 && code <= 0xDBFF) {
                // Reading one element ahead stays inside the text: at the end it is the
                // terminator, which is no low surrogate, so a lone high one becomes '?'.
                const uint32_t low = static_cast<uint32_t>(p[1]);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    ++p;
                } else {
                    out += kDefaultChar;
                    continue;
                }
            } else if ((code >= 0xDC00 && code <= 0xDFFF) || code > 0x10FFFF) {
                out += kDefaultChar;
                continue;
            }
            AppendUtf8(out, code);
        }
    }
    // Null text reaches this point with an empty string, so the caller gets "" and not a null
    // pointer.
    std::unique_ptr<char[]> buffer(new char[out.size() + 1]);
    out.copy(buffer.get(), out.size());
    buffer[out.size()] = '\0';
    return buffer;
}

}  // namespace Orvix
