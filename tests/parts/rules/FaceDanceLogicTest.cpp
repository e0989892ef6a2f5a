// The face-dance game without GL: score and combo texts, sprite fades, transforms, face
// actions, the game field over simulated frames (spawn, move, judge, miss, combo) and the
// phases of the game (ready, game, warning, crazy, pause).
#include <gtest/gtest.h>

#include <cmath>

#include "RulesTestUtil.h"
#include "parts/rules/FaceActions.h"
#include "parts/rules/FaceDanceControl.h"
#include "parts/rules/FaceDancePhase.h"
#include "parts/rules/Fraction.h"
#include "parts/rules/MTransform.h"
#include "parts/rules/OVSprite.h"

namespace Orvix::Test {
namespace {

TEST(Fraction, CountsTowardTheTargetWithoutPassingIt) {
    Fraction f;
    f.Add(255);
    std::vector<std::string> texts;
    for (int i = 0; i < 27; ++i) {
        f.Step(10);
        texts.push_back(f.Text());
    }
    EXPECT_EQ(texts[0], "10");
    EXPECT_EQ(texts[24], "250");
    EXPECT_EQ(texts[25], "255");
    EXPECT_EQ(texts[26], "255");
}

TEST(Fraction, TextsAndLimits) {
    struct Case {
        int add;
        const char* text;
    } cases[] = {{999, "999"}, {1000, "1,000"}, {12345, "12,345"}, {99999, "99,999"}, {150000, "99,999"}, {0, "0"}};
    for (const Case& c : cases) {
        Fraction g;
        g.Add(c.add);
        g.Step(1000000);
        EXPECT_EQ(g.Text(), c.text) << c.add;
    }
    Fraction full;
    full.Add(99999);
    full.Add(200);  // further additions keep 99999
    EXPECT_EQ(full.TargetValue(), 99999);
}

TEST(Fraction, ComboPrintsXAndJumpsOnSetValue) {
    BatterFraction combo;
    combo.SetValue(3);
    combo.Step(1);
    EXPECT_EQ(combo.Text(), "x3");
    combo.Reset();
    combo.Step(1);
    EXPECT_EQ(combo.Text(), "x0");
    combo.Add(2500);
    combo.Step(2500);
    EXPECT_EQ(combo.Text(), "x2500");  // no separator
}

TEST(OVSprite, FadeOverItsTime) {
    OVSprite s;
    s.fadeTime = 2.0f;
    EXPECT_FALSE(s.Update(5.0f));  // not fading: nothing changes
    EXPECT_FLOAT_EQ(s.alpha, 1.0f);
    EXPECT_FLOAT_EQ(s.fadeElapsed, 0.0f);
    s.fading = true;
    struct Step {
        float dt, alpha;
        bool finished;
    } steps[] = {{0.5f, 0.75f, false}, {0.5f, 0.5f, false}, {1.0f, 0.0f, false}, {0.25f, 0.0f, true}};
    for (const Step& st : steps) {
        EXPECT_TRUE(s.Update(st.dt));
        EXPECT_NEAR(s.alpha, st.alpha, 1e-6);
        EXPECT_EQ(s.finished, st.finished) << s.fadeElapsed;
    }
}

TEST(MTransform, ModelMatrixAndProjection) {
    MTransform t;
    t.position[0] = 30.0f;
    t.position[1] = 40.0f;
    float x, y;
    TransformPoint(t.GetModelMatrix(), 5.0f, 6.0f, &x, &y);
    EXPECT_FLOAT_EQ(x, 35.0f);
    EXPECT_FLOAT_EQ(y, 46.0f);
    t.rotation[2] = 90.0f;  // rotation applied after the translation (right-multiplied)
    TransformPoint(t.GetModelMatrix(), 0.0f, 0.0f, &x, &y);
    EXPECT_NEAR(x, -40.0f, 1e-4);
    EXPECT_NEAR(y, 30.0f, 1e-4);
    const Mat4 p = OrthoMat4(200.0f, 100.0f);
    TransformPoint(p, 0.0f, 0.0f, &x, &y);
    EXPECT_FLOAT_EQ(x, -1.0f);
    EXPECT_FLOAT_EQ(y, -1.0f);
    TransformPoint(p, 200.0f, 50.0f, &x, &y);
    EXPECT_FLOAT_EQ(x, 1.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);
}

// 77 landmarks with the eye, brow and mouth points the action tests read.
std::vector<float> ActionFace(float eyeOpen1, float eyeOpen2, float mouthGap) {
    std::vector<float> l(154, 0.0f);
    auto set = [&](int k, float x, float y) {
        l[2 * k] = x;
        l[2 * k + 1] = y;
    };
    set(4, 100, 200), set(6, 140, 200), set(5, 120, 200), set(7, 120, 200 + eyeOpen1);
    set(15, 200, 200), set(13, 240, 200), set(14, 220, 200), set(16, 220, 200 + eyeOpen2);
    set(22, 100, 300), set(24, 190, 300);      // d4 = 90 -> 20
    set(23, 150, 300), set(40, 150, 320);      // d1 = 20
    set(25, 150, 340), set(43, 150, 340 + mouthGap);  // d2 = mouthGap, d3 = 20 + mouthGap
    return l;
}

TEST(FaceActions, CodesFromLandmarksAndTurns) {
    struct Case {
        float eye1, eye2, mouth;
        bool turnA, turnB;
        std::set<int> want;
    } cases[] = {
        {10, 10, 0, false, false, {10}},   // d3/m = 20/10 = 2 > 0.64 (mouth open)
        {5, 10, 0, false, false, {2, 10}},  // 5/40 = 0.125 < 0.18
        {10, 8.0f, 0, false, false, {10}},  // 8/40 = 0.2 is not below
        {10, 7.1f, 0, true, false, {3, 10, 16}},
        {10, 10, 0, false, true, {10, 15}},
    };
    for (const Case& c : cases) {
        const auto l = ActionFace(c.eye1, c.eye2, c.mouth);
        EXPECT_EQ(DetectFaceActions(l.data(), c.turnA, c.turnB), c.want) << c.eye1 << "," << c.eye2;
    }
    // Moving point 43 onto 40 closes the mouth: d3 = 0.
    auto closed = ActionFace(10, 10, 0);
    closed[2 * 43 + 1] = 320;
    EXPECT_EQ(DetectFaceActions(closed.data(), false, false).count(10), 0u);
    EXPECT_TRUE(DetectFaceActions(nullptr, true, true).empty());
    EXPECT_TRUE(DetectFaceActions(static_cast<const SuitFace*>(nullptr)).empty());
}

// A 1000 x 1000 field, icons of action 10, one at a time, 100 px up per frame, spawn
// after more than 0.5 s; bands on y: perfect 600..700, great 500..600, good 400..500,
// miss 0..300. Frames of 0.25 s; rand() always 50 (x fraction 0.5).
FaceDanceConfig FieldConfig() {
    FaceDanceConfig c;
    c.faceActionImages[10] = "mouth.png";
    for (const char* label : {"100", "150", "200", "miss"}) c.pointsImages[label] = label;
    c.game = SpriteSpawnConfig{0.5f, 0.0f, 1, -100.0f};
    c.perfectArea[0] = 700, c.perfectArea[1] = 600;
    c.greatArea[0] = 600, c.greatArea[1] = 500;
    c.goodArea[0] = 500, c.goodArea[1] = 400;
    c.missArea[0] = 300, c.missArea[1] = 0;
    return c;
}

struct FieldRow {
    int frame;
    size_t sprites;
    float y;  // of the first icon after the frame (NAN: none)
    bool fading;
    int score, combo;
    bool feedback;
    int lastBand;
};

void RunField(const std::set<int>& actions, const std::vector<FieldRow>& rows, const char* name) {
    FaceDanceControl control;
    control.SetRandom(Script({50}));
    control.InitLogic(FieldConfig());
    control.SetFieldSize(1000, 1000);
    size_t next = 0;
    for (int frame = 1; next < rows.size(); ++frame) {
        control.Step(actions, 0.25f);
        control.Advance(0.25f);
        if (rows[next].frame != frame) continue;
        const FieldRow& r = rows[next++];
        SCOPED_TRACE(std::string(name) + " frame " + std::to_string(frame));
        ASSERT_EQ(control.sprites.size(), r.sprites);
        if (r.sprites) {
            EXPECT_FLOAT_EQ(control.sprites[0].sprite->transform.position[0], 500.0f);
            EXPECT_FLOAT_EQ(control.sprites[0].sprite->transform.position[1], r.y);
            EXPECT_EQ(control.sprites[0].sprite->fading, r.fading);
        }
        EXPECT_EQ(control.Score(), r.score);
        EXPECT_EQ(control.comboCount, r.combo);
        EXPECT_EQ(control.feedbackShown, r.feedback);
        EXPECT_EQ(control.lastBand, r.lastBand);
    }
}

TEST(FaceDanceControl, JudgedInThePerfectBandThenComboOnTheNext) {
    // Spawn at frame 3 (clock 0.75 > 0.5) at y 1020, then 920 after the move. Frame 7
    // sees y 620 (perfect): 200 points, no combo (last band 0). The fade (2 s) ends after
    // frame 15; frame 16 removes the icon and spawns the next, judged at frame 20 in the
    // same band: combo 1, feedback shown.
    RunField({10},
             {{2, 0, NAN, false, 0, 0, false, 0},
              {3, 1, 920, false, 0, 0, false, 0},
              {6, 1, 620, false, 0, 0, false, 0},
              {7, 1, 520, true, 200, 0, false, 4},
              {15, 1, -280, true, 200, 0, false, 4},
              {16, 1, 920, false, 200, 0, false, 4},
              {20, 1, 520, true, 400, 1, true, 4}},
             "perfect");
}

TEST(FaceDanceControl, UnjudgedIconIsMissedAndKeepsItsLastBand) {
    // Without the action the icon passes the bands (4, 3, 2), is outside every band at
    // y 320 (keeps 2), is in the miss band at 220 and, being below 300, is missed.
    RunField({2},
             {{10, 1, 220, false, 0, 0, false, 0}, {11, 1, 120, true, 0, 0, false, 1}}, "miss");
}

TEST(FaceDanceControl, NoIconWhileMaxAliveAndNoneWithoutImages) {
    FaceDanceControl control;
    control.SetRandom(Script({50}));
    FaceDanceConfig c = FieldConfig();
    c.faceActionImages.clear();
    control.InitLogic(c);
    control.SetFieldSize(1000, 1000);
    for (int i = 0; i < 20; ++i) control.Step({}, 0.25f);
    EXPECT_TRUE(control.sprites.empty());
}

TEST(FaceDanceControl, HorizontalFractionStaysInside) {
    // Draw order of one spawn: threshold, k, then the fraction draws.
    struct Case {
        std::vector<int> draws;
        float fraction;
    } cases[] = {
        {{50}, 0.5f}, {{90, 5}, 0.8f}, {{90, 80, 3}, 0.15f}, {{10, 30}, 0.4f}, {{99, 99, 99}, 0.8f}, {{0, 5}, 0.15f},
    };
    for (const Case& cs : cases) {
        std::vector<int> script = {0, 0};
        script.insert(script.end(), cs.draws.begin(), cs.draws.end());
        FaceDanceControl control;
        control.SetRandom(Script(script));
        FaceDanceConfig c = FieldConfig();
        c.game.rate = 0.0f;
        control.InitLogic(c);
        control.SetFieldSize(1000, 800);
        control.Step({}, 0.1f);
        ASSERT_EQ(control.sprites.size(), 1u);
        EXPECT_NEAR(control.sprites[0].sprite->transform.position[0], 1000 * cs.fraction, 1e-3) << cs.draws[0];
        EXPECT_FLOAT_EQ(control.sprites[0].sprite->transform.position[1], 820.0f);
    }
}

TEST(FaceDanceControl, MissResetsTheComboDisplayButNotTheCount) {
    FaceDanceControl control;
    control.InitLogic(FieldConfig());
    control.comboCount = 3;
    control.ComboDisplay().SetValue(3);
    SpriteEntry e;
    e.sprite = std::make_unique<OVSprite>();
    e.sprite->transform.position[1] = 250.0f;
    e.band = kBandGood;
    e.action = 10;
    control.sprites.push_back(std::move(e));
    control.spawning = false;
    control.Step({}, 0.1f);
    EXPECT_TRUE(control.sprites[0].sprite->fading);
    EXPECT_EQ(control.comboCount, 3);
    EXPECT_EQ(control.ComboDisplay().TargetValue(), 0);
    EXPECT_EQ(control.lastBand, kBandGood);
}

// An icon is judged only by the band it is in at that moment: one that has left every
// band keeps its last band but is not judged, one in the miss band is missed instead.
TEST(FaceDanceControl, JudgedOnlyInsideTheBandItIsInNow) {
    struct Case {
        float y;
        int32_t bandBefore;
        int score;
        int32_t bandAfter;
        bool fading;
    } cases[] = {
        {650, kBandNone, 200, kBandPerfect, true},  {550, kBandPerfect, 150, kBandGreat, true},
        {450, kBandPerfect, 100, kBandGood, true},  {350, kBandGood, 0, kBandGood, false},
        {350, kBandPerfect, 0, kBandPerfect, false}, {750, kBandNone, 0, kBandNone, false},
        {250, kBandGood, 0, kBandMiss, true},  // in the miss band: missed, not judged
    };
    for (const Case& c : cases) {
        FaceDanceControl control;
        control.InitLogic(FieldConfig());
        control.spawning = false;
        control.judgeClock = 1.0f;
        SpriteEntry e;
        e.sprite = std::make_unique<OVSprite>();
        e.sprite->transform.position[1] = c.y;
        e.band = c.bandBefore;
        e.action = 10;
        control.sprites.push_back(std::move(e));
        control.Step({10}, 0.0f);
        SCOPED_TRACE("y " + std::to_string(c.y) + " band " + std::to_string(c.bandBefore));
        EXPECT_EQ(control.Score(), c.score);
        EXPECT_EQ(control.sprites[0].band, c.bandAfter);
        EXPECT_EQ(control.sprites[0].sprite->fading, c.fading);
        EXPECT_EQ(control.judgeClock, c.score ? 0.0f : 1.0f) << "the clock restarts only on a judgement";
    }
}

TEST(FaceDancePhase, CycleOfPhases) {
    FaceDanceControl control;
    control.SetRandom(Script({50}));
    FaceDanceConfig c = FieldConfig();
    control.InitLogic(c);
    FaceDancePhase phase;
    phase.crazyPoints = 300;
    phase.crazyKeepTime = 0.5f;
    phase.gameConfig = c.game;
    phase.crazyConfig = SpriteSpawnConfig{0.1f, 0.0f, 5, -300.0f};
    phase.Start();
    float clock = 0.0f;
    struct Row {
        float dt;
        int addScore;  // points scored during the frame's field update
        int state;     // state whose step ran
        int video;
        int64_t videoFrame;
        float progress;  // NAN: no progress bar
        int stateAfter;
    } rows[] = {
        // ready video of 3 frames: frame index = clock * 24
        {0.05f, 0, 1, kReadyVideo, 1, NAN, 1},
        {0.05f, 0, 1, kReadyVideo, 2, NAN, 1},
        {0.05f, 0, 1, kNoVideo, -1, NAN, 2},
        // game: progress (score - base) / 300
        {0.05f, 150, 2, kNoVideo, -1, 0.0f, 2},
        {0.05f, 150, 2, kNoVideo, -1, 0.5f, 3},
        // warning video of 2 frames
        {0.05f, 0, 3, kWarningVideo, 1, NAN, 3},
        {0.05f, 0, 3, kNoVideo, -1, NAN, 4},
        // crazy for more than 0.5 s: progress 1 - elapsed / 0.5
        {0.125f, 100, 4, kNoVideo, -1, 1.0f, 4},
        {0.125f, 100, 4, kNoVideo, -1, 0.75f, 4},
        {0.125f, 0, 4, kNoVideo, -1, 0.5f, 4},
        {0.125f, 0, 4, kNoVideo, -1, 0.25f, 4},
        {0.125f, 0, 4, kNoVideo, -1, 0.0f, 5},
        // pause: more than 1 s
        {0.5f, 50, 5, kNoVideo, -1, NAN, 5},
        {0.5f, 0, 5, kNoVideo, -1, NAN, 5},
        {0.125f, 0, 5, kNoVideo, -1, NAN, 2},
        // the crazy score (500) is the new base; the pause's 50 counts
        {0.05f, 0, 2, kNoVideo, -1, 50.0f / 300.0f, 2},
    };
    int i = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE("row " + std::to_string(i++));
        clock += r.dt;
        const FaceDanceFrame f = phase.Begin(r.dt, clock, 3, 2, control);
        EXPECT_EQ(f.state, r.state);
        EXPECT_EQ(f.video, r.video);
        EXPECT_EQ(f.videoFrame, r.videoFrame);
        EXPECT_EQ(f.drawProgress, !std::isnan(r.progress));
        if (!std::isnan(r.progress)) {
            EXPECT_NEAR(f.progress, r.progress, 1e-5);
        }
        EXPECT_EQ(f.runControl, r.state >= 2 && r.state != 3);
        control.PointsDisplay().Add(r.addScore);
        phase.End(control);
        EXPECT_EQ(phase.state, r.stateAfter);
        if (r.state == 2 && r.stateAfter == 3) {
            EXPECT_FALSE(control.spawning);
            EXPECT_TRUE(control.sprites.empty());
        }
        if (r.state == 3 && r.stateAfter == 4) {
            EXPECT_TRUE(control.spawning);
            EXPECT_FLOAT_EQ(control.velocity, -300.0f);
            EXPECT_EQ(control.maxSpriteCount, 5);
        }
        if (r.state == 4 && r.stateAfter == 5) {
            EXPECT_FALSE(control.spawning);
            EXPECT_EQ(phase.crazyBaseScore, 500);
        }
        if (r.state == 5 && r.stateAfter == 2) {
            EXPECT_TRUE(control.spawning);
            EXPECT_FLOAT_EQ(control.velocity, -100.0f);
        }
    }
}

TEST(FaceDancePhase, DegenerateCrazyValues) {
    FaceDanceControl control;
    control.InitLogic(FieldConfig());
    FaceDancePhase phase;
    phase.crazyPoints = 0;
    phase.crazyKeepTime = 0.0f;
    phase.state = kDanceGame;
    FaceDanceFrame f = phase.Begin(0.1f, 1.0f, 0, 0, control);
    EXPECT_FLOAT_EQ(f.progress, 1.0f);
    phase.End(control);
    EXPECT_EQ(phase.state, kDanceWarning);
    phase.state = kDanceCrazy;
    f = phase.Begin(0.1f, 1.0f, 0, 0, control);
    EXPECT_FLOAT_EQ(f.progress, 0.0f);
    EXPECT_FALSE(std::isnan(f.progress));
}

}  // namespace
}  // namespace Orvix::Test
