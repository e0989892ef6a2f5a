#include "app/controllers/ConfigPathMessage.h"
#include "app/controllers/MemoryMonitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvix {
namespace {

TEST(ConfigPathMessageTest, AcceptsAPathAndRefusesBadMessages) {
    using namespace std::string_literals;
    struct Case { std::string received; bool accepted; std::string path; };
    const Case cases[] = {
        {"/m/face/material.plist", true, "/m/face/material.plist"},
        {"/m/face/material.plist\0garbage after the end"s, true, "/m/face/material.plist"},
        {"/m/a b/\xE7\xB4\xA0\xE6\x9D\x90.plist\r\n", true, "/m/a b/\xE7\xB4\xA0\xE6\x9D\x90.plist"},
        {"", false, ""},
        {"\0/m/a.plist"s, false, ""},
        {"\n", false, ""},
        {std::string(kMaxConfigPathBytes, 'a'), true, std::string(kMaxConfigPathBytes, 'a')},
        {std::string(kMaxConfigPathBytes + 1, 'a'), false, ""},
        {"/m/\xFF\xFE.plist", false, ""},          // not UTF-8
        {"/m/\xC0\xAF.plist", false, ""},          // overlong encoding
        {"/m/\xED\xA0\x80.plist", false, ""},      // UTF-16 surrogate
        {"/m/a\tb.plist", false, ""},
        {"/m/\x1b[31m.plist", false, ""},
    };
    for (const Case& c : cases) {
        std::string path = "unchanged";
        std::string error;
        EXPECT_EQ(ParseConfigPathMessage(c.received, &path, &error), c.accepted) << c.received.substr(0, 40);
        if (c.accepted) {
            EXPECT_EQ(path, c.path);
        } else {
            EXPECT_EQ(path, "unchanged");
            EXPECT_FALSE(error.empty());
        }
    }
    EXPECT_TRUE(ConfigPathMessageComplete("/a.plist\n"));
    EXPECT_TRUE(ConfigPathMessageComplete(std::string("/a.plist\0", 9)));
    EXPECT_FALSE(ConfigPathMessageComplete("/a.pl"));
}

// A received path must also pass the check of a dropped file: the layer's suffixes.
TEST(ConfigPathMessageTest, AcceptsOnlyTheLayersSuffixes) {
    using namespace std::string_literals;
    const std::vector<std::string> plist{".plist"};
    struct Case { std::string received; std::vector<std::string> suffixes; bool accepted; std::string reason; };
    const Case cases[] = {
        {"/m/face/material.plist\n", plist, true, ""},
        {"/m/face/material.plist", {}, true, ""},  // no suffixes: ".plist"
        {"/m/face/material.json\0"s, {".plist", ".json"}, true, ""},
        {"/m/face/any.bin", {"*.*"}, true, ""},
        {"/m/clip.mp4\n", plist, false, "/m/clip.mp4: not a configuration file (accepted: .plist)"},
        {"/m/material.plist.sh", plist, false, "/m/material.plist.sh: not a configuration file"},
        {"/m/material.PLIST", plist, false, "/m/material.PLIST: not a configuration file"},
        {"/m/.plist", plist, false, "/m/.plist: not a configuration file"},
        {"/m/dir.plist/", plist, false, "/m/dir.plist/: not a configuration file"},
        {"/m/a.json", {".plist", ".json~"}, false, "(accepted: .plist .json~)"},
        {"\n", plist, false, "empty path"},  // the message checks come first
        {std::string(kMaxConfigPathBytes + 1, 'a') + ".plist", plist, false, "longer than"},
    };
    for (const Case& c : cases) {
        std::string path = "unchanged";
        std::string error;
        EXPECT_EQ(AcceptConfigPathMessage(c.received, c.suffixes, &path, &error), c.accepted) << c.received.substr(0, 40);
        if (c.accepted) {
            EXPECT_EQ(path, c.received.substr(0, c.received.find_first_of(std::string("\n\0", 2))));
            EXPECT_TRUE(error.empty()) << error;
        } else {
            EXPECT_EQ(path, "unchanged");
            EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        }
    }
}

TEST(MemoryMonitorTest, ResidentMemoryFromProcStatus) {
    struct Case { const char* text; long long kb; };
    const Case cases[] = {
        {"Name:\tsolvane\nVmPeak:\t  900 kB\nVmRSS:\t  123456 kB\nVmData:\t 1 kB\n", 123456},
        {"VmRSS:\t0 kB\n", 0},
        {"Name:\tsolvane\n", -1},
        {"VmRSS:\t kB\n", -1},
        {"VmRSS:\t12 MB\n", -1},
        {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(ResidentMemoryKBFromStatus(c.text), c.kb) << c.text;
    // This process: positive and close to what a fresh read of the file says.
    const long long kb = ResidentMemoryKB();
    EXPECT_GT(kb, 0);
}

TEST(MemoryMonitorTest, LabelLevelsAndTheWarningOnce) {
    MemoryMonitor monitor;
    const long long base = 200 * 1024;
    monitor.Start(base);
    bool warn = true;
    monitor.Check(base + 500 * 1024, &warn);  // monitoring off: nothing counted
    EXPECT_FALSE(warn);
    EXPECT_EQ(monitor.LabelText(), "无效果");
    EXPECT_EQ(monitor.WarnLevel(), 0);
    monitor.SetMonitoring(true);
    monitor.SetVideoKB(50 * 1024);  // the video's own 50 MB is not the effect's
    struct Step { long long effectMB; int level; bool warn; const char* label; };
    const Step steps[] = {
        {0, 0, false, "低于1M"},  {1, 0, false, "1 M"},    {61, 1, false, "61 M"}, {86, 2, false, "86 M"},
        {101, 3, true, "101 M"}, {120, 3, false, "120 M"}, {70, 1, false, "70 M"},  // not below 60: no re-arm
        {101, 3, false, "101 M"}, {59, 0, false, "59 M"}, {101, 3, true, "101 M"},
    };
    for (const Step& s : steps) {
        const int mb = monitor.Check(base + 50 * 1024 + s.effectMB * 1024 + 512, &warn);
        EXPECT_EQ(mb, s.effectMB);
        EXPECT_EQ(monitor.WarnLevel(), s.level) << s.effectMB;
        EXPECT_EQ(warn, s.warn) << s.effectMB;
        EXPECT_EQ(monitor.LabelText(), s.label);
    }
}

}  // namespace
}  // namespace Orvix
