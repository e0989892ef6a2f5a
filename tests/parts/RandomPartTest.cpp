// The random animated part and its players without GL: player timing, seeded picks,
// end-of-effect rules and configuration.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PartsTestUtil.h"
#include "parts/generic/MakeupAnnimatedPart.h"
#include "parts/generic/MakeupRandomAnnimatedPart.h"
#include "parts/generic/OVRandomAnnimatedPlayer.h"
#include "config/OVPathHelper.h"
#include "engine/MaterialConfig.h"
#include "parts/PartKinds.h"
#include "platform/RandomSeed.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

TEST(AnimatedPlayer, UpdateTurnsTimeIntoWholeFrames) {
    OVAnnimatedPlayer player;
    player.SetFrameCount(10);
    // 100 ms hold two periods of 41.667 ms, which gives frame 2, and the remaining 16.667 ms are
    // carried into the next update.
    EXPECT_TRUE(player.Update(100.0f));
    EXPECT_EQ(player.CurrentFrame(), 2);
    EXPECT_NEAR(player.AccumulatedMs(), 16.6667f, 1e-3);
    EXPECT_TRUE(player.Update(25.0f));  // 41.67: still below one period
    EXPECT_EQ(player.CurrentFrame(), 2);
    // Advance reports false once a player that does not loop reaches its frame count, and playing
    // stops with it.
    EXPECT_FALSE(player.Advance(8));  // frame 10 of 10: ended
    EXPECT_FALSE(player.IsPlaying());
    player.SetLoop(true);
    // Rewinding puts the ended player back at frame 0, so the 23 frames that follow wrap to 23 mod
    // 10 = 3.
    player.Rewind();
    EXPECT_TRUE(player.Advance(23));
    EXPECT_EQ(player.CurrentFrame(), 3);
}

// Looping is switched on because wrapping takes the frame number modulo the frame count, and that
// count is 0 here. Each call has to return early and leave the frame at 0.
TEST(AnimatedPlayer, EmptyPlayersNeverDivide) {
    OVAnnimatedPlayer player;
    player.SetLoop(true);
    EXPECT_FALSE(player.Update(1000.0f));
    EXPECT_FALSE(player.Advance(3));
    EXPECT_FALSE(player.SeekTo(0));
    EXPECT_EQ(player.CurrentFrame(), 0);
    LogCapture log;
    GLuint texture = 0;
    int w = 0, h = 0;
    // Without a decoder Play returns 0 and logs an error.
    EXPECT_EQ(player.Play(&texture, &w, &h), 0);
    EXPECT_TRUE(log.HasError({"OVAnnimatedPlayer::Play m_pDecoder is NULL"}));
    // With no path set, Prepare logs and returns without making a decoder.
    player.Prepare();
    EXPECT_TRUE(log.HasError({"OVAnnimatedPlayer::Prepare m_Path is empty"}));
    EXPECT_FALSE(player.HasDecoder());
}

TEST(AnimatedPlayer, SeekAndPeriod) {
    OVAnnimatedPlayer player;
    player.SetFrameCount(5);
    // The frame count itself is accepted as a position, one past the last frame index; 6 and -1
    // are refused and leave the position unchanged.
    EXPECT_TRUE(player.SeekTo(5));
    EXPECT_FALSE(player.SeekTo(6));
    EXPECT_FALSE(player.SeekTo(-1));
    EXPECT_EQ(player.CurrentFrame(), 5);
    LogCapture log;
    // A period of zero would break the division of time into frames, so it is logged and the value
    // is 41.666668 ms afterwards, which is 1000 / 24.
    player.SetFramePeriodMs(0.0f);
    EXPECT_FLOAT_EQ(player.FramePeriodMs(), 41.666668f);
    EXPECT_TRUE(log.HasError({"SetFramePeriodMs"}));
}

// Builds a part whose effects have frame counts but no files, so timing and picking run without
// decoders or GL. The x of each rectangle is 10 * (index + 1), which lets a test tell from the
// rectangle which effect was picked.
std::unique_ptr<MakeupRandomAnnimatedPart> PartWithEffects(int count, int framesEach, int loopMode) {
    auto part = std::make_unique<MakeupRandomAnnimatedPart>();
    part->SetLoopMode(loopMode);
    for (int i = 0; i < count; ++i) {
        auto effect = std::make_unique<OVRandomAnnimatedPlayer>();
        effect->SetFrameCount(framesEach);
        effect->SetLoop(loopMode == 1);
        // Effect 2 gets zero height on purpose, as the case of a rectangle without area.
        effect->SetRect(10.0f * static_cast<float>(i + 1), 0.0f, 100.0f, i == 2 ? 0.0f : 50.0f);
        part->AddEffect(std::move(effect));
    }
    return part;
}

// Starts an effect n times and notes the index chosen each time. No time passes between the
// starts, so the list reflects the random sequence alone. The part needs at least one effect.
std::vector<int> Picks(MakeupRandomAnnimatedPart& part, int n) {
    std::vector<int> picks;
    for (int i = 0; i < n; ++i) {
        part.StartEffect();
        picks.push_back(part.CurrentEffectIndex());
    }
    return picks;
}

TEST(RandomPart, SeededPicksAreReproducible) {
    auto a = PartWithEffects(4, 3, 2);
    auto b = PartWithEffects(4, 3, 2);
    auto c = PartWithEffects(4, 3, 2);
    // Two parts share a seed and the third differs, so equal lists show that the seed decides, and
    // unequal ones that it matters.
    a->SetRandomSeed(1234);
    b->SetRandomSeed(1234);
    c->SetRandomSeed(99);
    const std::vector<int> pa = Picks(*a, 32);
    EXPECT_EQ(pa, Picks(*b, 32));
    EXPECT_NE(pa, Picks(*c, 32));
    // Counts picks per effect; over 32 draws each of the four must turn up, so a generator stuck
    // on a few indices fails.
    std::vector<int> seen(4, 0);
    for (int p : pa) seen[static_cast<size_t>(p)]++;
    for (int i = 0; i < 4; ++i) EXPECT_GT(seen[static_cast<size_t>(i)], 0) << "effect " << i;
    a->SetRandomSeed(1234);
    EXPECT_EQ(Picks(*a, 32), pa) << "reseeding repeats the sequence";
}

// Two Random parts of one material, read with the program's fixed seed, pick apart from
// each other, and alike on every reading.
TEST(RandomPart, TwoRandomPartsOfAMaterialPickApartAndAlikeEveryTime) {
    // The reader makes parts by keyword, so the kinds have to be registered before the material is
    // read.
    RegisterAllPartKinds();
    std::string dir = (std::filesystem::temp_directory_path() / "ov-two-random-XXXXXX").string();
    // mkdtemp writes the real name over the six X characters in place, so dir holds the created
    // directory afterwards.
    ASSERT_NE(::mkdtemp(dir.data()), nullptr);
    // Removes the directory on each way out, a failed ASSERT included. The error_code overload
    // reports a failure without throwing from the destructor.
    struct Remove {
        std::string dir;
        ~Remove() {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    } remove{dir};
    std::string effects;
    for (int i = 0; i < 4; ++i)
        effects += "<dict><key>VideoType</key><string>2</string><key>VideoPath</key><string>fx" + std::to_string(i) +
                   ".png</string><key>VideoInfo</key><string>1,2,1,2</string></dict>";
    // Both parts are built from this same text, so a difference in their picks cannot come from
    // their configuration. The image files are never created, as only the picks matter.
    const std::string part = "<dict><key>Type</key><string>Random</string><key>LoopMode</key><string>2</string>"
                             "<key>Effects</key><array>" + effects + "</array></dict>";
    const std::string path = dir + "/material.plist";
    std::ofstream(path) << "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict><key>FacePart</key><array>" +
                               part + part + "</array></dict></array></plist>\n";
    // A precondition: without a fixed seed, two readings would have no reason to agree.
    ASSERT_TRUE(HasFixedRandomSeed());
    // Reads the material anew on each call, so no generator state carries over. No seed is set
    // here; the picks rest on the one each part got when it was made.
    const auto picks = [&] {
        SuitFlags flags;
        PartList parts = ReadSuitConfig(OVPathHelper(path), &flags);
        std::vector<std::vector<int>> out;
        for (auto& p : parts) {
            auto* random = dynamic_cast<MakeupRandomAnnimatedPart*>(p.get());
            if (random) out.push_back(Picks(*random, 32));
        }
        return out;
    };
    const std::vector<std::vector<int>> first = picks();
    // Fatal, because both entries are indexed next.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0], first[1]) << "the two parts pick the same effects";
    EXPECT_EQ(picks(), first) << "a second reading picks otherwise";
}

TEST(RandomPart, EffectRectangleMovesThePart) {
    auto part = PartWithEffects(3, 3, 1);
    part->SetRectangle(1, 2, 3, 4);
    part->SetRandomSeed(7);
    for (int i = 0; i < 20; ++i) {
        part->StartEffect();
        const int k = part->CurrentEffectIndex();
        if (k == 2) {
            continue;  // an effect rectangle without area leaves the rectangle as it was
        }
        // Effect 1, for example, puts x at 20 and the height at 50, in place of the 1 and 4 set at
        // the start.
        EXPECT_FLOAT_EQ(part->Rectangle()[0], 10.0f * static_cast<float>(k + 1));
        EXPECT_FLOAT_EQ(part->Rectangle()[3], 50.0f);
    }
}

// Runs a three-frame effect past its end under each loop mode. Mode 0 drops the effect and hides
// the part, 1 wraps, 2 picks again and 3 holds the last frame.
TEST(RandomPart, EndOfEffectByLoopMode) {
    LogCapture log;  // players without decoders log on Play
    struct Case {
        int mode;
        bool hasEffect, visible;
        int frame;  // of the current effect after the end
    } cases[] = {
        {0, false, false, -1},
        {1, true, true, 1},   // looping: 4 frames of 3 wrap to 1
        {2, true, true, 0},   // a new pick from frame 0
        {3, true, true, 2},   // the last frame stays
    };
    for (const Case& c : cases) {
        auto part = PartWithEffects(2, 3, c.mode);
        part->SetRandomSeed(5);
        part->StartEffect();
        // Four periods make 166.67 ms; the extra millisecond keeps rounding from leaving the
        // fourth frame short.
        part->Update(4 * 41.666668f + 1.0f);
        EXPECT_EQ(part->CurrentEffect() != nullptr, c.hasEffect) << c.mode;
        EXPECT_EQ(part->IsVisible(), c.visible) << c.mode;
        // Mode 0 has no current effect to dereference, so its -1 is never compared.
        if (c.hasEffect) {
            EXPECT_EQ(part->CurrentEffect()->CurrentFrame(), c.frame) << c.mode;
        }
    }
    auto empty = std::make_unique<MakeupRandomAnnimatedPart>();
    empty->StartEffect();  // no effects: nothing
    empty->Update(100.0f);
    EXPECT_EQ(empty->CurrentEffect(), nullptr);
}

TEST(RandomPart, ConfigurationOfEffects) {
    LogCapture log;
    // A dictionary without an Effects key still reads its LoopMode and ends with no effects.
    PartDict d({{"LoopMode", "1"}, {"Type", "Random"}}, "/tmp/material/config.plist");
    MakeupRandomAnnimatedPart plain;
    plain.ReadConfig(d.Dict());
    EXPECT_EQ(plain.LoopMode(), 1);
    EXPECT_EQ(plain.EffectCount(), 0);

    OVPugiPlist plist;
    // The first effect is complete; the other two carry only a zero and a negative rate, to show
    // the defaults.
    ASSERT_TRUE(plist.LoadString(
        "<plist><array><dict><key>LoopMode</key><string>2</string><key>Effects</key><array>"
        "<dict><key>VideoType</key><string>2</string><key>VideoFrameRate</key><string>40</string>"
        "<key>VideoPath</key><string>/abs/a.png</string><key>VideoInfo</key><string>1,4,1,4</string>"
        "<key>Rectangle</key><string>1, 2, 3, 4</string></dict>"
        "<dict><key>VideoFrameRate</key><string>0</string></dict>"
        "<dict><key>VideoFrameRate</key><string>-12</string></dict>"
        "</array></dict></array></plist>"));
    MakeupRandomAnnimatedPart part;
    part.ReadConfig(*plist.GetRoot()->At(0));
    ASSERT_EQ(part.EffectCount(), 3);
    const OVRandomAnnimatedPlayer* e0 = part.Effect(0);
    EXPECT_EQ(e0->VideoType(), 2);
    // VideoFrameRate is taken as a period in milliseconds, not as frames per second: 40 stays 40.
    EXPECT_FLOAT_EQ(e0->FramePeriodMs(), 40.0f);
    EXPECT_EQ(e0->Info(), (std::vector<int32_t>{1, 4, 1, 4}));
    EXPECT_FLOAT_EQ(e0->Rect()[3], 4.0f);
    // LoopMode 2 leaves the effect's own loop off; the part picks anew at the end instead.
    EXPECT_FALSE(e0->Loop());
    // With no VideoType in the dictionary the effect ends up with 4.
    EXPECT_EQ(part.Effect(1)->VideoType(), 4);
    EXPECT_FLOAT_EQ(part.Effect(1)->FramePeriodMs(), 41.666668f);
    EXPECT_FLOAT_EQ(part.Effect(2)->FramePeriodMs(), 41.666668f);
    // One error for each refused rate, 0 and -12, and none for the valid 40.
    EXPECT_EQ(log.Count(LogLevel::Error, {"VideoFrameRate"}), 2);
    // The way back to frames per second: 1000 / 40 = 25.
    EXPECT_EQ(FrameRateForPeriod(e0->FramePeriodMs()), 25);
}

}  // namespace
}  // namespace Orvix::Test
