// The pick-pair game without GL: board cells and taps, the shuffle, the run of states
// with their timing, sounds, messages and video frames, wrong and right picks, the
// countdown, winning and the reset by the button.
#include <gtest/gtest.h>

#include <algorithm>

#include "RulesTestUtil.h"
#include "parts/rules/PickPairGame.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

using E = PickPairEventKind;

TEST(PickPairGame, CellsAndTaps) {
    // A 720 x 1280 board: the grid is the 720 square from y 280; cells of 240.
    struct Case {
        float x, y;
        int card;
    } cases[] = {{10, 290, 0},  {10, 530, 1},   {10, 770, 2},   {250, 290, 3},   {250, 530, -1},  // timer cell
                 {250, 770, 4}, {500, 290, 5},  {719, 999, 7},  {10, 280, -1},   {10, 1000, -1},
                 {730, 300, -1}, {-1, 300, -1}};
    for (const Case& c : cases) EXPECT_EQ(PickPairGame::CardAt(c.x, c.y, 720, 1280), c.card) << c.x << "," << c.y;
    for (int card = 0; card < 8; ++card) EXPECT_EQ(PickPairGame::CardOfCell(PickPairGame::CellOfCard(card)), card);
    EXPECT_STREQ(PickPairStateName(5), "WRONG_PICK");
    EXPECT_STREQ(PickPairStateName(12), "NONE");
}

TEST(PickPairGame, ShuffleUsesEveryLookTwice) {
    for (const std::vector<int>& script : {std::vector<int>{3, 3, 3, 1, 7, 0, 2, 5, 6, 4},
                                           std::vector<int>{0}, std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0}}) {
        PickPairGame g;
        g.SetRandom(Script(script));
        g.ChangeState(kPickUncovering);
        std::vector<int> indices;
        for (const auto& c : g.cards) indices.push_back(c.makeup);
        std::sort(indices.begin(), indices.end());
        EXPECT_EQ(indices, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
        for (const auto& c : g.cards) EXPECT_EQ(c.state, 0);
    }
}

// A game with a 4-frame cover video at 50 ms a frame, a 5-frame timer (5 s), one
// 3-frame makeup video per pair; the cards in order 0, 1, ..., 7 (pairs 0,0,1,1,...).
PickPairGame Ready() {
    PickPairGame g;
    g.coverFrames = 4;
    g.coverFrameIntervalMs = 50.0f;
    g.timerFrames = 5;
    g.timeLimitMs = 5000.0f;
    g.makeupFrameCounts.assign(4, 3);
    g.makeupFrameIntervalsMs.assign(4, 100.0f);
    g.makeupFrames.assign(4, -1);
    g.showHintDeltaMs = 200.0f;
    g.wrongPickDeltaMs = 100.0f;
    g.winDeltaMs = 300.0f;
    g.boardReady = true;
    g.SetRandom(Script({0, 1, 2, 3, 4, 5, 6, 7}));
    g.ChangeState(kPickUncovering);
    return g;
}

TEST(PickPairGame, OpeningRun) {
    PickPairGame g = Ready();
    EXPECT_EQ(g.Events(), (std::vector<PickPairEvent>{{E::RestartLogo}, {E::DecodeTimer, 0}}));
    g.Events().clear();
    struct Row {
        float dt;
        int state;
        std::vector<PickPairEvent> events;
    } rows[] = {
        {50, kPickUncovering, {{E::DecodeCover, 1}}},
        {100, kPickUncovered, {{E::DecodeCover, 3}, {E::KeepUncovered}}},  // the last frame: uncovered
        {100, kPickUncovered, {{E::DecodeMakeup, 0, 1}, {E::DecodeMakeup, 1, 1}, {E::DecodeMakeup, 2, 1},
                               {E::DecodeMakeup, 3, 1}}},
        {100, kPickCovering, {{E::DecodeMakeup, 0, 0}, {E::DecodeMakeup, 1, 0}, {E::DecodeMakeup, 2, 0},
                              {E::DecodeMakeup, 3, 0}}},  // 3 frames loop over 0..1
        {60, kPickCovering, {{E::DecodeCover, 2}}},       // backwards: 4 - 1 - 1
        {100, kPickPickable, {{E::DecodeCover, 0}, {E::KeepCovered}}},
    };
    int i = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE("row " + std::to_string(i++));
        g.Step(r.dt);
        EXPECT_EQ(g.state, r.state);
        EXPECT_EQ(g.Events(), r.events);
        g.Events().clear();
    }
}

PickPairGame Pickable() {
    PickPairGame g = Ready();
    for (int i = 0; i < 20 && g.state != kPickPickable; ++i) g.Step(50);
    g.Events().clear();
    return g;
}

// Board 300 x 300: cells of 100; the centre of card k's cell.
void TapCard(PickPairGame& g, int card) {
    const int cell = PickPairGame::CellOfCard(card);
    g.Tap(50.0f + 100.0f * (cell / 3), 50.0f + 100.0f * (cell % 3), 300, 300, nullptr);
}

void RunCover(PickPairGame& g) {
    for (int i = 0; i < 10 && (g.state == kPickPicking || g.state == kPickUnpicking); ++i) g.Step(50);
}

TEST(PickPairGame, RightAndWrongPicksThenWin) {
    LogCapture log;
    PickPairGame g = Pickable();
    ASSERT_EQ(g.state, kPickPickable);
    TapCard(g, 0);
    EXPECT_EQ(g.state, kPickPicking);
    EXPECT_EQ(g.cards[0].state, 1);
    TapCard(g, 2);  // a second tap while picking is ignored
    TapCard(g, 3);
    EXPECT_EQ(g.thisPick, 0);
    EXPECT_EQ(g.cards[2].state, 0);
    RunCover(g);
    EXPECT_EQ(g.state, kPickPickable);
    EXPECT_EQ(g.lastPick, 0);
    EXPECT_EQ(g.cards[0].state, 2);
    TapCard(g, 0);  // an uncovered card: nothing
    EXPECT_EQ(g.state, kPickPickable);
    TapCard(g, 2);  // pair 1 against pair 0: wrong
    RunCover(g);
    EXPECT_EQ(g.state, kPickWrongPick);
    g.Step(100);
    EXPECT_EQ(g.state, kPickUnpicking);
    EXPECT_EQ(g.cards[0].state, 3);
    RunCover(g);
    EXPECT_EQ(g.state, kPickPickable);
    EXPECT_EQ(g.cards[0].state, 0);
    EXPECT_EQ(g.cards[2].state, 0);
    EXPECT_EQ(g.lastPick, -1);
    EXPECT_EQ(g.thisPick, -1);
    g.Events().clear();
    for (int pair = 0; pair < 4; ++pair) {
        TapCard(g, 2 * pair);
        RunCover(g);
        TapCard(g, 2 * pair + 1);
        RunCover(g);
    }
    EXPECT_EQ(g.state, kPickWin);
    EXPECT_NE(std::find(g.Events().begin(), g.Events().end(), PickPairEvent{E::Post, 2}), g.Events().end());
    EXPECT_NE(std::find(g.Events().begin(), g.Events().end(), PickPairEvent{E::Sound, 0, 0, "Win"}), g.Events().end());
    g.Step(300);
    EXPECT_EQ(g.state, kPickResetable);
    EXPECT_TRUE(g.allUncovered);
    const float button[4] = {100, 100, 200, 150};
    g.Tap(150, 160, 300, 300, button);  // outside the button
    EXPECT_EQ(g.state, kPickResetable);
    g.Tap(150, 120, 300, 300, button);
    EXPECT_EQ(g.state, kPickUncovering);
    EXPECT_FLOAT_EQ(g.gameTimeMs, 0.0f);
    EXPECT_GE(log.Count(LogLevel::Error, {"tap mLastPick"}), 10);
}

TEST(PickPairGame, CountdownLosesEvenDuringAWrongPick) {
    PickPairGame g = Pickable();
    TapCard(g, 0);
    RunCover(g);
    TapCard(g, 2);
    RunCover(g);
    ASSERT_EQ(g.state, kPickWrongPick);
    g.wrongPickDeltaMs = 100000.0f;
    g.Events().clear();
    for (int i = 0; i < 100 && g.state == kPickWrongPick; ++i) g.Step(100);
    EXPECT_EQ(g.state, kPickLose);
    EXPECT_GE(g.gameTimeMs, 5000.0f);
    EXPECT_NE(std::find(g.Events().begin(), g.Events().end(), PickPairEvent{E::Post, 1}), g.Events().end());
    // The timer video showed one frame a second, up to its last.
    EXPECT_NE(std::find(g.Events().begin(), g.Events().end(), PickPairEvent{E::DecodeTimer, 4}), g.Events().end());
    g.Events().clear();
    g.Step(3000);
    EXPECT_EQ(g.state, kPickResetable);
    EXPECT_FALSE(g.allUncovered);
    g.Tap(150, 120, 300, 300, nullptr);  // no button: ignored
    EXPECT_EQ(g.state, kPickResetable);
}

}  // namespace
}  // namespace Orvix::Test
