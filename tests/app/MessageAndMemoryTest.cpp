#include "app/controllers/ConfigPathMessage.h"
#include "app/controllers/MemoryMonitor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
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
        long long freedMB;  // what the load frees: the effect it replaces
        long long creepMB;  // what the process grows by afterwards, not the effect's
        const char* label;
        bool red;
        bool warn;
    };
    const Step steps[] = {
        {"a small sticker", kMakeup, -1, 3, 0, 40, "3 M", false, false},
        {"the process creeps on", -1, -1, 0, 0, 200, "3 M", false, false},
        {"a filter of 60 MB: 63 in all, under the limit", kFilter, -1, 60, 0, 10, "63 M", false, false},
        {"a background of 50 MB: over the limit", kFabby, -1, 50, 0, 0, "113 M", true, true},
        {"still over: the box is not shown again", -1, -1, 0, 0, 30, "113 M", true, false},
        {"the background cleared", -1, kFabby, 0, 0, 0, "63 M", false, false},
        {"the makeup replaced by a 45 MB one: over again, the box not yet re-armed", kMakeup, -1, 45, 3, 0, "105 M",
         true, false},
        {"the filter cleared: under 60 re-arms", -1, kFilter, 0, 0, 0, "45 M", false, false},
        {"a 70 MB filter: over, the box again", kFilter, -1, 70, 0, 0, "115 M", true, true},
        {"a load under 1 MB alone", kMakeup, kFilter, 0, 45, 0, "低于1M", false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.clear >= 0) monitor.ClearLayer(s.clear);
        if (s.load >= 0) {
            monitor.BeginLoad(s.load, rss, 0);
            rss += (s.loadMB - s.freedMB) * MB;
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

// Two layers loaded within one measuring window: each is charged its own growth, never the
// other's as well, and the label reads what the loads took together, as when each was
// measured alone. Growth is in MB: before the second load starts (the first layer's), over
// the second load, and after both loads until the measure (frames drawn with both).
TEST(MemoryMonitorTest, LoadsInOneWindowAreEachChargedTheirOwnGrowth) {
    constexpr long long MB = 1024;
    struct Case {
        const char* name;
        int first, second;
        long long firstMB, secondMB, afterMB;
        int firstLayerMB, secondLayerMB;  // after the measure; the label shows the sum
        bool firstFails, secondFails;
    };
    const Case cases[] = {
        {"makeup then filter", 0, 2, 30, 50, 0, 30, 50, false, false},
        {"filter then background, growth after both", 2, 1, 40, 20, 10, 40, 30, false, false},
        {"background then makeup", 1, 0, 70, 5, 0, 70, 5, false, false},
        {"the second load fails: the first keeps measuring", 0, 1, 30, 0, 15, 45, 0, false, true},
        {"the first load fails: the second alone", 0, 2, 0, 25, 5, 0, 30, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryMonitor monitor;
        bool warn = false;
        long long rss = 1000 * MB;
        monitor.BeginLoad(c.first, rss, 0);
        rss += c.firstMB * MB;
        monitor.LoadDone(c.first, !c.firstFails);
        monitor.Check(rss, 0, true, &warn);  // one tick: the first is not measured yet
        monitor.BeginLoad(c.second, rss, 0);
        rss += c.secondMB * MB;
        monitor.LoadDone(c.second, !c.secondFails);
        rss += c.afterMB * MB;
        for (int tick = 0; tick < 3; ++tick) monitor.Check(rss, 0, true, &warn);
        EXPECT_EQ(monitor.EffectMB(), c.firstLayerMB + c.secondLayerMB);
        // Each layer's share: clearing the other leaves it.
        MemoryMonitor onlyFirst = monitor;
        onlyFirst.ClearLayer(c.second);
        EXPECT_EQ(onlyFirst.EffectMB(), c.firstLayerMB);
        MemoryMonitor onlySecond = monitor;
        onlySecond.ClearLayer(c.first);
        EXPECT_EQ(onlySecond.EffectMB(), c.secondLayerMB);
    }
}

// One material reads the same however it comes: alone, loaded over another effect of its
// layer (which the load frees), loaded again over itself, or right after another layer.
TEST(MemoryMonitorTest, TheSameMaterialReadsTheSameEachTime) {
    constexpr long long MB = 1024;
    constexpr long long kMaterialMB = 131;
    MemoryMonitor monitor;
    bool warn = false;
    long long rss = 800 * MB;
    const auto load = [&](int layer, long long addsMB, long long freesMB) {
        monitor.BeginLoad(layer, rss, 0);
        rss += (addsMB - freesMB) * MB;
        monitor.LoadDone(layer, true);
    };
    const auto measure = [&] {
        for (int tick = 0; tick < 2; ++tick) monitor.Check(rss, 0, true, &warn);
        return monitor.EffectMB();
    };
    load(0, kMaterialMB, 0);
    EXPECT_EQ(measure(), kMaterialMB) << "alone";
    load(0, kMaterialMB, kMaterialMB);
    EXPECT_EQ(measure(), kMaterialMB) << "loaded again over itself";
    load(0, 21, kMaterialMB);
    EXPECT_EQ(measure(), 21) << "a small one over it";
    load(0, kMaterialMB, 21);
    EXPECT_EQ(measure(), kMaterialMB) << "over a small one";
    // Over itself again, before the first measure of it was taken.
    load(0, kMaterialMB, kMaterialMB);
    monitor.Check(rss, 0, true, &warn);
    load(0, kMaterialMB, kMaterialMB);
    EXPECT_EQ(measure(), kMaterialMB) << "twice within one window";
    monitor.ClearLayer(0);
    rss -= kMaterialMB * MB;
    load(2, 8, 0);
    load(0, kMaterialMB, 0);
    EXPECT_EQ(measure(), kMaterialMB + 8) << "right after a filter";
}

// The warning box removes the last loaded effect: the layer loaded last that still holds one.
TEST(MemoryMonitorTest, LastLoadedLayer) {
    MemoryMonitor monitor;
    EXPECT_EQ(monitor.LastLoadedLayer(), -1);
    const auto load = [&](int layer, bool ok) {
        monitor.BeginLoad(layer, 1000, 0);
        monitor.LoadDone(layer, ok);
    };
    load(1, true);
    EXPECT_EQ(monitor.LastLoadedLayer(), 1);
    load(0, true);
    load(2, true);
    EXPECT_EQ(monitor.LastLoadedLayer(), 2);
    load(1, false);  // a failed load changes nothing
    EXPECT_EQ(monitor.LastLoadedLayer(), 2);
    load(0, true);
    EXPECT_EQ(monitor.LastLoadedLayer(), 0);
    monitor.ClearLayer(0);
    EXPECT_EQ(monitor.LastLoadedLayer(), 2);
    monitor.ClearLayer(2);
    monitor.ClearLayer(1);
    EXPECT_EQ(monitor.LastLoadedLayer(), -1);
}

#if !defined(__SANITIZE_ADDRESS__)
// Pages an effect freed and the allocator kept are not counted: memory freed in small
// blocks (which the allocator keeps for reuse) leaves the reading, so the next load's
// growth is not hidden by reusing them. (The sanitizer's allocator holds freed memory in
// quarantine: not run there.)
TEST(MemoryMonitorTest, FreedMemoryLeavesTheReading) {
    constexpr size_t kBlock = 16 * 1024;
    constexpr size_t kBlocks = 6 * 1024;  // 96 MB
    const long long before = ResidentMemoryKB();
    ASSERT_GT(before, 0);
    std::vector<char*> blocks;
    for (size_t i = 0; i < kBlocks; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(kBlock)));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), static_cast<int>(i), kBlock);
    }
    const long long held = ResidentMemoryKB();
    EXPECT_GT(held - before, 80 * 1024) << "the blocks are resident";
    // All but the last: the freed ones lie below it, where the allocator keeps them.
    for (size_t i = 0; i + 1 < kBlocks; ++i) std::free(blocks[i]);
    const long long after = ResidentMemoryKB();
    std::free(blocks.back());
    EXPECT_LT(after - before, 16 * 1024) << "freed blocks still counted: " << (after - before) / 1024 << " MB";
}
#endif

}  // namespace
}  // namespace Orvix
