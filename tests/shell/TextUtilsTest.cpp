/*
 * Checks that WideToAnsiBuffer returns UTF-8 in a buffer the caller owns, with '?' for what has no
 * valid encoding.
 */
#include "shell/TextUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Orvix {
namespace {

TEST(TextUtilsTest, WideToAnsiBufferConvertsToUtf8) {
    struct Case { const wchar_t* text; std::string expected; };
    // The surrogate pair joins to one character: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, the
    // same as the row above it. The last row needs a wchar_t wider than 16 bits.
    const Case cases[] = {
        {L"", ""},
        {L"C:\\Users\\a/b.mp4", "C:\\Users\\a/b.mp4"},
        {L"caf\u00e9", "caf\xc3\xa9"},
        {L"\u4e2d\u6587/\u663e\u793a.png", "\xe4\xb8\xad\xe6\x96\x87/\xe6\x98\xbe\xe7\xa4\xba.png"},
        {L"\U0001F600", "\xf0\x9f\x98\x80"},
        {L"\xD83D\xDE00", "\xf0\x9f\x98\x80"},  // a UTF-16 surrogate pair held in wchar_t
        {L"a\xD800" L"b", "a?b"},                // lone high surrogate
        {L"a\xDC00", "a?"},                       // lone low surrogate
        {L"\x110000", "?"},                       // beyond Unicode
    };
    for (const Case& c : cases) {
        const std::unique_ptr<char[]> out = WideToAnsiBuffer(c.text);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::string(out.get()), c.expected);
        EXPECT_EQ(std::strlen(out.get()), c.expected.size());
    }
    // Null gives an allocated empty string, so callers can read the result without a check.
    const std::unique_ptr<char[]> none = WideToAnsiBuffer(nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none[0], '\0');
}

}  // namespace
}  // namespace Orvix
