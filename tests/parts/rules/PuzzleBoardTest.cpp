// The puzzle board without GL: slots and tile ids, the scramble (a permutation reached
// by legal slides, never undoing one, always ending), the solved test and dragging.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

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

// Every tile id once and one empty slot, in a position reachable from the solved board by
// slides: the permutation of slots (the empty slot counted as the missing slot's tile) has
// the parity of the empty slot's distance from the missing slot.
void ExpectWholeAndSolvable(const PuzzleBoard& b, const char* what) {
    const std::vector<int> ids = b.Ids();
    std::vector<int> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> want(b.SlotCount());
    std::iota(want.begin(), want.end(), -1);
    ASSERT_EQ(sorted, want) << what << ": every tile id exactly once, one empty slot";
    std::vector<int> home(ids.size());
    int hole = -1;
    for (size_t s = 0; s < ids.size(); ++s) {
        home[s] = ids[s] < 0 ? b.MissingSlot() : b.HomeSlot(ids[s]);
        if (ids[s] < 0) hole = static_cast<int>(s);
    }
    int transpositions = 0;
    std::vector<bool> seen(ids.size(), false);
    for (size_t s = 0; s < ids.size(); ++s) {
        int length = 0;
        for (size_t t = s; !seen[t]; t = static_cast<size_t>(home[t])) {
            seen[t] = true;
            ++length;
        }
        if (length > 0) transpositions += length - 1;
    }
    const int c = b.Columns();
    const int distance = std::abs(hole / c - b.MissingSlot() / c) + std::abs(hole % c - b.MissingSlot() % c);
    EXPECT_EQ(transpositions % 2, distance % 2) << what << ": not reachable by slides";
}

// A touch just inside the board's right or bottom edge picks the last column or row, for
// board sizes whose slot width rounds so that x / (width / columns) reaches the column
// count; outside the board (or no number) picks nothing.
TEST(PuzzleBoard, ATouchAtTheBoardsEdgeStaysOnTheGrid) {
    struct Case {
        float width, height;
        int rows, columns;
    } cases[] = {{400, 400, 3, 3}, {400, 300, 2, 6}, {480, 480, 7, 7}, {800, 600, 3, 3},
                 {480, 400, 6, 7}, {1000, 700, 7, 6}, {300, 300, 5, 5}};
    int roundedOver = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.width << "x" << k.height << " " << k.rows << "x" << k.columns);
        const float x = std::nextafter(k.width, 0.0f), y = std::nextafter(k.height, 0.0f);
        if (static_cast<int>(x / (k.width / k.columns)) >= k.columns ||
            static_cast<int>(y / (k.height / k.rows)) >= k.rows)
            ++roundedOver;
        struct Touch {
            float x, y;
            int slot;  // -1: none
        } touches[] = {{x, y, k.rows * k.columns - 1},
                       {x, 0.0f, k.columns - 1},
                       {0.0f, y, (k.rows - 1) * k.columns},
                       {k.width, y, -1},
                       {x, k.height, -1},
                       {std::nanf(""), y, -1},
                       {x, std::nanf(""), -1}};
        for (const Touch& t : touches) {
            PuzzleBoard b;
            ASSERT_TRUE(b.SetSize(k.rows, k.columns));
            b.SetMissingSlot(1);
            b.SetScrambleLength(1);
            b.SetRandom(Script({0}));  // the hole moves to slot 0: every touched slot holds a tile
            b.Prepare();
            b.ShuffleStep();
            ASSERT_EQ(b.Hole(), 0);
            const std::vector<int> before = b.Ids();
            b.TouchDown(t.x, t.y, 0, true, k.width, k.height);
            EXPECT_EQ(b.DragSlot(), t.slot) << t.x << ", " << t.y;
            b.TouchMove(t.x - k.width / k.columns, t.y, 0, true, k.width, k.height);
            b.TouchUp(0, true);
            EXPECT_EQ(b.Ids().size(), before.size());
        }
    }
    EXPECT_GT(roundedOver, 0) << "no case rounds over: the table no longer shows the fault";
}

// A scramble (part message 4 or 7) while a finger drags a tile cancels the drag: the drop
// that follows moves nothing, so no tile is overwritten and the board stays solvable; the
// next drag works as usual.
TEST(PuzzleBoard, AScrambleDuringADragCancelsIt) {
    struct Size {
        int rows, columns;
    } sizes[] = {{2, 2}, {3, 3}, {3, 4}, {5, 2}};
    enum Phase { kDown, kHalf, kBeyond };
    int dropsAfterScramble = 0;
    for (const Size& size : sizes) {
        for (Phase phase : {kDown, kHalf, kBeyond}) {
            for (unsigned seed = 1; seed <= 40; ++seed) {
                SCOPED_TRACE(testing::Message() << size.rows << "x" << size.columns << " phase " << phase
                                                << " seed " << seed);
                std::mt19937 engine(seed);
                PuzzleBoard b;
                ASSERT_TRUE(b.SetSize(size.rows, size.columns));
                b.SetRandom([&engine] { return static_cast<int>(engine() % 1000); });
                b.SetScrambleLength(1 + static_cast<int>(seed % 7));
                b.Prepare();
                b.Shuffle();
                const float slot = 100.0f, mw = slot * size.columns, mh = slot * size.rows;
                // A tile beside the empty slot, and the way to it.
                const int hole = b.Hole(), c = size.columns;
                const int from = hole % c > 0 ? hole - 1 : hole + 1;
                const float dir = from < hole ? 1.0f : -1.0f;
                const float x = (from % c + 0.5f) * slot, y = (from / c + 0.5f) * slot;
                b.TouchDown(x, y, 0, true, mw, mh);
                ASSERT_EQ(b.DragSlot(), from);
                if (phase != kDown) b.TouchMove(x + dir * (phase == kHalf ? 0.4f : 1.5f) * slot, y, 0, true, mw, mh);
                b.Shuffle();  // the scramble arrives mid-drag
                EXPECT_EQ(b.DragSlot(), -1);
                const std::vector<int> scrambled = b.Ids();
                ExpectWholeAndSolvable(b, "after the scramble");
                // The finger goes on and lifts past a slot: nothing moves.
                b.TouchMove(x + dir * 1.8f * slot, y, 0, true, mw, mh);
                b.TouchUp(0, true);
                ++dropsAfterScramble;
                EXPECT_EQ(b.Ids(), scrambled);
                EXPECT_EQ(b.ActiveFinger(), -1);
                ExpectWholeAndSolvable(b, "after the drop");
                for (int s = 0; s < b.SlotCount(); ++s) {
                    float cx, cy;
                    b.SlotCentre(s, &cx, &cy);
                    EXPECT_FLOAT_EQ(b.Tiles()[s].position[0], cx) << s;
                    EXPECT_FLOAT_EQ(b.Tiles()[s].position[1], cy) << s;
                }
                // A new drag into the new empty slot moves exactly that tile.
                const int hole2 = b.Hole();
                const int from2 = hole2 % c > 0 ? hole2 - 1 : hole2 + 1;
                const float dir2 = from2 < hole2 ? 1.0f : -1.0f;
                const float x2 = (from2 % c + 0.5f) * slot, y2 = (from2 / c + 0.5f) * slot;
                b.TouchDown(x2, y2, 1, true, mw, mh);
                b.TouchMove(x2 + dir2 * 1.5f * slot, y2, 1, true, mw, mh);
                b.TouchUp(1, true);
                std::vector<int> moved = scrambled;
                std::swap(moved[from2], moved[hole2]);
                EXPECT_EQ(b.Ids(), moved);
                EXPECT_EQ(b.Hole(), from2);
                ExpectWholeAndSolvable(b, "after a new drag");
            }
        }
    }
    EXPECT_EQ(dropsAfterScramble, 4 * 3 * 40);
}

// A drop moves the tile only into the empty slot: a pending drag whose slots changed under
// it (here set by hand) puts the tile back and moves no id.
TEST(PuzzleBoard, ADropNeverOverwritesATile) {
    // 2 x 3, empty slot 2; one slide (direction 0) leaves the hole in slot 1.
    PuzzleBoard b;
    ASSERT_TRUE(b.SetSize(2, 3));
    b.SetMissingSlot(2);
    b.SetScrambleLength(1);
    b.SetRandom(Script({0}));
    b.Prepare();
    b.Shuffle();
    ASSERT_EQ(b.Ids(), (std::vector<int>{0, -1, 1, 2, 3, 4}));
    // Tile 1 (slot 2) is dragged a whole slot left, over the hole; its release comes while
    // the part is hidden, so the drag stays pending.
    b.TouchDown(250, 50, 0, true, 300, 200);
    b.TouchMove(100, 50, 0, true, 300, 200);
    ASSERT_FLOAT_EQ(b.DragOffset()[0], -2.0f);
    b.TouchUp(0, false);
    ASSERT_EQ(b.DragSlot(), 2);
    struct Case {
        const char* what;
        std::vector<int> ids;  // the board the pending drop meets
    } cases[] = {
        {"the target holds a tile, the dragged slot is empty", {0, 1, -1, 2, 3, 4}},
        {"the target holds a tile, the dragged slot too", {-1, 0, 1, 2, 3, 4}},
    };
    for (const Case& cs : cases) {
        PuzzleBoard copy = b;
        for (int s = 0; s < copy.SlotCount(); ++s) copy.Tiles()[s].id = cs.ids[s];
        copy.TouchDown(50, 150, 1, true, 300, 200);  // finishes the pending drag
        EXPECT_EQ(copy.Ids(), cs.ids) << cs.what;
        EXPECT_FLOAT_EQ(copy.Tiles()[2].position[0], 2.0f) << cs.what;  // back at its slot
    }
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
