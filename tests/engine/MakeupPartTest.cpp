/*
 * Checks how a makeup part turns its plist keys into visibility, sound, face bindings and quad
 * geometry. ReadPart builds a one-entry plist, lets the part read it and calls Prepare; the tests
 * then set the event flag and call OnEvent with a trigger word. A counted event advances a counter
 * modulo the cycle, and the result is compared with the target, so many expectations follow from
 * the four TriggerInfo numbers: cycle, target, initial count and reset on miss.
 */
#include "engine/MakeupPart.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineProbes.h"
#include "config/OVPugiPlist.h"
#include "engine/MakeupSuit.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

std::string Material(const std::string& keys) {
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict>" + keys +
           "</dict></array></plist>";
}

std::string Key(const std::string& key, const std::string& value) {
    return "<key>" + key + "</key><string>" + value + "</string>";
}

// A base part that read the keys and was prepared.
std::unique_ptr<MakeupPart> ReadPart(const std::string& keys) {
    OVPugiPlist plist;
    EXPECT_TRUE(plist.LoadString(Material(keys).c_str()));
    auto part = std::make_unique<MakeupPart>();
    // A failed EXPECT does not leave the function, so a plist that did not load gets here too and
    // its root must be checked before use.
    if (plist.GetRoot() && plist.GetRoot()->Count() > 0) part->ReadConfig(*plist.GetRoot()->At(0));
    part->Prepare();
    return part;
}

// The event id sits above the low 16 bits, which hold the mode: 26 << 16 is 1703936, and mode 1
// makes it 1703937.
const std::string kTap0 = std::to_string(26 << 16);        // any tap, mode 0
const std::string kTap1 = std::to_string((26 << 16) | 1);  // any tap, mode 1
const std::string kBlink0 = std::to_string(22 << 16);

// Steps: 'e' counted event on the trigger word, 'u' the same event uncounted, 'a' counted
// after-trigger event, 'r' ResetTrigger. Expected: visibility after Prepare, then after
// each step ('1' shown, '0' hidden).
struct TriggerCase {
    const char* what;
    std::string keys;
    std::string steps;
    std::string visibility;
};

TEST(MakeupPartTest, TriggerTable) {
    // With 2,1,-1,0 and steps uueeru the count stays at -1 for both uncounted events, goes to 0
    // (hidden) and then to 1, the target (shown). Reset hides the part, and the last uncounted
    // event shows it again, so an event that is not counted can still change visibility. With
    // 3,1,-1,0 the third event moves the count to 2, off the target, and the part stays shown
    // because the fourth number is 0.
    const TriggerCase cases[] = {
        {"default part never changes", "", "eeur", "11111"},
        {"TriggerInfo 3: mode 0 starts shown", Key("Trigger", kTap0) + Key("TriggerInfo", "3"),
         "", "1"},
        {"cycle 2, target 1, initial -1: every second event",
         Key("Trigger", kTap0) + Key("TriggerInfo", "2,1,-1,1"), "ee", "001"},
        {"mode 1 hides at target and shows on reset",
         Key("Trigger", kTap1) + Key("TriggerInfo", "1,0,-1,1"), "er", "101"},
        {"first tap hides a mode-1 part with the default TriggerInfo", Key("Trigger", kTap1), "e",
         "10"},
        {"uncounted event does not advance", Key("Trigger", kTap0) + Key("TriggerInfo", "2,1,-1,0"),
         "uueeru", "0000101"},
        {"no reset on miss keeps the state", Key("Trigger", kTap0) + Key("TriggerInfo", "3,1,-1,0"),
         "eee", "0011"},
        {"after trigger with reset returns to the start state",
         Key("Trigger", kTap0) + Key("AfterTrigger", kBlink0) + Key("AfterTriggerReset", "1") +
             Key("TriggerInfo", "2,1,-1,0"),
         "eea", "0010"},
        {"initial count equal to target starts a mode-0 part shown",
         Key("Trigger", kTap0) + Key("TriggerInfo", "2,1,1,1"), "", "1"},
        {"other modes hide on reset", Key("Trigger", std::to_string((26 << 16) | 5)), "er", "000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto part = ReadPart(c.keys);
        std::string seen(1, part->IsVisible() ? '1' : '0');
        for (char step : c.steps) {
            if (step == 'e' || step == 'u') {
                // The flag is written before each event because OnEvent leaves it set; the clone
                // test counts two events after setting it once.
                part->SetEventArrived(step == 'e' ? 1 : 0);
                part->OnEvent(part->Trigger());
            } else if (step == 'a') {
                part->SetEventArrived(1);
                part->OnEvent(part->AfterTrigger());
            } else if (step == 'r') {
                part->ResetTrigger();
            }
            seen += part->IsVisible() ? '1' : '0';
        }
        EXPECT_EQ(seen, c.visibility);
    }
}

TEST(MakeupPartTest, KeysAndDefaults) {
    auto plain = ReadPart("");
    EXPECT_EQ(plain->TypeCode(), -1);
    EXPECT_EQ(plain->Trigger(), 0u);
    EXPECT_EQ(plain->Layer(), 127);
    EXPECT_TRUE(plain->IsVisible());
    EXPECT_EQ(plain->Cycle(), 1);
    EXPECT_EQ(plain->InitialCount(), -1);
    EXPECT_TRUE(plain->ResetWhenFaceReturns());

    // TriggerInfo gives only cycle and target here. The missing initial count becomes 0, not the
    // -1 of a part without the key, and the missing fourth number leaves reset on miss on.
    auto part = ReadPart(Key("Layer", "5") + Key("FaceIDs", "3,7") + Key("SoundCircle", "1") +
                         Key("SoundFollow", "1") + Key("SoundFollowType", "2") +
                         Key("IsEnabledResetTrigger", "0") + Key("TriggerInfo", "2,1"));
    EXPECT_EQ(part->Layer(), 5);
    EXPECT_EQ(part->FaceIds(), (std::vector<int32_t>{3, 7}));
    EXPECT_TRUE(part->SoundLoop());
    EXPECT_TRUE(part->SoundFollow());
    EXPECT_EQ(part->SoundFollowType(), 2);
    EXPECT_FALSE(part->ResetWhenFaceReturns());
    EXPECT_EQ(part->Cycle(), 2);
    EXPECT_EQ(part->Target(), 1);
    EXPECT_EQ(part->InitialCount(), 0);
    EXPECT_TRUE(part->ResetOnMiss());
}

// Integer modulo by zero is undefined, so a cycle of 0 or below must stop the counting. With
// -2,0,0,1 the count starts at 0, equal to the target, and three events leave it there.
TEST(MakeupPartTest, CycleZeroNeverDividesAndIsLogged) {
    for (const std::string info : {"", "0,0,0,1", "-2,0,0,1"}) {
        SCOPED_TRACE(info);
        // Must exist before the part is read, since the one error is expected before any event.
        LogCapture capture;
        auto part = ReadPart(Key("Trigger", kTap0) + Key("TriggerInfo", info));
        EXPECT_LE(part->Cycle(), 0);
        EXPECT_EQ(capture.Count(LogLevel::Error, {"TriggerInfo"}), 1);
        // An empty list: initial 0, target 0, so the mode-0 part starts shown.
        EXPECT_TRUE(part->IsVisible());
        for (int i = 0; i < 3; ++i) {
            part->SetEventArrived(1);
            part->OnEvent(part->Trigger());
        }
        EXPECT_EQ(part->Counter(), 0);
        EXPECT_TRUE(part->IsVisible());
    }
}

TEST(MakeupPartTest, SoundPlaysOncePerTriggerAndOnlyWithAnOwner) {
    MusicScope music;
    MakeupSuit suit;
    {
        auto part = ReadPart(Key("Trigger", kTap0) + Key("SoundEffect", "ding.mp3") +
                             Key("SoundCircle", "1") + Key("TriggerInfo", "1,0,-1,0"));
        part->SetEventArrived(1);
        part->OnEvent(part->Trigger());
        EXPECT_TRUE(part->IsTriggered());
        EXPECT_TRUE(music.service->calls.empty()) << "no owner: no sound";
        // Clears the triggered state left by the silent event, so the next event is a new trigger
        // and can play.
        part->ResetTrigger();
        part->SetOwner(&suit);
        // Cycle 1 brings each event to 0, the target, so all three hit it, yet only one sound
        // starts.
        for (int i = 0; i < 3; ++i) {
            part->SetEventArrived(1);
            part->OnEvent(part->Trigger());
        }
        ASSERT_EQ(music.service->calls.size(), 1u);
        EXPECT_EQ(music.service->calls[0].rfind("play ", 0), 0u);
        EXPECT_NE(music.service->calls[0].find("ding.mp3 loop"), std::string::npos);
        part->SetSoundEnabled(false);
        part->ResetTrigger();
        part->SetEventArrived(1);
        part->OnEvent(part->Trigger());
        EXPECT_EQ(music.service->calls.size(), 1u) << "sound disabled";
        part->StopSound();
        // StopSound only pauses; the stop call comes when the part is destroyed at the end of the
        // block.
        EXPECT_EQ(music.service->calls.back(), "pause");
    }
    EXPECT_EQ(music.service->calls.back(), "stop") << "destroying a part with a sound stops it";
}

// When both words are equal, one event triggers the part and also enters its after phase. From
// there Update adds up milliseconds: 16 + 4 = 20.
TEST(MakeupPartTest, AfterPhaseTimeAndEqualWords) {
    auto part = ReadPart(Key("Trigger", kTap0) + Key("AfterTrigger", kTap0) +
                         Key("TriggerInfo", "1,0,-1,0"));
    part->SetEventArrived(1);
    part->OnEvent(part->Trigger());
    EXPECT_TRUE(part->IsTriggered());
    EXPECT_TRUE(part->InAfterPhase());
    part->Update(16.0f);
    part->Update(4.0f);
    EXPECT_FLOAT_EQ(part->AfterTimeMs(), 20.0f);
}

TEST(MakeupPartTest, TriggerBindingsOnAFace) {
    BasicSuitFace face;
    MakeupPart a, b;
    a.SetTrigger(MakeTriggerWord(5, 0));
    a.SetAfterTrigger(MakeTriggerWord(6, 0));
    b.SetTrigger(MakeTriggerWord(5, 0));
    a.RegisterTriggers(&face);
    b.RegisterTriggers(&face);
    // a binds two words and b one. Both use word 5, so unregistering a has to match by target:
    // matching by word would remove b's binding too.
    ASSERT_EQ(face.bindings.size(), 3u);
    a.UnregisterTriggers(&face);
    ASSERT_EQ(face.bindings.size(), 1u);
    EXPECT_EQ(face.bindings[0].target, &b);
    MakeupPart none;
    none.RegisterTriggers(&face);
    EXPECT_EQ(face.bindings.size(), 1u);
    // A face condition fires the bound part with the event flag set.
    b.SetTriggerInfo(1, 0, -1, true);
    b.Prepare();
    EXPECT_FALSE(b.IsVisible());
    face.Fire(MakeTriggerWord(5, 0));
    EXPECT_TRUE(b.IsVisible());
}

TEST(MakeupPartTest, BuildQuadNormalisesByTheFaceFrame) {
    BasicSuitFace face;
    face.frameWidth = 200;
    face.frameHeight = 100;
    MakeupPart part;
    // x, y, width, height: the right edge is 20 + 100 = 120 and the bottom 10 + 50 = 60. In the
    // 200 x 100 frame, 120 / 200 and 60 / 100 both give 0.6.
    const float rect[4] = {20, 10, 100, 50};
    part.BuildQuad(&face, rect);
    const PartQuad& q = part.Quad();
    ASSERT_NE(q.positions, nullptr);
    const float expected[8] = {20, 10, 120, 10, 20, 60, 120, 60};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(q.positions[i], expected[i]);
    EXPECT_FLOAT_EQ(q.normalisedSourcePositions[2], 0.6f);
    EXPECT_FLOAT_EQ(q.normalisedSourcePositions[5], 0.6f);
    EXPECT_EQ(q.indexCount, 6);
    EXPECT_EQ(q.vertexCount, 4);
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(q.indices[i], indices[i]);
    face.frameWidth = 0;  // no frame size: normalised corners stay finite
    part.BuildQuad(&face, rect);
    EXPECT_FLOAT_EQ(part.Quad().normalisedSourcePositions[0], 0.0f);
}

// Clone takes over settings such as the face ids but not the running state: the original has
// counted -1, 0, 1 and is shown, while the copy is back at -1 and hidden. The cast checks that the
// copy keeps the derived type.
TEST(MakeupPartTest, CloneCopiesAndPrepares) {
    ProbePart original("p", 0);
    original.SetTrigger(MakeTriggerWord(26, 0));
    original.SetTriggerInfo(2, 1, -1, true);
    original.SetFaceIds({4});
    original.Prepare();
    original.SetEventArrived(1);
    original.OnEvent(original.Trigger());
    original.OnEvent(original.Trigger());
    ASSERT_TRUE(original.IsVisible());
    auto copy = original.Clone();
    ASSERT_NE(dynamic_cast<ProbePart*>(copy.get()), nullptr);
    EXPECT_EQ(copy->FaceIds(), (std::vector<int32_t>{4}));
    EXPECT_EQ(copy->Counter(), -1);
    EXPECT_FALSE(copy->IsVisible());
}

}  // namespace
}  // namespace Orvix::Test
