// What a split-screen sub-effect gets and how its cell is drawn: the sub-suit's second
// texture holds the unprocessed region when its parts run, its picture is read from that
// texture, and cells go through the normal-texture blender pass (mixed over the frame by
// the cell image's alpha), compared with the still frame worked out on the CPU.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "../PartsGLTestUtil.h"
#include "../PartsTestUtil.h"
#include "engine/GlobalStateService.h"
#include "engine/HandRecord.h"
#include "engine/MakeupSuit.h"
#include "engine/MaterialConfig.h"
#include "config/OVPathHelper.h"
#include "engine/SuitRenderTarget.h"
#include "support/LogCapture.h"
#include "parts/rules/GameDraw.h"
#include "parts/rules/MakeupSplitEffectPart.h"
#include "support/TimeBounds.h"

namespace Orvix::Test {
namespace {

constexpr int kW = 64, kH = 64;

// The still frame at a fractional pixel position, as bilinear sampling gives.
Rgba Still(float fx, float fy) {
    auto ch = [](float v, int n) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, float(n - 1)) * 255.0f / (n - 1)));
    };
    return {ch(fx, kW), ch(fy, kH), 96, 255};
}

Pixels ReadTexture(GLuint texture, GLuint framebuffer, int w, int h) {
    BindTargetTexture(framebuffer, texture);
    Pixels out(static_cast<size_t>(w * h * 4));
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return out;
}

// A sub-effect part that reads its target's second texture, then fills that texture
// with half-transparent blue and builds no quad (so its front texture keeps the input).
class SecondTextureProbe : public MakeupPart {
public:
    std::unique_ptr<MakeupPart> Clone() const override { return CloneAs(*this); }
    void Render(SuitRenderTarget* target, SuitFace*) override {
        secondTexture = target->BackTexture();
        width = target->Width();
        height = target->Height();
        seen = ReadTexture(secondTexture, target->FrameBuffer(), width, height);
        BindTargetTexture(target->FrameBuffer(), secondTexture);
        glViewport(0, 0, width, height);
        glClearColor(0.0f, 0.0f, 1.0f, 128.0f / 255.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    GLuint secondTexture = 0;
    int width = 0, height = 0;
    Pixels seen;
};

using MakeupSplitEffectPartGLTest = PartsGLTest;
namespace fs = std::filesystem;

std::string Key(const std::string& key, const std::string& value) {
    return "<key>" + key + "</key><string>" + value + "</string>";
}

// The still frame of a w x h scene at a fractional pixel position (bilinear sampling).
Rgba StillOf(float fx, float fy, int w, int h) {
    auto ch = [](float v, int n) {
        return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, float(n - 1)) * 255.0f / (n - 1)));
    };
    return {ch(fx, w), ch(fy, h), 96, 255};
}

// Sub-effects of a split material in a temporary folder: "<dir>/fx/fx<i>/configuration.plist".
enum class SubEffect {
    White,        // a sticker over the whole cell, white
    HiddenWhite,  // the same sticker, hidden until a thumbs-up
    NoParts,      // a configuration without parts
    Missing,      // no configuration file
};

constexpr uint32_t kThumbsUpShows = (34u << 16) | 0u;  // event 34, mode 0: hidden until it

fs::path WriteSplitMaterial(const std::string& name, const std::vector<SubEffect>& effects) {
    const fs::path dir = fs::path(testing::TempDir()) / name;
    fs::remove_all(dir);
    for (size_t i = 0; i < effects.size(); ++i) {
        const fs::path fx = dir / "fx" / ("fx" + std::to_string(i));
        if (effects[i] == SubEffect::Missing) continue;
        fs::create_directories(fx / "res");
        std::string parts;
        if (effects[i] != SubEffect::NoParts) {
            fs::copy_file(std::string(OV_SOURCE_ROOT) + "/tests/data/materials/colour_filter/res/white.png",
                          fx / "res" / "white.png", fs::copy_options::overwrite_existing);
            parts = "<dict>" + Key("Type", "Static") + Key("Path", "white.png") + Key("LocateMethod", "11") +
                    Key("FilterType", "0");
            if (effects[i] == SubEffect::HiddenWhite)
                parts += Key("Trigger", std::to_string(kThumbsUpShows)) + Key("TriggerInfo", "1,0,-1");
            parts += "</dict>";
        }
        std::ofstream(fx / "configuration.plist")
            << "<plist><array><dict><key>FacePart</key><array>" << parts << "</array></dict></array></plist>";
    }
    return dir;
}

// Compares the picture with a grid of rows x cols cells over the whole w x h frame: a
// cell is white when white(row, col), else the frame shrunk into it. Returns mismatches.
int CompareGrid(const Pixels& out, int w, int h, int rows, int cols,
                const std::function<bool(int row, int col)>& white, const std::string& name) {
    const int cellW = w / cols, cellH = h / rows;
    int bad = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int row = y / cellH, col = x / cellW, lx = x % cellW, ly = y % cellH;
            Rgba want = {255, 255, 255, 255};
            if (!white(row, col))
                want = StillOf((lx + 0.5f) * cols - 0.5f, (ly + 0.5f) * rows - 0.5f, w, h);
            const Rgba got = PixelAt(out, w, x, y);
            for (int k = 0; k < 4; ++k)
                if (std::abs(got[k] - want[k]) > 3) {
                    if (bad++ < 4)
                        ADD_FAILURE() << name << ": cell " << row << "," << col << " at " << x << "," << y << " got "
                                      << int(got[0]) << "," << int(got[1]) << "," << int(got[2]) << "," << int(got[3])
                                      << " want " << int(want[0]) << "," << int(want[1]) << "," << int(want[2]);
                    break;
                }
        }
    return bad;
}

TEST_F(MakeupSplitEffectPartGLTest, SubEffectGetsTheUnprocessedRegionAndCellsBlendByAlpha) {
    // Layout 1 x 2 with the rule 1, -1: the left cell shows sub-effect 1 (the probe; 0 is
    // the empty sub-effect made when none is configured), the right one the unprocessed
    // region. Cells are 32 x 64: the frame halved horizontally.
    SuitScene scene(kW, kH);
    ResetGlobalState(kW, kH);
    PartDict d(PartKeys{{"Models", "1,2"}, {"Rule0", "1,-1"}});
    MakeupSplitEffectPart part;
    part.ReadConfig(d.Dict());
    part.Prepare();
    ASSERT_NE(part.Blender(), nullptr);
    EXPECT_EQ(part.Blender()->GetFilterType(), MakeupSplitEffectPart::kCellBlendKind);
    auto probe = std::make_unique<SecondTextureProbe>();
    SecondTextureProbe* seen = probe.get();
    PartList parts;
    parts.push_back(std::move(probe));
    part.AddSuit(std::move(parts), SuitFlags{});
    ASSERT_EQ(part.SuitCount(), 2u);
    scene.Suit().SetParts({&part}, SuitFlags{});
    const Pixels out = scene.Render({}, 40.0f);

    // The probe ran at cell size on a second texture holding the unprocessed region; that
    // texture was one of the frame's temporary copies (deleted when the frame is done).
    ASSERT_EQ(seen->width, 32);
    ASSERT_EQ(seen->height, 64);
    const Pixels region = seen->seen;
    int bad = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x) {
            const Rgba want = Still(2.0f * x + 0.5f, static_cast<float>(y)), got = PixelAt(region, 32, x, y);
            for (int k = 0; k < 4; ++k)
                if (std::abs(got[k] - want[k]) > 3 && bad++ < 4)
                    ADD_FAILURE() << "second texture at " << x << "," << y << " channel " << k << " got "
                                  << int(got[k]) << " want " << int(want[k]);
        }
    EXPECT_EQ(bad, 0);
    EXPECT_NE(seen->secondTexture, 0u);
    EXPECT_FALSE(glIsTexture(seen->secondTexture)) << "the sub-suit drew into the temporary copy";

    // Left cell: the probe's half-transparent blue mixed over the frame by its alpha (the
    // blender reads the frame at the cell's own place); right cell: the unprocessed region.
    const float a = 128.0f / 255.0f;
    bad = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            if (x == 31 || x == 32) continue;
            Rgba want;
            if (x < 32) {
                const Rgba frame = PixelAt(scene.Frame(), kW, x, y);
                for (int k = 0; k < 3; ++k)
                    want[k] = static_cast<uint8_t>(std::lround(frame[k] * (1 - a) + (k == 2 ? 255 : 0) * a));
                want[3] = 255;
            } else {
                want = Still(2.0f * (x - 32) + 0.5f, static_cast<float>(y));
            }
            const Rgba got = PixelAt(out, kW, x, y);
            for (int k = 0; k < 4; ++k)
                if (std::abs(got[k] - want[k]) > 3) {
                    if (bad++ < 4)
                        ADD_FAILURE() << "at " << x << "," << y << " got " << int(got[0]) << "," << int(got[1]) << ","
                                      << int(got[2]) << "," << int(got[3]) << " want " << int(want[0]) << ","
                                      << int(want[1]) << "," << int(want[2]) << "," << int(want[3]);
                    break;
                }
        }
    EXPECT_EQ(bad, 0);
    scene.Suit().Clear();
}

TEST_F(MakeupSplitEffectPartGLTest, CellsWhoseSubEffectDrawsNothingShowThePlainRegion) {
    // Layout 1 x 4 over a 128 x 64 frame, one sub-effect a cell: 0 paints its cell white
    // (into the texture the sub-effects share), 1 has no file, 2 waits for a thumbs-up, 3
    // has no part. Cells 1 to 3 show the plain region, never sub-effect 0's white (which
    // the shared texture still holds when cell 1 is drawn).
    const fs::path dir = WriteSplitMaterial(
        "split_draws_nothing", {SubEffect::White, SubEffect::Missing, SubEffect::HiddenWhite, SubEffect::NoParts});
    const int w = 128, h = 64;
    SuitScene scene(w, h);
    ResetGlobalState(w, h);
    LogCapture log;
    PartDict d(PartKeys{{"EffectPath", "fx"}, {"EffectInfo", "4"}, {"Models", "1,4"}, {"Rule0", "0,1,2,3"}},
               (dir / "material.plist").string());
    MakeupSplitEffectPart part;
    part.ReadConfig(d.Dict());
    part.Prepare();
    ASSERT_EQ(part.SuitCount(), 4u);
    ASSERT_NE(part.Suit(0), nullptr);
    EXPECT_EQ(part.Suit(1), nullptr) << "no sub-suit for a missing configuration";
    ASSERT_NE(part.Suit(2), nullptr);
    EXPECT_EQ(part.Suit(3), nullptr) << "no sub-suit for a configuration without parts";
    EXPECT_EQ(part.Suit(4), nullptr);
    // One line names the material, the sub-effects' files and the one that has none.
    EXPECT_TRUE(log.HasError({(dir / "material.plist").string(), (dir / "fx" / "fx").string(), "2 of the 4",
                              "no file for n = 1)"}))
        << log.Dump();
    ASSERT_FALSE(part.Suit(2)->Parts().empty());
    EXPECT_FALSE(part.Suit(2)->Parts()[0]->IsVisible());
    scene.Suit().SetParts({&part}, SuitFlags{});

    for (int frame = 0; frame < 2; ++frame) {
        const Pixels out = scene.Render({}, 40.0f);
        EXPECT_EQ(CompareGrid(out, w, h, 1, 4, [](int, int col) { return col == 0; },
                              "frame " + std::to_string(frame)),
                  0);
    }
    // The thumbs-up shows sub-effect 2's sticker: its cell turns white too.
    HandRecord hand;
    hand.gesture = kGestureThumbsUp;
    GlobalStateService::getInstance()->SetHands(&hand, 1);
    Pixels out = scene.Render({}, 40.0f);
    GlobalStateService::getInstance()->SetHands(nullptr, 0);
    EXPECT_TRUE(part.Suit(2)->Parts()[0]->IsVisible());
    EXPECT_EQ(CompareGrid(out, w, h, 1, 4, [](int, int col) { return col == 0 || col == 2; }, "after the trigger"),
              0);
    scene.Suit().Clear();
}

TEST_F(MakeupSplitEffectPartGLTest, TheLargestLayoutShowsTheRegionInEveryCell) {
    // 64 cells, the most a layout may have, in three shapes; the rule -1, 0, 1 repeated:
    // sub-effect 0 paints white, 1 waits for its trigger (draws nothing), -1 is the plain
    // region. Every cell not of sub-effect 0 shows the whole region shrunk into it.
    const fs::path dir = WriteSplitMaterial("split_largest", {SubEffect::White, SubEffect::HiddenWhite});
    struct Case {
        const char* models;
        int w, h, rows, cols;
    } cases[] = {{"8,8", 128, 128, 8, 8}, {"4,16", 128, 64, 4, 16}, {"64", 64, 128, 64, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.models);
        SuitScene scene(c.w, c.h);
        ResetGlobalState(c.w, c.h);
        LogCapture log;
        PartDict d(PartKeys{{"EffectPath", "fx"}, {"EffectInfo", "2"}, {"Models", c.models}, {"Rule0", "-1,0,1"}},
                   (dir / "material.plist").string());
        MakeupSplitEffectPart part;
        part.ReadConfig(d.Dict());
        part.Prepare();
        EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
        EXPECT_FLOAT_EQ(part.Rows(), static_cast<float>(c.rows));
        EXPECT_FLOAT_EQ(part.Cols(), static_cast<float>(c.cols));
        scene.Suit().SetParts({&part}, SuitFlags{});
        const Pixels out = scene.Render({}, 40.0f);
        const int cols = c.cols;
        EXPECT_EQ(CompareGrid(out, c.w, c.h, c.rows, c.cols,
                              [cols](int row, int col) { return (row * cols + col) % 3 == 1; }, c.models),
                  0);
        scene.Suit().Clear();
    }
}

TEST_F(MakeupSplitEffectPartGLTest, OutOfRangeLayoutsAndCountsAreRefusedWhereRead) {
    // Each material loads at once (no allocation, loop or sub-suit sized by its numbers: the
    // layouts and sub-suits are counted below), logs the
    // refused value with the material file, and draws the frame as it is: the refused
    // layouts become 1 x 1 and show the plain region.
    const fs::path dir = fs::path(testing::TempDir()) / "split_bounds";
    fs::create_directories(dir);
    const std::string file = (dir / "material.plist").string();
    std::string manyLayouts;
    for (int i = 0; i < 100000; ++i) manyLayouts += "1,1;";
    const std::vector<std::pair<int, int>> one = {{1, 1}};
    struct Case {
        const char* name;
        std::string models;       // "Models"; empty: the key is absent
        std::string effectInfo;   // "EffectInfo"; empty: the key is absent
        std::string logged;       // a text the error line holds beside the file
        std::vector<std::pair<int, int>> layouts;
        int effectCount;
    } cases[] = {
        {"zero", "0,0", "", "\"0,0\"", one, 0},
        {"negative", "-3,2", "", "\"-3,2\"", one, 0},
        {"int limits", "2147483647,2147483647", "", "\"2147483647,2147483647\"", one, 0},
        {"product overflows int", "100000,100000", "", "\"100000,100000\"", one, 0},
        {"not numbers", "nan,inf", "", "\"nan,inf\"", one, 0},
        {"beyond int64", "99999999999999999999999,2", "", "\"99999999999999999999999,2\"", one, 0},
        {"65 cells", "5,13", "", "\"5,13\"", one, 0},
        {"one bad among good", "2,2;0,3;inf;1,2", "", "\"0,3\"", {{2, 2}, {1, 1}, {1, 1}, {1, 2}}, 0},
        {"100000 layouts", manyLayouts, "", "more than 64 layouts", std::vector<std::pair<int, int>>(64, {1, 1}), 0},
        {"huge EffectInfo", "", "2147483647", "\"EffectInfo\" \"2147483647\"", {{1, 1}, {2, 2}, {4, 4}}, 0},
        {"EffectInfo beyond int", "", "99999999999999999999", "\"EffectInfo\" \"99999999999999999999\"",
         {{1, 1}, {2, 2}, {4, 4}}, 0},
        {"negative EffectInfo", "", "-5", "\"EffectInfo\" \"-5\"", {{1, 1}, {2, 2}, {4, 4}}, 0},
        {"64 missing sub-effects", "", "64", "no file for n = 0, 1, 2", {{1, 1}, {2, 2}, {4, 4}}, 64},
    };
    const int w = 64, h = 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SuitScene scene(w, h);
        ResetGlobalState(w, h);
        LogCapture log;
        PartKeys keys{{"EffectPath", "fx"}};
        if (!c.models.empty()) keys.emplace_back("Models", c.models);
        if (!c.effectInfo.empty()) keys.emplace_back("EffectInfo", c.effectInfo);
        PartDict d(keys, file);
        MakeupSplitEffectPart part;
        part.ReadConfig(d.Dict());
        part.Prepare();
        EXPECT_EQ(part.Models(), c.layouts);
        EXPECT_EQ(part.EffectCount(), c.effectCount);
        EXPECT_TRUE(log.HasError({file, c.logged})) << "one line names the material file and the value: "
                                                    << log.Dump();
        EXPECT_LE(log.ErrorCount(), 4) << "a line a refusal, no flood: " << log.Dump();
        if (c.effectCount > 0) {
            EXPECT_EQ(part.SuitCount(), static_cast<size_t>(c.effectCount));
            for (size_t i = 0; i < part.SuitCount(); ++i)
                EXPECT_EQ(part.Suit(i), nullptr) << "sub-effect " << i << " has no file";
        }
        scene.Suit().SetParts({&part}, SuitFlags{});
        // Every layout in turn: the frame as it is (no rule: every cell the plain region).
        for (size_t layout = 0; layout < std::min<size_t>(c.layouts.size(), 4); ++layout) {
            const Pixels out = scene.Render({}, 40.0f);
            const int rows = static_cast<int>(part.Rows()), cols = static_cast<int>(part.Cols());
            EXPECT_EQ(CompareGrid(out, w, h, rows, cols, [](int, int) { return false; },
                                  std::string(c.name) + " layout " + std::to_string(layout)),
                      0);
            part.SetEventArrived(1);
            part.NextRule();
        }
        scene.Suit().Clear();
    }
}

}  // namespace
}  // namespace Orvix::Test

namespace Orvix::Test {
namespace {

void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

std::string SplitConfig(const std::string& effectPath, int effects) {
    return "<plist><array><dict><key>FacePart</key><array><dict>" + Key("Type", "Split") +
           Key("EffectPath", effectPath) + Key("EffectInfo", std::to_string(effects)) + Key("Models", "1,2") +
           "</dict></array></dict></array></plist>";
}

// Loads a material as the suit does: its parts read, then prepared.
PartList LoadMaterial(const fs::path& file) {
    SuitFlags flags;
    PartList parts = ReadSuitConfig(OVPathHelper(file.string()), &flags);
    for (auto& p : parts) p->Prepare();
    return parts;
}

}  // namespace

// Split materials whose sub-effects lead back to themselves: "../b" in folder b names
// folders b0 and b1 as its sub-effects, and b0 and b1 name b0 and b1 the same way (each
// loading both again without end, twice as many each level; b0 and b1 name themselves).
// The material loads at once, with each way back refused and logged naming the files;
// the sub-effects that are other materials still load.
TEST_F(MakeupSplitEffectPartGLTest, AMaterialThatNamesItselfLoadsOnceWithTheWayBackRefused) {
    ResetGlobalState(kW, kH);
    const fs::path dir = fs::path(testing::TempDir()) / "split_self";
    fs::remove_all(dir);
    for (const char* folder : {"b", "b0", "b1"}) WriteFile(dir / folder / "configuration.plist", SplitConfig("../b", 2));
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    PartList parts = LoadMaterial(dir / "b" / "configuration.plist");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (kTimeBoundsChecked) {
        EXPECT_LT(seconds, 1.0);
    }
    ASSERT_EQ(parts.size(), 1u);
    // The split of each loaded sub-effect (nullptr when refused).
    const auto sub = [](const MakeupSplitEffectPart* split, size_t i) -> MakeupSplitEffectPart* {
        const MakeupSuit* suit = split ? split->Suit(i) : nullptr;
        return suit && suit->Parts().size() == 1 ? dynamic_cast<MakeupSplitEffectPart*>(suit->Parts()[0]) : nullptr;
    };
    const auto* top = dynamic_cast<MakeupSplitEffectPart*>(parts[0].get());
    ASSERT_NE(top, nullptr);
    // b: b0 and b1 load. b > b0: b0 refused (itself), b1 loads, and refuses b0 and b1.
    // b > b1: b0 loads and refuses both, b1 refused.
    ASSERT_NE(sub(top, 0), nullptr) << log.Dump();
    ASSERT_NE(sub(top, 1), nullptr) << log.Dump();
    EXPECT_EQ(sub(top, 0)->Suit(0), nullptr);
    ASSERT_NE(sub(sub(top, 0), 1), nullptr);
    EXPECT_EQ(sub(sub(top, 0), 1)->Suit(0), nullptr);
    EXPECT_EQ(sub(sub(top, 0), 1)->Suit(1), nullptr);
    ASSERT_NE(sub(sub(top, 1), 0), nullptr);
    EXPECT_EQ(sub(top, 1)->Suit(1), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error, {"already being loaded"}), 6) << log.Dump();
    // Each line names the loading material's file and the one refused.
    EXPECT_EQ(log.Count(LogLevel::Error, {"b0/configuration.plist: \"EffectPath\"", "b0/configuration.plist refused"}),
              2)
        << log.Dump();

    // A copy (one a face) loads the same way.
    LogCapture copyLog;
    std::unique_ptr<MakeupPart> copy = top->Clone();
    EXPECT_NE(sub(static_cast<MakeupSplitEffectPart*>(copy.get()), 1), nullptr);
    EXPECT_EQ(copyLog.Count(LogLevel::Error, {"already being loaded"}), 6) << copyLog.Dump();
}

// A chain of split materials each nesting the next: four levels below the first load, the
// fifth is refused with the limit named; a material with many sub-effects that each nest
// stops at the limit of nested materials per level.
TEST_F(MakeupSplitEffectPartGLTest, NestingIsBoundedInDepthAndPerLevel) {
    ResetGlobalState(kW, kH);
    const fs::path dir = fs::path(testing::TempDir()) / "split_deep";
    fs::remove_all(dir);
    // Level k lives in L(k); "EffectPath" n makes its sub-effect 0 L(k)/n/n0.
    fs::path level = dir;
    for (int k = 0; k < 8; ++k, level = level / "n" / "n0") WriteFile(level / "configuration.plist", SplitConfig("n", 1));
    LogCapture log;
    PartList parts = LoadMaterial(dir / "configuration.plist");
    int depth = 0;
    for (MakeupPart* p = parts.empty() ? nullptr : parts[0].get(); p;) {
        auto* split = dynamic_cast<MakeupSplitEffectPart*>(p);
        ASSERT_NE(split, nullptr);
        const MakeupSuit* suit = split->Suit(0);
        p = suit && !suit->Parts().empty() ? suit->Parts()[0] : nullptr;
        if (p) ++depth;
    }
    EXPECT_EQ(depth, NestedMaterialLoad::kMaxDepth);
    EXPECT_TRUE(log.HasError({"nest at most 4 deep"})) << log.Dump();

    // A wide split: `subs` sub-effects, each a split of `each` plain materials of its own.
    // The cap is per nesting level (64 at each), so the sub-effects all load, and of their
    // own materials the first 64 in all; the depth cap bounds the total.
    struct Wide {
        int subs, each;
        int keptSubs;  // sub-effects whose own materials all load (the rest get none)
    };
    const Wide cases[] = {
        {33, 1, 33},  // 66 nested materials: over 64 in all, 33 and 33 per level
        {64, 1, 64},  // 128 in all: each of the 64 sub-effects keeps its one material
        {64, 2, 32},  // 64 at the second level: the first 32 sub-effects' two each
    };
    for (const Wide& c : cases) {
        SCOPED_TRACE(std::to_string(c.subs) + " x " + std::to_string(c.each));
        const fs::path wide = fs::path(testing::TempDir()) / ("split_wide_" + std::to_string(c.subs) + "_" +
                                                             std::to_string(c.each));
        fs::remove_all(wide);
        WriteFile(wide / "configuration.plist", SplitConfig("w", c.subs));
        for (int i = 0; i < c.subs; ++i) {
            const fs::path sub = wide / "w" / ("w" + std::to_string(i));
            WriteFile(sub / "configuration.plist", SplitConfig("v", c.each));
            for (int j = 0; j < c.each; ++j)
                WriteFile(sub / "v" / ("v" + std::to_string(j)) / "configuration.plist",
                          "<plist><array><dict><key>FacePart</key><array><dict>" + Key("Type", "Static") +
                              "</dict></array></dict></array></plist>");
        }
        LogCapture wideLog;
        PartList many = LoadMaterial(wide / "configuration.plist");
        ASSERT_EQ(many.size(), 1u);
        auto* top = static_cast<MakeupSplitEffectPart*>(many[0].get());
        int subsLoaded = 0, subsKept = 0;
        for (int i = 0; i < c.subs; ++i) {
            const MakeupSuit* suit = top->Suit(static_cast<size_t>(i));
            if (suit == nullptr || suit->Parts().size() != 1) continue;
            ++subsLoaded;
            auto* split = dynamic_cast<MakeupSplitEffectPart*>(suit->Parts()[0]);
            ASSERT_NE(split, nullptr);
            int own = 0;
            for (int j = 0; j < c.each; ++j) own += split->Suit(static_cast<size_t>(j)) != nullptr;
            if (own == c.each) {
                EXPECT_EQ(i, subsKept) << "the first sub-effects keep theirs";
                ++subsKept;
            } else {
                EXPECT_EQ(own, 0) << "sub-effect " << i;
            }
        }
        EXPECT_EQ(subsLoaded, c.subs) << wideLog.Dump().substr(0, 2000);
        EXPECT_EQ(subsKept, c.keptSubs) << wideLog.Dump().substr(0, 2000);
        if (c.keptSubs < c.subs) {
            EXPECT_TRUE(wideLog.HasError({(wide / "w").string(), "at most 64 nested materials load at nesting level 2"}))
                << wideLog.Dump().substr(0, 2000);
        } else {
            EXPECT_FALSE(wideLog.HasError()) << wideLog.Dump().substr(0, 2000);
        }
    }
}

}  // namespace Orvix::Test
