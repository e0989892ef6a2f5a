// The movie pool and the decoder facade without GL: sharing by equal records, user counts,
// foreign decoders, concurrent first use, the per-type open count, frame timing and a
// missing movie.
#include "movie/OVMoviePool.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

#include "movie/SequenceFiles.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// Each test gets its own folder holding p0.png to p2.png, a fresh log capture and a valid record
// for that three-frame sequence. Tests change one field in a copy of mInfo, so a different outcome
// comes from that field alone.
class OVMoviePoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) mFiles.WriteImage("p" + std::to_string(i) + ".png", 4, 2, i);
        // No file p.png exists: the path names the sequence, and the frame number goes in before
        // the extension, starting at 0.
        mInfo.path = mFiles.Path("p.png");
        mInfo.type = 2;
        mInfo.params = {1, 1, 3, 3};
        mInfo.shared = true;
    }

    SequenceFiles mFiles;
    LogCapture mLog;
    VideoMaterialInfo mInfo;
};

TEST_F(OVMoviePoolTest, EqualSharedRecordsShareOneDecoder) {
    OVMoviePool pool;
    MVideoDecoder* first = pool.createMovieDecoder(mInfo);
    MVideoDecoder* second = pool.createMovieDecoder(mInfo);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(pool.UserCount(first), 2);
    EXPECT_EQ(first->GetFrameCount(), 3);

    // deleteMovieDecoder sets the caller's pointer to null, so a copy is kept to ask for the count
    // afterwards. Once the last user is gone the copy serves only as a lookup value and must not
    // be dereferenced.
    MVideoDecoder* kept = first;
    pool.deleteMovieDecoder(first);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(pool.UserCount(kept), 1);
    EXPECT_TRUE(second->GetFrame(2));  // still alive for the other user
    pool.deleteMovieDecoder(second);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(pool.UserCount(kept), 0);
    EXPECT_EQ(mLog.ErrorCount(), 0) << mLog.Dump();
}

TEST_F(OVMoviePoolTest, RecordsThatDifferAreNotShared) {
    VideoMaterialInfo notShared = mInfo;
    notShared.shared = false;
    VideoMaterialInfo otherLoop = mInfo;
    otherLoop.loop = false;
    VideoMaterialInfo otherParam = mInfo;
    otherParam.params[3] = 2;
    VideoMaterialInfo otherFps = mInfo;
    otherFps.fps = 30;
    // The first row passes the same record twice: with the shared flag off, equality alone must
    // not lead to sharing. The other rows keep the flag on and differ in one field.
    const struct {
        const char* name;
        VideoMaterialInfo a, b;
    } cases[] = {
        {"shared flag off", notShared, notShared},
        {"loop flag", mInfo, otherLoop},
        {"one parameter", mInfo, otherParam},
        {"frames per second", mInfo, otherFps},
    };
    for (const auto& c : cases) {
        // A new pool for each row keeps user counts from carrying over. Both decoders are handed
        // back before it ends, since a pool that dies with decoders logs errors and would break
        // the final check.
        OVMoviePool pool;
        MVideoDecoder* a = pool.createMovieDecoder(c.a);
        MVideoDecoder* b = pool.createMovieDecoder(c.b);
        EXPECT_NE(a, b) << c.name;
        EXPECT_EQ(pool.UserCount(a), 1) << c.name;
        EXPECT_EQ(pool.UserCount(b), 1) << c.name;
        pool.deleteMovieDecoder(a);
        pool.deleteMovieDecoder(b);
        EXPECT_EQ(a, nullptr);
        EXPECT_EQ(b, nullptr);
    }
    EXPECT_EQ(mLog.ErrorCount(), 0) << mLog.Dump();
}

TEST_F(OVMoviePoolTest, NullAndForeignDecoders) {
    OVMoviePool pool;
    MVideoDecoder* none = nullptr;
    pool.deleteMovieDecoder(none);
    EXPECT_EQ(mLog.ErrorCount(), 0);

    // A decoder the caller made itself is deleted with the error.
    MVideoDecoder* own = new MVideoDecoder();
    // Opened without the pool, so the pool has no entry for it when asked to delete it.
    own->Open(mInfo);
    pool.deleteMovieDecoder(own);
    EXPECT_EQ(own, nullptr);
    EXPECT_TRUE(mLog.HasError({"movie decoder is not in movie decoder pool"})) << mLog.Dump();

    // A decoder of another pool is reported but stays with its pool, which still works
    // with it and frees it.
    mLog.Clear();
    OVMoviePool other;
    MVideoDecoder* foreign = other.createMovieDecoder(mInfo);
    // The failed delete nulls foreign as well, so handle is what still reaches the decoder and
    // lets its own pool release it.
    MVideoDecoder* handle = foreign;
    pool.deleteMovieDecoder(foreign);
    EXPECT_EQ(foreign, nullptr);
    EXPECT_TRUE(mLog.HasError({"movie decoder is not in movie decoder pool"})) << mLog.Dump();
    EXPECT_EQ(other.UserCount(handle), 1);
    EXPECT_TRUE(handle->GetFrame(0));
    other.deleteMovieDecoder(handle);
    EXPECT_EQ(other.UserCount(handle), 0);
}

TEST_F(OVMoviePoolTest, PoolReportsDecodersLeftAtItsEnd) {
    {
        // The inner block ends the pool before the log is checked, because the messages come from
        // its destruction. One shared and one unshared decoder are left behind, as each kind has
        // its own message.
        OVMoviePool pool;
        pool.createMovieDecoder(mInfo);
        VideoMaterialInfo own = mInfo;
        own.shared = false;
        pool.createMovieDecoder(own);
    }
    EXPECT_TRUE(mLog.HasError({"movie decoder sharing vector is not empty"})) << mLog.Dump();
    EXPECT_TRUE(mLog.HasError({"movie decoder vector is not empty"}));
}

TEST_F(OVMoviePoolTest, ConcurrentFirstUseSharesOnePoolAndDecoder) {
    constexpr int kThreads = 8;
    // Both vectors get their full size before any thread starts, so each thread writes only its
    // own slot and nothing reallocates under another thread. Holding the shared pointers also
    // keeps the pool alive for the later counts.
    std::vector<std::shared_ptr<OVMoviePool>> pools(kThreads);
    std::vector<MVideoDecoder*> decoders(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([&, t] {
            pools[t] = OVMoviePool::getInstance();
            decoders[t] = pools[t]->createMovieDecoder(mInfo);
        });
    }
    // Joining comes before the slots are read; without it the checks would race with the writes.
    // Eight creations of one record must then leave a user count of 8.
    for (auto& thread : threads) thread.join();
    for (int t = 1; t < kThreads; ++t) {
        EXPECT_EQ(pools[t], pools[0]);
        EXPECT_EQ(decoders[t], decoders[0]);
    }
    EXPECT_EQ(pools[0]->UserCount(decoders[0]), kThreads);
    MVideoDecoder* watched = decoders[0];

    // Clearing is allowed only because every thread was joined: destroying a joinable std::thread
    // terminates the program.
    threads.clear();
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] { pools[t]->deleteMovieDecoder(decoders[t]); });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(decoders[t], nullptr);
    EXPECT_EQ(pools[0]->UserCount(watched), 0);
    EXPECT_EQ(mLog.ErrorCount(), 0) << mLog.Dump();
}

TEST_F(OVMoviePoolTest, OpenCountPerType) {
    // The count is static and shared by all tests in the process, so the checks compare with the
    // value at the start instead of with 0.
    const int32_t before = MVideoDecoder::OpenCount(2);
    OVMoviePool pool;
    MVideoDecoder* decoder = pool.createMovieDecoder(mInfo);
    EXPECT_EQ(MVideoDecoder::OpenCount(2), before + 1);
    pool.deleteMovieDecoder(decoder);
    EXPECT_EQ(MVideoDecoder::OpenCount(2), before);

    // A type that was never opened has no count to lower, which is logged.
    MVideoDecoder::SubVideoDecoder(-12345);
    EXPECT_TRUE(mLog.HasError({"not found type (-12345)"})) << mLog.Dump();
}

TEST_F(OVMoviePoolTest, MissingMovieOfAnyMovieTypeGivesNoFrames) {
    OVMoviePool pool;
    for (int32_t type : {0, 1, 7}) {
        VideoMaterialInfo movie;
        movie.path = mFiles.Path("clip.mp4");
        movie.type = type;
        MVideoDecoder* decoder = pool.createMovieDecoder(movie);
        ASSERT_NE(decoder, nullptr);
        EXPECT_TRUE(decoder->HasPlayer()) << "every type other than 2, 3, 4 plays a movie";
        EXPECT_FALSE(decoder->GetFrame(0));
        EXPECT_EQ(decoder->GetFrameCount(), 0);
        decoder->Reset();
        pool.deleteMovieDecoder(decoder);
        EXPECT_EQ(decoder, nullptr);

        MVideoDecoder own;
        // Open succeeds although the file is missing; the failure first shows as an empty frame.
        // This decoder was opened outside a pool, so its open count is lowered by hand below, a
        // step the pool does itself on deletion.
        EXPECT_TRUE(own.Open(movie));
        EXPECT_FALSE(own.GetFrame(0));
        MVideoDecoder::SubVideoDecoder(type);
    }
}

TEST_F(OVMoviePoolTest, FrameTiming) {
    // A rate of 0 falls back to 24 even when the record asks for the player's rate. At 24 a frame
    // lasts about 41.67 ms and the three frames 125 ms; at 30 they last 100 ms.
    const struct {
        int32_t fps;
        bool fromPlayer;
        int32_t rate;
    } cases[] = {
        {24, false, 24},
        {30, false, 24},  // the record's rate only stands in for a player without one
        {30, true, 30},
        {0, true, 24},
    };
    for (const auto& c : cases) {
        VideoMaterialInfo info = mInfo;
        info.fps = c.fps;
        info.frameRateFromPlayer = c.fromPlayer;
        MVideoDecoder decoder;
        EXPECT_TRUE(decoder.Open(info));
        EXPECT_EQ(decoder.GetFrameRate(), c.rate);
        EXPECT_FLOAT_EQ(decoder.GetFramePeriodMs(), 1000.0f / static_cast<float>(c.rate));
        EXPECT_FLOAT_EQ(decoder.GetDurationMs(), 3 * 1000.0f / static_cast<float>(c.rate));
        EXPECT_EQ(decoder.GetWidth(), 4);
        EXPECT_EQ(decoder.GetHeight(), 2);
        MVideoDecoder::SubVideoDecoder(info.type);
    }
}

TEST_F(OVMoviePoolTest, NoFramesMeansZeroCountAndDuration) {
    VideoMaterialInfo missing = mInfo;
    missing.path = mFiles.Path("missing.png");
    MVideoDecoder decoder;
    EXPECT_TRUE(decoder.Open(missing));
    EXPECT_EQ(decoder.GetFrameCount(), 0);
    EXPECT_FLOAT_EQ(decoder.GetDurationMs(), 0.0f);
    // With a count of 0 there is no valid number to fall back to, so zero, negative and large
    // numbers alike must give no frame.
    for (int32_t n : {0, 1, -1, 1000}) EXPECT_FALSE(decoder.GetFrame(n)) << n;
    EXPECT_TRUE(mLog.HasError({"missing0.png"})) << mLog.Dump();
    MVideoDecoder::SubVideoDecoder(missing.type);
}

TEST_F(OVMoviePoolTest, KeepsTheFrameFetchedLast) {
    MVideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(mInfo));
    auto first = decoder.GetFrame(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(decoder.GetFrame(1), first);  // not asked again
    auto other = decoder.GetFrame(2);
    ASSERT_TRUE(other);
    EXPECT_NE(other, first);
    // Frame n was written with tag n, so matching tag 2 proves that the picture belongs to the
    // number asked for, not merely that the pointer changed.
    EXPECT_TRUE(MatchesFixture(other->data[0], 4, 2, 2));
    decoder.Reset();
    auto again = decoder.GetFrame(2);
    ASSERT_TRUE(again);
    EXPECT_NE(again, other);  // Reset forgot the held frame
    MVideoDecoder::SubVideoDecoder(mInfo.type);
}

}  // namespace
}  // namespace Orvix::Test
