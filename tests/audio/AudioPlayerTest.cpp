// The output device on SDL's dummy driver and the mixing of registered sources.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "DummyAudio.h"
#include "audio/AudioPlayer.h"
#include "support/TimeBounds.h"

namespace {

// A source that writes `bytes` bytes of one sample value (or returns `result` when set).
SOLVANE_AudioPlayer::PullFunction Constant(int16_t value, int bytes = -1, int result = 1) {
    // Captures by value, because the returned function outlives this call's parameters.
    return [=](uint8_t* buffer, int count) {
        // A zero or negative result is returned without touching the buffer, which stands for an
        // empty or failing source.
        if (result <= 0) return result;
        // A negative `bytes` fills the whole request; otherwise the source stops early, for
        // example after 4 of 8 bytes.
        const int n = bytes < 0 ? count : std::min(bytes, count);
        // The bound `i + 1 < n` keeps the two-byte copy inside the buffer when `n` is odd.
        for (int i = 0; i + 1 < n; i += 2) std::memcpy(buffer + i, &value, 2);
        return n;
    };
}

std::vector<int16_t> MixOnce(SOLVANE_AudioPlayer& player, int bytes) {
    // Because the buffer starts non-zero, silence in the result shows that Mix itself cleared it.
    std::vector<uint8_t> stream(static_cast<size_t>(bytes), 0xAB);  // garbage first
    player.Mix(stream.data(), bytes);
    std::vector<int16_t> samples(static_cast<size_t>(bytes / 2));
    std::memcpy(samples.data(), stream.data(), samples.size() * 2);
    return samples;
}

class AudioPlayerTest : public testing::Test {
protected:
    // Runs before each test body, so the driver is chosen before a player opens a device.
    void SetUp() override { Orvix::Test::UseDummyAudioDriver(); }
};

// For the buffer size, 44100 / 30 = 1470 and its log2 rounds down to 10, hence 2 << 10 frames.
// Opening leaves the device paused until Start().
TEST_F(AudioPlayerTest, OpensMonoAt44100PausedAndStarts) {
    SOLVANE_AudioPlayer player;
    ASSERT_EQ(player.Open(), 0);
    EXPECT_EQ(player.SampleRate(), 44100);
    EXPECT_EQ(player.Channels(), 1);
    // 2 << floor(log2(44100 / 30)) = 2048 frames of 2 bytes.
    EXPECT_EQ(player.BufferBytes(), 4096);
    EXPECT_TRUE(player.IsOpened());
    EXPECT_TRUE(player.IsPaused());
    player.Start();
    EXPECT_FALSE(player.IsPaused());
    player.Pause();
    EXPECT_TRUE(player.IsPaused());
    player.Close();
    EXPECT_FALSE(player.IsOpened());
}

// A zero rate and a zero channel count are each tried with the other value valid, so each must
// make Open() fail by itself.
TEST_F(AudioPlayerTest, InvalidWantedFormatFails) {
    SOLVANE_AudioPlayer player;
    player.SetWanted(0, 1);
    EXPECT_EQ(player.Open(), -1);
    player.SetWanted(44100, 0);
    EXPECT_EQ(player.Open(), -1);
}

TEST_F(AudioPlayerTest, MixesSourcesInOrderWithClipping) {
    // Sources are folded in one after another: 32767 with 32767 gives 65534 - 32767 = 32767, and
    // the third leaves it there. Master volume then applies to the mix, so 1001 at 0.5 becomes
    // 500.
    struct Case {
        const char* name;
        std::vector<SOLVANE_AudioPlayer::PullFunction> sources;
        float volume;
        std::vector<int16_t> expected;  // first and last sample of an 8-byte buffer
    };
    const Case cases[] = {
        {"no source: silence", {}, 1.0f, {0, 0}},
        {"one source", {Constant(1234)}, 1.0f, {1234, 1234}},
        {"two of 20000", {Constant(20000), Constant(20000)}, 1.0f, {27793, 27793}},
        {"two of -20000", {Constant(-20000), Constant(-20000)}, 1.0f, {-27793, -27793}},
        {"opposite signs", {Constant(30000), Constant(-30000)}, 1.0f, {27466, 27466}},
        {"three loud sources clip", {Constant(32767), Constant(32767), Constant(32767)}, 1.0f, {32767, 32767}},
        {"negative limit", {Constant(-32768), Constant(-32768)}, 1.0f, {-32767, -32767}},
        {"short source fills its part only", {Constant(1000, 4)}, 1.0f, {1000, 0}},
        {"empty and failing sources add nothing", {Constant(5, -1, 0), Constant(7, -1, -1), Constant(900)}, 1.0f,
         {900, 900}},
        {"master volume halves", {Constant(1001)}, 0.5f, {500, 500}},
        {"master volume above one keeps", {Constant(1001)}, 1.5f, {1001, 1001}},
        {"master volume zero silences", {Constant(1001)}, 0.0f, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SOLVANE_AudioPlayer player;  // mixing needs no open device
        player.SetVolume(c.volume);
        SOLVANE_AudioPlayer::SourceId id = 1;
        for (const auto& source : c.sources) player.AddSource(id++, source);
        const auto samples = MixOnce(player, 8);
        // Checking both ends shows where a short source stops: 4 of 8 bytes leave the first sample
        // at 1000 and the last at 0.
        EXPECT_EQ(samples.front(), c.expected[0]);
        EXPECT_EQ(samples.back(), c.expected[1]);
    }
}

TEST_F(AudioPlayerTest, RemoveSourceTakesTheFirstEntryWithThatId) {
    SOLVANE_AudioPlayer player;
    player.AddSource(7, Constant(100));
    player.AddSource(8, Constant(200));
    player.AddSource(7, Constant(300));
    player.RemoveSource(7);
    // An id that was never added is ignored, so the count below stays at 2.
    player.RemoveSource(99);
    EXPECT_EQ(player.SourceCount(), 2);
    // The sources of 200 and 300 remain, giving 500 - 1 = 499. Had the later entry with id 7 gone
    // instead, 100 and 200 would give 300.
    EXPECT_EQ(MixOnce(player, 4).front(), 200 + 300 - 200 * 300 / 32767);
    player.RemoveSource(7);
    player.RemoveSource(8);
    EXPECT_EQ(player.SourceCount(), 0);
    EXPECT_EQ(MixOnce(player, 4).front(), 0);
}

TEST_F(AudioPlayerTest, DeviceCallbackPullsWhileRunningAndSourcesChangeSafely) {
    SOLVANE_AudioPlayer player;
    ASSERT_EQ(player.Open(), 0);
    // Atomic because the device callback increments it while the test thread reads it.
    std::atomic<int> calls{0};
    player.AddSource(1, [&](uint8_t* buffer, int count) {
        ++calls;
        std::memset(buffer, 0, static_cast<size_t>(count));
        return count;
    });
    player.Start();
    const auto start = std::chrono::steady_clock::now();
    // Waits for three callbacks but gives up after kPatience, so a device that never runs fails
    // the check below instead of hanging the test.
    while (calls.load() < 3 && std::chrono::steady_clock::now() - start < Orvix::Test::kPatience) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(calls.load(), 3);
    // Adding and removing from two threads while the callback runs.
    auto churn = [&](SOLVANE_AudioPlayer::SourceId base) {
        for (int i = 0; i < 300; ++i) {
            player.AddSource(base + static_cast<SOLVANE_AudioPlayer::SourceId>(i), Constant(10));
            player.RemoveSource(base + static_cast<SOLVANE_AudioPlayer::SourceId>(i));
        }
    };
    // The threads use ids 1000 to 1299 and 5000 to 5299. The ranges do not overlap or include id
    // 1, so each thread removes only its own sources.
    std::thread a(churn, 1000);
    std::thread b(churn, 5000);
    a.join();
    b.join();
    // Each added source was removed again, leaving just the counting one.
    EXPECT_EQ(player.SourceCount(), 1);
    // The counting source refers to `calls`, which is declared after `player` and so destroyed
    // before it. The device is therefore stopped and closed while the counter still exists.
    player.Pause();
    player.Close();
}

}  // namespace
