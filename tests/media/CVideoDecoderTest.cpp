// The video-file decoder against clips written by FFmpeg's encoders and by our recorder, the
// fetched real clip, and broken inputs.
#include "media/CVideoDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

extern "C" {
#include <libavutil/log.h>
}

#include "ClipTiming.h"
#include "TestClips.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace OvTest = ::Orvix::Test;
namespace {

using OvTest::ClipParams;
using OvTest::LogCapture;

// The path hangs on the OV_SOURCE_ROOT macro from the build, so it does not depend on the working
// directory. Only RealClipDecodesCompletely reads it, and that test skips when the file is absent.
const std::string kRealClip = std::string(OV_SOURCE_ROOT) + "/media/examples/media/cap13_edit2.mp4";

// SetUp runs before each test body and asks for a directory named after the running test, so two
// tests can use the same file name without overwriting each other's clips.
class CVideoDecoderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // FFmpeg's log level is global to the process, so it stays quiet for tests that run later
        // as well.
        av_log_set_level(AV_LOG_QUIET);
        mDir = OvTest::OutputDir(std::string("media_decoder/") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    std::string Path(const std::string& name) const { return mDir + "/" + name; }
    std::string mDir;
};

// Reads every frame; returns the times, checks each frame pointer and size on the way.
std::vector<double> ReadAll(CVideoDecoder& decoder, int limit = 100000) {
    std::vector<double> times;
    // The limit counts delivered frames. A stream that never reports its end would otherwise keep
    // this loop running, which matters for the damaged files read with a limit of 50.
    while (static_cast<int>(times.size()) < limit) {
        if (!decoder.ReadFrame()) break;
        // FrameTime belongs to the frame ReadFrame has just delivered, so it has to be asked
        // before the next read.
        times.push_back(decoder.FrameTime());
    }
    return times;
}

// One clip to make and what the decoder must report for it. make writes the clip to the path it is
// given and returns false on failure; the size, frame count and rate below must repeat the values
// used inside make.
struct FormatCase {
    const char* name;
    std::function<bool(const std::string&)> make;
    const char* file;
    int width, height, frames, fps;
};

TEST_F(CVideoDecoderTest, DecodesEachFormatToItsFrameCountSizeAndTimes) {
    const FormatCase cases[] = {
        {"H.264 in MP4 (our recorder)",
         [](const std::string& p) { return OvTest::RecordClip(p, 64, 48, 12, 25); }, "h264.mp4", 64, 48, 12, 25},
        {"MJPEG in AVI, odd size",
         [](const std::string& p) {
             ClipParams s;
             // With 47x33 both sides are odd, so the 4:2:0 chroma planes round up to 24x17 and the
             // last column and row have chroma samples of their own. Code that halves the size by
             // rounding down would lose them.
             s.path = p; s.encoder = "mjpeg"; s.pixelFormat = "yuvj420p"; s.width = 47; s.height = 33;
             s.frames = 9; s.fps = 25;
             return OvTest::WriteClip(s);
         },
         "mjpeg.avi", 47, 33, 9, 25},
        {"VP8 in WebM",
         [](const std::string& p) {
             ClipParams s;
             s.path = p; s.encoder = "libvpx"; s.pixelFormat = "yuv420p"; s.width = 80; s.height = 48;
             s.frames = 11; s.fps = 20;
             return OvTest::WriteClip(s);
         },
         "vp8.webm", 80, 48, 11, 20},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.file);
        ASSERT_TRUE(c.make(path));
        CVideoDecoder decoder;
        ASSERT_EQ(decoder.Open(path.c_str()), 0);
        EXPECT_EQ(decoder.OutputWidth(), c.width);
        EXPECT_EQ(decoder.OutputHeight(), c.height);
        EXPECT_EQ(decoder.Rotation(), 0);
        const std::vector<double> times = ReadAll(decoder);
        ASSERT_EQ(static_cast<int>(times.size()), c.frames);
        // Frame i is due at i / fps: at 25 fps frame 3 comes at 0.12 s, at 20 fps at 0.15 s.
        for (int i = 0; i < c.frames; ++i) EXPECT_NEAR(times[i], double(i) / c.fps, 1e-3) << "frame " << i;
        // This is asked after the end was reached, so the interval of the last frame must outlive
        // the null result of ReadFrame.
        EXPECT_NEAR(decoder.FrameInterval(), 1.0 / c.fps, 1e-3);
        // The end stays the end until a rewind.
        EXPECT_EQ(decoder.ReadFrame(), nullptr);
    }
}

TEST_F(CVideoDecoderTest, DecodedPixelsMatchTheEncodedPattern) {
    const std::string path = Path("pattern.avi");
    ClipParams s;
    s.path = path; s.encoder = "mjpeg"; s.pixelFormat = "yuvj420p"; s.width = 64; s.height = 48; s.frames = 3;
    ASSERT_TRUE(OvTest::WriteClip(s));
    CVideoDecoder decoder;
    ASSERT_EQ(decoder.Open(path.c_str()), 0);
    for (int i = 0; i < 3; ++i) {
        const uint8_t* rgba = decoder.ReadFrame();
        ASSERT_NE(rgba, nullptr);
        const OvTest::Rgba expected = OvTest::PatternFrame(64, 48, i);
        // JPEG compression and the halved chroma change the pixels, so they are compared by PSNR.
        // With the usual 8-bit formula, 28 dB is a root mean square error of about 10 levels out
        // of 255.
        EXPECT_GT(OvTest::Psnr(rgba, expected.data(), 64, 48), 28.0) << "frame " << i;
        // The clip has no alpha channel, so the decoder has to fill in 255 itself. ASSERT stops at
        // the first wrong pixel instead of reporting up to 3072 of them.
        for (int p = 0; p < 64 * 48; ++p) ASSERT_EQ(rgba[p * 4 + 3], 255);
    }
}

TEST_F(CVideoDecoderTest, RotationFromTheDisplayMatrixTurnsThePictureUpright) {
    constexpr int kWidth = 64, kHeight = 32;
    struct Case { int rotation, outWidth, outHeight; };
    // Turns by 90 and 270 swap width and height. The stored picture is deliberately not square,
    // since a forgotten swap would not show in the size of a square one.
    const Case cases[] = {{0, 64, 32}, {90, 32, 64}, {180, 64, 32}, {270, 32, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        ClipParams s;
        s.path = Path("rotate" + std::to_string(c.rotation) + ".mp4");
        s.encoder = "libx264"; s.pixelFormat = "yuv420p"; s.width = kWidth; s.height = kHeight;
        s.frames = 2; s.rotation = c.rotation; s.quadrants = true;
        ASSERT_TRUE(OvTest::WriteClip(s));
        CVideoDecoder decoder;
        ASSERT_EQ(decoder.Open(s.path.c_str()), 0);
        EXPECT_EQ(decoder.Rotation(), c.rotation);
        ASSERT_EQ(decoder.OutputWidth(), c.outWidth);
        ASSERT_EQ(decoder.OutputHeight(), c.outHeight);
        const uint8_t* rgba = decoder.ReadFrame();
        ASSERT_NE(rgba, nullptr);
        // Sample the middle of each output quadrant and map it back to the stored picture:
        // a clockwise turn by 90 takes stored (x, y) to output (H - 1 - y, x).
        for (int qy = 0; qy < 2; ++qy) {
            for (int qx = 0; qx < 2; ++qx) {
                // Turned by 90 the output is 32x64, so the columns are 8 and 24 and the rows 16
                // and 48. The quadrant centres keep clear of the colour borders, where compression
                // and shared chroma mix neighbouring colours.
                const int ox = c.outWidth / 4 + qx * c.outWidth / 2;
                const int oy = c.outHeight / 4 + qy * c.outHeight / 2;
                int sx = ox, sy = oy;
                // This is the inverse of the turn described above. Output (8, 16) comes from
                // stored (16, 23), in the lower left quadrant, which a clockwise turn brings to
                // the upper left.
                if (c.rotation == 90) { sx = oy; sy = kHeight - 1 - ox; }
                if (c.rotation == 180) { sx = kWidth - 1 - ox; sy = kHeight - 1 - oy; }
                // Here output (8, 16) comes from stored (47, 8), in the upper right quadrant. If
                // the formulas for 90 and 270 were exchanged, the expected colours would be those
                // of the opposite corner.
                if (c.rotation == 270) { sx = kWidth - 1 - oy; sy = ox; }
                uint8_t expected[3];
                OvTest::QuadrantColour(kWidth, kHeight, sx, sy, expected);
                // Rows are packed without padding, so the stride is outWidth * 4 bytes, with the
                // width after the turn and not the stored one.
                const uint8_t* p = rgba + (size_t(oy) * c.outWidth + ox) * 4;
                for (int ch = 0; ch < 3; ++ch) {
                    EXPECT_NEAR(p[ch], expected[ch], 24) << "output (" << ox << ", " << oy << ") channel " << ch;
                }
            }
        }
    }
}

// The ffmpeg command line turns pictures upright by the same display matrix; both must agree.
TEST_F(CVideoDecoderTest, RotationAgreesWithTheFfmpegCommandLine) {
    // A missing ffmpeg fails this test instead of skipping it; the shell returns a nonzero status
    // when it cannot find the program.
    ASSERT_EQ(std::system("ffmpeg -version > /dev/null 2>&1"), 0) << "ffmpeg is missing (scripts/setup installs it)";
    for (int rotation : {90, 180, 270}) {
        SCOPED_TRACE(rotation);
        ClipParams s;
        s.path = Path("rotate" + std::to_string(rotation) + ".mp4");
        s.encoder = "libx264"; s.pixelFormat = "yuv420p"; s.width = 48; s.height = 32;
        s.frames = 1; s.rotation = rotation; s.quadrants = true;
        ASSERT_TRUE(OvTest::WriteClip(s));
        const std::string raw = s.path + ".rgba";
        // Raw video has no header, so the output file holds nothing but the RGBA bytes of one
        // frame. The single quotes keep a path with spaces in one piece.
        ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -i '" + s.path +
                               "' -frames:v 1 -f rawvideo -pix_fmt rgba '" + raw + "'").c_str()), 0);
        const std::vector<uint8_t> reference = OvTest::ReadBytes(raw);
        CVideoDecoder decoder;
        ASSERT_EQ(decoder.Open(s.path.c_str()), 0);
        const uint8_t* rgba = decoder.ReadFrame();
        ASSERT_NE(rgba, nullptr);
        // Psnr reads both buffers by the decoder's size, so the lengths must agree first: 32 * 48
        // * 4 = 6144 bytes. Swapping width and height leaves that number unchanged, so a wrong
        // turn shows only in the PSNR.
        ASSERT_EQ(reference.size(), size_t(decoder.OutputWidth()) * decoder.OutputHeight() * 4);
        EXPECT_GT(OvTest::Psnr(rgba, reference.data(), decoder.OutputWidth(), decoder.OutputHeight()), 30.0);
    }
}

TEST_F(CVideoDecoderTest, RewindRestartsAtTheFirstFrame) {
    const std::string path = Path("rewind.mp4");
    ASSERT_TRUE(OvTest::RecordClip(path, 32, 32, 6, 25));
    CVideoDecoder decoder;
    ASSERT_EQ(decoder.Open(path.c_str()), 0);
    const uint8_t* first = decoder.ReadFrame();
    ASSERT_NE(first, nullptr);
    // The pointer from ReadFrame leads into the decoder's own buffer, which later frames
    // overwrite, so the first picture is copied before reading on.
    const std::vector<uint8_t> firstCopy(first, first + 32 * 32 * 4);
    // One of the six frames has already been read.
    EXPECT_EQ(ReadAll(decoder).size(), 5u);

    EXPECT_GE(decoder.Rewind(), 0);
    // Rewind itself resets the time, before any new frame is read; the last frame stood at 5 / 25
    // = 0.2 s.
    EXPECT_EQ(decoder.FrameTime(), 0.0);
    const uint8_t* again = decoder.ReadFrame();
    ASSERT_NE(again, nullptr);
    // The same file decoded again must give identical bytes, so no tolerance is needed. A picture
    // still held in the codec from before the rewind would come out here instead.
    EXPECT_EQ(std::vector<uint8_t>(again, again + 32 * 32 * 4), firstCopy);
    EXPECT_NEAR(decoder.FrameTime(), 0.0, 1e-6);
    EXPECT_EQ(ReadAll(decoder).size(), 5u);

    // Rewinding in the middle works as well.
    EXPECT_GE(decoder.Rewind(), 0);
    ASSERT_NE(decoder.ReadFrame(), nullptr);
    ASSERT_NE(decoder.ReadFrame(), nullptr);
    EXPECT_GE(decoder.Rewind(), 0);
    const uint8_t* third = decoder.ReadFrame();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(third, third + 32 * 32 * 4), firstCopy);
}

// Every frame of a pass over the clip stands for one frame interval, the first included, and
// after each rewind again, also when the stamps start late (MPEG-TS, an MP4 that keeps them).
TEST_F(CVideoDecoderTest, EachFrameOfEachPassStandsForOneFrameIntervalWhereverTheStampsStart) {
    // start is the stamp expected on the first frame in seconds, and options go to the ffmpeg
    // command line unchanged.
    struct StampCase {
        const char* file;
        const char* options;
        int fps;
        double start;
    } const cases[] = {
        {"zero.mp4", "", 25, 0.0},
        {"late.ts", "-muxdelay 0 -muxpreload 0 -output_ts_offset 1.48", 25, 1.48},
        {"late_default.ts", "-bf 0", 20, 1.4},  // the MPEG-TS muxer's own delay
        {"kept.mp4", "-output_ts_offset 1.48", 25, 1.48},
    };
    constexpr int kFrames = 6;
    for (const StampCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Path(c.file);
        ASSERT_TRUE(OvTest::MakeFfmpegClip(path, 64, 48, kFrames, c.fps, c.options));
        CVideoDecoder decoder;
        ASSERT_EQ(decoder.Open(path.c_str()), 0);
        // The nominal interval must be known right after Open, before any frame has been read.
        EXPECT_NEAR(decoder.NominalInterval(), 1.0 / c.fps, 1e-9);
        for (int pass = 0; pass < 3; ++pass) {
            int frames = 0;
            while (decoder.ReadFrame() != nullptr) {
                // In late.ts the first frame is stamped 1.48 s, yet its interval must be 0.04 s
                // and not the distance from zero. After a rewind the stamps jump from 1.68 s back
                // to 1.48 s, and that step must not become an interval either.
                EXPECT_NEAR(decoder.FrameInterval(), 1.0 / c.fps, 1e-4) << "pass " << pass << " frame " << frames;
                EXPECT_NEAR(decoder.FrameTime(), c.start + double(frames) / c.fps, 1e-4) << "pass " << pass;
                ++frames;
            }
            EXPECT_EQ(frames, kFrames) << "pass " << pass;
            EXPECT_GE(decoder.Rewind(), 0);
        }
    }
}

// A frame handed over keeps its pixels where ReadFrame gave them while the decoder writes
// the next frames into the vector it got back (any size: here an empty one, then a small
// one); nothing is handed over before a frame, after the end or after Close.
TEST_F(CVideoDecoderTest, TakenFramesKeepTheirPixelsWhileTheNextOnesAreDecoded) {
    const std::string path = Path("take.mp4");
    ASSERT_TRUE(OvTest::RecordClip(path, 32, 32, 4, 25));
    CVideoDecoder reference, decoder;
    ASSERT_EQ(reference.Open(path.c_str()), 0);
    ASSERT_EQ(decoder.Open(path.c_str()), 0);
    std::vector<uint8_t> kept;
    EXPECT_FALSE(decoder.TakeFrame(&kept)) << "no frame read yet";
    std::vector<std::vector<uint8_t>> taken(4);
    // The second TakeFrame hands the decoder a vector of 7 bytes, into which the third picture
    // goes. The decoder must bring it to 4096 bytes before writing.
    taken[1].assign(7, 1);
    for (size_t i = 0; i < taken.size(); ++i) {
        const uint8_t* expected = reference.ReadFrame();
        const uint8_t* rgba = decoder.ReadFrame();
        ASSERT_NE(expected, nullptr);
        ASSERT_NE(rgba, nullptr);
        ASSERT_TRUE(decoder.TakeFrame(&taken[i]));
        // Equal addresses show that the buffer itself changes hands without a copy, so the pointer
        // from ReadFrame now leads into taken[i].
        EXPECT_EQ(taken[i].data(), rgba);
        ASSERT_EQ(taken[i].size(), 32u * 32u * 4u);
        // The reference decoder never gives a buffer away, so its pictures show what plain reading
        // yields.
        EXPECT_EQ(taken[i], std::vector<uint8_t>(expected, expected + 32 * 32 * 4)) << "frame " << i;
        EXPECT_FALSE(decoder.TakeFrame(&kept)) << "handed over twice";
    }
    // Neighbouring pictures must differ; otherwise two decoders that both repeat one frame would
    // pass the comparison above.
    for (size_t i = 1; i < taken.size(); ++i) EXPECT_NE(taken[i], taken[i - 1]) << "frames " << i - 1 << ", " << i;
    EXPECT_EQ(decoder.ReadFrame(), nullptr);
    EXPECT_FALSE(decoder.TakeFrame(&kept)) << "after the end";
    decoder.Close();
    EXPECT_FALSE(decoder.TakeFrame(&kept)) << "after Close";
}

TEST_F(CVideoDecoderTest, RefusesPictureFormatsOtherThanPlanar420) {
    // code is the result expected from Open. -3 covers other chroma layouts as well as RGB, while
    // -2 means no usable video stream and -1 a file that cannot be opened.
    struct Case { const char* file; const char* encoder; const char* pixelFormat; int code; };
    const Case cases[] = {
        {"yuv422.avi", "mjpeg", "yuvj422p", -3},
        {"yuv444.avi", "mjpeg", "yuvj444p", -3},
        {"rgb.mkv", "png", "rgb24", -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ClipParams s;
        s.path = Path(c.file); s.encoder = c.encoder; s.pixelFormat = c.pixelFormat; s.frames = 2;
        ASSERT_TRUE(OvTest::WriteClip(s));
        // The capture has to exist before Open, because the message is logged during that call.
        LogCapture log;
        CVideoDecoder decoder;
        EXPECT_EQ(decoder.Open(s.path.c_str()), c.code);
        EXPECT_TRUE(log.HasError({"Unsupported format(", s.path})) << log.Dump();
        EXPECT_EQ(decoder.ReadFrame(), nullptr);
    }
}

TEST_F(CVideoDecoderTest, AudioOnlyFileHasNoVideo) {
    const std::string path = Path("audio.wav");
    ASSERT_TRUE(OvTest::WriteWav(path, 8000));
    LogCapture log;
    CVideoDecoder decoder;
    EXPECT_EQ(decoder.Open(path.c_str()), -2);
    EXPECT_TRUE(log.HasError({"No exit video.", path})) << log.Dump();
    EXPECT_EQ(decoder.ReadFrame(), nullptr);
}

TEST_F(CVideoDecoderTest, UnreadableFilesFailWithTheFileNameAndNeverCrash) {
    const std::string good = Path("good.mp4");
    ASSERT_TRUE(OvTest::RecordClip(good, 32, 32, 8, 25));
    const std::vector<uint8_t> bytes = OvTest::ReadBytes(good);
    // The cuts below rely on this length: one takes the first 16 bytes, another drops the last
    // 100, and on a shorter file the iterators would leave the vector.
    ASSERT_GT(bytes.size(), 200u);

    std::vector<uint8_t> noise(4096);
    // The noise is computed from the index, so a failure can be repeated. Index 1 gives 2654435761
    // >> 13 = 324027, whose low byte is 187.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    std::vector<uint8_t> scrambled = bytes;  // header intact, coded pictures garbled
    for (size_t i = scrambled.size() / 2; i < scrambled.size(); i += 7) scrambled[i] ^= 0x5A;

    // mayOpen false demands that Open fails. True allows both outcomes, since it depends on what
    // the damage hit whether the file still opens.
    struct Case { const char* name; std::vector<uint8_t> content; bool mayOpen; };
    const Case cases[] = {
        {"empty.mp4", {}, false},
        {"noise.mp4", noise, false},
        {"head.mp4", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16), false},
        {"half.mp4", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2), true},
        {"cut.mp4", std::vector<uint8_t>(bytes.begin(), bytes.end() - 100), true},
        {"scrambled.mp4", scrambled, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Path(c.name);
        ASSERT_TRUE(OvTest::WriteBytes(path, c.content));
        LogCapture log;
        CVideoDecoder decoder;
        const int code = decoder.Open(path.c_str());
        if (code < 0) {
            // Noise may even pass for some container with an unusable stream (-2, -3); a cut
            // file whose stream never shows its picture format has no usable video (-2).
            EXPECT_TRUE(log.HasError({path})) << log.Dump();
        } else {
            EXPECT_TRUE(c.mayOpen);
            // Whatever can be decoded comes out; then the stream ends, and it loops.
            EXPECT_LE(ReadAll(decoder, 50).size(), 8u);
            decoder.Rewind();
            EXPECT_LE(ReadAll(decoder, 50).size(), 8u);
        }
    }

    LogCapture log;
    CVideoDecoder decoder;
    const std::string missing = Path("missing.mp4");
    EXPECT_EQ(decoder.Open(missing.c_str()), -1);
    EXPECT_TRUE(log.HasError({"Could not open", missing})) << log.Dump();
    // A null pointer and an empty name are refused with the same code as a missing file.
    EXPECT_EQ(decoder.Open(nullptr), -1);
    EXPECT_EQ(decoder.Open(""), -1);
}

TEST_F(CVideoDecoderTest, NothingOpenIsReportedNotDecoded) {
    LogCapture log;
    CVideoDecoder decoder;
    EXPECT_EQ(decoder.ReadFrame(), nullptr);
    EXPECT_TRUE(log.HasError({"No any video opened."}));
    EXPECT_EQ(decoder.Rewind(), -1);
    EXPECT_TRUE(log.HasError({"No any video."}));
    // Close with nothing open counts as success, unlike Rewind, so it can be called in any state.
    EXPECT_EQ(decoder.Close(), 0);
    EXPECT_FLOAT_EQ(decoder.FrameInterval(), 0.033f);
    EXPECT_EQ(decoder.OutputWidth(), 0);
}

TEST_F(CVideoDecoderTest, ReopeningReplacesThePreviousFile) {
    const std::string a = Path("a.mp4"), b = Path("b.mp4");
    ASSERT_TRUE(OvTest::RecordClip(a, 32, 32, 3, 25));
    ASSERT_TRUE(OvTest::RecordClip(b, 48, 16, 5, 25));
    CVideoDecoder decoder;
    ASSERT_EQ(decoder.Open(a.c_str()), 0);
    ASSERT_NE(decoder.ReadFrame(), nullptr);
    // The second Open comes without a Close and with frames of the first file still unread. Size
    // and frame count differ between the clips (32x32 with 3, 48x16 with 5), so anything left over
    // would show.
    ASSERT_EQ(decoder.Open(b.c_str()), 0);
    EXPECT_EQ(decoder.OutputWidth(), 48);
    EXPECT_EQ(decoder.OutputHeight(), 16);
    EXPECT_EQ(ReadAll(decoder).size(), 5u);
}

TEST_F(CVideoDecoderTest, RealClipDecodesCompletely) {
    if (!std::filesystem::exists(kRealClip)) {
        GTEST_SKIP() << kRealClip << " is missing; run scripts/fetch to download it";
    }
    CVideoDecoder decoder;
    ASSERT_EQ(decoder.Open(kRealClip.c_str()), 0);
    EXPECT_EQ(decoder.OutputWidth(), 400);
    EXPECT_EQ(decoder.OutputHeight(), 300);
    const std::vector<double> times = ReadAll(decoder);
    EXPECT_EQ(times.size(), 765u);
    // Only the distance between neighbours is checked, so the stamps may start anywhere. 765
    // frames of 0.04 s make 30.6 s.
    for (size_t i = 1; i < times.size(); ++i) ASSERT_NEAR(times[i] - times[i - 1], 0.04, 1e-3) << i;
    EXPECT_GE(decoder.Rewind(), 0);
    EXPECT_NE(decoder.ReadFrame(), nullptr);
    EXPECT_NEAR(decoder.FrameTime(), times.front(), 1e-6);
}

}  // namespace
}  // namespace Orvix
