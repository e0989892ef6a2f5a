// The cached sequence player: a bounded queue ahead of the play position, requests that
// skip queued frames, wrap-around, the kept frame 0, Reset, unusable files decoded once,
// and close while the loader sleeps or decodes.
#include "movie/MFrameAnimationThreadingCache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "movie/DecodeGate.h"
#include "movie/SequenceFiles.h"
#include "support/LogCapture.h"
#include "support/TimeBounds.h"

namespace Orvix::Test {
namespace {

class GatedCachePlayer : public MFrameAnimationThreadingCache {
public:
    explicit GatedCachePlayer(DecodeGate* gate) : mGate(gate) {}
    ~GatedCachePlayer() override {
        mGate->Open();
        close();
    }
    using MFrameAnimationThreadingCache::QueueLength;

protected:
    std::unique_ptr<uint8_t[]> DecodeFrameFile(const std::string& fileName, int* width,
                                               int* height) override {
        mGate->Pass(fileName);
        return MFrameAnimationThreadingCache::DecodeFrameFile(fileName, width, height);
    }

private:
    DecodeGate* mGate;
};

class MFrameAnimationThreadingCacheTest : public ::testing::Test {
protected:
    std::string FrameFile(int i) const {
        char name[32];
        std::snprintf(name, sizeof(name), "c%05d.png", i);
        return mFiles.Path(name);
    }
    // Asks for index until the player delivers that frame (the loader may lag behind).
    std::shared_ptr<OVBufferFrame> WaitForFrame(MFrameAnimationThreadingCache& player, int index,
                                                int expectedFrame) {
        std::shared_ptr<OVBufferFrame> frame;
        WaitFor([&] {
            frame = player.getFrameByFrameIndex(index);
            return frame && player.GetCurrentIndex() == expectedFrame;
        });
        return frame;
    }

    SequenceFiles mFiles;
    LogCapture mLog;
};

TEST_F(MFrameAnimationThreadingCacheTest, QueueSkipsAheadAndWraps) {
    const std::string path = mFiles.WriteNumberedFrames("c", 10, 4, 3);
    DecodeGate gate(7);  // frames 0 to 6
    GatedCachePlayer player(&gate);
    player.SetParameters({1, 4, 0, 1, 10, 0, 0});
    ASSERT_TRUE(player.loadfile(path, 5, 4));
    EXPECT_EQ(player.GetFrameCount(), 10);
    EXPECT_EQ(player.GetWidth(), 4);
    EXPECT_EQ(player.GetHeight(), 3);

    ASSERT_TRUE(WaitFor([&] { return player.QueueLength() == 4; }));  // 0 to 3
    ASSERT_TRUE(player.getFrameByFrameIndex(0));
    ASSERT_TRUE(WaitFor([&] { return player.QueueLength() == 4; }));  // 1 to 4
    auto frame = player.getFrameByFrameIndex(2);
    ASSERT_TRUE(frame);
    EXPECT_EQ(player.GetCurrentIndex(), 2);
    EXPECT_TRUE(MatchesFixture(frame->data[0], 4, 3, 2));
    ASSERT_TRUE(WaitFor([&] { return player.QueueLength() == 4; }));  // 3 to 6
    EXPECT_EQ(gate.Total(), 7);

    // 9 is not loaded: 2 to 5 are dropped and 6, the last queued, is shown.
    frame = player.getFrameByFrameIndex(9);
    ASSERT_TRUE(frame);
    EXPECT_EQ(player.GetCurrentIndex(), 6);
    EXPECT_TRUE(MatchesFixture(frame->data[0], 4, 3, 6));
    EXPECT_EQ(player.QueueLength(), 0u);

    // The loader goes on from 7 and wraps to 0, which comes from the kept copy.
    gate.Grant(3);  // 7, 8, 9
    ASSERT_TRUE(WaitFor([&] { return player.QueueLength() == 4; }));  // 7, 8, 9, 0
    frame = WaitForFrame(player, 8, 8);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(MatchesFixture(frame->data[0], 4, 3, 8));
    gate.Grant(3);  // 1, 2, 3
    ASSERT_TRUE(WaitFor([&] { return player.QueueLength() == 4; }));  // 9, 0, 1, 2
    frame = player.getFrameByFrameIndex(1);  // drops 8, 9 and 0
    ASSERT_TRUE(frame);
    EXPECT_EQ(player.GetCurrentIndex(), 1);
    EXPECT_TRUE(MatchesFixture(frame->data[0], 4, 3, 1));
    EXPECT_EQ(gate.Decodes(FrameFile(0)), 1);
    EXPECT_EQ(mLog.ErrorCount(), 0) << mLog.Dump();
}

TEST_F(MFrameAnimationThreadingCacheTest, PlaysEveryFrameInOrderWithinTheQueueBound) {
    const std::string path = mFiles.WriteNumberedFrames("c", 10, 5, 5);
    DecodeGate gate;
    GatedCachePlayer player(&gate);
    player.SetParameters({2, 4, 0, 1, 10, 1, 2});
    ASSERT_TRUE(player.loadfile(path, 5, 4));
    EXPECT_EQ(player.GetFrameCount(), 13);
    for (int pass = 0; pass < 2; ++pass) {
        for (int index = 0; index < 13; ++index) {
            const int expected = std::min(std::max(index - 1, 0), 9);
            auto frame = WaitForFrame(player, index, expected);
            ASSERT_TRUE(frame) << index;
            EXPECT_EQ(player.GetCurrentIndex(), expected) << index;
            EXPECT_TRUE(MatchesFixture(frame->data[0], 5, 5, expected)) << index;
            EXPECT_LE(player.QueueLength(), 4u);
        }
        player.Reset();
    }
    // Frame 0 was decoded once; the second pass took it from the kept copy.
    EXPECT_EQ(gate.Decodes(FrameFile(0)), 1);
    EXPECT_EQ(mLog.ErrorCount(), 0) << mLog.Dump();
}

TEST_F(MFrameAnimationThreadingCacheTest, QueueStopsShortOfTheFrameCount) {
    const std::string path = mFiles.WriteNumberedFrames("c", 10, 2, 2);
    DecodeGate gate;
    GatedCachePlayer player(&gate);
    player.SetParameters({1, 20, 0, 1, 10, 0, 0});
    ASSERT_TRUE(player.loadfile(path, 5, 4));
    ASSERT_TRUE(WaitFor([&] { return player.QueueLength() == 10; }));
    ASSERT_TRUE(player.getFrameByFrameIndex(0));  // frame 0 becomes current
    ASSERT_TRUE(WaitFor([&] { return gate.Total() == 10; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(player.QueueLength(), 9u);  // current + 9 queued = every frame once
    EXPECT_EQ(gate.Total(), 10);
}

TEST_F(MFrameAnimationThreadingCacheTest, ResetShowsFrameZeroWithoutReadingIt) {
    const std::string path = mFiles.WriteNumberedFrames("c", 6, 3, 3);
    DecodeGate gate;
    GatedCachePlayer player(&gate);
    player.SetParameters({1, 3, 0, 1, 6, 0, 0});
    ASSERT_TRUE(player.loadfile(path, 5, 4));
    ASSERT_TRUE(WaitForFrame(player, 4, 4));
    player.Reset();
    auto frame = player.getFrameByFrameIndex(0);
    ASSERT_TRUE(frame);
    EXPECT_EQ(player.GetCurrentIndex(), 0);
    EXPECT_TRUE(MatchesFixture(frame->data[0], 3, 3, 0));
    ASSERT_TRUE(WaitForFrame(player, 1, 1));
    EXPECT_EQ(gate.Decodes(FrameFile(0)), 1);
}

TEST_F(MFrameAnimationThreadingCacheTest, UnusableFilesAreTriedOnce) {
    const std::string path = mFiles.WriteNumberedFrames("c", 6, 4, 4);
    mFiles.WriteImage("c00002.png", 5, 4, 2);  // another size
    mFiles.WriteGarbage("c00004.png");
    DecodeGate gate;
    GatedCachePlayer player(&gate);
    player.SetParameters({1, 3, 2, 0, 6, 0, 0});  // catch-up step 0 loads the next frame
    ASSERT_TRUE(player.loadfile(path, 5, 4));
    // Play three times round: the bad files are met on every pass.
    for (int pass = 0; pass < 3; ++pass) {
        for (int index : {0, 1, 3, 5}) {
            auto frame = WaitForFrame(player, index, index);
            ASSERT_TRUE(frame) << index;
            EXPECT_EQ(frame->width, 4);
            EXPECT_TRUE(MatchesFixture(frame->data[0], 4, 4, index)) << index;
        }
    }
    EXPECT_EQ(gate.Decodes(FrameFile(2)), 1);
    EXPECT_EQ(gate.Decodes(FrameFile(4)), 1);
    EXPECT_EQ(mLog.Count(LogLevel::Error, {"c00002.png", "Subsequent material size error"}), 1)
        << mLog.Dump();
    EXPECT_EQ(mLog.Count(LogLevel::Error, {"c00004.png", "cannot load file"}), 1);
    // Frame 2 is absent: the request delivers its queued neighbour before it.
    auto frame = WaitForFrame(player, 2, 1);
    EXPECT_TRUE(frame);
}

TEST_F(MFrameAnimationThreadingCacheTest, NoUsableFileLeavesTheLoaderAsleep) {
    mFiles.WriteGarbage("g00000.png");
    mFiles.WriteGarbage("g00001.png");
    DecodeGate gate;
    GatedCachePlayer player(&gate);
    player.SetParameters({1, 4, 0, 1, 3, 0, 0});
    ASSERT_TRUE(player.loadfile(mFiles.Path("g.png"), 5, 4));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(gate.Total(), 3);  // each file once, then the loader sleeps
    EXPECT_FALSE(player.getFrameByFrameIndex(0));
    EXPECT_TRUE(mLog.HasError({"material is nullptr"}));
    EXPECT_EQ(player.GetWidth(), 0);
}

TEST_F(MFrameAnimationThreadingCacheTest, BadParametersLeaveThePlayerEmpty) {
    const std::string path = mFiles.WriteNumberedFrames("c", 2, 2, 2);
    const std::vector<std::vector<int32_t>> cases = {
        {}, {1, 4, 0, 1, 10, 0}, {1, 0, 0, 1, 2, 0, 0}, {1, 4, 0, 1, 0, 0, 0}, {1, 4, -1, 1, 2, 0, 0},
        {1, 4, 0, 1, 2147483647, 0, 0}};
    for (const auto& params : cases) {
        MFrameAnimationThreadingCache player;
        player.SetParameters(params);
        EXPECT_FALSE(player.loadfile(path, 5, 4));
        EXPECT_EQ(player.GetFrameCount(), 0);
        EXPECT_FALSE(player.getFrameByFrameIndex(0));
    }
    EXPECT_TRUE(mLog.HasError({"not set parameters"}));
    EXPECT_EQ(mLog.Count(LogLevel::Error, {"configuration is error"}), 5);
}

TEST_F(MFrameAnimationThreadingCacheTest, CloseReturnsPromptly) {
    const std::string path = mFiles.WriteNumberedFrames("c", 8, 2, 2);
    const struct {
        const char* name;
        int permits;  // the loader sleeps on a full queue, or waits inside a decode
    } cases[] = {{"queue full", 1 << 20}, {"decoding", 2}};
    for (const auto& c : cases) {
        DecodeGate gate(c.permits);
        GatedCachePlayer player(&gate);
        player.SetParameters({1, 3, 0, 1, 8, 0, 0});
        ASSERT_TRUE(player.loadfile(path, 5, 4));
        ASSERT_TRUE(WaitFor([&] { return gate.Total() == std::min(c.permits, 3); })) << c.name;
        std::atomic<bool> closed{false};
        const auto start = std::chrono::steady_clock::now();
        std::thread closer([&] {
            player.close();
            closed = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        gate.Open();  // a decode in progress finishes; the stop is then seen
        closer.join();
        EXPECT_TRUE(closed);
        if (kTimeBoundsChecked) {
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << c.name;
        }
        EXPECT_EQ(player.GetFrameCount(), 0);
        EXPECT_FALSE(player.getFrameByFrameIndex(0));
    }
}

}  // namespace
}  // namespace Orvix::Test

namespace Orvix::Test {
namespace {

// Exact frames (the headless renderer): every request, made back to back as the renderer
// makes them, delivers the frame asked for, also with a catch-up step that would make the
// loader pass frames over and across the wrap to the start; a frame whose file cannot be
// used gives the usable frame before it, with an error naming the file, and never a wait
// that does not end.
TEST_F(MFrameAnimationThreadingCacheTest, ExactFramesDeliverEveryFrameAskedFor) {
    constexpr int kCount = 24;
    const std::string path = mFiles.WriteNumberedFrames("c", kCount, 4, 3);
    mFiles.WriteGarbage("c00010.png");
    struct Case {
        std::vector<int32_t> params;
        int step;
    } const cases[] = {
        {{1, 4, 2, 3, kCount, 0, 0}, 2},  // low water 2, catch-up step 3
        {{1, 2, 0, 0, kCount, 0, 0}, 1},  // a queue of two, every frame
        {{0, 8, 4, 5, kCount, 0, 0}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        mLog.Clear();
        MFrameAnimationThreadingCache player;
        player.SetExactFrames(true);
        player.SetParameters(c.params);
        ASSERT_TRUE(player.loadfile(path, 5, 4));
        for (int k = 0; k < 2 * kCount; k += c.step) {  // twice round
            const int index = k % kCount;
            const int expected = index == 10 ? 9 : index;
            auto frame = player.getFrameByFrameIndex(index);
            ASSERT_TRUE(frame) << index;
            ASSERT_EQ(player.GetCurrentIndex(), expected) << "asked " << index;
            EXPECT_TRUE(MatchesFixture(frame->data[0], 4, 3, expected)) << index;
        }
        if (c.step != 3) {
            EXPECT_TRUE(mLog.HasError({"c00010.png", "frame 10 cannot be loaded", "frame 9 is shown"})) << mLog.Dump();
        }
    }
}

}  // namespace
}  // namespace Orvix::Test
