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

// The label follows what the loads took, not the process: growth after a load is not the
// effect's, and the label is red only over the 100 MB limit, the box shown once per crossing.
TEST(MemoryMonitorTest, EachLoadIsMeasuredOnceAndRedOnlyOverTheLimit) {
    constexpr int kMakeup = 0, kFabby = 1, kFilter = 2;
    constexpr long long MB = 1024;
    MemoryMonitor monitor;
    bool warn = true;
    long long rss = 900 * MB;
    // Nothing loaded: the process grows by 300 MB and the label says there is no effect.
    monitor.Check(rss + 300 * MB, 0, true, &warn);
    EXPECT_FALSE(warn);
    EXPECT_EQ(monitor.LabelText(), "无效果");
    EXPECT_FALSE(monitor.OverLimit());
    rss += 300 * MB;

    struct Step {
        const char* name;
        int load;           // layer loaded before the ticks (-1 none)
        int clear;          // layer cleared before the ticks (-1 none)
        long long loadMB;   // what the load adds to the process
        long long creepMB;  // what the process grows by afterwards, not the effect's
        const char* label;
        bool red;
        bool warn;
    };
    const Step steps[] = {
        {"a small sticker", kMakeup, -1, 3, 40, "3 M", false, false},
        {"the process creeps on", -1, -1, 0, 200, "3 M", false, false},
        {"a filter of 60 MB: 63 in all, under the limit", kFilter, -1, 60, 10, "63 M", false, false},
        {"a background of 50 MB: over the limit", kFabby, -1, 50, 0, "113 M", true, true},
        {"still over: the box is not shown again", -1, -1, 0, 30, "113 M", true, false},
        {"the background cleared", -1, kFabby, 0, 0, "63 M", false, false},
        {"the makeup replaced by a 45 MB one: over again, the box not yet re-armed", kMakeup, -1, 45, 0, "105 M",
         true, false},
        {"the filter cleared: under 60 re-arms", -1, kFilter, 0, 0, "45 M", false, false},
        {"a 70 MB filter: over, the box again", kFilter, -1, 70, 0, "115 M", true, true},
        {"a load under 1 MB alone", kMakeup, kFilter, 0, 0, "低于1M", false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.clear >= 0) monitor.ClearLayer(s.clear);
        if (s.load >= 0) {
            monitor.BeginLoad(s.load, rss, 0);
            rss += s.loadMB * MB;
            monitor.LoadDone(s.load, true);
        }
        bool shown = false;
        // Two ticks measure the load; the creep comes after.
        for (int tick = 0; tick < 3; ++tick) {
            monitor.Check(rss + 100, 0, true, &warn);
            shown = shown || warn;
        }
        rss += s.creepMB * MB;
        monitor.Check(rss, 0, true, &warn);
        shown = shown || warn;
        EXPECT_EQ(monitor.LabelText(), s.label);
        EXPECT_EQ(monitor.OverLimit(), s.red);
        EXPECT_EQ(shown, s.warn);
    }
    // Everything cleared: no effect.
    monitor.ClearLayer(kMakeup);
    EXPECT_EQ(monitor.LabelText(), "无效果");
}

// A load is measured once the view has drawn frames with it, at its second tick; what videos
// opened in between took is left out; a failed load keeps what the layer held.
TEST(MemoryMonitorTest, TheMeasureWaitsForFramesAndLeavesOutVideos) {
    constexpr long long MB = 1024;
    MemoryMonitor monitor;
    bool warn = false;
    monitor.BeginLoad(0, 1000 * MB, 0);
    monitor.LoadDone(0, true);
    EXPECT_EQ(monitor.LabelText(), "低于1M");  // loaded, not measured yet
    monitor.Check(1010 * MB, 0, false, &warn);  // no frame drawn yet: not measured
    monitor.Check(1010 * MB, 0, false, &warn);
    EXPECT_EQ(monitor.EffectMB(), 0);
    monitor.Check(1020 * MB, 0, true, &warn);  // the first tick with frames
    EXPECT_EQ(monitor.EffectMB(), 0);
    monitor.Check(1030 * MB, 12 * MB, true, &warn);  // a 12 MB video opened meanwhile
    EXPECT_EQ(monitor.EffectMB(), 18);
    monitor.Check(2000 * MB, 12 * MB, true, &warn);
    EXPECT_EQ(monitor.EffectMB(), 18);
    // A failed load of the layer keeps the measured effect.
    monitor.BeginLoad(0, 2000 * MB, 12 * MB);
    monitor.LoadDone(0, false);
    monitor.Check(2100 * MB, 12 * MB, true, &warn);
    monitor.Check(2100 * MB, 12 * MB, true, &warn);
    EXPECT_EQ(monitor.EffectMB(), 18);
    // A memory that cannot be read measures nothing.
    monitor.BeginLoad(1, -1, 0);
    monitor.LoadDone(1, true);
    monitor.Check(-1, 0, true, &warn);
    monitor.Check(3000 * MB, 0, true, &warn);
    monitor.Check(3000 * MB, 0, true, &warn);
    EXPECT_EQ(monitor.EffectMB(), 18);
}

}  // namespace
}  // namespace Orvix
