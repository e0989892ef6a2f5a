// The threaded sequence player: preloaded frames are there when loadfile returns, later
// frames are reported as not ready until the loader has decoded them, every file is
// decoded once, and close stops and joins a loader that is still working.
#include "movie/MFrameAnimationThreading.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "movie/DecodeGate.h"
#include "movie/SequenceFiles.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

class GatedThreadingPlayer : public MFrameAnimationThreading {
public:
    explicit GatedThreadingPlayer(DecodeGate* gate) : mGate(gate) {}
    ~GatedThreadingPlayer() override {
        mGate->Open();
        close();
    }

protected:
    std::unique_ptr<uint8_t[]> DecodeFrameFile(const std::string& fileName, int* width,
                                               int* height) override {
        mGate->Pass(fileName);
        return MFrameAnimationThreading::DecodeFrameFile(fileName, width, height);
    }

private:
    DecodeGate* mGate;
};

class MFrameAnimationThreadingTest : public ::testing::Test {
protected:
    SequenceFiles mFiles;
    LogCapture mLog;
};

TEST_F(MFrameAnimationThreadingTest, FramesArriveOnceAndInOrder) {
    const std::string path = mFiles.WriteNumberedFrames("seq", 10, 6, 4);
    DecodeGate gate(2);  // only the preload may decode for now
    GatedThreadingPlayer player(&gate);
    player.SetParameters({2, 10, 0, 0});
    ASSERT_TRUE(player.loadfile(path, 5, 3));
    EXPECT_EQ(player.GetFrameCount(), 10);

    for (int i = 0; i < 2; ++i) {
        auto frame = player.getFrameByFrameIndex(i);
        ASSERT_TRUE(frame) << i;
        EXPECT_TRUE(MatchesFixture(frame->data[0], 6, 4, i));
    }
    // Frame 9 is not decoded yet: reported, empty, asked again later.
    EXPECT_FALSE(player.getFrameByFrameIndex(9));
    EXPECT_TRUE(mLog.HasError({"the 9 material is nullptr"})) << mLog.Dump();

    gate.Open();
    ASSERT_TRUE(WaitFor([&] { return mLog.Count(LogLevel::Notice, {"Load (", "Done."}) == 1; }));
    for (int i = 0; i < 10; ++i) {
        auto frame = player.getFrameByFrameIndex(i);
        ASSERT_TRUE(frame) << i;
        EXPECT_TRUE(MatchesFixture(frame->data[0], 6, 4, i)) << i;
        EXPECT_EQ(gate.Decodes(mFiles.Path("seq0000" + std::to_string(i) + ".png")), 1) << i;
    }
    EXPECT_EQ(gate.Total(), 10);
}

TEST_F(MFrameAnimationThreadingTest, HoldsAndPreloadBeyondTheFrames) {
    const std::string path = mFiles.WriteNumberedFrames("hold", 12, 4, 4);
    MFrameAnimationThreading player;
    player.SetParameters({12, 10, 2, 1});
    ASSERT_TRUE(player.loadfile(path, 5, 3));
    EXPECT_EQ(player.GetFrameCount(), 13);
    EXPECT_TRUE(mLog.HasError({"hold00010.png", "nFrameIndex >= m_nFrameNumber"})) << mLog.Dump();
    EXPECT_FALSE(mLog.HasError({"hold00011.png"}));  // one report for the preload's overrun
    const struct {
        int index, frame;
    } cases[] = {{0, 0}, {2, 0}, {3, 1}, {11, 9}, {12, 9}, {500, 9}};
    for (const auto& c : cases) {
        auto frame = player.getFrameByFrameIndex(c.index);
        ASSERT_TRUE(frame) << c.index;
        EXPECT_TRUE(MatchesFixture(frame->data[0], 4, 4, c.frame)) << c.index;
    }
    EXPECT_FALSE(player.getFrameByFrameIndex(-1));
    EXPECT_TRUE(mLog.HasError({"invalid index"}));
}

TEST_F(MFrameAnimationThreadingTest, HugePreloadStopsAtTheLastFrame) {
    const std::string path = mFiles.WriteNumberedFrames("huge", 3, 2, 2);
    MFrameAnimationThreading player;
    player.SetParameters({2147483647, 3, 0, 0});
    ASSERT_TRUE(player.loadfile(path, 5, 3));
    EXPECT_TRUE(mLog.HasError({"MFrameAnimationThreading::LoadOneFrame", "huge00003.png"}))
        << mLog.Dump();
    EXPECT_FALSE(mLog.HasError({"huge00004.png"}));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(player.getFrameByFrameIndex(i)) << i;
}

TEST_F(MFrameAnimationThreadingTest, UnusableFilesAreSkipped) {
    mFiles.WriteNumberedFrames("bad", 6, 5, 5);
    mFiles.WriteImage("bad00002.png", 7, 5, 2);  // another size
    const std::string corrupt = mFiles.WriteGarbage("bad00003.png");
    std::remove(mFiles.Path("bad00004.png").c_str());
    MFrameAnimationThreading player;
    player.SetParameters({1, 6, 0, 0});
    ASSERT_TRUE(player.loadfile(mFiles.Path("bad.png"), 5, 3));
    ASSERT_TRUE(WaitFor([&] { return mLog.Count(LogLevel::Notice, {"Done."}) == 1; }));
    EXPECT_TRUE(mLog.HasError({"bad00002.png", "Subsequent material size error"})) << mLog.Dump();
    EXPECT_TRUE(mLog.HasError({corrupt, "cannot load file"}));
    EXPECT_TRUE(mLog.HasError({"bad00004.png", "cannot load file"}));
    for (int i : {0, 1, 5}) {
        auto frame = player.getFrameByFrameIndex(i);
        ASSERT_TRUE(frame) << i;
        EXPECT_EQ(frame->width, 5);
        EXPECT_TRUE(MatchesFixture(frame->data[0], 5, 5, i)) << i;
    }
    for (int i : {2, 3, 4}) EXPECT_FALSE(player.getFrameByFrameIndex(i)) << i;
}

TEST_F(MFrameAnimationThreadingTest, BadParametersAndEmptyPlayer) {
    const std::string path = mFiles.WriteNumberedFrames("p", 2, 4, 4);
    const std::vector<std::vector<int32_t>> cases = {
        {}, {1, 2, 0}, {1, 0, 0, 0}, {-1, 2, 0, 0}, {1, 2, 0, 0, 0}, {0, 2147483647, 0, 0}};
    for (const auto& params : cases) {
        MFrameAnimationThreading player;
        player.SetParameters(params);
        EXPECT_FALSE(player.loadfile(path, 5, 3));
        EXPECT_EQ(player.GetFrameCount(), 0);
        EXPECT_FALSE(player.getFrameByFrameIndex(0));
    }
    EXPECT_TRUE(mLog.HasError({"not set parameters"}));
    EXPECT_EQ(mLog.Count(LogLevel::Error, {"configuration is error"}), 5);
}

TEST_F(MFrameAnimationThreadingTest, CloseWhileLoadingStopsTheLoader) {
    const std::string path = mFiles.WriteNumberedFrames("long", 40, 4, 4);
    DecodeGate gate(3);
    GatedThreadingPlayer player(&gate);
    player.SetParameters({1, 40, 0, 0});
    ASSERT_TRUE(player.loadfile(path, 5, 3));
    ASSERT_TRUE(WaitFor([&] { return gate.Total() == 3; }));
    // The loader now waits inside its fourth decode. Close on another thread while the
    // decodes trickle on, one a millisecond: the loader must stop after the frame it is
    // decoding and close must join it.
    std::atomic<bool> closed{false};
    std::thread closer([&] {
        EXPECT_EQ(player.close(), 0);
        closed = true;
    });
    while (!closed) {
        gate.Grant(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    closer.join();
    EXPECT_EQ(mLog.Count(LogLevel::Notice, {"Load (", "Stop."}), 1) << mLog.Dump();
    EXPECT_LT(gate.Total(), 40);
    EXPECT_EQ(player.GetFrameCount(), 0);
    EXPECT_FALSE(player.getFrameByFrameIndex(0));

    // The player loads again after close.
    gate.Open();
    ASSERT_TRUE(player.loadfile(path, 5, 3));
    ASSERT_TRUE(WaitFor([&] { return mLog.Count(LogLevel::Notice, {"Done."}) == 1; }));
    EXPECT_TRUE(player.getFrameByFrameIndex(39));
}

}  // namespace
}  // namespace Orvix::Test

namespace Orvix::Test {
namespace {

// Exact frames (the headless renderer): a request right after loadfile, as the renderer
// makes it, gets every frame (the loader is waited for), the last one first; an unusable
// file gives its empty result as soon as the loader has passed it.
TEST_F(MFrameAnimationThreadingTest, ExactFramesWaitForTheLoader) {
    constexpr int kCount = 30;
    const std::string path = mFiles.WriteNumberedFrames("seq", kCount, 64, 48);
    mFiles.WriteGarbage("seq00020.png");
    for (const std::vector<int>& order : {std::vector<int>{kCount - 1, 0, 20, 21}, std::vector<int>{1, 2, 20, 25}}) {
        MFrameAnimationThreading player;
        player.SetExactFrames(true);
        player.SetParameters({1, kCount, 0, 0});
        ASSERT_TRUE(player.loadfile(path, 5, 3));
        for (int index : order) {
            auto frame = player.getFrameByFrameIndex(index);
            if (index == 20) {
                EXPECT_FALSE(frame);
                continue;
            }
            ASSERT_TRUE(frame) << index;
            EXPECT_TRUE(MatchesFixture(frame->data[0], 64, 48, index)) << index;
        }
    }
    EXPECT_TRUE(mLog.HasError({"seq00020.png"})) << mLog.Dump();
}

}  // namespace
}  // namespace Orvix::Test
