// The whole-sequence player: sprite sheets cut into tiles, head and tail holds, parameter
// checks, and sheets that are missing, corrupt or of another size.
#include "movie/MFrameAnimation.h"

#include <gtest/gtest.h>

#include "movie/SequenceFiles.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// GoogleTest builds a new fixture object for each test, so the captured log of one test does not
// reach the next. Tests with several cases share one log and clear it between cases themselves.
class MFrameAnimationTest : public ::testing::Test {
protected:
    SequenceFiles mFiles;
    LogCapture mLog;
};

// The sheet of file i holds FixturePixel(i, x, y); tile (r, c) of a sheet is the rectangle
// at (c x frame width, r x frame height).
TEST_F(MFrameAnimationTest, OldFormatCutsTilesRowByRow) {
    // The path given to loadfile is a stem: sheet.png reads sheet0.png. The number has no zero
    // fill here, although 5 is passed as the second argument.
    mFiles.WriteImage("sheet0.png", 200, 100, 0);
    MFrameAnimation player;
    player.SetParameters({2, 2, 1, 3});
    EXPECT_TRUE(player.loadfile(mFiles.Path("sheet.png"), 5, 2));
    EXPECT_EQ(player.GetFrameCount(), 3);
    EXPECT_EQ(player.GetWidth(), 100);
    EXPECT_EQ(player.GetHeight(), 50);
    // Tile index is row x 2 + column. Index 2 is therefore row 1, column 0, whose corner is (0,
    // 50) in the 200 x 100 sheet. The fourth tile exists but goes unused, because the parameters
    // ask for three frames.
    const struct {
        int index, x0, y0;
    } tiles[] = {{0, 0, 0}, {1, 100, 0}, {2, 0, 50}};
    for (const auto& t : tiles) {
        auto frame = player.getFrameByFrameIndex(t.index);
        ASSERT_TRUE(frame) << t.index;
        EXPECT_EQ(frame->width, 100);
        EXPECT_EQ(frame->height, 50);
        EXPECT_EQ(frame->format, 0);
        EXPECT_TRUE(MatchesFixture(frame->data[0], 100, 50, 0, t.x0, t.y0)) << "tile " << t.index;
    }
    EXPECT_EQ(mLog.ErrorCount(), 0) << mLog.Dump();
}

TEST_F(MFrameAnimationTest, SheetWidthNotAMultipleOfTheColumns) {
    // 201 x 101 in 2 x 2 tiles: 100 x 50 tiles; the second tile row starts at image row 50.
    mFiles.WriteImage("odd0.png", 201, 101, 3);
    MFrameAnimation player;
    player.SetParameters({2, 2, 1, 4});
    ASSERT_TRUE(player.loadfile(mFiles.Path("odd.png"), 5, 2));
    // Index 3 is row 1, column 1. Integer division gives 201 / 2 = 100 and 101 / 2 = 50, so the
    // tile starts at (100, 50) and the odd last column and row of pixels belong to no tile.
    auto frame = player.getFrameByFrameIndex(3);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(MatchesFixture(frame->data[0], 100, 50, 3, 100, 50));
}

TEST_F(MFrameAnimationTest, NewFormatHoldsHeadAndTail) {
    for (int i = 0; i < 5; ++i) mFiles.WriteImage("f" + std::to_string(i) + ".png", 8, 6, i);
    MFrameAnimation player;
    // Six values add the holds to the four of the old format: 5 frames plus 2 at the head and 3 at
    // the tail give a count of 10.
    player.SetParameters({1, 1, 5, 5, 2, 3});
    ASSERT_TRUE(player.loadfile(mFiles.Path("f.png"), 5, 2));
    EXPECT_EQ(player.GetFrameCount(), 10);
    // The frame shown is the index less the head hold, clamped to 0 to 4. Index 2 gives 0, index 5
    // gives 3, index 7 would give 5 and stays at 4, and 1000 is held there too.
    const struct {
        int index, frame;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {5, 3}, {6, 4}, {7, 4}, {9, 4}, {1000, 4}};
    for (const auto& c : cases) {
        auto frame = player.getFrameByFrameIndex(c.index);
        ASSERT_TRUE(frame) << c.index;
        EXPECT_EQ(player.GetCurrentIndex(), c.frame) << c.index;
        EXPECT_TRUE(MatchesFixture(frame->data[0], 8, 6, c.frame)) << c.index;
    }
    // This check has to come before the request for -1. Going past the end repeats the last frame
    // without an error, whereas a negative index logs one.
    EXPECT_EQ(mLog.ErrorCount(), 0) << mLog.Dump();
    EXPECT_FALSE(player.getFrameByFrameIndex(-1));
    EXPECT_TRUE(mLog.HasError({"invalid index"}));
}

// The sheet p0.png exists, so each refusal comes from the parameters and not from a missing file.
// The list of five values is refused because it fits neither the four-value nor the six-value
// form.
TEST_F(MFrameAnimationTest, BadParametersLeaveThePlayerEmpty) {
    mFiles.WriteImage("p0.png", 8, 8, 0);
    const struct {
        std::vector<int32_t> params;
        const char* message;
    } cases[] = {
        {{}, "not set parameters"},
        {{1, 1, 1, 1, 0}, "configuration is error"},
        {{0, 1, 1, 1}, "configuration is error"},
        {{1, 1, 1, 0}, "configuration is error"},  // no frames
        {{1, 1, 0, 1}, "configuration is error"},
        {{1, 1, 1, 1, -1, 0}, "configuration is error"},
        {{1, 1, 1, 2147483647}, "configuration is error"},  // refused, not allocated
    };
    for (const auto& c : cases) {
        // Without clearing, a message left by an earlier case could satisfy the checks of this
        // one.
        mLog.Clear();
        MFrameAnimation player;
        player.SetParameters(c.params);
        EXPECT_FALSE(player.loadfile(mFiles.Path("p.png"), 5, 2));
        EXPECT_TRUE(mLog.HasError({c.message})) << mLog.Dump();
        EXPECT_EQ(player.GetFrameCount(), 0);
        EXPECT_FALSE(player.getFrameByFrameIndex(0));
        EXPECT_TRUE(mLog.HasError({"material is nullptr"}));
    }
}

// The first sheet is good in each case, so its tiles may already be cut when the second one fails.
// Loading is all or nothing: the count and the width must be back at 0, not left at the first
// sheet's values.
TEST_F(MFrameAnimationTest, UnusableSecondSheetDropsEveryFrame) {
    mFiles.WriteImage("s0.png", 16, 8, 0);
    mFiles.WriteImage("m0.png", 16, 8, 0);
    mFiles.WriteImage("m1.png", 18, 8, 1);  // another tile size
    mFiles.WriteImage("c0.png", 16, 8, 0);
    const std::string corrupt = mFiles.WriteGarbage("c1.png");
    const struct {
        const char* stem;
        std::string file;
        const char* reason;
    } cases[] = {
        {"s", mFiles.Path("s1.png"), "cannot load image file"},  // missing
        {"m", mFiles.Path("m1.png"), "differs"},
        {"c", corrupt, "cannot load image file"},
    };
    for (const auto& c : cases) {
        mLog.Clear();
        MFrameAnimation player;
        player.SetParameters({1, 2, 2, 4});
        EXPECT_FALSE(player.loadfile(mFiles.Path(std::string(c.stem) + ".png"), 5, 2));
        EXPECT_TRUE(mLog.HasError({c.reason, c.file})) << mLog.Dump();
        EXPECT_EQ(player.GetFrameCount(), 0);
        EXPECT_EQ(player.GetWidth(), 0);
        EXPECT_FALSE(player.getFrameByFrameIndex(0));
    }
}

TEST_F(MFrameAnimationTest, FewerTilesThanFramesLeaveEmptyEntries) {
    mFiles.WriteImage("t0.png", 8, 8, 0);
    MFrameAnimation player;
    // One sheet of one tile is asked to supply three frames. Unlike a missing sheet, this does not
    // fail the load: index 2 is within the frame count but has no picture, which is reported only
    // when it is requested.
    player.SetParameters({1, 1, 1, 3});
    ASSERT_TRUE(player.loadfile(mFiles.Path("t.png"), 5, 2));
    EXPECT_TRUE(player.getFrameByFrameIndex(0));
    EXPECT_FALSE(player.getFrameByFrameIndex(2));
    EXPECT_TRUE(mLog.HasError({"the 2 material is nullptr"})) << mLog.Dump();
}

TEST_F(MFrameAnimationTest, SheetTooSmallForItsTiles) {
    mFiles.WriteImage("tiny0.png", 3, 3, 0);
    MFrameAnimation player;
    // Integer division of 3 pixels by 4 tiles gives a tile size of 0, so the sheet is refused
    // although the file itself can be read.
    player.SetParameters({4, 4, 1, 16});
    EXPECT_FALSE(player.loadfile(mFiles.Path("tiny.png"), 5, 2));
    EXPECT_TRUE(mLog.HasError({"tiny0.png", "too small"})) << mLog.Dump();
    EXPECT_FALSE(player.getFrameByFrameIndex(0));
}

TEST_F(MFrameAnimationTest, CloseEmptiesAndLoadWorksAgain) {
    mFiles.WriteImage("r0.png", 4, 4, 2);
    MFrameAnimation player;
    player.SetParameters({1, 1, 1, 1});
    ASSERT_TRUE(player.loadfile(mFiles.Path("r.png"), 5, 2));
    EXPECT_EQ(player.close(), 0);
    EXPECT_EQ(player.GetFrameCount(), 0);
    EXPECT_EQ(player.GetCurrentIndex(), -1);
    EXPECT_FALSE(player.getFrameByFrameIndex(0));
    // SetParameters is not called again: the parameters outlive close, which drops the frames and
    // puts the current index back to -1.
    ASSERT_TRUE(player.loadfile(mFiles.Path("r.png"), 5, 2));
    auto frame = player.getFrameByFrameIndex(0);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(MatchesFixture(frame->data[0], 4, 4, 2));
}

}  // namespace
}  // namespace Orvix::Test
