// Chain parts without GL: groups, chain steps and clocks over simulated frames. The parts
// are attached directly (Prepare would also make their GL passes).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PartsTestUtil.h"
#include "engine/MakeupSuit.h"
#include "parts/generic/MakeupAnnimatedChainPart.h"

namespace Orvix::Test {
namespace {

constexpr uint32_t kMouthOpenShow = (10u << 16) | 16u;  // bit 4: show the own group

std::unique_ptr<MakeupAnnimatedChainPart> MakeChainPart(
    const std::vector<std::pair<std::string, std::string>>& keys) {
    PartDict d(keys);
    auto part = std::make_unique<MakeupAnnimatedChainPart>();
    part->ReadConfig(d.Dict());
    part->Attach(part.get());
    return part;
}

std::string Visibility(const std::vector<MakeupAnnimatedChainPart*>& parts) {
    std::string s;
    for (auto* p : parts) s += p->IsVisible() ? '1' : '0';
    return s;
}

// A mouth-open event on part A (group 1) shows group 2 (part B); B's clock of 3 frames
// runs out, hides B and, through its entry of key 0, starts group 3 (part C), whose clock
// of 2 frames then hides it. The suit's order: visible parts get Update in list order.
TEST(ChainParts, ShowAndHideAlongAChainOfThreeGroups) {
    auto a = MakeChainPart({{"PartID", "1"},
                            {"ChainInitState", "1"},
                            {"Trigger", std::to_string(kMouthOpenShow)},
                            {"TriggerChain", "[" + std::to_string(kMouthOpenShow) + ", 2]"}});
    auto b = MakeChainPart({{"PartID", "2"}, {"Clock", "3"}, {"TriggerChain", "[0, 3]"}});
    auto c = MakeChainPart({{"PartID", "3"}, {"Clock", "2"}});
    for (auto* p : {a.get(), b.get(), c.get()}) {
        p->SetSequenceFrameCounts(0, 4);
        p->SetLoopMode(1);  // the animations wrap; only the clocks hide parts
    }
    const std::vector<MakeupAnnimatedChainPart*> parts = {a.get(), b.get(), c.get()};
    const char* expected[] = {"100", "100", "110", "110", "110", "101", "101", "100", "100"};
    for (int frame = 0; frame < 9; ++frame) {
        if (frame == 2) {
            a->SetEventArrived(1);
            a->OnEvent(kMouthOpenShow);
        }
        for (auto* p : parts)
            if (p->IsVisible()) p->Update(40.0f);
        EXPECT_EQ(Visibility(parts), expected[frame]) << "frame " << frame;
    }
}

TEST(ChainParts, GroupMembersFollowBitFour) {
    auto p1 = MakeChainPart({{"PartID", "33"}, {"ChainInitState", "1"}});
    auto p2 = MakeChainPart({{"PartID", "33"}});
    EXPECT_TRUE(p1->IsVisible());
    EXPECT_FALSE(p2->IsVisible());
    p1->OnEvent(16u);  // bit 4 set: both shown
    EXPECT_TRUE(p2->IsVisible());
    p2->OnEvent(32u);  // bit 4 clear: both hidden
    EXPECT_FALSE(p1->IsVisible());
    EXPECT_FALSE(p2->IsVisible());
    p1->OnEvent(16u);  // a hidden part ignores its own events
    EXPECT_FALSE(p1->IsVisible());
}

TEST(ChainParts, ChainStepsRestartAndShowOrHideNamedGroups) {
    auto source = MakeChainPart({{"PartID", "40"},
                                 {"ChainInitState", "1"},
                                 {"TriggerChain", "[16, 41, 42|17, 41, 42|5]"}});
    auto g41 = MakeChainPart({{"PartID", "41"}});
    auto g42 = MakeChainPart({{"PartID", "42"}, {"ChainInitState", "1"}});
    EXPECT_EQ(source->ChainTable().size(), 2u) << "an element with one number is skipped";
    source->OnEvent(16u);  // bit 0 clear: groups 41 and 42 reset and shown
    EXPECT_TRUE(g41->IsVisible());
    EXPECT_TRUE(g42->IsVisible());
    source->OnEvent(17u);  // bit 0 set: reset and hidden; the source stays shown
    EXPECT_TRUE(source->IsVisible());
    EXPECT_FALSE(g41->IsVisible());
    EXPECT_FALSE(g42->IsVisible());
    g41->SetVisible(true);
    source->OnEvent(48u);  // no entry: only the own group changes
    EXPECT_TRUE(g41->IsVisible());
}

TEST(ChainParts, WithoutPartIdNoOtherPartFollows) {
    auto loner = MakeChainPart({{"ChainInitState", "1"}, {"TriggerChain", "[0, 50]"}});
    auto other = MakeChainPart({{"PartID", "50"}});
    loner->OnEvent(0u);  // hides itself; the group step stops without a part id
    EXPECT_FALSE(loner->IsVisible());
    EXPECT_FALSE(other->IsVisible());
    EXPECT_EQ(loner->PartId(), -1);
}

TEST(ChainParts, ClockZeroHidesAtTheFirstUpdateAndNegativeNeverLimits) {
    auto zero = MakeChainPart({{"PartID", "60"}, {"ChainInitState", "1"}, {"Clock", "0"}});
    zero->Update(1.0f);
    EXPECT_FALSE(zero->IsVisible());
    auto unlimited = MakeChainPart({{"PartID", "61"}, {"ChainInitState", "1"}});
    EXPECT_EQ(unlimited->Clock(), -1);
    for (int i = 0; i < 1000; ++i) unlimited->Update(40.0f);
    EXPECT_TRUE(unlimited->IsVisible());
    EXPECT_FLOAT_EQ(unlimited->ElapsedMs(), 0.0f);
}

TEST(ChainParts, ClockOf48FramesPlaysTwoSeconds) {
    auto part = MakeChainPart({{"PartID", "62"}, {"ChainInitState", "1"}, {"Clock", "48"}});
    part->SetSequenceFrameCounts(0, 10);
    part->SetLoopMode(1);
    int updates = 0;
    while (part->IsVisible() && updates < 1000) {
        part->Update(100.0f);
        ++updates;
    }
    // The clock counts 2000 ms as 48 periods of 41.666668 ms (in float): the update that
    // completes 2 s hides the part.
    EXPECT_EQ(updates, 20);
    part->Update(100.0f);  // and every further update keeps it hidden
    EXPECT_FALSE(part->IsVisible());
}

TEST(ChainParts, PausedSuitStopsEventsAndClock) {
    auto part = MakeChainPart({{"PartID", "63"}, {"ChainInitState", "1"}, {"Clock", "1"}});
    MakeupSuit suit;
    SuitFlags flags;
    flags.paused = true;
    suit.SetParts({part.get()}, flags);
    ASSERT_TRUE(suit.IsPaused());
    part->Update(500.0f);
    EXPECT_TRUE(part->IsVisible());
    EXPECT_FLOAT_EQ(part->ElapsedMs(), 0.0f);
    part->OnEvent(0u);
    EXPECT_TRUE(part->IsVisible());
    suit.Clear();
    part->SetOwner(nullptr);  // outside a suit: never paused
    part->OnEvent(0u);
    EXPECT_FALSE(part->IsVisible());
}

TEST(ChainParts, TriggerBindingsOfTheChainKeys) {
    auto part = MakeChainPart({{"PartID", "64"},
                               {"Trigger", "655376"},
                               {"TriggerChain", "[655376, 65|1310720, 66|0, 67]"}});
    BasicSuitFace face;
    part->RegisterTriggers(&face);
    std::vector<uint32_t> words;
    for (const auto& b : face.bindings) words.push_back(b.triggerWord);
    EXPECT_EQ(words, (std::vector<uint32_t>{655376u, 655376u, 1310720u}));
    part->UnregisterTriggers(&face);
    EXPECT_TRUE(face.bindings.empty());
}

TEST(ChainParts, DestroyedPartsLeaveTheirGroup) {
    const size_t before = MakeupChainPart::Groups()[70].size();
    {
        auto part = MakeChainPart({{"PartID", "70"}});
        EXPECT_EQ(MakeupChainPart::Groups()[70].size(), before + 1);
    }
    EXPECT_EQ(MakeupChainPart::Groups()[70].size(), before);
}

TEST(ChainParts, NeedFaceSkipsWithoutFaces) {
    auto part = MakeChainPart({{"PartID", "71"}, {"NeedFace", "1"}});
    EXPECT_TRUE(MakeupAnnimatedChainPart::SkipWithoutFace(*part, 0));
    EXPECT_FALSE(MakeupAnnimatedChainPart::SkipWithoutFace(*part, 1));
    MakeupAnnimatedPart plain;
    EXPECT_FALSE(MakeupAnnimatedChainPart::SkipWithoutFace(plain, 0));
}

}  // namespace
}  // namespace Orvix::Test
