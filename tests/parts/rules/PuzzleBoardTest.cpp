// The puzzle board without GL: slots and tile ids, the scramble (a permutation reached
// by legal slides, never undoing one, always ending), the solved test and dragging.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "RulesTestUtil.h"
#include "parts/rules/MakeupPuzzlePart.h"
#include "parts/rules/PuzzleBoard.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

TEST(PuzzleBoard, SlotsTilesAndCentres) {
    PuzzleBoard b;
    ASSERT_TRUE(b.SetSize(3, 4));
    b.SetMissingSlot(5);
    b.SetScrambleLength(3);
    b.Prepare();
    EXPECT_EQ(b.SlotCount(), 12);
    const std::vector<int> ids = b.Ids();
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4, -1, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(b.IsSolved());
    EXPECT_EQ(b.HomeSlot(5), 6);
    float x, y;
    b.SlotCentre(5, &x, &y);  // row 1, column 1
    EXPECT_FLOAT_EQ(x, -1.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    EXPECT_FLOAT_EQ(b.Tiles()[11].position[0], 3.0f);
    EXPECT_FLOAT_EQ(b.Tiles()[11].position[1], 2.0f);
}

TEST(PuzzleBoard, DefaultsPickASlotAndTheLength) {
    for (int missing : {-1, 4, 99}) {
        LogCapture log;
        PuzzleBoard b;
        b.SetRandom(Script({7}));
        b.SetMissingSlot(missing);
        b.Prepare();
        EXPECT_EQ(b.MissingSlot(), missing >= 0 && missing < 4 ? missing : 7 % 4) << missing;
        EXPECT_EQ(b.ScrambleLength(), 20);
        EXPECT_EQ(log.Count(LogLevel::Notice, {"puzzle:random degree is not set"}), 1);
    }
}

// Checks one slide: the hole moved to a neighbour inside the grid, not back.
void ExpectLegalSlide(const PuzzleBoard& b, int holeBefore, int previousDirection, bool first) {
    const int c = b.Columns();
    const int offsets[4] = {-1, 1, c, -c};
    const int d = b.LastDirection();
    EXPECT_EQ(b.Hole(), holeBefore + offsets[d]);
    const int r0 = holeBefore / c, c0 = holeBefore % c, r1 = b.Hole() / c, c1 = b.Hole() % c;
    EXPECT_EQ(std::abs(r0 - r1) + std::abs(c0 - c1), 1);
    if (first) {
        EXPECT_NE(d, 1);  // never an undo of the reset's direction 0
    } else {
        EXPECT_NE(offsets[d], -offsets[previousDirection]);
    }
}

TEST(PuzzleBoard, ScrambleIsAPermutationOfLegalSlides) {
    struct Case {
        int rows, columns, missing;
        std::vector<int> random;
    } cases[] = {
        {2, 2, 0, {3, 1, 2, 0, 1, 3}},
        {3, 4, 5, {0, 1, 2, 3, 2, 1, 0, 3, 3, 2}},
        {4, 3, 11, {1}},  // a constant source: refused draws give way to a legal slide
        {2, 5, 9, {0}},
        {8, 8, 63, {2, 2, 2, 1}},
    };
    for (const Case& cs : cases) {
        PuzzleBoard b;
        ASSERT_TRUE(b.SetSize(cs.rows, cs.columns));
        b.SetMissingSlot(cs.missing);
        b.SetRandom(Script(cs.random));
        b.Prepare();
        int previous = 0;
        for (int step = 0; step < b.ScrambleLength(); ++step) {
            const int hole = b.Hole();
            b.ShuffleStep();
            ExpectLegalSlide(b, hole, previous, step == 0);
            previous = b.LastDirection();
            std::vector<int> sorted = b.Ids();
            std::sort(sorted.begin(), sorted.end());
            std::vector<int> want(b.SlotCount());
            std::iota(want.begin(), want.end(), -1);
            ASSERT_EQ(sorted, want) << cs.rows << "x" << cs.columns << " step " << step;
            EXPECT_EQ(b.Ids()[b.Hole()], -1);
        }
        EXPECT_TRUE(b.ScrambleDone());
        const auto ids = b.Ids();
        b.ShuffleStep();  // complete: nothing more
        EXPECT_EQ(b.Ids(), ids);
        b.Shuffle();  // instant scramble ends too
        EXPECT_TRUE(b.ScrambleDone());
        EXPECT_EQ(b.SlidesMade(), b.ScrambleLength());
    }
}

TEST(PuzzleBoard, DraggingIntoTheHoleAndSolving) {
    // 2 x 2 board of 200 x 200 material pixels, empty slot 3; after one slide (direction
    // 3 = previous row) the hole is slot 1 and tile 1 lies in slot 3.
    PuzzleBoard b;
    b.SetMissingSlot(3);
    b.SetScrambleLength(1);
    b.SetRandom(Script({3}));
    b.Prepare();
    b.TouchDown(150, 150, 0, true, 200, 200);  // ignored while scrambling
    EXPECT_EQ(b.ActiveFinger(), -1);
    b.ShuffleStep();
    ASSERT_EQ(b.Ids(), (std::vector<int>{0, -1, 2, 1}));
    struct Step {
        const char* what;
        int kind;  // 0 down, 1 move, 2 up
        float x, y;
        int finger;
        int dragSlot;
        float offsetY;
        bool solved;
        std::vector<int> ids;
    } steps[] = {
        {"down on the empty slot", 0, 150, 50, 0, -1, 0, false, {0, -1, 2, 1}},
        {"up", 2, 0, 0, 0, -1, 0, false, {0, -1, 2, 1}},
        {"down outside", 0, 250, 50, 0, -1, 0, false, {0, -1, 2, 1}},
        {"up", 2, 0, 0, 0, -1, 0, false, {0, -1, 2, 1}},
        {"down on slot 3", 0, 150, 150, 0, 3, 0, false, {0, -1, 2, 1}},
        {"second finger ignored", 0, 50, 50, 1, 3, 0, false, {0, -1, 2, 1}},
        {"move away from the hole", 1, 150, 190, 0, 3, 0, false, {0, -1, 2, 1}},
        {"move half a slot up", 1, 150, 100, 0, 3, -1.0f, false, {0, -1, 2, 1}},
        {"release at half a slot", 2, 150, 100, 0, -1, -1.0f, false, {0, -1, 2, 1}},
        {"down again", 0, 150, 150, 0, 3, 0, false, {0, -1, 2, 1}},
        {"move beyond a slot", 1, 150, -100, 0, 3, -2.0f, false, {0, -1, 2, 1}},
        {"second finger's up ignored", 2, 0, 0, 1, 3, -2.0f, false, {0, -1, 2, 1}},
        {"release: solved", 2, 150, -100, 0, -1, -2.0f, true, {0, 1, 2, -1}},
    };
    for (const Step& s : steps) {
        bool solved = false;
        if (s.kind == 0) solved = b.TouchDown(s.x, s.y, s.finger, true, 200, 200);
        else if (s.kind == 1) b.TouchMove(s.x, s.y, s.finger, true, 200, 200);
        else solved = b.TouchUp(s.finger, true);
        EXPECT_EQ(b.DragSlot(), s.dragSlot) << s.what;
        EXPECT_FLOAT_EQ(b.DragOffset()[1], s.offsetY) << s.what;
        EXPECT_EQ(solved, s.solved) << s.what;
        EXPECT_EQ(b.Ids(), s.ids) << s.what;
    }
    // Positions belong to slots: the released tile is back at its slot's centre.
    EXPECT_FLOAT_EQ(b.Tiles()[3].position[1], 1.0f);
    EXPECT_TRUE(b.IsSolved());
}

TEST(PuzzleCutRegion, FaceRectangleScaledAndKeptInside) {
    struct Case {
        float x, y, w, h, scale;
        bool ok;
        float region[4];
    } cases[] = {
        {100, 100, 50, 60, 1.0f, true, {100, 100, 50, 60}},
        {100, 100, 50, 60, 2.0f, true, {75, 75, 100, 110}},
        {0, 0, 50, 50, 2.0f, true, {0, 0, 100, 100}},                 // clamped at 0
        {180, 100, 40, 40, 1.5f, true, {139, 90, 60, 60}},  // right edge: x0 = 199 - 60
        {10, 10, 150, 150, 2.0f, true, {0, 0, 200, 200}},             // scaled down to fit, then clamped
        {100, 100, 50, 60, 0.0f, false, {0, 0, 0, 0}},                // scale 0: nothing
        {100, 100, 50, 60, -1.0f, false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        float r[4] = {0, 0, 0, 0};
        ASSERT_EQ(PuzzleCutRegion(c.x, c.y, c.w, c.h, c.scale, 200, 300, r), c.ok) << c.x << " " << c.scale;
        if (!c.ok) continue;
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(r[i], c.region[i], 1e-3) << c.x << " " << c.scale << " " << i;
    }
}

}  // namespace
}  // namespace Orvix::Test
