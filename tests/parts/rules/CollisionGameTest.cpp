// The collision game's rules without GL: score texts, steering, hits and misses in both
// modes, the end of a game with its part messages and tasks, restarts and spawning.
#include <gtest/gtest.h>

#include "RulesTestUtil.h"
#include "parts/rules/CollisionGame.h"

namespace Orvix::Test {
namespace {

using K = CollisionEventKind;

// With a positive full score the text is what is still missing, 20 - 13 = 7, and it stops at 0
// once the score passes the target. A full score of 0 or -1 shows the score itself. Short numbers
// are padded with a space to two characters, while 120 keeps all three digits.
TEST(CollisionGame, ScoreTexts) {
    struct Case {
        int score, full;
        const char* text;
    } cases[] = {{13, 20, " 7"}, {25, 20, " 0"}, {12, 0, "12"}, {3, 0, " 3"}, {0, -1, " 0"}, {120, 0, "120"}};
    for (const Case& c : cases) EXPECT_EQ(CollisionGame::ScoreText(c.score, c.full), c.text) << c.score;
}

TEST(CollisionGame, SteeringByTheFaceCentre) {
    // Portrait 720 x 1280, face 200 wide: the window is 0.4 face widths (80 px) around the
    // image centre; 40 px left of the centre is u = 0, the centre u = 0.5.
    struct Case {
        // The expected x runs from half the player's width to 1 minus that half, 0.1 + u * 0.8.
        // The expected y runs from the player's height to 1, 0.1 + v * 0.9. That fits x as the
        // player's centre and y as its bottom edge, both as fractions of the view.
        float fx, fy;
        int W, H;
        float x, y;  // player 0.2 x 0.1
    } cases[] = {
        {220, 540, 720, 1280, 0.1f, 0.1f + 0.45f},       // centre (320, 640): u 0, v 0.5
        {260, 540, 720, 1280, 0.1f + 0.4f, 0.55f},       // centre (360, 640): u 0.5
        {400, 900, 720, 1280, 0.1f + 0.8f, 1.0f},        // far right and below: u 1, v 1
        {540, 260, 1280, 720, 0.5f, 0.55f},  // landscape: kx 0.8, ky 0.4; u = v = 0.5
    };
    for (const Case& c : cases) {
        float x = 0, y = 0;
        // fx and fy are the face's top left corner, so half of the 200 px face is added first. In
        // the third case the centre x is 500, 140 px right of the middle in an 80 px window. That
        // would give u = 2.25, which is clamped to 1.
        CollisionGame::SteerPosition(c.fx, c.fy, 200, 200, c.W, c.H, 0.4f, 0.2f, 0.1f, &x, &y);
        EXPECT_NEAR(x, c.x, 1e-4) << c.fx;
        EXPECT_NEAR(y, c.y, 1e-4) << c.fx;
    }
}

CollisionGame Game(int mode, int full) {
    CollisionGame g;
    g.config.gameMode = mode;
    g.config.fullScore = full;
    g.config.speed = 0.001f;  // 0.2 px per ms on a 200 px view
    g.config.restartDelta = 2.0f;
    g.config.collideEffectDuration = 0.5f;
    g.view = CollisionRect{0, 0, 100, 200};
    return g;
}

const CollisionRect kPlayer{40, 150, 20, 20};

// Each case runs a single step on one collidable and compares the complete event list, so the
// order of events counts too. The hit is tested at the position before the move: with the top at
// 140 the overlap with the player spans y 150 to 160, and the effect sits at its centre, 155.
// After the move it would be 160.
TEST(CollisionGame, OneStepCases) {
    struct Case {
        const char* what;
        int mode, full, score;
        // Offset and size of the hit rectangle as fractions of the player's rectangle. {0.25, 0.5,
        // 0.5, 0.5} turns the player into x 45 to 55 and y 160 to 170, so the 4 px wide collidable
        // at x 40 passes by and the one at x 48 is hit.
        CollisionRect scale;
        Collidable c;
        int scoreAfter;
        size_t left;  // collidables left
        float y;      // of the one left
        // A loss sets both flags and posts 1. A win sets only ended and posts 2.
        bool ended, lost;
        std::vector<CollisionEvent> events;
    } cases[] = {
        {"catch: overlap scores", 1, 0, 0, {0, 0, 1, 1}, {0, 45, 140, 10, 20}, 1, 0, 0, false, false,
         {{K::CancelEffectEnd}, {K::ShowEffect, 0, 0, 50, 155}, {K::ScheduleEffectEnd, 0, 0.5f}}},
        {"catch: miss falls", 1, 0, 0, {0, 0, 1, 1}, {0, 0, 10, 10, 20}, 0, 1, 20, false, false, {}},
        {"dodge: an edge touch hits", 0, 0, 3, {0, 0, 1, 1}, {0, 60, 140, 10, 20}, 3, 0, 0, true, true,
         {{K::CancelEffectEnd}, {K::ShowEffect, 0, 0, 60, 155}, {K::ScheduleEffectEnd, 0, 0.5f},
          {K::ScheduleRestart, 0, 2.0f}, {K::Post, 1}, {K::CancelSpawn}}},
        {"dodge: leaving the bottom scores", 0, 0, 3, {0, 0, 1, 1}, {0, 45, 200, 10, 20}, 4, 0, 0, false, false, {}},
        {"catch: leaving the bottom only vanishes", 1, 0, 3, {0, 0, 1, 1}, {0, 45, 200, 10, 20}, 3, 0, 0, false,
         false, {}},
        {"catch: the full score wins", 1, 3, 2, {0, 0, 1, 1}, {0, 45, 140, 10, 20}, 3, 0, 0, true, false,
         {{K::CancelEffectEnd}, {K::ShowEffect, 0, 0, 50, 155}, {K::ScheduleEffectEnd, 0, 0.5f},
          {K::ScheduleRestart, 0, 2.0f}, {K::Post, 2}, {K::CancelSpawn}}},
        {"hit rectangle: lower middle only", 1, 0, 0, {0.25f, 0.5f, 0.5f, 0.5f}, {0, 40, 140, 4, 14}, 0, 1, 150,
         false, false, {}},
        {"hit rectangle: lower middle hit", 1, 0, 0, {0.25f, 0.5f, 0.5f, 0.5f}, {0, 48, 150, 4, 14}, 1, 0, 0, false,
         false, {{K::CancelEffectEnd}, {K::ShowEffect, 0, 0, 50, 162}, {K::ScheduleEffectEnd, 0, 0.5f}}},
    };
    for (const Case& c : cases) {
        CollisionGame g = Game(c.mode, c.full);
        g.score = c.score;
        g.config.playerRectScale = c.scale;
        g.collidables = {c.c};
        // 50 ms at 0.2 px per ms moves a surviving collidable down by 10 px, hence y 20 from 10
        // and 150 from 140.
        g.Step(50.0f, kPlayer);
        EXPECT_EQ(g.score, c.scoreAfter) << c.what;
        ASSERT_EQ(g.collidables.size(), c.left) << c.what;
        if (c.left) {
            EXPECT_FLOAT_EQ(g.collidables[0].y, c.y) << c.what;
        }
        EXPECT_EQ(g.ended, c.ended) << c.what;
        EXPECT_EQ(g.lost, c.lost) << c.what;
        EXPECT_EQ(g.Events(), c.events) << c.what;
    }
}

// Message 3 ends the game from outside. Without a full score the result is a win in either mode.
// With one, the score decides: 4 of 5 or 1 of 3 posts 1, and 3 of 3 posts 2.
TEST(CollisionGame, EndByMessageThreeAndRestarts) {
    struct Case {
        int mode, full, score, posted;
    } cases[] = {{0, 5, 4, 1}, {0, 0, 4, 2}, {1, 0, 7, 2}, {1, 3, 1, 1}, {1, 3, 3, 2}};
    for (const Case& c : cases) {
        CollisionGame g = Game(c.mode, c.full);
        g.score = c.score;
        g.OnPartMessage(3, true);
        // An end without a collision queues no effect events, which leaves three, with the post in
        // the middle.
        ASSERT_EQ(g.Events().size(), 3u);
        EXPECT_EQ(g.Events()[1], (CollisionEvent{K::Post, c.posted})) << c.mode << " " << c.full << " " << c.score;
        // Events pile up in the game until the caller clears them, so each stage below starts from
        // an empty list.
        g.Events().clear();
        g.OnPartMessage(3, true);  // already ended: nothing
        EXPECT_TRUE(g.Events().empty());
        // Message 7 resets the game but does not start spawning. It leaves startPending set, and
        // the next FaceArrived schedules the first spawn with no delay.
        g.OnPartMessage(7, true);
        EXPECT_EQ(g.Events(), (std::vector<CollisionEvent>{{K::ClearSprites}, {K::CancelSpawn}, {K::Post, 6}}));
        EXPECT_FALSE(g.ended);
        EXPECT_TRUE(g.startPending);
        EXPECT_EQ(g.score, 0);
        EXPECT_FLOAT_EQ(g.effectX, -1.0f);
        g.Events().clear();
        g.FaceArrived();
        EXPECT_EQ(g.Events(), (std::vector<CollisionEvent>{{K::ScheduleSpawn, 0, 0.0f}, {K::Post, 0}}));
        g.Events().clear();
        g.FaceArrived();  // only the first face after a restart
        EXPECT_TRUE(g.Events().empty());
    }
}

TEST(CollisionGame, SpawnPlacesAboveTheViewAndReschedules) {
    struct Case {
        // The draws are used in this order. With two templates a draw of 3 picks index 3 % 2 = 1,
        // and with none the index stays 0. A draw of 500 stands for t = 0.5, which in the range
        // 0.5 to 1.5 gives the factor 1.
        std::vector<int> random;  // index, t, x
        int templates;
        float range[2];
        float sourceW, sourceH;
        bool spawned;
        Collidable want;
    } cases[] = {
        {{3, 0, 37}, 2, {1, 1}, 10, 5, true, {1, 37, -10, 20, 10}},
        {{0, 500, 7}, 1, {0.5f, 1.5f}, 10, 10, true, {0, 7, -20, 20, 20}},   // t 0.5: factor 1
        {{0, 0, 99}, 0, {6, 6}, 10, 10, true, {0, 0, -120, 120, 120}},       // no room: x 0
        {{0, 0, 9}, 1, {1, 1}, 0, 10, false, {}},                            // no source image
    };
    for (const Case& c : cases) {
        CollisionGame g = Game(1, 0);
        g.config.widthRange[0] = c.range[0];
        g.config.widthRange[1] = c.range[1];
        g.config.createDelta = 0.75f;
        g.SetRandom(Script(c.random));
        // The width is the factor times the player's 20 px, and the height keeps the source's
        // proportions: a 10 x 5 source gives 20 x 10. The top is set to minus the height, so the
        // collidable starts just outside the view. A factor of 6 makes it 120 px wide, more than
        // the 100 px view.
        g.Spawn(kPlayer, c.templates, [&](int, float* w, float* h) {
            *w = c.sourceW;
            *h = c.sourceH;
        });
        ASSERT_EQ(g.collidables.size(), c.spawned ? 1u : 0u);
        if (c.spawned) {
            const Collidable& got = g.collidables[0];
            EXPECT_EQ(got.templateIndex, c.want.templateIndex);
            EXPECT_FLOAT_EQ(got.x, c.want.x);
            EXPECT_FLOAT_EQ(got.y, c.want.y);
            EXPECT_FLOAT_EQ(got.width, c.want.width);
            EXPECT_FLOAT_EQ(got.height, c.want.height);
        }
        // The next spawn is scheduled even when nothing was created; otherwise one source without
        // a size would end the spawning for good.
        EXPECT_EQ(g.Events(), (std::vector<CollisionEvent>{{K::ScheduleSpawn, 0, 0.75f}}));
    }
}

}  // namespace
}  // namespace Orvix::Test
