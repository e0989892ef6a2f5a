// Emitter configuration: the defaults of an empty entry, the value texts of the keys,
// unknown keys, the clamping of frame layouts and link ids, and write-then-read round
// trips through plist text.
#include <gtest/gtest.h>

#include "config/OVPathHelper.h"
#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "config/OVPugiPlist.h"
#include "particles/ParticleEmitterInfo.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// Reads the inside of one <dict> as a record (paths against /materials/m/).
ParticleEmitterInfo ReadBody(const std::string& body) {
    // Wraps the body in the smallest plist that holds one entry. The path helper is set before the
    // record is read, because Path values are resolved during reading: snow.png becomes
    // /materials/m/res/snow.png. The load is checked with EXPECT because gtest's ASSERT macros
    // cannot be used in a function that returns a value.
    OVPugiPlist plist;
    const std::string xml = "<plist><array><dict>" + body + "</dict></array></plist>";
    EXPECT_TRUE(plist.LoadString(xml.c_str()));
    plist.SetPathHelper(OVPathHelper("/materials/m/config.plist"));
    return ReadParticleEmitterInfo(*plist.GetRoot()->At(0));
}

std::string Entry(const std::string& key, const std::string& value) {
    // The value goes into the XML unescaped, so callers must not pass text with & or <.
    return "<key>" + key + "</key><string>" + value + "</string>";
}

TEST(ParticleEmitterInfoTest, EmptyEntryGivesTheDefaults) {
    LogCapture log;
    const ParticleEmitterInfo info = ReadBody("");
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
    // Comparing with a default record only shows that reading changed nothing. The literal values
    // below pin the defaults themselves, which would otherwise be able to change unnoticed.
    EXPECT_EQ(info, ParticleEmitterInfo());
    EXPECT_EQ(info.EmitterID, -1);
    EXPECT_TRUE(info.FollowGyroscope);
    EXPECT_EQ(info.BlendMode, (std::array<int32_t, 4>{{770, 771, 0, 0}}));
    EXPECT_EQ(info.TriggerType, -1);
    EXPECT_EQ(info.EmissionRate, 1);
    EXPECT_EQ(info.EnergyRange, (std::array<int32_t, 2>{{40000, 50000}}));
    EXPECT_EQ(info.Position, (std::array<float, 3>{{0.0f, 0.0f, 300.0f}}));
    EXPECT_EQ(info.ParticleCountMAX, 10000);
    EXPECT_EQ(info.SpriteFrameInfo, (std::array<int32_t, 4>{{1, 1, 1, 1}}));
    EXPECT_EQ(info.SpriteFrameDuration, 40);
    EXPECT_EQ(info.RotationAxis, (std::array<float, 3>{{0.0f, 1.0f, 0.0f}}));
}

TEST(ParticleEmitterInfoTest, ValueTextsOfTheKeys) {
    struct Case {
        const char* key;
        const char* text;
        std::function<bool(const ParticleEmitterInfo&)> check;
    };
    using I = ParticleEmitterInfo;
    // Missing trailing numbers keep their defaults and surplus ones are dropped. In "10 ,20, 30"
    // only the 10 counts, because of the space before the comma, so y and z stay 0 and 300.
    // Integers take their leading digits, give 0 without any, and keep the low 32 bits: 4294967297
    // is 2^32 + 1 and becomes 1. Flags follow the number read, so "2" is true and "yes" is false.
    const Case cases[] = {
        {"BlendMode", "1, 1", [](const I& i) { return i.BlendMode == std::array<int32_t, 4>{{1, 1, 0, 0}}; }},
        {"BlendMode", "770;771,1 771", [](const I& i) { return i.BlendMode == std::array<int32_t, 4>{{770, 771, 1, 771}}; }},
        {"BlendMode", "1 2 3 4 5", [](const I& i) { return i.BlendMode == std::array<int32_t, 4>{{1, 2, 3, 4}}; }},
        {"SpriteFrameInfo", "2, 4, 6, 3",
         [](const I& i) { return i.Rows() == 2 && i.Columns() == 4 && i.FrameCount() == 6 && i.RandomFrameCount() == 3; }},
        {"Position", "10, 20", [](const I& i) { return i.Position == std::array<float, 3>{{10.0f, 20.0f, 300.0f}}; }},
        {"Position", "10 ,20, 30", [](const I& i) { return i.Position == std::array<float, 3>{{10.0f, 0.0f, 300.0f}}; }},
        {"FollowGyroscope", "0", [](const I& i) { return !i.FollowGyroscope; }},
        {"FollowGyroscope", "1", [](const I& i) { return i.FollowGyroscope; }},
        {"FollowGyroscope", "2", [](const I& i) { return i.FollowGyroscope; }},
        {"FollowGyroscope", "yes", [](const I& i) { return !i.FollowGyroscope; }},
        {"EmitterID", "7abc", [](const I& i) { return i.EmitterID == 7; }},
        {"EmitterID", "x", [](const I& i) { return i.EmitterID == 0; }},
        {"ParticleCountMAX", "4294967297", [](const I& i) { return i.ParticleCountMAX == 1; }},
        {"EnergyRange", "1000,2000", [](const I& i) { return i.EnergyRange == std::array<int32_t, 2>{{1000, 2000}}; }},
        {"EnergyRange", "1000", [](const I& i) { return i.EnergyRange == std::array<int32_t, 2>{{1000, 50000}}; }},
        {"ColorStart", "0.5, 0.25, 0, 1",
         [](const I& i) { return i.ColorStart == std::array<float, 4>{{0.5f, 0.25f, 0.0f, 1.0f}}; }},
        {"SubTriPro", "0.75", [](const I& i) { return i.SubTriPro == 0.75f; }},
        {"Path", "snow.png", [](const I& i) { return i.Path == "/materials/m/res/snow.png"; }},
        {"SizeEndRange", "2.5, 3.5", [](const I& i) { return i.SizeEndRange == std::array<float, 2>{{2.5f, 3.5f}}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.text);
        // A capture for each row ties a logged error to the row that caused it. None is expected
        // even for texts like "x", since malformed numbers are read without a message.
        LogCapture log;
        const ParticleEmitterInfo info = ReadBody(Entry(c.key, c.text));
        EXPECT_TRUE(c.check(info));
        EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
    }
}

TEST(ParticleEmitterInfoTest, UnknownKeyIsLoggedAndIgnored) {
    LogCapture log;
    // The unknown key comes first, so reading EmitterID shows that the rest of the entry is still
    // processed. Its zeros would be visible in ColorStart, whose default is all ones.
    const ParticleEmitterInfo info = ReadBody(Entry("ColourStart", "0, 0, 0, 0") + Entry("EmitterID", "3"));
    EXPECT_TRUE(log.HasError({"key(ColourStart)  unable to resolve"})) << log.Dump();
    EXPECT_EQ(info.EmitterID, 3);
    EXPECT_EQ(info.ColorStart, (std::array<float, 4>{{1.0f, 1.0f, 1.0f, 1.0f}}));
}

TEST(ParticleEmitterInfoTest, InvalidCountsAndIdsAreClampedWithALogLine) {
    struct Case {
        const char* key;
        const char* text;
        std::array<int32_t, 4> frameInfo;  // frame count, rows, columns, random count
        std::array<int32_t, 3> links;      // generation, refresh, death
        const char* logged;
    };
    // Rows and columns are raised to at least 1 before their product limits the frame count, and
    // the frame count in turn limits the random count. "2, 2, 9, 1" has 4 cells, so 9 becomes 4;
    // "2, -3, 2, 0" becomes 2 x 1 and its count of 2 still fits. A random count of 0 is allowed.
    // Link ids are held to -1..19, so 20 becomes 19 and -5 becomes -1.
    const Case cases[] = {
        {"SpriteFrameInfo", "0, 0, 0, 0", {{1, 1, 1, 0}}, {{-1, -1, -1}}, "sprite rows 0"},
        {"SpriteFrameInfo", "2, 2, 9, 1", {{4, 2, 2, 1}}, {{-1, -1, -1}}, "sprite frame count 9"},
        {"SpriteFrameInfo", "2, 2, 4, 7", {{4, 2, 2, 4}}, {{-1, -1, -1}}, "random frame count 7"},
        {"SpriteFrameInfo", "2, -3, 2, 0", {{2, 2, 1, 0}}, {{-1, -1, -1}}, "sprite columns -3"},
        {"GenerationEmitterID", "20", {{1, 1, 1, 1}}, {{19, -1, -1}}, "GenerationEmitterID 20"},
        {"RefreshEmitterID", "-5", {{1, 1, 1, 1}}, {{-1, -1, -1}}, "RefreshEmitterID -5"},
        {"DeathEmitterID", "100", {{1, 1, 1, 1}}, {{-1, -1, 19}}, "DeathEmitterID 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.text);
        LogCapture log;
        const ParticleEmitterInfo info = ReadBody(Entry(c.key, c.text));
        EXPECT_EQ(info.SpriteFrameInfo, c.frameInfo);
        EXPECT_EQ(info.GenerationEmitterID, c.links[0]);
        EXPECT_EQ(info.RefreshEmitterID, c.links[1]);
        EXPECT_EQ(info.DeathEmitterID, c.links[2]);
        // The id in the message is -1 because the entry sets no EmitterID.
        EXPECT_TRUE(log.HasError({"ParticleEmitterInfo(id = -1)", c.logged})) << log.Dump();
    }
    // Valid values pass without a line.
    LogCapture log;
    ParticleEmitterInfo ok;
    // Six frames fit the 2 x 4 layout, three random frames fit the six, and 19 is the highest link
    // id, so validation returns 0 and leaves nothing to report.
    ok.SpriteFrameInfo = {{6, 2, 4, 3}};
    ok.DeathEmitterID = 19;
    EXPECT_EQ(ValidateParticleEmitterInfo(&ok), 0);
    EXPECT_EQ(log.ErrorCount(), 0);
}

// Sets 41 fields, as many as the writer has keys, mostly away from the defaults: a key lost in
// writing would read back as its default and go unnoticed if the two were equal. The frame layout
// and link ids must stay within the limits, or reading would clamp them and log. A new key needs a
// value here and a higher count in the round-trip test.
ParticleEmitterInfo UnusualRecord() {
    ParticleEmitterInfo i;
    i.EmitterID = 4;
    i.FollowGyroscope = false;
    i.BlendMode = {{1, 771, 1, 771}};
    i.TriggerType = 0;
    i.InitialType = 2;
    i.InitialNumber = 25;
    i.SubIsProTri = true;
    i.SubTriPro = 0.3f;
    i.SubordinationType = 1;
    i.SubordinationNumber = 8;
    i.RefreshType = 2;
    i.GenerationEmitterID = 5;
    i.RefreshEmitterID = 6;
    i.DeathEmitterID = 19;
    // The ampersand has to be escaped by the plist writer, or the text would not load as XML.
    i.Path = "/materials/m/res/a & b.png";
    i.ParticleCountMAX = 321;
    i.DefaultSize = {{12.5f, 0.1f}};
    i.SizeStartRange = {{0.333333343f, 2.0f}};
    // With six decimals 1e-7 would be written as 0.000000 and read back as 0, so equality holds
    // only if the writer spends more digits where six lose the value. The 0.333333343 above needs
    // the same.
    i.SizeEndRange = {{1e-7f, 123456.789f}};
    i.EnergyRange = {{900, 1100}};
    i.ColorStart = {{0.1f, 0.2f, 0.3f, 0.4f}};
    i.ColorStartVariance = {{0.01f, 0.02f, 0.03f, 0.04f}};
    i.ColorEnd = {{0.9f, 0.8f, 0.7f, 0.0f}};
    i.ColorEndVariance = {{0.5f, 0.5f, 0.5f, 0.5f}};
    i.PositionIsRandomRotate = true;
    i.PositionRandomRotateAxis = {{0.0f, 0.0f, 1.0f}};
    i.Position = {{-10.25f, 20.5f, 300.0f}};
    i.PositionVariance = {{5.0f, 6.0f, 7.0f}};
    i.Velocity = {{0.0f, -98.1f, 3.14159274f}};
    i.VelocityVariance = {{1.0f, 2.0f, 3.0f}};
    i.Acceleration = {{0.0f, -9.81f, 0.0f}};
    i.AccelerationVariance = {{0.5f, 0.5f, 0.5f}};
    i.RotationPerParticleSpeedRange = {{-90.0f, 90.0f}};
    i.RotationSpeedRange = {{10.0f, 20.0f}};
    i.RotationAxis = {{1.0f, 0.0f, 0.0f}};
    i.RotationAxisVariance = {{0.1f, 0.2f, 0.3f}};
    i.SpriteAnimated = true;
    i.SpriteLooped = true;
    // Stored as frame count, rows, columns, random count, while the text starts with rows and
    // columns.
    i.SpriteFrameInfo = {{6, 2, 4, 3}};
    i.SpriteFrameDuration = 33;
    i.EmissionRate = 120;
    return i;
}

TEST(ParticleEmitterInfoTest, WrittenRecordsReadBackEqual) {
    const ParticleEmitterInfo records[] = {ParticleEmitterInfo(), UnusualRecord()};
    for (const ParticleEmitterInfo& original : records) {
        LogCapture log;
        // This goes through plist text and not just the list of entries, so escaping and number
        // formatting are covered too. The text is printed when the records differ.
        const std::string body = ParticleEmitterInfoToPlist(original);
        const ParticleEmitterInfo back = ReadBody(body);
        EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
        EXPECT_EQ(back, original) << body;
        // Every key of the table is written exactly once.
        EXPECT_EQ(WriteParticleEmitterInfo(original).size(), 41u);
    }
    // The writer uses the reader's text forms.
    const auto entries = WriteParticleEmitterInfo(UnusualRecord());
    // A key that was not written gives an empty string, which matches none of the expected texts
    // and so fails the check.
    auto text = [&](const std::string& key) {
        for (const auto& e : entries)
            if (e.first == key) return e.second;
        return std::string();
    };
    // The stored {6, 2, 4, 3} must come out in the order the reader expects: rows, columns, frame
    // count, random count.
    EXPECT_EQ(text("SpriteFrameInfo"), "2, 4, 6, 3");
    EXPECT_EQ(text("BlendMode"), "1, 771, 1, 771");
    EXPECT_EQ(text("EnergyRange"), "900, 1100");
    // Six decimals are enough for these values, so the plain form is used.
    EXPECT_EQ(text("Position"), "-10.250000, 20.500000, 300.000000");
    EXPECT_EQ(text("FollowGyroscope"), "0");
}

}  // namespace
}  // namespace Orvix::Test
