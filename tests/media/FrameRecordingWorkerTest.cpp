// The recording worker: frames handed over from the caller's thread are all written in
// order, frames in the same time slot included, and the file is complete when Finish
// returns, whatever the queue depth.
#include "media/FrameRecordingWorker.h"

#include <gtest/gtest.h>

#include <string>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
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

// The encoding runs below the caller's priority, the encoder's own threads included (they
// are started by the worker and inherit its niceness, and its short time slice where the
// kernel lets threads choose one); the caller keeps its own.
TEST_F(FrameRecordingWorkerTest, TheEncodingRunsBelowTheCallersPriority) {
    errno = 0;
    const int mine = getpriority(PRIO_PROCESS, 0);
    ASSERT_EQ(errno, 0);
    const int lowered = std::min(mine + FrameRecordingWorker::kWorkerNice, 19);
    ASSERT_GT(lowered, mine) << "run the test below nice 19";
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
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    // The worker, and with two processors or more the encoder's slice threads.
    EXPECT_GE(niced, CPU_COUNT(&set) >= 2 ? 3 : 1);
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
