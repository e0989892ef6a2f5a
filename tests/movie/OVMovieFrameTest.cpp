// The movie player on real H.264 files written by the recorder: frames by index with
// their pixels (plain and packed alpha), looping, seeking both ways, Reset, requests
// outside the movie, the private wake-up channel, prompt close while decoding, and files
// that cannot be played. The facade's choice of this player for movie types is checked
// at the end.
#include "movie/OVMovieFrame.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>

#include "MovieClips.h"
#include "movie/FactorIdPool.h"
#include "movie/MVideoDecoder.h"
#include "movie/MovieWakeChannel.h"
#include "support/LogCapture.h"
#include "support/TimeBounds.h"

namespace Orvix::Test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTolerance = 12;  // H.264 at the recorder's best quality, flat blocks

// Asks for frame `index` until the player delivers it: out of the pool the player first
// gives the frame it decoded last while its fill thread moves there. Null after kPatience.
// *attempts counts the requests.
std::shared_ptr<OVBufferFrame> WaitForFrame(OVMovieFrame& player, int index, int* attempts = nullptr) {
    const auto deadline = Clock::now() + kPatience;
    int count = 0;
    for (;;) {
        ++count;
        auto frame = player.getFrameByFrameIndex(index);
        // A frame alone proves nothing, since it may be the picture decoded last; the current
        // index tells whether it is the one asked for.
        if (frame && player.GetCurrentIndex() == index) {
            if (attempts) *attempts = count;
            return frame;
        }
        // Checked after the request, so the player is asked at least once even if the deadline has
        // already passed.
        if (Clock::now() > deadline) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int32_t ModeOf(const MovieClip& clip) {
    return clip.packedAlpha ? OVMovieFrame::kModeColourOverAlpha : OVMovieFrame::kModePlain;
}

// A UDP socket bound to 127.0.0.1:port (0: any); -1 when the port is taken.
int LoopbackSocket(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // No address reuse is set, so binding fails while another socket holds the port. The wake-up
    // test uses this to probe whether the player owns its port.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The datagram carries the port of `fd` as its source, which is what sets a stray message apart
// from one sent by the player itself.
void SendTo(int fd, uint16_t port, const void* bytes, size_t length) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    sendto(fd, bytes, length, 0, reinterpret_cast<sockaddr*>(&address), sizeof(address));
}

// The three clips are written once for the whole suite and only read by the tests; a test that
// needs a damaged movie writes a changed copy into another folder.
class OVMovieFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string dir = MovieOutputDir("player");
        sPlain = {dir + "/plain.mp4", 128, 64, 30, 25, false};
        sAlpha = {dir + "/alpha.mp4", 128, 64, 30, 25, true};
        // Three frames, fewer than the pool of five that the tests ask for.
        sShort = {dir + "/short.mp4", 64, 32, 3, 25, false};
        sWritten = WriteMovieClip(sPlain) && WriteMovieClip(sAlpha) && WriteMovieClip(sShort);
    }

    // A fatal failure here keeps the test body from running on movies that do not exist.
    void SetUp() override { ASSERT_TRUE(sWritten) << "the test movies could not be written"; }

    // Waits for the frame, then checks size, format and pixels. The ASSERT lines leave only this
    // helper, so a calling test goes on with its next frame after a failure.
    static void ExpectFrame(const MovieClip& clip, OVMovieFrame& player, int index) {
        int attempts = 0;
        auto frame = WaitForFrame(player, index, &attempts);
        ASSERT_TRUE(frame) << clip.path << ": frame " << index << " never came";
        ASSERT_NE(frame->data[0], nullptr);
        EXPECT_EQ(frame->width, clip.width);
        EXPECT_EQ(frame->height, clip.height);
        EXPECT_EQ(frame->format, ModeOf(clip));
        std::string why;
        EXPECT_TRUE(MatchesFrame(clip, index, frame->data[0], kTolerance, &why)) << clip.path << ": " << why;
    }

    // Static because SetUpTestSuite fills them before any fixture object exists.
    static MovieClip sPlain;
    static MovieClip sAlpha;
    static MovieClip sShort;
    static bool sWritten;
};

MovieClip OVMovieFrameTest::sPlain;
MovieClip OVMovieFrameTest::sAlpha;
MovieClip OVMovieFrameTest::sShort;
bool OVMovieFrameTest::sWritten = false;

TEST_F(OVMovieFrameTest, DeliversEveryFrameInOrderWithItsPixels) {
    for (const MovieClip* clip : {&sPlain, &sAlpha}) {
        SCOPED_TRACE(clip->path);
        OVMovieFrame player;
        ASSERT_TRUE(player.loadfile(clip->path, 5, ModeOf(*clip)));
        EXPECT_EQ(player.GetFrameCount(), 30);
        EXPECT_EQ(player.GetWidth(), 128);
        EXPECT_EQ(player.GetHeight(), 64) << "a packed movie shows half its picture height";
        // The container's average rate: 30 frames over the time up to the end of the last.
        EXPECT_NEAR(player.GetFrameRate(), 25.0f, 1.0f);
        // Loading decodes frames but shows none, so there is no current index until the first
        // request.
        EXPECT_EQ(player.GetCurrentIndex(), -1);
        for (int i = 0; i < clip->frames; ++i) {
            if (i < 5) {
                // The first five frames were decoded by loadfile: each is there at once.
                auto frame = player.getFrameByFrameIndex(i);
                ASSERT_TRUE(frame);
                EXPECT_EQ(player.GetCurrentIndex(), i);
            }
            // For the first five frames this is a second request for the same index, so a frame
            // must stay available after it was delivered once.
            ExpectFrame(*clip, player, i);
        }
        EXPECT_EQ(player.close(), 0);
        EXPECT_EQ(player.GetFrameCount(), 0);
    }
}

TEST_F(OVMovieFrameTest, LoopsBackToTheFirstFrame) {
    OVMovieFrame player;
    ASSERT_TRUE(player.loadfile(sPlain.path, 5, 0));
    // Plays through to frame 29, so the fill thread reaches the end of the file in normal order
    // and not by a seek.
    for (int i = 0; i < sPlain.frames; ++i) ASSERT_TRUE(WaitForFrame(player, i)) << i;
    // After the last frame the fill thread goes on from the start of the file, so the
    // first frames wait in the pool.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // A single request without waiting: index 0 can be right at once only if the frame was already
    // decoded. WaitForFrame would hide a player that had to seek back.
    auto first = player.getFrameByFrameIndex(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(player.GetCurrentIndex(), 0) << "frame 1 was decoded ahead after the last frame";
    for (int i : {0, 1, 2, 3}) ExpectFrame(sPlain, player, i);
}

TEST_F(OVMovieFrameTest, SeeksBackwardAndForward) {
    // Mixes long jumps both ways (20 to 5, 7 to 28), single steps forward (5, 6, 7) and back (15
    // to 14), and the two ends of the movie (29 to 0).
    const int jumps[] = {20, 5, 6, 7, 28, 1, 15, 14, 29, 0, 27, 2};
    for (const MovieClip* clip : {&sPlain, &sAlpha}) {
        SCOPED_TRACE(clip->path);
        OVMovieFrame player;
        ASSERT_TRUE(player.loadfile(clip->path, 5, ModeOf(*clip)));
        for (int index : jumps) ExpectFrame(*clip, player, index);
    }
}

TEST_F(OVMovieFrameTest, MovieShorterThanThePoolLoops) {
    OVMovieFrame player;
    ASSERT_TRUE(player.loadfile(sShort.path, 5, 0));
    EXPECT_EQ(player.GetFrameCount(), 3);
    // With three frames in a pool of five, the order covers the wrap from 2 to 0, a repeated
    // frame, a skipped one (0 to 2) and a step back (2 to 1).
    for (int index : {0, 1, 2, 0, 1, 2, 2, 0, 2, 1}) ExpectFrame(sShort, player, index);
}

TEST_F(OVMovieFrameTest, ResetRefillsThePoolFromTheStart) {
    OVMovieFrame player;
    ASSERT_TRUE(player.loadfile(sPlain.path, 5, 0));
    // Moves the pool well away from the start; otherwise frames 0 to 4 could still be there from
    // loadfile and Reset would prove nothing.
    ExpectFrame(sPlain, player, 20);
    player.Reset();
    for (int i = 0; i < 5; ++i) {
        // Asked once, without waiting, so Reset must have the first five frames ready by the time
        // it returns.
        ASSERT_TRUE(player.getFrameByFrameIndex(i));
        EXPECT_EQ(player.GetCurrentIndex(), i) << "frame " << i << " is in the pool after Reset";
        ExpectFrame(sPlain, player, i);
    }
}

TEST_F(OVMovieFrameTest, RequestsOutsideTheMovieKeepThePreviousPicture) {
    OVMovieFrame player;
    ASSERT_TRUE(player.loadfile(sPlain.path, 5, 0));
    // Holding this pointer keeps the frame alive for the address comparison below.
    auto shown = WaitForFrame(player, 3);
    ASSERT_TRUE(shown);
    LogCapture log;
    // Valid indexes are 0 to 29, so these are one below, one above and far above.
    for (int index : {-1, 30, 1000}) {
        auto frame = player.getFrameByFrameIndex(index);
        ASSERT_TRUE(frame) << index;
        // Compares addresses, not pixels: the player must hand out the very same buffer and not a
        // copy or a fresh decode.
        EXPECT_EQ(frame->data[0], shown->data[0]) << index;
        EXPECT_EQ(player.GetCurrentIndex(), 3) << index;
    }
    // The log counts frames from 1, so the request for index -1 is reported as 0.
    EXPECT_TRUE(log.HasError({"Frame number error: 0 (frames count from 1)"})) << log.Dump();
    EXPECT_TRUE(log.HasError({"More than video stream frame number!"})) << log.Dump();
    // The refused requests must not have left the player stuck or its index changed.
    ExpectFrame(sPlain, player, 3);
}

TEST_F(OVMovieFrameTest, OtherModesDecodeButDeliverNoPixels) {
    OVMovieFrame player;
    // Mode 7 is neither plain nor packed alpha. The file still opens and reports its full height,
    // but each request gives null instead of a picture in an unknown layout.
    ASSERT_TRUE(player.loadfile(sPlain.path, 5, 7));
    EXPECT_EQ(player.GetFrameCount(), 30);
    EXPECT_EQ(player.GetHeight(), 64);
    EXPECT_FALSE(player.getFrameByFrameIndex(0));
    EXPECT_FALSE(player.getFrameByFrameIndex(1));
}

TEST_F(OVMovieFrameTest, WakeUpsTravelOnlyOnThePlayersOwnPort) {
    // Two players run at the same time, so that their ports and ids can be compared and closing
    // one can be shown to leave the other running.
    OVMovieFrame a;
    OVMovieFrame b;
    ASSERT_TRUE(a.loadfile(sPlain.path, 5, 0));
    ASSERT_TRUE(b.loadfile(sPlain.path, 5, 0));
    const uint16_t port = a.GetWakePort();
    const int32_t id = a.GetFactorId();
    ASSERT_NE(port, 0);
    EXPECT_NE(port, b.GetWakePort());
    EXPECT_NE(id, FactorIdPool::kNoId);
    EXPECT_NE(id, b.GetFactorId());

    // The player holds its port on 127.0.0.1.
    const int taken = LoopbackSocket(port);
    EXPECT_EQ(taken, -1) << "port " << port << " is not held by the player";
    if (taken >= 0) ::close(taken);

    // Nothing goes to the port named by the factor id.
    const int listener = LoopbackSocket(static_cast<uint16_t>(id));
    // Frame 12 lies beyond the five loaded frames, so the fill thread has to be woken while the
    // listener is open.
    for (int index : {0, 1, 2, 12}) ASSERT_TRUE(WaitForFrame(a, index)) << index;
    // If some other program holds that port there is nothing to listen on, and this check is left
    // out.
    if (listener >= 0) {
        pollfd entry{listener, POLLIN, 0};
        // Poll returns 0 when the 100 ms pass with nothing to read.
        EXPECT_EQ(poll(&entry, 1, 100), 0) << "a datagram reached port " << id;
        ::close(listener);
    }

    // Stray datagrams from another socket: a stop, a short one, a long one, a request.
    const int stray = LoopbackSocket(0);
    ASSERT_GE(stray, 0);
    uint8_t stop[8];
    MovieWakeChannel::Encode(MovieWakeChannel::kStop, stop);
    uint8_t request[8];
    MovieWakeChannel::Encode(25, request);
    // The first eight bytes are the encoding of -1, so a receiver that cut the message to eight
    // bytes would accept it as a value.
    const uint8_t longer[12] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4};
    SendTo(stray, port, stop, sizeof(stop));
    // Only the first three bytes of a stop message.
    SendTo(stray, port, stop, 3);
    SendTo(stray, port, longer, sizeof(longer));
    SendTo(stray, port, request, sizeof(request));
    ::close(stray);
    // There is no event to wait for when a message should be ignored, so the player gets time to
    // receive all four before it is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(a.IsRunning()) << "a stray datagram stopped the player";
    // Two steps on from frame 12 and one jump back show that the fill thread still follows real
    // requests.
    for (int index : {13, 14, 4}) ExpectFrame(sPlain, a, index);

    // Closing gives the id and the port back.
    a.close();
    EXPECT_EQ(a.GetWakePort(), 0);
    // Release returns false for an id that is not in use, so this shows that close has already
    // given it back.
    EXPECT_FALSE(FactorIdPool::Instance().Release(id)) << "id " << id << " is still in use";
    EXPECT_TRUE(b.IsRunning());
    ExpectFrame(sPlain, b, 7);
}

TEST_F(OVMovieFrameTest, CloseWhileDecodingReturnsPromptly) {
    // Compared with the count at the end and not with zero, since ids may be held outside this
    // test.
    const size_t idsBefore = FactorIdPool::Instance().InUseCount();
    auto slowest = Clock::duration::zero();
    // The remainders below combine the cases. Rounds 0, 3, 6 and 9 close right after loadfile;
    // rounds 3, 7 and 11 close through the destructor, so round 3 does both. Of the rounds that
    // jump, 2, 4, 8 and 10 pause between requests and 1, 5, 7 and 11 send them back to back.
    for (int round = 0; round < 12; ++round) {
        auto player = std::make_unique<OVMovieFrame>();
        ASSERT_TRUE(player->loadfile(sAlpha.path, 5, 1));
        // Keep the fill thread busy: jumps it must decode its way to. Every third round
        // closes right after loadfile.
        if (round % 3 != 0) {
            for (int index : {25, 3, 27, 11}) {
                // The returned frame does not matter; the request is made only to send the fill
                // thread elsewhere.
                player->getFrameByFrameIndex(index);
                if (round % 2 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        const auto start = Clock::now();
        if (round % 4 == 3) {
            player.reset();  // the destructor closes too
        } else {
            EXPECT_EQ(player->close(), 0);
            EXPECT_FALSE(player->IsRunning());
            EXPECT_FALSE(player->getFrameByFrameIndex(0));
        }
        // Keeps the worst round, so one slow close cannot disappear in an average.
        slowest = std::max(slowest, Clock::now() - start);
    }
    // The limit of one second is checked only where the build allows time bounds; the other checks
    // hold everywhere.
    if (kTimeBoundsChecked) {
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count(), 1000);
    }
    EXPECT_EQ(FactorIdPool::Instance().InUseCount(), idsBefore);
}

TEST_F(OVMovieFrameTest, UnplayableFilesFailCleanly) {
    const std::string dir = MovieOutputDir("player-bad");
    const std::vector<uint8_t> movie = ReadFileBytes(sPlain.path);
    // Shows that the movie was really read, and that 300 bytes are a small part of it. The copy of
    // its first 300 bytes below relies on this.
    ASSERT_GT(movie.size(), 2000u);
    std::vector<uint8_t> garbage(4096);
    // A fixed pattern, so a failure can be repeated: the bytes begin 7, 138, 13, and as 131 is odd
    // every byte value turns up within 256 steps.
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 131 + 7);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool write;
    } cases[] = {
        {"missing.mp4", {}, false},
        {"empty.mp4", {}, true},
        {"garbage.mp4", garbage, true},
        {"text.mp4", {'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e', '\n'}, true},
        {"cut-head.mp4", std::vector<uint8_t>(movie.begin(), movie.begin() + 300), true},
    };
    const size_t idsBefore = FactorIdPool::Instance().InUseCount();
    LogCapture log;
    for (const auto& c : cases) {
        const std::string path = dir + "/" + c.name;
        // The folder is fresh, so a case that is not written is a file that does not exist.
        if (c.write) {
            ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        }
        OVMovieFrame player;
        // Without this, a message from an earlier case would stay in the captured text.
        log.Clear();
        EXPECT_FALSE(player.loadfile(path, 5, 0)) << c.name;
        EXPECT_TRUE(log.HasError({path})) << "the failure names the file: " << log.Dump();
        // After a failed load the player must look as if nothing had been opened: no thread, no
        // frames, no port and no id.
        EXPECT_FALSE(player.IsRunning());
        EXPECT_EQ(player.GetFrameCount(), 0);
        EXPECT_EQ(player.GetWakePort(), 0);
        EXPECT_EQ(player.GetFactorId(), FactorIdPool::kNoId);
        EXPECT_FALSE(player.getFrameByFrameIndex(0));
        // Has nothing to reset here; the call only has to return.
        player.Reset();
    }
    OVMovieFrame player;
    // The file itself is good, so only the pool size of 0 can be the reason for the refusal.
    EXPECT_FALSE(player.loadfile(sPlain.path, 0, 0)) << "a pool needs at least one frame";
    // Checked while the refused player still exists, so the failed load itself must have returned
    // the id, not the destructor.
    EXPECT_EQ(FactorIdPool::Instance().InUseCount(), idsBefore);
}

TEST_F(OVMovieFrameTest, FramesMissingFromACutFileStopThePlayer) {
    // The index at the front still counts 30 frames; the cut data holds about half of them.
    const std::vector<uint8_t> movie = ReadFileBytes(sPlain.path);
    const std::string path = MovieOutputDir("player-cut") + "/cut-tail.mp4";
    ASSERT_TRUE(WriteFileBytes(path, std::vector<uint8_t>(movie.begin(), movie.begin() + movie.size() * 4 / 5)));
    LogCapture log;
    OVMovieFrame player;
    ASSERT_TRUE(player.loadfile(path, 5, 0));
    EXPECT_EQ(player.GetFrameCount(), 30);
    // Frame 2 lies in the part that was kept, so the player works normally until it reaches the
    // cut.
    ExpectFrame(sPlain, player, 2);

    player.getFrameByFrameIndex(28);  // past the data: the fill thread gives up
    const auto deadline = Clock::now() + kPatience;
    // The fill thread stops on its own some time after the request, so its state is polled up to
    // the deadline.
    while (player.IsRunning() && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Recorded before the next request, so the result speaks only of the failed fill.
    const bool stopped = !player.IsRunning();
    // Made before the log is examined, so that anything this request reports on a stopped player
    // is captured too.
    auto frame = player.getFrameByFrameIndex(5);
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(log.HasError({"@@@Fill framepool error![-94]"})) << log.Dump();
    EXPECT_TRUE(log.HasError({"getFrameFromPool stat error!"})) << log.Dump();
    // Only the presence of a picture is checked, not which frame it shows.
    EXPECT_TRUE(frame) << "a stopped player keeps its last picture";
    EXPECT_EQ(player.close(), 0);
}

// The decoder facade creates this player for every type other than 2, 3 and 4 and hands
// it the type as the mode.
TEST_F(OVMovieFrameTest, FacadePlaysMovieTypes) {
    // Type 7 shows that an unknown type still gets a movie player, with the right size and frame
    // count, but no pixels.
    const struct {
        int32_t type;
        const MovieClip* clip;
        bool pixels;
    } cases[] = {{0, &sPlain, true}, {1, &sAlpha, true}, {7, &sPlain, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        VideoMaterialInfo info;
        info.path = c.clip->path;
        info.type = c.type;
        info.frameRateFromPlayer = true;
        MVideoDecoder decoder;
        ASSERT_TRUE(decoder.Open(info));
        EXPECT_TRUE(decoder.HasPlayer());
        EXPECT_EQ(decoder.GetFrameCount(), 30);
        EXPECT_EQ(decoder.GetFrameRate(), 25);
        EXPECT_EQ(decoder.GetWidth(), 128);
        EXPECT_EQ(decoder.GetHeight(), 64);
        // Each frame is requested once without waiting, so the facade must have the first five
        // ready after Open, like the player itself.
        for (int n = 0; n < 5; ++n) {
            auto frame = decoder.GetFrame(n);
            EXPECT_EQ(bool(frame), c.pixels) << n;
            // For type 7 a null frame is the expected result, already checked above, and there are
            // no pixels to compare.
            if (!frame) continue;
            std::string why;
            EXPECT_TRUE(MatchesFrame(*c.clip, n, frame->data[0], kTolerance, &why)) << why;
        }
        MVideoDecoder::SubVideoDecoder(c.type);
    }
}

TEST(MovieWakeChannelTest, MessagesAreEightLittleEndianBytes) {
    uint8_t bytes[8];
    MovieWakeChannel::Encode(-1, bytes);
    for (uint8_t byte : bytes) EXPECT_EQ(byte, 0xFF);
    // Each byte has a different value, so a wrong order shows: the lowest byte, 08, comes first
    // and the highest, 01, last.
    MovieWakeChannel::Encode(0x0102030405060708LL, bytes);
    EXPECT_EQ(bytes[0], 0x08);
    EXPECT_EQ(bytes[7], 0x01);
    // Positive, negative and both extreme values, so the sign bit and all eight bytes must survive
    // the round trip.
    for (int64_t value : {int64_t(1), int64_t(-2), INT64_MAX, INT64_MIN}) {
        MovieWakeChannel::Encode(value, bytes);
        int64_t decoded = 0;
        EXPECT_TRUE(MovieWakeChannel::Decode(bytes, 8, &decoded));
        EXPECT_EQ(decoded, value);
    }
    // Any length other than 8 must be refused with the output left alone. The array holds only
    // eight bytes, so lengths 9 and 16 have to be turned down before anything is read beyond it.
    int64_t untouched = 5;
    for (size_t length : {0u, 1u, 7u, 9u, 16u}) {
        EXPECT_FALSE(MovieWakeChannel::Decode(bytes, length, &untouched)) << length;
    }
    EXPECT_EQ(untouched, 5);
}

TEST(MovieWakeChannelTest, HearsOnlyItsOwnSender) {
    MovieWakeChannel channel;
    ASSERT_TRUE(channel.Open(nullptr));
    ASSERT_NE(channel.Port(), 0);
    ASSERT_NE(channel.SenderPort(), 0);
    int64_t value = 0;
    const auto start = Clock::now();
    EXPECT_EQ(channel.Wait(50, &value), MovieWakeChannel::WaitResult::Timeout);
    // A little less than the 50 ms asked for, to allow for timer rounding, but enough to show that
    // Wait blocked and did not return at once.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(40));

    ASSERT_TRUE(channel.Send(42));
    EXPECT_EQ(channel.Wait(1000, &value), MovieWakeChannel::WaitResult::Value);
    EXPECT_EQ(value, 42);

    const int stray = LoopbackSocket(0);
    ASSERT_GE(stray, 0);
    uint8_t bytes[8];
    MovieWakeChannel::Encode(-1, bytes);
    // The port and the message are valid and only the sender is wrong, so nothing but the source
    // can be the reason to drop it.
    SendTo(stray, channel.Port(), bytes, sizeof(bytes));
    ::close(stray);
    // A dropped datagram must look like silence: neither a value nor an error ends the wait.
    EXPECT_EQ(channel.Wait(100, &value), MovieWakeChannel::WaitResult::Timeout);

    channel.Close();
    EXPECT_EQ(channel.Port(), 0);
    EXPECT_FALSE(channel.Send(1));
    // A closed channel reports an error even with a wait of 0 ms, so a waiting loop can tell it
    // from a channel that is merely quiet.
    EXPECT_EQ(channel.Wait(0, &value), MovieWakeChannel::WaitResult::Error);
}

}  // namespace
}  // namespace Orvix::Test
