// The status line's shortening: folders of paths lose characters, file names never, until
// nothing but "…/name" is left of every path; only then does the line lose its middle.
// Widths here are counted in characters (CJK characters two), so the results can be worked
// out by hand.
#include "app/qt/StatusElide.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvix {
namespace {

int Columns(const QString& text) {
    int n = 0;
    for (const QChar c : text) n += c.unicode() >= 0x2E80 ? 2 : 1;
    return n;
}

std::string Elide(const std::string& text, int width) {
    return ElideStatusPaths(QString::fromStdString(text), Columns, width).toStdString();
}

TEST(StatusElide, FoldersShrinkFromTheirMiddleAndTheFileNameStays) {
    const std::string loaded = "Loaded: /home/user/materials/face/res/glasses.png";  // 49 columns
    struct Case {
        std::string text;
        int width;
        std::string expected;
    };
    const Case cases[] = {
        {loaded, 49, loaded},  // fits
        // 8 + kept + 1 + 11 = 30: ten folder characters, five from each end.
        {loaded, 30, "Loaded: /home…/res/glasses.png"},
        {loaded, 21, "Loaded: …/glasses.png"},
        // Two paths: the longer folder goes first, the shorter one only when that is not enough.
        {"/aaaaaaaaaa/x.plist: /bbbbbbbbbbbbbbbbbbbb/y.png", 38, "/aaaaaaaaaa/x.plist: /bbbb…bbbbb/y.png"},
        {"/aaaaaaaaaa/x.plist: /bbbbbbbbbbbbbbbbbbbb/y.png", 24, "/aa…aaa/x.plist: …/y.png"},
        // Not even "…/name" fits: the line loses its middle.
        {loaded, 10, "Load…s.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " in " + std::to_string(c.width));
        const std::string shown = Elide(c.text, c.width);
        EXPECT_EQ(shown, c.expected);
        EXPECT_LE(Columns(QString::fromStdString(shown)), c.width);
    }
}

// The failure that hid the picture's name: every width down to the shortest form keeps both
// file names whole and the message's start.
TEST(StatusElide, AMissingPictureIsNamedAtEveryWidth) {
    const std::string text =
        "配置文件 /tmp/app_gui/no_image/material.plist 载入不完整：/tmp/app_gui/no_image/res/glasses.png："
        "the picture does not exist";
    const int full = Columns(QString::fromStdString(text));
    for (int width = full; width >= 79; --width) {  // 79: "…/name" for both
        SCOPED_TRACE(width);
        const std::string shown = Elide(text, width);
        EXPECT_LE(Columns(QString::fromStdString(shown)), width);
        EXPECT_NE(shown.find("/glasses.png"), std::string::npos) << shown;
        EXPECT_NE(shown.find("/material.plist"), std::string::npos) << shown;
        EXPECT_EQ(shown.rfind("配置文件 ", 0), 0u) << shown;
        EXPECT_NE(shown.find("the picture does not exist"), std::string::npos) << shown;
    }
}

}  // namespace
}  // namespace Orvix
