// Where the configuration readers say a parse error is: every line-end style counts one
// line, so a file written with old Mac ("\r") or Windows ("\r\n") line ends names the same
// line and column as the same text with "\n".
#include "config/TextPosition.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempDir.h"
#include "config/OVPugiPlist.h"
#include "config/OVRapidJson.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

struct LineEndStyle {
    const char* name;
    const char* end;
};
const LineEndStyle kStyles[] = {{"LF", "\n"}, {"CRLF", "\r\n"}, {"CR", "\r"}};

// The lines joined with one style's line end after each.
std::string Join(const std::vector<std::string>& lines, const std::string& end) {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

TEST(TextPositionTest, EveryLineEndStyleEndsOneLine) {
    struct Case {
        const char* what;
        std::string text;
        size_t offset;
        int line, column;
    };
    const Case cases[] = {
        {"LF", "ab\ncd\nef", 7, 3, 2},
        {"CRLF", "ab\r\ncd\r\nef", 9, 3, 2},
        {"CR", "ab\rcd\ref", 7, 3, 2},
        {"mixed", "a\r\nb\rc\nd", 7, 4, 1},
        {"blank lines of CR", "\r\r\rx", 3, 4, 1},
        {"blank lines of CRLF", "\r\n\r\nx", 4, 3, 1},
        {"LF CR is two line ends", "a\n\rb", 3, 3, 1},
        // The "\r" of a "\r\n" belongs to the line end: at it or at its "\n" the position
        // is the end of the line, as at the "\n" of a plain LF line.
        {"at the CR of CRLF", "ab\r\ncd", 2, 1, 3},
        {"at the LF of CRLF", "ab\r\ncd", 3, 1, 3},
        {"just after CRLF", "ab\r\ncd", 4, 2, 1},
        {"CR as the last byte", "ab\r", 3, 2, 1},
        {"CR before the offset, LF beyond it", "ab\r\n", 3, 1, 3},
        {"characters, not bytes", "名字\r清新x", 13, 2, 3},
        {"offset past the end", "a\rb", 99, 2, 2},
    };
    for (const Case& c : cases) {
        const TextPosition at = PositionOfOffset(c.text.data(), c.text.size(), c.offset);
        EXPECT_EQ(at.line, c.line) << c.what;
        EXPECT_EQ(at.column, c.column) << c.what;
    }
}

TEST(TextPositionTest, JsonErrorNamesTheLineInEveryStyle) {
    // A comma before a closing brace: line 3, column 10, after a line of Chinese.
    const std::vector<std::string> lines = {"[", "{\"名字\": \"清新\",", "  \"a\": 1,}", "]"};
    Orvix::Test::TempDir dir;
    for (const LineEndStyle& style : kStyles) {
        const std::string path = dir.Write(std::string("lines-") + style.name + ".json", Join(lines, style.end));
        Orvix::Test::LogCapture log;
        OVRapidJson json;
        EXPECT_FALSE(json.Load(path)) << style.name;
        EXPECT_TRUE(log.HasError({path, "syntax error at line 3, column 10"})) << style.name << "\n" << log.Dump();
    }
}

TEST(TextPositionTest, PlistErrorNamesTheLineInEveryStyle) {
    // "</array>" closes the open <dict> on line 3; pugixml stops at its name, column 21.
    const std::vector<std::string> lines = {"<plist>", "<array>", "<dict><key>a</key></array>", "</plist>"};
    Orvix::Test::TempDir dir;
    for (const LineEndStyle& style : kStyles) {
        const std::string path = dir.Write(std::string("lines-") + style.name + ".plist", Join(lines, style.end));
        Orvix::Test::LogCapture log;
        OVPugiPlist plist;
        EXPECT_FALSE(plist.Load(path)) << style.name;
        EXPECT_TRUE(log.HasError({path, ", line 3, column 21)"})) << style.name << "\n" << log.Dump();
    }
}

}  // namespace
}  // namespace Orvix
