// The recording worker: frames handed over from the caller's thread are all written in
// order, frames in the same time slot included, and the file is complete when Finish
// returns, whatever the queue depth.
#include "media/FrameRecordingWorker.h"

#include <gtest/gtest.h>

#include <string>

#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <sstream>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "TestClips.h"
#include "media/CVideoDecoder.h"
#include "platform/Processors.h"
#include "support/LogCapture.h"
#include "support/TimeBounds.h"

namespace Orvix {
namespace OvTest = ::Orvix::Test;
namespace {

constexpr int kW = 64, kH = 48;

// Decoded frames of a file: their mean red level each (-1 entries when it cannot be opened).
std::vector<int> DecodedMeans(const std::string& path) {
    OvTest::LogCapture quiet;
    CVideoDecoder decoder;
    if (decoder.Open(path.c_str()) != 0) return {-1};
    std::vector<int> means;
    while (const uint8_t* rgba = decoder.ReadFrame()) {
        long long sum = 0;
        const int n = decoder.OutputWidth() * decoder.OutputHeight();
        for (int i = 0; i < n; ++i) sum += rgba[static_cast<size_t>(i) * 4];
        means.push_back(static_cast<int>(sum / n));
    }
    return means;
}

class FrameRecordingWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        av_log_set_level(AV_LOG_QUIET);
        mDir = OvTest::OutputDir(std::string("media_worker/") +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    // Frame k is flat grey at level 20 + 10 k.
    static void Fill(uint8_t* rgba, int k) {
        for (int i = 0; i < kW * kH; ++i) {
            uint8_t* p = rgba + static_cast<size_t>(i) * 4;
            p[0] = p[1] = p[2] = static_cast<uint8_t>(20 + 10 * k);
            p[3] = 255;
        }
    }
    std::string mDir;
};

TEST_F(FrameRecordingWorkerTest, EveryFrameIsWrittenInOrderAndTheFileIsComplete) {
    struct Case {
        const char* name;
        int depth;
        std::vector<double> times;
    };
    const Case cases[] = {
        {"steady.mp4", 3, {0.0, 0.04, 0.08, 0.12, 0.16, 0.20}},
        // Two frames in one 2 ms slot, and one that comes back in time: all are written.
        {"same_slot.mp4", 3, {0.0, 0.0101, 0.0104, 0.0104, 0.011, 0.005, 0.05}},
        // A queue of one: the caller waits for the worker instead of losing frames.
        {"depth_one.mp4", 1, {0.0, 0.001, 0.002, 0.003, 0.004, 0.005, 0.006, 0.007, 0.008, 0.009, 0.010, 0.011}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = mDir + "/" + c.name;
        FrameRecordingWorker worker(c.depth);
        ::testing::internal::CaptureStdout();
        ASSERT_EQ(worker.Open(path, kW, kH, FrameRecorder::kDefaultQuality), 0);
        for (size_t k = 0; k < c.times.size(); ++k) {
            uint8_t* frame = worker.BeginFrame();
            ASSERT_NE(frame, nullptr);
            Fill(frame, static_cast<int>(k));
            worker.EndFrame(c.times[k]);
        }
        EXPECT_EQ(worker.Finish(), 1);
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed.find("too close"), std::string::npos) << printed;
        EXPECT_EQ(worker.FramesWritten(), static_cast<int>(c.times.size()));
        EXPECT_FALSE(worker.IsOpen());
        const std::vector<int> means = DecodedMeans(path);
        ASSERT_EQ(means.size(), c.times.size());
        for (size_t k = 0; k < means.size(); ++k) EXPECT_NEAR(means[k], 20 + 10 * static_cast<int>(k), 3) << k;
    }
}

// Lent frames (the live view's mapped pixel buffers) are read in place: each is written in
// order, interleaved with copied ones, and once its ticket is returned the memory may be
// overwritten without changing what was recorded.
TEST_F(FrameRecordingWorkerTest, LentFramesAreWrittenAndGivenBack) {
    for (const int depth : {1, 3}) {
        SCOPED_TRACE(depth);
        const std::string path = mDir + "/lent_" + std::to_string(depth) + ".mp4";
        FrameRecordingWorker worker(depth);
        ::testing::internal::CaptureStdout();
        ASSERT_EQ(worker.Open(path, kW, kH, FrameRecorder::kDefaultQuality), 0);
        // Three buffers taken in turn, as the view's pixel buffers are.
        std::vector<std::vector<uint8_t>> buffers(3, std::vector<uint8_t>(static_cast<size_t>(kW * kH * 4)));
        std::vector<uint64_t> tickets(3, 0);
        const int frames = 8;
        for (int k = 0; k < frames; ++k) {
            if (k % 4 == 3) {  // now and then a copied frame between lent ones
                uint8_t* frame = worker.BeginFrame();
                ASSERT_NE(frame, nullptr);
                Fill(frame, k);
                worker.EndFrame(0.04 * k);
                continue;
            }
            const size_t slot = static_cast<size_t>(k % 3);
            worker.WaitReturned(tickets[slot]);
            Fill(buffers[slot].data(), k);
            tickets[slot] = worker.EndBorrowedFrame(buffers[slot].data(), 0.04 * k);
            ASSERT_NE(tickets[slot], 0u);
        }
        // Once returned, the memory is the caller's again: overwriting it changes nothing.
        for (size_t slot = 0; slot < buffers.size(); ++slot) {
            worker.WaitReturned(tickets[slot]);
            Fill(buffers[slot].data(), 0);
        }
        EXPECT_EQ(worker.Finish(), 1);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(worker.FramesWritten(), frames);
        EXPECT_EQ(worker.EndBorrowedFrame(buffers[0].data(), 1.0), 0u) << "nothing open";
        const std::vector<int> means = DecodedMeans(path);
        ASSERT_EQ(means.size(), static_cast<size_t>(frames));
        for (size_t k = 0; k < means.size(); ++k) EXPECT_NEAR(means[k], 20 + 10 * static_cast<int>(k), 3) << k;
    }
}

// What the live view records: lent frames of a moving pattern come back as H.264 in MP4,
// yuv420p, of the frame's size, every frame, each close to its picture; the encoder works in
// real time (one reference frame, at most two threads).
TEST_F(FrameRecordingWorkerTest, LentFramesBecomeAnH264Mp4OfTheirSizeAndPictures) {
    constexpr int kWidth = 320, kHeight = 240, kFrames = 12;
    const std::string path = mDir + "/pattern.mp4";
    FrameRecordingWorker worker;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(worker.Open(path, kWidth, kHeight, FrameRecorder::kDefaultQuality), 0);
    std::vector<OvTest::Rgba> buffers(4);
    std::vector<uint64_t> tickets(4, 0);
    for (int k = 0; k < kFrames; ++k) {
        const size_t slot = static_cast<size_t>(k % 4);
        worker.WaitReturned(tickets[slot]);
        buffers[slot] = OvTest::PatternFrame(kWidth, kHeight, k);
        tickets[slot] = worker.EndBorrowedFrame(buffers[slot].data(), k / 30.0);
        ASSERT_NE(tickets[slot], 0u);
    }
    EXPECT_EQ(worker.Finish(), 1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(worker.FramesWritten(), kFrames);

    const OvTest::StreamInfo info = OvTest::ReadStreamInfo(path);
    ASSERT_TRUE(info.opened);
    ASSERT_EQ(info.streams, 1u);
    EXPECT_EQ(info.codec, AV_CODEC_ID_H264);
    EXPECT_EQ(info.pixelFormat, AV_PIX_FMT_YUV420P);
    EXPECT_EQ(info.width, kWidth);
    EXPECT_EQ(info.height, kHeight);
    const std::vector<uint8_t> bytes = OvTest::ReadBytes(path);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_NE(text.find(" ref=1 "), std::string::npos);
    const size_t threads = text.find(" threads=");
    ASSERT_NE(threads, std::string::npos);
    const int count = std::atoi(text.c_str() + threads + 9);
    EXPECT_GE(count, 1);
    EXPECT_LE(count, FrameRecordingWorker::kEncoderThreads);

    OvTest::LogCapture quiet;
    CVideoDecoder decoder;
    ASSERT_EQ(decoder.Open(path.c_str()), 0);
    int decoded = 0;
    while (const uint8_t* rgba = decoder.ReadFrame()) {
        ASSERT_EQ(decoder.OutputWidth(), kWidth);
        ASSERT_EQ(decoder.OutputHeight(), kHeight);
        const OvTest::Rgba expected = OvTest::PatternFrame(kWidth, kHeight, decoded);
        EXPECT_GT(OvTest::Psnr(rgba, expected.data(), kWidth, kHeight), 34.0) << decoded;
        ++decoded;
    }
    EXPECT_EQ(decoded, kFrames);
}

// A file that cannot be written is refused by Open with the recorder's code; the worker is
// left closed and opens a good path afterwards.
TEST_F(FrameRecordingWorkerTest, AnUnwritablePathIsRefusedAndLeavesTheWorkerUsable) {
    FrameRecordingWorker worker;
    ::testing::internal::CaptureStdout();
    EXPECT_LT(worker.Open(mDir + "/no/such/folder/out.mp4", kW, kH, 2), 0);
    EXPECT_FALSE(worker.IsOpen());
    EXPECT_EQ(worker.BeginFrame(), nullptr);
    ASSERT_EQ(worker.Open(mDir + "/good.mp4", kW, kH, 2), 0);
    Fill(worker.BeginFrame(), 1);
    worker.EndFrame(0.0);
    EXPECT_EQ(worker.Finish(), 1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(DecodedMeans(mDir + "/good.mp4").size(), 1u);
}

// The nice value of each thread of this process, by thread id.
std::map<int, int> ThreadNiceValues() {
    std::map<int, int> values;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream in(entry.path() / "stat");
        std::string line;
        if (!std::getline(in, line)) continue;
        // Fields after the name in parentheses: state is field 3, nice field 19.
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        std::string field;
        for (int k = 3; k <= 19 && rest >> field; ++k)
            if (k == 19) values[std::stoi(entry.path().filename().string())] = std::stoi(field);
    }
    return values;
}

// Whether this kernel lets a thread of the normal class choose its time slice: a probe
// thread asks for the worker's and reads back what it got.
bool KernelLetsThreadsChooseTimeSlices() {
    bool chosen = false;
    std::thread probe([&chosen] {
        ScheduleThisThread(getpriority(PRIO_PROCESS, 0), FrameRecordingWorker::kWorkerSliceNs);
        chosen = ThreadTimeSlice(syscall(SYS_gettid)) == FrameRecordingWorker::kWorkerSliceNs;
    });
    probe.join();
    return chosen;
}

// The caller's nice value and the one the encoding is lowered to; skips the test when the
// suite runs at nice 19 (nothing is below it).
#define LOWERED_NICE_OR_SKIP(mine, lowered)                                                                    \
    errno = 0;                                                                                                 \
    const int mine = getpriority(PRIO_PROCESS, 0);                                                             \
    ASSERT_EQ(errno, 0);                                                                                       \
    const int lowered = std::min(mine + FrameRecordingWorker::kWorkerNice, 19);                                \
    if (lowered <= mine)                                                                                       \
        GTEST_SKIP() << "the suite runs at nice " << mine << ": the worker cannot be niced below the process"; \
    static_assert(true, "")

// The threads of the process that are not in `before` and run at nice `nice`.
std::vector<int> NewThreadsAt(const std::map<int, int>& before, int nice) {
    std::vector<int> threads;
    for (const auto& [tid, value] : ThreadNiceValues())
        if (before.count(tid) == 0 && value == nice) threads.push_back(tid);
    return threads;
}

// The worker, and with two processors or more the encoder's slice threads.
size_t EncodingThreadsExpected() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return 1;
    return CPU_COUNT(&set) >= 2 ? 3 : 1;
}

// The encoding runs below the caller's priority, the encoder's own threads included (they
// are started by the worker and inherit its niceness, and its short time slice where the
// kernel lets threads choose one); the caller keeps its own. With the default policy the
// encoding is lowered only where its priority can be raised back.
TEST_F(FrameRecordingWorkerTest, TheEncodingRunsBelowTheCallersPriority) {
    LOWERED_NICE_OR_SKIP(mine, lowered);
    if (!ThreadNiceCanReturn(lowered, mine))
        GTEST_SKIP() << "this process may not raise a thread from nice " << lowered << " back to " << mine
                     << " (CAP_SYS_NICE, RLIMIT_NICE): the encoding is not lowered";
    const std::map<int, int> before = ThreadNiceValues();
    const long caller = syscall(SYS_gettid);
    const uint64_t callerSlice = ThreadTimeSlice(caller);
    FrameRecordingWorker worker;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(worker.Open(mDir + "/nice.mp4", 320, 240, FrameRecorder::kDefaultQuality), 0);
    const std::map<int, int> during = ThreadNiceValues();
    const bool slices = KernelLetsThreadsChooseTimeSlices();
    int niced = 0;
    for (const auto& [tid, nice] : during) {
        if (before.count(tid) != 0 || nice != lowered) continue;
        ++niced;
        if (slices) {
            EXPECT_EQ(ThreadTimeSlice(tid), FrameRecordingWorker::kWorkerSliceNs) << "thread " << tid;
        }
    }
    EXPECT_GE(static_cast<size_t>(niced), EncodingThreadsExpected());
    EXPECT_EQ(worker.LoweredNice(), lowered);
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), mine);
    EXPECT_EQ(ThreadTimeSlice(caller), callerSlice) << "the caller keeps its time slice";
    for (int k = 0; k < 3; ++k) {
        uint8_t* frame = worker.BeginFrame();
        ASSERT_NE(frame, nullptr);
        std::memset(frame, 128, 320 * 240 * 4);
        worker.EndFrame(k * 0.04);
    }
    EXPECT_EQ(worker.Finish(), 1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(worker.FramesWritten(), 3);
}

// The caller must never wait on an encoder starved by other busy programs. The worker is
// held at its first frame (as a starved encoder is): frames queue up, and the moment the
// queue is full (the next frame would wait) the worker and the encoder's threads are raised
// to the caller's nice, their time slice kept; a caller waiting for a lent frame raises them
// too. Once the worker has caught up (the caller handing frames at the 40 ms tick) they are
// lowered again. With the fixed policy they stay lowered whatever the queue.
TEST_F(FrameRecordingWorkerTest, TheEncodingIsRaisedToTheCallersPriorityWhileTheQueueIsFull) {
    LOWERED_NICE_OR_SKIP(mine, lowered);
    if (!ThreadNiceCanReturn(lowered, mine))
        GTEST_SKIP() << "this process may not raise a thread from nice " << lowered << " back to " << mine
                     << " (CAP_SYS_NICE, RLIMIT_NICE)";
    using Policy = FrameRecordingWorker::PriorityPolicy;
    for (const Policy policy : {Policy::kRaisedWhenFull, Policy::kFixed}) {
        const bool raising = policy == Policy::kRaisedWhenFull;
        SCOPED_TRACE(raising ? "raised when full" : "fixed");
        constexpr int kDepth = 2;
        FrameRecordingWorker worker(kDepth);
        worker.SetPriorityPolicy(policy);
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false, released = false;
        std::vector<int> niceAtFrame;  // the worker's nice as it takes each frame
        worker.SetBeforeFrame([&] {
            std::unique_lock<std::mutex> lock(mutex);
            niceAtFrame.push_back(getpriority(PRIO_PROCESS, 0));
            if (niceAtFrame.size() > 1) return;
            held = true;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
        });
        const auto release = [&] {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
            changed.notify_all();
        };
        const std::map<int, int> before = ThreadNiceValues();
        ::testing::internal::CaptureStdout();
        constexpr int kWidth = 320, kHeight = 240;  // big enough for the encoder's slice threads
        const int opened = worker.Open(mDir + "/raised.mp4", kWidth, kHeight, FrameRecorder::kDefaultQuality);
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(opened, 0);
        const std::vector<int> encoding = NewThreadsAt(before, lowered);
        EXPECT_GE(encoding.size(), EncodingThreadsExpected());
        const auto nicesOfEncoding = [&] {
            const std::map<int, int> now = ThreadNiceValues();
            std::vector<int> values;
            for (const int tid : encoding) values.push_back(now.count(tid) != 0 ? now.at(tid) : -100);
            return values;
        };
        const bool slices = KernelLetsThreadsChooseTimeSlices();
        int k = 0;
        const auto hand = [&] {
            std::memset(worker.BeginFrame(), 20 + 10 * k, kWidth * kHeight * 4);
            worker.EndFrame(0.04 * k++);
        };
        hand();  // taken by the worker, which is held there
        {
            std::unique_lock<std::mutex> lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return held; }));
        }
        hand();  // one frame waits: not full
        EXPECT_EQ(worker.PriorityRaises(), 0);
        EXPECT_EQ(nicesOfEncoding(), std::vector<int>(encoding.size(), lowered));
        hand();  // two wait: full, the next frame would wait for the held worker
        EXPECT_EQ(worker.PriorityRaises(), raising ? 1 : 0);
        EXPECT_EQ(nicesOfEncoding(), std::vector<int>(encoding.size(), raising ? mine : lowered));
        if (slices) {
            for (const int tid : encoding) EXPECT_EQ(ThreadTimeSlice(tid), FrameRecordingWorker::kWorkerSliceNs) << tid;
        }
        release();
        // The worker catches up; frames come at the view's tick from now on.
        for (int i = 0; i < 4; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            hand();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        const std::vector<int> caughtUp = nicesOfEncoding();
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(worker.Finish(), 1);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(worker.FramesWritten(), k);
        EXPECT_EQ(caughtUp, std::vector<int>(encoding.size(), lowered)) << "lowered again once the queue drained";
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(niceAtFrame.size(), static_cast<size_t>(k));
        EXPECT_EQ(niceAtFrame[0], lowered);
        EXPECT_EQ(niceAtFrame[1], raising ? mine : lowered) << "the frames queued while full";
        EXPECT_EQ(niceAtFrame.back(), lowered) << "a frame handed once the queue had drained";
    }
}

// A caller waiting for a lent frame the worker has not converted yet raises the encoding.
TEST_F(FrameRecordingWorkerTest, WaitingForALentFrameRaisesTheEncoding) {
    LOWERED_NICE_OR_SKIP(mine, lowered);
    if (!ThreadNiceCanReturn(lowered, mine))
        GTEST_SKIP() << "this process may not raise a thread from nice " << lowered << " back to " << mine;
    FrameRecordingWorker worker(3);
    std::atomic<bool> released{false};
    worker.SetBeforeFrame([&] {
        while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ::testing::internal::CaptureStdout();
    const int opened = worker.Open(mDir + "/lent.mp4", kW, kH, FrameRecorder::kDefaultQuality);
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(opened, 0);
    std::vector<uint8_t> pixels(static_cast<size_t>(kW * kH * 4));
    Fill(pixels.data(), 0);
    const uint64_t ticket = worker.EndBorrowedFrame(pixels.data(), 0.0);
    EXPECT_EQ(worker.PriorityRaises(), 0) << "one lent frame in a queue of three";
    std::thread releaser([&] {
        // The worker is let go once the caller waits (the raise is what it waits on), or
        // after kPatience without it.
        const auto deadline = std::chrono::steady_clock::now() + OvTest::kPatience;
        while (worker.PriorityRaises() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        released = true;
    });
    worker.WaitReturned(ticket);
    releaser.join();
    EXPECT_EQ(worker.PriorityRaises(), 1);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(worker.Finish(), 1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(worker.FramesWritten(), 1);
}

// Where the priority could not be raised back (no CAP_SYS_NICE, RLIMIT_NICE 0: a thread
// started here without the capability) the encoding is not lowered at all: it runs at the
// caller's nice, and a full queue has nothing to raise.
TEST_F(FrameRecordingWorkerTest, WhereThePriorityCannotBeRaisedBackTheEncodingIsNotLowered) {
    LOWERED_NICE_OR_SKIP(mine, lowered);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NICE, &limit), 0);
    const rlimit none{0, limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NICE, &none), 0);
    std::thread caller([&, mine = mine, lowered = lowered] {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[2]{};
        ASSERT_EQ(syscall(SYS_capget, &header, caps), 0);
        caps[CAP_SYS_NICE / 32].effective &= ~(1u << (CAP_SYS_NICE % 32));
        ASSERT_EQ(syscall(SYS_capset, &header, caps), 0);
        ASSERT_FALSE(ThreadNiceCanReturn(lowered, mine));
        const std::map<int, int> before = ThreadNiceValues();
        FrameRecordingWorker worker(1);
        ::testing::internal::CaptureStdout();
        const int opened = worker.Open(mDir + "/unlowered.mp4", 320, 240, FrameRecorder::kDefaultQuality);
        ::testing::internal::GetCapturedStdout();
        ASSERT_EQ(opened, 0);
        EXPECT_EQ(worker.LoweredNice(), mine);
        EXPECT_TRUE(NewThreadsAt(before, lowered).empty());
        EXPECT_GE(NewThreadsAt(before, mine).size(), EncodingThreadsExpected());
        for (int k = 0; k < 4; ++k) {
            std::memset(worker.BeginFrame(), 20 + 10 * k, 320 * 240 * 4);
            worker.EndFrame(0.04 * k);
        }
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(worker.Finish(), 1);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(worker.PriorityRaises(), 0);
        EXPECT_EQ(worker.FramesWritten(), 4);
    });
    caller.join();
    setrlimit(RLIMIT_NICE, &limit);
}

TEST_F(FrameRecordingWorkerTest, NothingOpenTakesNoFrames) {
    FrameRecordingWorker worker;
    EXPECT_EQ(worker.BeginFrame(), nullptr);
    worker.EndFrame(0.0);
    EXPECT_EQ(worker.Finish(), -1);
    ::testing::internal::CaptureStdout();
    EXPECT_LT(worker.Open(mDir + "/odd.mp4", 63, 48, 2), 0) << "odd sizes are refused";
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(worker.IsOpen());
    EXPECT_EQ(worker.BeginFrame(), nullptr);
}

TEST_F(FrameRecordingWorkerTest, OpeningAgainFinishesTheRunningFile) {
    FrameRecordingWorker worker;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(worker.Open(mDir + "/first.mp4", kW, kH, 2), 0);
    for (int k = 0; k < 3; ++k) {
        Fill(worker.BeginFrame(), k);
        worker.EndFrame(k * 0.04);
    }
    ASSERT_EQ(worker.Open(mDir + "/second.mp4", kW, kH, 2), 0);
    Fill(worker.BeginFrame(), 0);
    worker.EndFrame(0.0);
    EXPECT_EQ(worker.Finish(), 1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(DecodedMeans(mDir + "/first.mp4").size(), 3u);
    EXPECT_EQ(DecodedMeans(mDir + "/second.mp4").size(), 1u);
}

}  // namespace
}  // namespace Orvix
