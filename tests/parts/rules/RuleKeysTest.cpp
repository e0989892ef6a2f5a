// Keys of the face-dance and puzzle parts: what each key fills, what malformed values log
// and which defaults stay; the factory creates both kinds by their keywords.
#include <gtest/gtest.h>

#include "../PartsTestUtil.h"
#include "RulesTestUtil.h"
#include "engine/PartFactory.h"
#include "parts/PartKinds.h"
#include "parts/rules/FaceDanceConfig.h"
#include "parts/rules/MakeupFaceDancePart.h"
#include "parts/rules/MakeupPuzzlePart.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// With a single key in the dictionary, every other check here reads a starting value. These
// numbers are the baseline for the malformed-value test below, which expects the same 10 and zeros
// after bad input, so a changed default has to be changed in both.
TEST(FaceDanceKeys, OnlyCrazyPointsKeepsEveryDefault) {
    XmlDict d(Key("CrazyPoints", "500"));
    FaceDanceSettings s;
    ReadFaceDanceSettings(d.Dict(), &s);
    EXPECT_EQ(s.crazyPoints, 500);
    EXPECT_FLOAT_EQ(s.crazyKeepTime, 10.0f);
    EXPECT_EQ(s.config.game.maxSpriteCount, 10);
    EXPECT_FLOAT_EQ(s.config.game.rate, 2.0f);
    EXPECT_FLOAT_EQ(s.config.game.rateRange, 1.0f);
    EXPECT_FLOAT_EQ(s.config.game.velocity, -7.0f);
    // The crazy settings start from a sprite count of 0, not the 10 of the normal game, although
    // both dictionaries use the same key names.
    EXPECT_EQ(s.crazyConfig.maxSpriteCount, 0);
    EXPECT_TRUE(s.config.faceActionImages.empty());
    EXPECT_TRUE(s.readyParam.path.empty());
    EXPECT_FLOAT_EQ(s.spriteWidth, 0.0f);
}

// The game numbers differ from the defaults checked above (rate 1.5 against 2, velocity -9 against
// -7), so a key that is not read fails here instead of passing on its default. Paired values such
// as 30 and 40 differ too, which exposes a swapped width and height.
TEST(FaceDanceKeys, EveryKeyFillsItsField) {
    // All keys are siblings in one dictionary. The two lists are spelled out as raw plist text
    // because their entries are dictionaries without a key of their own. The closing "Unknown" key
    // must not disturb the values read before it.
    const std::string body =
        KeyDict("PointsFractionConfig", Key("TexturePath", "/m/digits.png") + Key("TextString", "0123456789,x") +
                                            Key("Row", "2") + Key("Column", "8") + Key("Position", "10, 20, 0") +
                                            Key("WidthHeight", "30, 40")) +
        KeyDict("BatterFractionConfig", Key("Row", "3") + Key("Position", "1, 2, 3")) +
        KeyDict("GameConfig", Key("Rate", "1.5") + Key("RateRange", "0.5") + Key("MaxSpriteCount", "4") +
                                  Key("Velocity", "-9")) +
        KeyDict("CrazyConfig", Key("Rate", "0.25") + Key("MaxSpriteCount", "20")) +
        KeyDict("GameArea", Key("MissArea", "100, 0") + Key("GoodArea", "300, 200") +
                                Key("GreatArea", "400, 300") + Key("PrefectArea", "500, 400")) +
        "<key>FaceActionConfig</key><array><dict>" + Key("FaceAction", "16") + Key("Path", "/m/turn.png") +
        "</dict><dict>" + Key("FaceAction", "2") + Key("Path", "/m/eye.png") + "</dict></array>" +
        "<key>AddPointsConfig</key><array><dict>" + Key("Points", "miss") + Key("Path", "/m/miss.png") +
        "</dict><dict>" + Key("Points", "200") + Key("Path", "/m/200.png") + "</dict></array>" +
        KeyDict("ReadyDecoderParam", Key("Info", "3,4") + Key("Path", "/m/ready")) +
        KeyDict("BackGroundParam", Key("Path", "/m/bg")) + KeyDict("WarningParam", Key("Path", "/m/warn")) +
        KeyDict("Fulmination", Key("Path", "/m/fill")) + KeyDict("PerfectBatter", Key("Path", "/m/perfect")) +
        KeyDict("GreatBatter", Key("Path", "/m/great")) + KeyDict("GoodBatter", Key("Path", "/m/good")) +
        Key("CrazyKeepTime", "7.5") + Key("CrazyPoints", "800") + Key("BatterPosition", "5, 6, 7") +
        Key("BatterWH", "64, 32") +
        KeyDict("Progress", Key("WidthHeight", "300, 30") + Key("SilderPath", "/m/slider.png") +
                                Key("FullPath", "/m/full.png")) +
        Key("SpriteWidthHeigth", "90, 80") + Key("Unknown", "1");
    XmlDict d(body);
    FaceDanceSettings s;
    ReadFaceDanceSettings(d.Dict(), &s);
    const FaceDanceConfig& c = s.config;
    EXPECT_EQ(c.pointsDisplay.texturePath, "/m/digits.png");
    // The text holds a comma and still comes back whole, so this value must not be split the way
    // the number lists are.
    EXPECT_EQ(c.pointsDisplay.textString, "0123456789,x");
    EXPECT_EQ(c.pointsDisplay.rows, 2);
    EXPECT_EQ(c.pointsDisplay.columns, 8);
    EXPECT_FLOAT_EQ(c.pointsDisplay.position[1], 20.0f);
    EXPECT_FLOAT_EQ(c.pointsDisplay.glyphWidth, 30.0f);
    EXPECT_FLOAT_EQ(c.pointsDisplay.glyphHeight, 40.0f);
    // "BatterFractionConfig" fills the combo display, while "BatterPosition" and "BatterWH" fill
    // the feedback fields checked further down; the similar key names lead to different places.
    EXPECT_EQ(c.comboDisplay.rows, 3);
    EXPECT_FLOAT_EQ(c.comboDisplay.position[2], 3.0f);
    EXPECT_FLOAT_EQ(c.game.rate, 1.5f);
    EXPECT_FLOAT_EQ(c.game.rateRange, 0.5f);
    EXPECT_EQ(c.game.maxSpriteCount, 4);
    EXPECT_FLOAT_EQ(c.game.velocity, -9.0f);
    EXPECT_FLOAT_EQ(s.crazyConfig.rate, 0.25f);
    EXPECT_EQ(s.crazyConfig.maxSpriteCount, 20);
    EXPECT_FLOAT_EQ(c.missArea[0], 100.0f);
    EXPECT_FLOAT_EQ(c.goodArea[1], 200.0f);
    EXPECT_FLOAT_EQ(c.greatArea[0], 400.0f);
    EXPECT_FLOAT_EQ(c.perfectArea[0], 500.0f);  // "PrefectArea"
    EXPECT_FLOAT_EQ(c.perfectArea[1], 400.0f);
    ASSERT_EQ(c.faceActionImages.size(), 2u);
    // The body lists 16 before 2, so file order would put 16 first. Text keys would as well, since
    // "16" sorts before "2"; the codes therefore have to be compared as numbers.
    EXPECT_EQ(c.faceActionImages.begin()->first, 2);  // ascending code order
    EXPECT_EQ(c.faceActionImages.begin()->second, "/m/eye.png");
    EXPECT_EQ(c.faceActionImages.at(16), "/m/turn.png");
    // Points stay text keys, because "miss" and "200" share one map.
    EXPECT_EQ(c.pointsImages.at("miss"), "/m/miss.png");
    EXPECT_EQ(c.pointsImages.at("200"), "/m/200.png");
    EXPECT_EQ(s.readyParam.path, "/m/ready");
    EXPECT_EQ(s.readyParam.info, (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(s.backgroundParam.path, "/m/bg");
    EXPECT_EQ(s.warningParam.path, "/m/warn");
    EXPECT_EQ(s.fulminationParam.path, "/m/fill");
    EXPECT_EQ(c.perfectFeedback.path, "/m/perfect");
    EXPECT_EQ(c.greatFeedback.path, "/m/great");
    EXPECT_EQ(c.goodFeedback.path, "/m/good");
    EXPECT_FLOAT_EQ(s.crazyKeepTime, 7.5f);
    EXPECT_EQ(s.crazyPoints, 800);
    EXPECT_FLOAT_EQ(c.feedbackPosition[0], 5.0f);
    EXPECT_FLOAT_EQ(c.feedbackWidth, 64.0f);
    EXPECT_FLOAT_EQ(c.feedbackHeight, 32.0f);
    EXPECT_FLOAT_EQ(s.progressWidth, 300.0f);
    EXPECT_FLOAT_EQ(s.progressHeight, 30.0f);
    EXPECT_EQ(s.progressSliderPath, "/m/slider.png");  // "SilderPath"
    EXPECT_EQ(s.progressFullPath, "/m/full.png");
    // The key is matched as "SpriteWidthHeigth". Correcting the spelling on one side only would
    // leave both sizes unread, and the width at its default of 0.
    EXPECT_FLOAT_EQ(s.spriteWidth, 90.0f);
    EXPECT_FLOAT_EQ(s.spriteHeight, 80.0f);
}

// Two kinds of bad input are told apart: a container of the wrong shape is passed over silently,
// while a number list that is too short logs an error. Neither may change a field.
TEST(FaceDanceKeys, MalformedValuesAreLoggedOrIgnoredAndDefaultsStay) {
    struct Case {
        const char* name;
        std::string body;
        // False means the error must be absent, not merely that it is optional, since the check
        // compares for equality.
        bool logged;
    } cases[] = {
        {"container as text", Key("GameConfig", "1,2,3,4"), false},
        {"empty array", "<key>GameConfig</key><array/>", false},
        {"array of texts", "<key>GameConfig</key><array><string>x</string></array>", false},
        {"short position", KeyDict("PointsFractionConfig", Key("Position", "1, 2")), true},
        {"short sprite size", Key("SpriteWidthHeigth", "90"), true},
        {"short area", KeyDict("GameArea", Key("PrefectArea", "5")), true},
    };
    for (const Case& c : cases) {
        // A capture for each case keeps one case's error from counting for the next.
        LogCapture log;
        XmlDict d(c.body);
        FaceDanceSettings s;
        ReadFaceDanceSettings(d.Dict(), &s);
        EXPECT_EQ(s.config.game.maxSpriteCount, 10) << c.name;
        // Each short list begins with a usable number (1, 90 or 5). Finding 0 in the first element
        // shows that a list is refused as a whole, not stored up to the point where it ends.
        EXPECT_FLOAT_EQ(s.config.pointsDisplay.position[0], 0.0f) << c.name;
        EXPECT_FLOAT_EQ(s.spriteWidth, 0.0f) << c.name;
        EXPECT_FLOAT_EQ(s.config.perfectArea[0], 0.0f) << c.name;
        EXPECT_EQ(log.HasError({"MakeupFaceDancePart::ReadConfig"}), c.logged) << c.name << "\n" << log.Dump();
    }
}

// "Layer" and "Path" are present but must have no effect: the layer is 127 and not 3, and the
// material path stays empty. "SoundEffect" is the exception among the general keys and is still
// read.
TEST(FaceDanceKeys, PartReadsNoStaticKeys) {
    XmlDict d(Key("Layer", "3") + Key("Path", "/m/x.png") + Key("CrazyPoints", "300") +
              Key("SoundEffect", "/m/beat.mp3"));
    MakeupFaceDancePart part;
    EXPECT_TRUE(part.ReadConfig(d.Dict()));
    EXPECT_EQ(part.Layer(), 127);
    EXPECT_TRUE(part.MaterialPath().empty());
    EXPECT_EQ(part.Settings().crazyPoints, 300);
    EXPECT_EQ(part.SoundEffect(), "/m/beat.mp3");
    EXPECT_EQ(part.TypeCode(), 0);
    EXPECT_TRUE(part.NeedsFacePoints());
}

// Accepted sizes here run from 2 to 8 each way. A refused size falls back to 2 x 2 as a whole, so
// "-2,3" does not keep its valid 3 columns. The other keys must be read even when the size is
// refused.
TEST(PuzzleKeys, SizeAndKeysWithRefusedGrids) {
    struct Case {
        const char* size;
        int rows, columns;
        bool logged;
    } cases[] = {
        {"3,4", 3, 4, false}, {"2,2", 2, 2, false}, {"8,8", 8, 8, false},
        {"1,4", 2, 2, true},  {"4,1", 2, 2, true},  {"0,0", 2, 2, true},
        {"9,8", 2, 2, true},  {"-2,3", 2, 2, true}, {"abc", 2, 2, true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        PartDict d({{"Size", c.size},
                    {"Path", "/m/board.png"},
                    {"MissTileImage", "5"},
                    {"FaceRectScale", "1.5"},
                    {"RandomDegree", "7"},
                    {"LocateMethod", "1"}});
        MakeupPuzzlePart part;
        part.ReadConfig(d.Dict());
        EXPECT_EQ(part.Board().Rows(), c.rows) << c.size;
        EXPECT_EQ(part.Board().Columns(), c.columns) << c.size;
        // The error is looked up by the refused text as well as the key, so a message without the
        // value would fail.
        EXPECT_EQ(log.HasError({"Size", c.size}), c.logged) << c.size << "\n" << log.Dump();
        EXPECT_EQ(part.BackgroundPath(), "/m/board.png");
        // A refused size leaves slots 0 to 3, yet 5 is still reported: reading stores the number
        // unchecked. The board's Prepare replaces a slot outside the grid, as the cases 4 and 99
        // in the board tests show.
        EXPECT_EQ(part.Board().MissingSlot(), 5);
        EXPECT_FLOAT_EQ(part.FaceRectScale(), 1.5f);
        EXPECT_EQ(part.Board().ScrambleLength(), 7);
        EXPECT_EQ(part.LocateMethod(), 1);  // the static part's keys are read too
        EXPECT_EQ(part.TypeCode(), 21);
    }
}

TEST(RuleKinds, FactoryCreatesByKeyword) {
    RegisterAllPartKinds();
    auto a = CreatePart("FaceDance");
    auto b = CreatePart("PUZZLE");
    // Stopping here reports a keyword that creates nothing separately from one that creates the
    // wrong class, which the casts below detect.
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_NE(dynamic_cast<MakeupFaceDancePart*>(a.get()), nullptr);
    EXPECT_NE(dynamic_cast<MakeupPuzzlePart*>(b.get()), nullptr);
}

}  // namespace
}  // namespace Orvix::Test
