// The MP4 recorder: argument checks, quality levels read back by our decoder, the file layout,
// time-stamp ticks and refused frames.
#include "media/FrameRecorder.h"

#include <gtest/gtest.h>
#include <malloc.h>
#if defined(__SANITIZE_ADDRESS__)
extern "C" size_t __sanitizer_get_current_allocated_bytes();  // the sanitizer's runtime
#endif

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "ClipTiming.h"
#include "TestClips.h"
#include "media/CVideoDecoder.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace OvTest = ::Orvix::Test;
namespace {

class FrameRecorderTest : public ::testing::Test {
protected:
    void SetUp() override {
        av_log_set_level(AV_LOG_QUIET);
        mDir = OvTest::OutputDir(std::string("media_recorder/") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    std::string Path(const std::string& name) const { return mDir + "/" + name; }
    std::string mDir;
};

// Opens output, encoder and header; true when all three succeed.
bool Start(FrameRecorder& recorder, const std::string& path, int width, int height) {
    return recorder.OpenOutput(path.c_str(), width, height) == 0 &&
           recorder.OpenVideoEncoder(width, height) == 0 && recorder.WriteHeader() == 0;
}

// Records frames pattern frames of width x height (40 ms apart) into path with the recorder
// as set up, and closes the file.
void RecordPatternFrames(FrameRecorder& recorder, const std::string& path, int width, int height, int frames) {
    ASSERT_TRUE(Start(recorder, path, width, height));
    for (int i = 0; i < frames; ++i) {
        const OvTest::Rgba rgba = OvTest::PatternFrame(width, height, i);
        ASSERT_EQ(recorder.RecordFrame(rgba.data(), width, height, i * 0.04), 1);
    }
    ASSERT_EQ(recorder.Finish(), 1);
    recorder.Release();
}

int CountFrames(const std::string& path) {
    OvTest::LogCapture quiet;
    CVideoDecoder decoder;
    if (decoder.Open(path.c_str()) != 0) return -1;
    int count = 0;
    while (decoder.ReadFrame()) ++count;
    return count;
}

// The PSNR of each decoded frame of path against the pattern frame patternOf(its index).
std::vector<double> PatternPsnrs(const std::string& path, int width, int height,
                                 const std::function<int(int)>& patternOf) {
    OvTest::LogCapture quiet;
    CVideoDecoder decoder;
    std::vector<double> psnrs;
    if (decoder.Open(path.c_str()) != 0) return psnrs;
    while (const uint8_t* rgba = decoder.ReadFrame()) {
        const OvTest::Rgba expected =
            OvTest::PatternFrame(width, height, patternOf(static_cast<int>(psnrs.size())));
        psnrs.push_back(OvTest::Psnr(rgba, expected.data(), width, height));
    }
    return psnrs;
}

// The top-level boxes of an MP4 file, in order.
std::vector<std::string> TopLevelAtoms(const std::string& path) {
    const std::vector<uint8_t> bytes = OvTest::ReadBytes(path);
    std::vector<std::string> atoms;
    size_t pos = 0;
    while (pos + 8 <= bytes.size()) {
        uint64_t size = (uint64_t(bytes[pos]) << 24) | (uint64_t(bytes[pos + 1]) << 16) |
                        (uint64_t(bytes[pos + 2]) << 8) | uint64_t(bytes[pos + 3]);
        atoms.emplace_back(reinterpret_cast<const char*>(&bytes[pos + 4]), 4);
        if (size == 1 && pos + 16 <= bytes.size()) {
            size = 0;
            for (int i = 0; i < 8; ++i) size = (size << 8) | bytes[pos + 8 + i];
        } else if (size == 0) {
            size = bytes.size() - pos;
        }
        if (size < 8) break;
        pos += size;
    }
    return atoms;
}

TEST_F(FrameRecorderTest, OddOrMissingSizesAndNamesAreRefused) {
    struct Case { const char* name; int width, height; };
    const Case cases[] = {{"a.mp4", 641, 480}, {"a.mp4", 640, 479}, {"a.mp4", 0, 480}, {"a.mp4", -2, 4},
                          {nullptr, 640, 480}, {"", 640, 480}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.name ? c.name : "null") << " " << c.width << "x" << c.height);
        const std::string path = c.name && *c.name ? Path(c.name) : std::string();
        FrameRecorder recorder;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(recorder.OpenOutput(c.name ? path.c_str() : nullptr, c.width, c.height), -1);
        EXPECT_NE(::testing::internal::GetCapturedStdout().find("width or height is odd or dstFile is null"),
                  std::string::npos);
        EXPECT_LT(recorder.WriteHeader(), 0);
        EXPECT_EQ(recorder.Finish(), -1);
    }
    // The encoder refuses odd sizes as well.
    FrameRecorder recorder;
    ASSERT_EQ(recorder.OpenOutput(Path("b.mp4").c_str(), 640, 480), 0);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(recorder.OpenVideoEncoder(641, 480), -1);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Could not access odd parameter.\n"), std::string::npos);
    EXPECT_LT(recorder.WriteHeader(), 0);
}

// Each level's file is read back with every frame; the fidelity follows the level.
TEST_F(FrameRecorderTest, EachQualityLevelReadsBackWithItsFidelity) {
    constexpr int kWidth = 96, kHeight = 64, kFrames = 6;
    // The preset shows in x264's settings text as its subpixel refinement (slow 8, medium 7,
    // superfast 1).
    struct Case { int level; int profile; int codecLevel; const char* crf; const char* subme; double minPsnr; };
    const Case cases[] = {
        {0, FF_PROFILE_H264_HIGH, 51, "crf=17.0", "subme=8", 38.0},
        {1, FF_PROFILE_H264_MAIN, 41, "crf=20.0", "subme=7", 36.0},
        {2, FF_PROFILE_H264_CONSTRAINED_BASELINE, 41, "crf=22.0", "subme=1", 34.0},
        {3, FF_PROFILE_H264_CONSTRAINED_BASELINE, 41, "crf=25.0", "subme=1", 32.0},
        {4, FF_PROFILE_H264_CONSTRAINED_BASELINE, 41, "crf=30.0", "subme=1", 30.0},
        {7, FF_PROFILE_H264_CONSTRAINED_BASELINE, 41, "crf=22.0", "subme=1", 34.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "level " << c.level);
        const std::string path = Path("level" + std::to_string(c.level) + ".mp4");
        FrameRecorder recorder;
        recorder.SetQuality(c.level);
        ASSERT_NO_FATAL_FAILURE(RecordPatternFrames(recorder, path, kWidth, kHeight, kFrames));

        // Profile and level from the container; the encoder's settings from its SEI text.
        const OvTest::StreamInfo info = OvTest::ReadStreamInfo(path);
        ASSERT_TRUE(info.opened);
        EXPECT_EQ(info.profile, c.profile);
        EXPECT_EQ(info.level, c.codecLevel);
        const std::vector<uint8_t> bytes = OvTest::ReadBytes(path);
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_NE(text.find(c.crf), std::string::npos);
        EXPECT_NE(text.find(std::string(" ") + c.subme + " "), std::string::npos);
        EXPECT_NE(text.find("ref=3 "), std::string::npos);
        EXPECT_NE(text.find("keyint=150"), std::string::npos);
        EXPECT_NE(text.find("keyint_min=20"), std::string::npos);

        OvTest::LogCapture quiet;
        const OvTest::PatternReadBack back = OvTest::ReadPatternClip(path, kWidth, kHeight);
        ASSERT_TRUE(back.opened);
        for (size_t i = 0; i < back.times.size(); ++i) EXPECT_NEAR(back.times[i], i * 0.04, 1e-3) << i;
        EXPECT_EQ(back.psnr.size(), size_t(kFrames));
        EXPECT_GT(back.LowestPsnr(), c.minPsnr);
        std::printf("quality level %d: lowest PSNR %.1f dB\n", c.level, back.LowestPsnr());
    }
}

// Real time (the live view's recording): each level keeps its profile, rate factor, preset
// and picture fidelity; the fast levels search one reference frame instead of three, and the
// encoder keeps to the threads it is given. The file stays H.264 in MP4, yuv420p.
TEST_F(FrameRecorderTest, RealTimeKeepsEachLevelsPictureWithOneReferenceAndBoundedThreads) {
    // Eight rows of macroblocks: the encoder gives a slice thread at least four.
    constexpr int kWidth = 160, kHeight = 128, kFrames = 6;
    struct Case { int level; int threads; const char* crf; const char* subme; const char* refs; double minPsnr; };
    const Case cases[] = {
        {0, 1, "crf=17.0", "subme=8", "ref=3 ", 38.0},
        {1, 2, "crf=20.0", "subme=7", "ref=3 ", 36.0},
        {2, 1, "crf=22.0", "subme=1", "ref=1 ", 34.0},
        {2, 2, "crf=22.0", "subme=1", "ref=1 ", 34.0},
        {4, 2, "crf=30.0", "subme=1", "ref=1 ", 30.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "level " << c.level << ", threads " << c.threads);
        const std::string path = Path("realtime" + std::to_string(c.level) + "_" + std::to_string(c.threads) + ".mp4");
        FrameRecorder recorder;
        recorder.SetQuality(c.level);
        recorder.SetRealTime(true, c.threads);
        ASSERT_NO_FATAL_FAILURE(RecordPatternFrames(recorder, path, kWidth, kHeight, kFrames));

        const OvTest::StreamInfo info = OvTest::ReadStreamInfo(path);
        ASSERT_TRUE(info.opened);
        EXPECT_EQ(info.container, "mov,mp4,m4a,3gp,3g2,mj2");
        EXPECT_EQ(info.codec, AV_CODEC_ID_H264);
        EXPECT_EQ(info.pixelFormat, AV_PIX_FMT_YUV420P);
        EXPECT_EQ(info.width, kWidth);
        EXPECT_EQ(info.height, kHeight);
        const std::vector<uint8_t> bytes = OvTest::ReadBytes(path);
        const std::string text(bytes.begin(), bytes.end());
        EXPECT_NE(text.find(c.crf), std::string::npos);
        EXPECT_NE(text.find(std::string(" ") + c.subme + " "), std::string::npos);
        EXPECT_NE(text.find(c.refs), std::string::npos);
        EXPECT_NE(text.find(" threads=" + std::to_string(c.threads) + " "), std::string::npos);

        OvTest::LogCapture quiet;
        const OvTest::PatternReadBack back = OvTest::ReadPatternClip(path, kWidth, kHeight);
        ASSERT_TRUE(back.opened);
        EXPECT_EQ(back.psnr.size(), size_t(kFrames));
        EXPECT_GT(back.LowestPsnr(), c.minPsnr);
    }
}

// In two steps the caller's memory is free once the frame is prepared: overwriting it before
// the encoding changes nothing recorded. A step out of turn is refused.
TEST_F(FrameRecorderTest, APreparedFrameNoLongerReadsTheCallersMemory) {
    constexpr int kWidth = 64, kHeight = 48, kFrames = 5;
    const std::string path = Path("prepared.mp4");
    FrameRecorder recorder;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(recorder.EncodePrepared(), -1) << "nothing open";
    ASSERT_TRUE(Start(recorder, path, kWidth, kHeight));
    EXPECT_EQ(recorder.EncodePrepared(), -1) << "nothing prepared";
    OvTest::Rgba buffer;
    for (int i = 0; i < kFrames; ++i) {
        buffer = OvTest::PatternFrame(kWidth, kHeight, i);
        ASSERT_EQ(recorder.PrepareFrame(buffer.data(), kWidth, kHeight, i * 0.04), 1);
        std::fill(buffer.begin(), buffer.end(), uint8_t{0});
        ASSERT_EQ(recorder.EncodePrepared(), 1);
        EXPECT_EQ(recorder.EncodePrepared(), -1) << "encoded once only";
    }
    // A frame in the tick of the last one is dropped and leaves nothing to encode.
    EXPECT_EQ(recorder.PrepareFrame(buffer.data(), kWidth, kHeight, (kFrames - 1) * 0.04), 0);
    EXPECT_EQ(recorder.EncodePrepared(), -1);
    ASSERT_EQ(recorder.Finish(), 1);
    recorder.Release();
    ::testing::internal::GetCapturedStdout();

    const std::vector<double> psnrs = PatternPsnrs(path, kWidth, kHeight, [](int k) { return k; });
    ASSERT_EQ(psnrs.size(), size_t{kFrames});
    for (size_t k = 0; k < psnrs.size(); ++k) EXPECT_GT(psnrs[k], 34.0) << k;
}

TEST_F(FrameRecorderTest, BgraPicturesRecordTheSameColours) {
    constexpr int kWidth = 64, kHeight = 48, kFrames = 3;
    const std::string path = Path("bgra.mp4");
    FrameRecorder recorder;
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(Start(recorder, path, kWidth, kHeight));
    for (int i = 0; i < kFrames; ++i) {
        OvTest::Rgba bgra = OvTest::PatternFrame(kWidth, kHeight, i);
        for (size_t p = 0; p < bgra.size(); p += 4) std::swap(bgra[p], bgra[p + 2]);
        ASSERT_EQ(recorder.RecordFrame(bgra.data(), kWidth, kHeight, i * 0.04), 1);
        ASSERT_EQ(recorder.PrepareFrame(bgra.data(), kWidth, kHeight, i * 0.04 + 0.02, PixelOrder::kBgra), 1);
        ASSERT_EQ(recorder.EncodePrepared(), 1);
    }
    ASSERT_EQ(recorder.Finish(), 1);
    recorder.Release();
    ::testing::internal::GetCapturedStdout();

    // Even frames were handed over as RGBA (so their red and blue are swapped), odd ones as
    // BGRA, which the recorder reads in that order.
    const std::vector<double> psnrs = PatternPsnrs(path, kWidth, kHeight, [](int k) { return k / 2; });
    ASSERT_EQ(psnrs.size(), size_t{2 * kFrames});
    for (size_t k = 0; k < psnrs.size(); ++k) {
        if (k % 2 == 1) EXPECT_GT(psnrs[k], 34.0) << k;
        else EXPECT_LT(psnrs[k], 30.0) << k << ": the pattern's red and blue differ";
    }
}

TEST_F(FrameRecorderTest, IndexComesBeforeTheMediaData) {
    const std::string path = Path("faststart.mp4");
    ASSERT_TRUE(OvTest::RecordClip(path, 32, 32, 5, 25));
    const std::vector<std::string> atoms = TopLevelAtoms(path);
    const auto moov = std::find(atoms.begin(), atoms.end(), "moov");
    const auto mdat = std::find(atoms.begin(), atoms.end(), "mdat");
    ASSERT_NE(moov, atoms.end());
    ASSERT_NE(mdat, atoms.end());
    EXPECT_LT(moov - atoms.begin(), mdat - atoms.begin());
    EXPECT_EQ(atoms.front(), "ftyp");
}

TEST_F(FrameRecorderTest, FramesInTheSameTickAreDropped) {
    const std::string path = Path("ticks.mp4");
    FrameRecorder recorder;
    ASSERT_TRUE(Start(recorder, path, 16, 16));
    const OvTest::Rgba rgba = OvTest::PatternFrame(16, 16, 0);
    EXPECT_EQ(recorder.RecordFrame(rgba.data(), 16, 16, 1.0000), 1);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(recorder.RecordFrame(rgba.data(), 16, 16, 1.0009), 0);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("too close between last : 500, now :500"),
              std::string::npos);
    // A time before the last frame cannot be stored in order either.
    EXPECT_EQ(recorder.RecordFrame(rgba.data(), 16, 16, 0.5), 0);
    EXPECT_EQ(recorder.RecordFrame(rgba.data(), 16, 16, 1.0020), 1);
    EXPECT_EQ(recorder.RecordI420(nullptr, 16, nullptr, 8, nullptr, 8, 16, 16, 2.0), -1);
    EXPECT_EQ(recorder.RecordFrame(rgba.data(), 16, 16, std::nan("")), -1);
    ASSERT_EQ(recorder.Finish(), 1);
    recorder.Release();
    EXPECT_EQ(CountFrames(path), 2);
}

// Each frame lasts until the next; the last one until the end given to Finish, else as long
// as the frame before it (a lone frame one tick): the file lasts as long as the recording
// and states the frames' own rate.
TEST_F(FrameRecorderTest, EachFrameLastsUntilTheNextAndTheLastUntilTheEnd) {
    struct EndCase {
        const char* name;
        std::vector<double> times;
        double end;
        std::vector<double> durations;
    } const cases[] = {
        {"end given", {0.0, 0.04, 0.08, 0.12}, 0.16, {0.04, 0.04, 0.04, 0.04}},
        {"uneven steps, end given", {0.0, 0.04, 0.1, 0.12}, 0.3, {0.04, 0.06, 0.02, 0.18}},
        {"no end: as long as the frame before", {0.0, 0.04, 0.1}, FrameRecorder::kNoEnd, {0.04, 0.06, 0.06}},
        {"an end not after the last frame", {0.0, 0.05, 0.1}, 0.1, {0.05, 0.05, 0.05}},
        {"a lone frame without an end: one tick", {0.0}, FrameRecorder::kNoEnd, {0.002}},
        {"a lone frame with an end", {0.0}, 0.04, {0.04}},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path("ends.mp4");
        FrameRecorder recorder;
        ASSERT_TRUE(Start(recorder, path, 16, 16));
        for (size_t i = 0; i < c.times.size(); ++i) {
            const OvTest::Rgba rgba = OvTest::PatternFrame(16, 16, static_cast<int>(i));
            ASSERT_EQ(recorder.RecordFrame(rgba.data(), 16, 16, c.times[i]), 1);
        }
        ASSERT_EQ(recorder.Finish(c.end), 1);
        recorder.Release();
        const OvTest::FrameTiming timing = OvTest::ReadFrameTiming(path);
        ASSERT_TRUE(timing.opened);
        ASSERT_EQ(timing.durations.size(), c.durations.size());
        double total = 0.0;
        for (size_t i = 0; i < c.durations.size(); ++i) {
            EXPECT_NEAR(timing.durations[i], c.durations[i], 1e-6) << "frame " << i;
            total += c.durations[i];
        }
        EXPECT_NEAR(timing.duration, total, 1e-6);
    }
    // Frames 40 ms apart read back at 25 frames a second, the rate a decoder sees.
    const std::string clip = Path("rate.mp4");
    ASSERT_TRUE(OvTest::RecordClip(clip, 16, 16, 6, 25));
    CVideoDecoder decoder;
    ASSERT_EQ(decoder.Open(clip.c_str()), 0);
    EXPECT_NEAR(decoder.NominalInterval(), 0.04, 1e-9);
}

// Bytes the process's allocations hold: the sanitizer's count in a sanitizer build, else
// the C library's (in use in every arena, plus the blocks it mapped on their own).
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// A long recording holds no more than the file's index grows by (a few dozen bytes a
// frame): the packets, pictures and their side data are all given back.
TEST_F(FrameRecorderTest, ARecordingHoldsNoMoreThanItsIndexGrowsBy) {
    const std::string path = Path("long.mp4");
    FrameRecorder recorder;
    recorder.SetRealTime(true, 2);
    ASSERT_TRUE(Start(recorder, path, 32, 32));
    std::vector<OvTest::Rgba> frames;
    for (int k = 0; k < 8; ++k) frames.push_back(OvTest::PatternFrame(32, 32, k));
    constexpr int kFirst = 1500, kMore = 4500;
    size_t held = 0;
    for (int i = 0; i < kFirst + kMore; ++i) {
        if (i == kFirst) held = HeapInUse();
        ASSERT_EQ(recorder.RecordFrame(frames[static_cast<size_t>(i % 8)].data(), 32, 32, i * 0.04), 1);
    }
    const double perFrame = (static_cast<double>(HeapInUse()) - static_cast<double>(held)) / kMore;
    EXPECT_LT(perFrame, 120.0) << "bytes held a frame";
    ASSERT_EQ(recorder.Finish(), 1);
    recorder.Release();
    EXPECT_EQ(CountFrames(path), kFirst + kMore);
}

TEST_F(FrameRecorderTest, FramesOfAnotherSizeAreRefused) {
    const std::string path = Path("sizes.mp4");
    FrameRecorder recorder;
    ASSERT_TRUE(Start(recorder, path, 32, 16));
    const OvTest::Rgba right = OvTest::PatternFrame(32, 16, 0);
    const OvTest::Rgba wrong = OvTest::PatternFrame(16, 32, 0);
    EXPECT_EQ(recorder.RecordFrame(right.data(), 32, 16, 0.0), 1);
    EXPECT_EQ(recorder.RecordFrame(wrong.data(), 16, 32, 0.04), -1);
    EXPECT_EQ(recorder.RecordFrame(right.data(), 0, 16, 0.08), -1);
    EXPECT_EQ(recorder.RecordFrame(nullptr, 32, 16, 0.12), -1);
    EXPECT_EQ(recorder.RecordFrame(right.data(), 32, 16, 0.16), 1);
    ASSERT_EQ(recorder.Finish(), 1);
    recorder.Release();
    EXPECT_EQ(CountFrames(path), 2);
}

TEST_F(FrameRecorderTest, AFailedHeaderWritesNoFrame) {
    const std::string path = Path("no-such-folder/out.mp4");
    FrameRecorder recorder;
    ASSERT_EQ(recorder.OpenOutput(path.c_str(), 16, 16), 0);
    ASSERT_EQ(recorder.OpenVideoEncoder(16, 16), 0);
    ::testing::internal::CaptureStdout();
    EXPECT_LT(recorder.WriteHeader(), 0);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Could not open '" + path + "'"), std::string::npos);
    EXPECT_FALSE(recorder.HeaderWritten());
    const OvTest::Rgba rgba = OvTest::PatternFrame(16, 16, 0);
    EXPECT_EQ(recorder.RecordFrame(rgba.data(), 16, 16, 0.0), -1);
    EXPECT_EQ(recorder.Finish(), 1);
    EXPECT_EQ(recorder.Release(), 1);
    EXPECT_FALSE(std::filesystem::exists(path));

    // Without an encoder there is no header either.
    FrameRecorder bare;
    ASSERT_EQ(bare.OpenOutput(Path("bare.mp4").c_str(), 16, 16), 0);
    EXPECT_EQ(bare.WriteHeader(), -1);
    EXPECT_EQ(bare.RecordFrame(rgba.data(), 16, 16, 0.0), -1);
}

TEST_F(FrameRecorderTest, FinishWithoutOpeningReportsIt) {
    FrameRecorder recorder;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(recorder.Finish(), -1);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Not initialized!\n"), std::string::npos);
    EXPECT_EQ(recorder.Release(), 1);
}

TEST_F(FrameRecorderTest, ReleaseAllowsANewRecording) {
    const std::string first = Path("first.mp4"), second = Path("second.mp4");
    FrameRecorder recorder;
    ASSERT_TRUE(Start(recorder, first, 32, 32));
    const OvTest::Rgba a = OvTest::PatternFrame(32, 32, 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(recorder.RecordFrame(a.data(), 32, 32, i * 0.04), 1);
    ASSERT_EQ(recorder.Finish(), 1);
    EXPECT_EQ(recorder.Finish(), 1);  // a second finish writes nothing more
    recorder.Release();

    // The tick starts again: time 0 is accepted in the new file.
    ASSERT_TRUE(Start(recorder, second, 48, 16));
    const OvTest::Rgba b = OvTest::PatternFrame(48, 16, 0);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(recorder.RecordFrame(b.data(), 48, 16, i * 0.04), 1);
    ASSERT_EQ(recorder.Finish(), 1);
    recorder.Release();
    EXPECT_EQ(CountFrames(first), 3);
    EXPECT_EQ(CountFrames(second), 4);
}

TEST_F(FrameRecorderTest, ASingleFrameRecordingReadsBack) {
    const std::string path = Path("single.mp4");
    ASSERT_TRUE(OvTest::RecordClip(path, 16, 16, 1, 25));
    EXPECT_EQ(CountFrames(path), 1);
}

TEST_F(FrameRecorderTest, DestroyingARecordingRecorderCompletesTheFile) {
    const std::string path = Path("destroyed.mp4");
    {
        FrameRecorder recorder;
        ASSERT_TRUE(Start(recorder, path, 16, 16));
        const OvTest::Rgba rgba = OvTest::PatternFrame(16, 16, 0);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(recorder.RecordFrame(rgba.data(), 16, 16, i * 0.04), 1);
    }
    EXPECT_EQ(CountFrames(path), 3);
}

}  // namespace
}  // namespace Orvix
