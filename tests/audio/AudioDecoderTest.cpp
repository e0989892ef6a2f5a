// Decoding sound files to the device format: sample counts and content, tempo, looping,
// pausing, bad input, and that the decode thread always ends.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AudioLogCapture.h"
#include "AudioTestFiles.h"
#include "audio/AudioDecoder.h"
#include "audio/AudioTempoFilter.h"
#include "support/TimeBounds.h"

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace {

using Orvix::Test::AudioLogCapture;
using Orvix::Test::SineParams;
using SOLVANE::AudioDecoder;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Pulls everything the decoder delivers until it is drained (or `limitBytes`).
std::vector<uint8_t> PullAll(AudioDecoder& decoder, size_t limitBytes = 64u << 20, int request = 4096) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(static_cast<size_t>(request));
    const auto start = Clock::now();
    // The deadline keeps a decoder that neither delivers nor finishes from hanging the test.
    // Callers have to call Resume first: a paused decoder answers 0 while its thread still runs,
    // so this loop would spin until kPatience is over.
    while (out.size() < limitBytes && Clock::now() - start < Orvix::Test::kPatience) {
        const int n = decoder.ReadSamples(request, buffer.data());
        if (n > 0) {
            // A read may come back short, so just the n bytes filled are taken. Zero alone does
            // not mean the end: a slow source can leave a request empty, and the loop asks again
            // until the decoder reports itself finished or its thread has stopped.
            out.insert(out.end(), buffer.begin(), buffer.begin() + n);
        } else if (decoder.IsFinished() || !decoder.IsThreadRunning()) {
            break;
        }
    }
    // The last read can run past the limit. With 4096-byte requests and a limit of 220500, 54 full
    // reads give 221184 bytes and the last 684 are cut off here. They are gone from the decoder
    // too, so a later pull starts after them.
    if (out.size() > limitBytes) out.resize(limitBytes);
    return out;
}

std::string PathFor(const std::string& name) { return Orvix::Test::AudioTestDir() + "/" + name; }

// One row of the codec table: the sine to write, the device format to ask for and how closely the
// result must match. Set exact just for a lossless mono row whose rate stays the same, since that
// check compares sample i of the output with sample i of the source.
struct CodecCase {
    const char* name;
    const char* encoder;  // nullptr: hand-written WAV
    SineParams params;
    int outRate;
    int outChannels;
    int countTolerance;  // frames, per channel
    bool exact;          // sample values equal the written ones
};

TEST(AudioDecoderTest, DecodesEachCodecToTheDeviceFormat) {
    SineParams mono;
    mono.samples = 44100;
    SineParams stereo22k;
    stereo22k.sampleRate = 22050;
    stereo22k.channels = 2;
    stereo22k.samples = 22050;
    SineParams stereo;
    stereo.channels = 2;
    stereo.samples = 44100;
    SineParams mono48k;
    mono48k.sampleRate = 48000;
    mono48k.samples = 48000;
    mono48k.frequencyHz = 1000.0;
    // Lossless rows at the device rate allow no difference in length. The resampled WAV gets 64
    // frames of slack, and the MP3 rows get 1152, the samples of one MP3 frame, because the
    // encoder adds delay and padding.
    const CodecCase cases[] = {
        {"sine.wav", nullptr, mono, 44100, 1, 0, true},
        {"sine22k.wav", nullptr, stereo22k, 44100, 1, 64, false},
        {"sine.flac", "flac", mono, 44100, 1, 0, true},
        {"sine.mp3", "libmp3lame", mono, 44100, 1, 1152, false},
        {"sine.ogg", "libvorbis", stereo, 44100, 2, 1024, false},
        {"sine48k.mp3", "libmp3lame", mono48k, 44100, 1, 1152, false},
    };
    for (const CodecCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathFor(c.name);
        if (c.encoder) {
            // A missing encoder fails the test but not the remaining rows; an ASSERT here would
            // end the loop and hide their results.
            if (!Orvix::Test::EncodeSine(path, c.encoder, c.params)) {
                ADD_FAILURE() << "encoder " << c.encoder << " is missing";
                continue;
            }
        } else {
            ASSERT_TRUE(Orvix::Test::WriteSineWav(path, c.params));
        }
        AudioDecoder decoder(path);
        // The output format is set before Open, because Open starts the decode thread.
        decoder.SetOutputFormat(c.outRate, c.outChannels);
        ASSERT_EQ(decoder.Open(false), 0);
        EXPECT_TRUE(decoder.IsThreadRunning());
        EXPECT_TRUE(decoder.IsPaused());
        // Open leaves the decoder paused, and a paused decoder delivers nothing, so without this
        // call PullAll would collect no samples.
        decoder.Resume();
        const std::vector<int16_t> samples = Orvix::Test::ToSamples(PullAll(decoder));
        // Resampling keeps the duration, so the frame count scales with the rates: 22050 frames at
        // 22050 Hz become 44100, and so do 48000 frames at 48000 Hz.
        const long expectedFrames = std::lround(static_cast<double>(c.params.samples) * c.outRate / c.params.sampleRate);
        const long frames = static_cast<long>(samples.size()) / c.outChannels;
        EXPECT_NEAR(frames, expectedFrames, c.countTolerance);
        for (int channel = 0; channel < c.outChannels; ++channel) {
            // Half a percent is tight enough to notice a skipped resampling: the 1000 Hz tone
            // written at 48000 Hz would come out at about 919 Hz if its samples were played
            // unchanged at 44100 Hz.
            EXPECT_NEAR(Orvix::Test::EstimateFrequency(samples, c.outChannels, channel, c.outRate),
                        c.params.frequencyHz, c.params.frequencyHz * 0.005);
        }
        // Amplitude: a sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2) of full scale.
        EXPECT_NEAR(Orvix::Test::Rms(samples, samples.size() / 4, samples.size() * 3 / 4),
                    c.params.amplitude * 32767.0 / std::sqrt(2.0), 600.0);
        if (c.exact) {
            ASSERT_EQ(samples.size(), static_cast<size_t>(c.params.samples));
            int mismatches = 0;
            // Mismatches are counted and checked once, so a shift by one sample gives a single
            // failure and not tens of thousands.
            for (int i = 0; i < c.params.samples; ++i) mismatches += samples[static_cast<size_t>(i)] != Orvix::Test::SineSample(c.params, i);
            EXPECT_EQ(mismatches, 0);
        }
        // Drained: further requests give nothing.
        uint8_t buffer[256];
        EXPECT_EQ(decoder.ReadSamples(256, buffer), 0);
    }
}

// In these rows a factor from 0.5 to 2.0, both ends included, takes one stage. Factors beyond
// that, down to 0.25 and up to 4.0, are split into two equal stages of the square root, written
// with two decimals: 3.0 gives 1.732, hence "1.73" twice.
TEST(AudioTempoFilterTest, ChoosesOneOrTwoTempoStages) {
    struct Case {
        double tempo;
        std::vector<std::string> arguments;
        bool graph;
    } cases[] = {
        {1.5, {"tempo=1.5"}, true},
        {0.5, {"tempo=0.5"}, true},
        {2.0, {"tempo=2.0"}, true},
        {3.0, {"tempo=1.73", "tempo=1.73"}, true},
        {0.25, {"tempo=0.50", "tempo=0.50"}, true},
        {4.0, {"tempo=2.00", "tempo=2.00"}, true},
        {1.0, {}, false},
        {4.5, {}, false},
        {0.2, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tempo);
        SOLVANE::AudioTempoFilter filter;
        // Init succeeds even when no graph is built, as for 1.0 or for factors outside the range
        // such as 4.5 and 0.2. Callers have to ask HasGraph to learn whether there is a filter.
        ASSERT_TRUE(filter.Init(2, 44100, AV_SAMPLE_FMT_S16, c.tempo, 1024));
        EXPECT_EQ(filter.HasGraph(), c.graph);
        EXPECT_EQ(filter.TempoArguments(), c.arguments);
    }
}

TEST(AudioDecoderTest, TempoChangesTheDurationByTheFactorAndKeepsThePitch) {
    SineParams params;
    params.samples = 2 * 44100;
    params.frequencyHz = 500.0;
    const std::string path = PathFor("tempo.wav");
    ASSERT_TRUE(Orvix::Test::WriteSineWav(path, params));
    // 3.0 runs as two stages of "tempo=1.73": the real factor is 1.73 squared.
    const struct {
        double tempo;
        double factor;
    } cases[] = {{0.5, 0.5}, {1.5, 1.5}, {2.0, 2.0}, {3.0, 1.73 * 1.73}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tempo);
        AudioDecoder decoder(path);
        decoder.SetOutputFormat(44100, 1);
        decoder.SetTempo(c.tempo);
        ASSERT_EQ(decoder.Open(false), 0);
        decoder.Resume();
        const auto samples = Orvix::Test::ToSamples(PullAll(decoder));
        // A faster tempo leaves fewer samples: 88200 at factor 2.0 become 44100, and at 0.5 they
        // become 176400. The tolerance is two percent plus 1024 samples for what the filter holds
        // back or adds at the ends.
        const double expected = params.samples / c.factor;
        EXPECT_NEAR(static_cast<double>(samples.size()), expected, expected * 0.02 + 1024);
        // The pitch check tells a tempo filter from plain faster playback, which at 2.0 would turn
        // the 500 Hz tone into 1000 Hz.
        EXPECT_NEAR(Orvix::Test::EstimateFrequency(samples, 1, 0, 44100), params.frequencyHz, 5.0);
    }
}

TEST(AudioDecoderTest, LoopRestartsWithoutAGap) {
    SineParams params;
    params.samples = 4410;  // 0.1 s: the one-second ring holds ten passes
    params.frequencyHz = 441.0;
    const std::string path = PathFor("loop.wav");
    ASSERT_TRUE(Orvix::Test::WriteSineWav(path, params));
    AudioDecoder decoder(path);
    decoder.SetOutputFormat(44100, 1);
    ASSERT_EQ(decoder.Open(true), 0);
    EXPECT_TRUE(decoder.IsLooping());
    decoder.Resume();
    // 25 passes are 110250 samples, or 2.5 seconds, more than the ring can hold at once. The
    // thread therefore has to go on restarting the file while the reader drains the ring.
    const size_t wanted = static_cast<size_t>(params.samples) * 25;
    const auto samples = Orvix::Test::ToSamples(PullAll(decoder, wanted * 2));
    ASSERT_EQ(samples.size(), wanted);
    int mismatches = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        // The expected sample starts over at every multiple of 4410. One pass holds 44.1 periods
        // of the tone, so the join falls inside a wave, and a sample lost or added at a restart
        // would put everything after it out of step.
        mismatches += samples[i] != Orvix::Test::SineSample(params, static_cast<int>(i % static_cast<size_t>(params.samples)));
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_FALSE(decoder.IsFinished());
    // Turning the loop off lets the sound end after the current pass.
    decoder.SetLoop(false);
    const auto rest = PullAll(decoder);
    // What the ring already holds may still come, one second or 88200 bytes, and after it one more
    // pass of 8820 bytes.
    EXPECT_LE(rest.size(), static_cast<size_t>(44100 * 2 + params.samples * 2));
    EXPECT_TRUE(decoder.IsFinished());
}

TEST(AudioDecoderTest, LoopedCompressedSoundKeepsPlaying) {
    SineParams params;
    params.samples = 11025;
    const std::string path = PathFor("loop.ogg");
    ASSERT_TRUE(Orvix::Test::EncodeSine(path, "libvorbis", params));
    AudioDecoder decoder(path);
    decoder.SetOutputFormat(44100, 1);
    ASSERT_EQ(decoder.Open(true), 0);
    decoder.Resume();
    // Six passes of a quarter second are 1.5 seconds, again longer than the ring. The codec is
    // lossy, so the samples are not compared one by one; the amount and the pitch show that the
    // restarts work.
    const size_t wanted = static_cast<size_t>(params.samples) * 2 * 6;
    const auto samples = Orvix::Test::ToSamples(PullAll(decoder, wanted));
    ASSERT_EQ(samples.size() * 2, wanted);
    EXPECT_NEAR(Orvix::Test::EstimateFrequency(samples, 1, 0, 44100), params.frequencyHz, 3.0);
}

TEST(AudioDecoderTest, PauseSilencesAndResumeContinuesWhereTheRingStood) {
    SineParams params;
    params.samples = 44100;
    const std::string path = PathFor("pause.wav");
    ASSERT_TRUE(Orvix::Test::WriteSineWav(path, params));
    AudioDecoder decoder(path);
    decoder.SetOutputFormat(44100, 1);
    ASSERT_EQ(decoder.Open(false), 0);
    std::vector<uint8_t> buffer(2000);
    EXPECT_EQ(decoder.ReadSamples(2000, buffer.data()), 0) << "paused after Open";
    decoder.Resume();
    ASSERT_EQ(decoder.ReadSamples(2000, buffer.data()), 2000);
    decoder.Pause();
    EXPECT_EQ(decoder.ReadSamples(2000, buffer.data()), 0);
    decoder.Resume();
    ASSERT_EQ(decoder.ReadSamples(2000, buffer.data()), 2000);
    const auto samples = Orvix::Test::ToSamples(buffer);
    // The second full read has to begin at sample 1000, right after the 2000 bytes of the first.
    // The read made during the pause must therefore neither consume nor drop what was in the ring.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(samples[static_cast<size_t>(i)], Orvix::Test::SineSample(params, 1000 + i));
}

TEST(AudioDecoderTest, VolumeScalesTheDeliveredSamples) {
    SineParams params;
    params.samples = 4410;
    const std::string path = PathFor("volume.wav");
    ASSERT_TRUE(Orvix::Test::WriteSineWav(path, params));
    AudioDecoder decoder(path);
    decoder.SetOutputFormat(44100, 1);
    decoder.SetVolume(0.5f);
    ASSERT_EQ(decoder.Open(false), 0);
    decoder.Resume();
    const auto samples = Orvix::Test::ToSamples(PullAll(decoder));
    ASSERT_EQ(samples.size(), static_cast<size_t>(params.samples));
    for (int i = 0; i < params.samples; ++i) {
        // The cast cuts the fraction off toward zero, so 101 becomes 50 and -101 becomes -50. A
        // decoder that rounded instead would fail here on odd samples.
        ASSERT_EQ(samples[static_cast<size_t>(i)], static_cast<int16_t>(Orvix::Test::SineSample(params, i) * 0.5f)) << i;
    }
}

TEST(AudioDecoderTest, BadFilesAreReportedByNameAndNeverBlock) {
    const std::string dir = Orvix::Test::AudioTestDir();
    ASSERT_TRUE(Orvix::Test::WriteBytes(dir + "/empty.wav", ""));
    std::string noise(3000, '\0');
    // A fixed seed gives the same noise on each run with the same C library, so a failure can be
    // repeated.
    std::srand(7);
    for (char& c : noise) c = static_cast<char>(std::rand() & 0xff);
    ASSERT_TRUE(Orvix::Test::WriteBytes(dir + "/noise.mp3", noise));
    ASSERT_TRUE(Orvix::Test::WriteBytes(dir + "/text.ogg", "this is not a sound file\n"));
    // A WAV header that promises data the file does not hold.
    SineParams params;
    params.samples = 1000;
    ASSERT_TRUE(Orvix::Test::WriteSineWav(dir + "/cut.wav", params));
    {
        // The first 44 bytes are the WAV header, which still announces 1000 samples although none
        // follow.
        std::string cut(44, '\0');
        FILE* f = std::fopen((dir + "/cut.wav").c_str(), "rb");
        ASSERT_TRUE(f);
        ASSERT_EQ(std::fread(&cut[0], 1, 44, f), 44u);
        std::fclose(f);
        ASSERT_TRUE(Orvix::Test::WriteBytes(dir + "/header-only.wav", cut));
    }
    // Looping is tried as well because a file that yields no samples reaches its end at once, and
    // restarting it over and over would keep the thread busy without end.
    const struct {
        const char* name;
        bool loop;
    } cases[] = {
        {"missing.wav", false}, {"empty.wav", true},       {"noise.mp3", false},
        {"noise.mp3", true},    {"text.ogg", false},       {"header-only.wav", true},
        {"header-only.wav", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.loop ? " looped" : ""));
        const std::string path = dir + "/" + c.name;
        AudioLogCapture log;
        const auto start = Clock::now();
        {
            AudioDecoder decoder(path);
            decoder.SetOutputFormat(44100, 1);
            // The result is not asserted, since a bad file may be refused by Open or found out
            // later while decoding. Either way an error naming the path has to be logged, and
            // after a refusal no thread may be left.
            const int result = decoder.Open(c.loop);
            decoder.Resume();
            const auto pulled = PullAll(decoder, 1 << 20);
            EXPECT_LE(pulled.size(), 4096u) << "garbage became sound";
            if (result < 0) {
                EXPECT_FALSE(decoder.IsThreadRunning());
            }
            EXPECT_TRUE(log.HasError(path)) << log.Dump();
        }
        // The time is taken after the inner block, so it includes the destructor and with it the
        // end of the decode thread.
        if (Orvix::Test::kTimeBoundsChecked) {
            EXPECT_LT(SecondsSince(start), 5.0);
        }
    }
}

TEST(AudioDecoderTest, DamagedMiddleStillPlaysAndEnds) {
    SineParams params;
    params.samples = 2 * 44100;
    const std::string path = PathFor("damaged.mp3");
    ASSERT_TRUE(Orvix::Test::EncodeSine(path, "libmp3lame", params));
    std::string bytes;
    {
        FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_TRUE(f);
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<char>(c));
        std::fclose(f);
    }
    std::srand(11);
    // The bytes from one third to one half of the file are overwritten, a sixth of the whole. The
    // start stays intact, so the file is still recognised and opened.
    for (size_t i = bytes.size() / 3; i < bytes.size() / 2; ++i) bytes[i] = static_cast<char>(std::rand() & 0xff);
    ASSERT_TRUE(Orvix::Test::WriteBytes(path, bytes));
    for (bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "looped" : "once");
        AudioDecoder decoder(path);
        decoder.SetOutputFormat(44100, 1);
        ASSERT_EQ(decoder.Open(loop), 0);
        decoder.Resume();
        // The limit of three passes is what ends the looped run, which would otherwise go on. The
        // single run is shorter than that and stops by draining, which the IsFinished check below
        // relies on.
        const auto samples = Orvix::Test::ToSamples(PullAll(decoder, static_cast<size_t>(params.samples) * 2 * 3));
        // The undamaged thirds at least come through.
        EXPECT_GT(samples.size(), static_cast<size_t>(params.samples) / 2);
        if (!loop) {
            EXPECT_TRUE(decoder.IsFinished());
        }
        // The first 20000 samples are about 0.45 seconds, ahead of the damage, which begins near
        // 0.67 seconds of the two.
        EXPECT_NEAR(Orvix::Test::EstimateFrequency(std::vector<int16_t>(samples.begin(), samples.begin() + 20000), 1, 0, 44100),
                    params.frequencyHz, 3.0);
    }
}

TEST(AudioDecoderTest, FileWithoutAudioOpensSilentWithoutAThread) {
    // A Matroska file whose only stream is an attachment-free subtitle is awkward to make;
    // a FLAC-less picture file is not: FFmpeg reads a PNG as a one-frame video.
    const std::string path = PathFor("picture.png");
    static const unsigned char kPng[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4,
        0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0,
        0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99, 0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45,
        0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    ASSERT_TRUE(Orvix::Test::WriteBytes(path, std::string(reinterpret_cast<const char*>(kPng), sizeof(kPng))));
    AudioLogCapture log;
    AudioDecoder decoder(path);
    decoder.SetOutputFormat(44100, 1);
    // A readable file without sound is not an error to the caller: Open returns 0, no thread is
    // started and reads stay empty even after Resume. The log is where the lack of audio shows.
    EXPECT_EQ(decoder.Open(false), 0);
    EXPECT_FALSE(decoder.IsThreadRunning());
    decoder.Resume();
    uint8_t buffer[512];
    EXPECT_EQ(decoder.ReadSamples(512, buffer), 0);
    EXPECT_TRUE(log.HasError(path)) << log.Dump();
}

TEST(AudioDecoderTest, ThreadEndsOnStopResetAndDestructionWhileTheRingIsFull) {
    SineParams params;
    params.samples = 5 * 44100;  // more than the ring holds: the thread waits for room
    const std::string path = PathFor("long.wav");
    ASSERT_TRUE(Orvix::Test::WriteSineWav(path, params));
    const auto start = Clock::now();
    // Each round ends the thread in its own way: by StopThread, by Reset of a looping decoder, and
    // by the destructor alone.
    for (int round = 0; round < 3; ++round) {
        auto decoder = std::make_unique<AudioDecoder>(path);
        decoder->SetOutputFormat(44100, 1);
        ASSERT_EQ(decoder->Open(round == 1), 0);
        // The decoder is still paused, so nothing drains the ring. The short sleep gives the
        // thread time to fill it and start waiting for room, which is the state it has to be woken
        // from.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (round == 0) {
            decoder->StopThread();
            EXPECT_FALSE(decoder->IsThreadRunning());
            decoder->Close();
        } else if (round == 1) {
            decoder->Reset();
            EXPECT_TRUE(decoder->IsPaused());
            EXPECT_FALSE(decoder->IsThreadRunning());
            // Opens again after a reset.
            ASSERT_EQ(decoder->Open(false), 0);
            decoder->Resume();
            std::vector<uint8_t> buffer(1000);
            EXPECT_EQ(decoder->ReadSamples(1000, buffer.data()), 1000);
        }
        decoder.reset();
    }
    // The sleeps take about 0.09 seconds of this, so a stop that had to sit out a long wait would
    // show.
    if (Orvix::Test::kTimeBoundsChecked) {
        EXPECT_LT(SecondsSince(start), 3.0);
    }
}

// A WAV arriving through a pipe: the decoder has what was written so far and waits for
// more, like a slow source.
class PipeSource {
public:
    explicit PipeSource(const std::string& path, const SineParams& params) : mPath(path) {
        ::unlink(path.c_str());
        // A file left under this name by an earlier run would make mkfifo fail, hence the unlink
        // before it. The constructor cannot assert, so the outcome is kept for ok().
        mOk = ::mkfifo(path.c_str(), 0600) == 0;
        // Build the whole file in memory; the test hands it out piece by piece.
        const std::string full = path + ".full";
        Orvix::Test::WriteSineWav(full, params);
        FILE* f = std::fopen(full.c_str(), "rb");
        if (f) {
            int c;
            while ((c = std::fgetc(f)) != EOF) mBytes.push_back(static_cast<char>(c));
            std::fclose(f);
        }
    }
    ~PipeSource() {
        // This joins the opening thread, which returns from open once a reader has opened the
        // pipe. A test that calls OpenWriterAsync therefore has to open the decoder too, or
        // destruction blocks.
        CloseWriter();
        ::unlink(mPath.c_str());
    }
    bool ok() const { return mOk && !mBytes.empty(); }
    // Opening the read end blocks until a writer exists: open the writer from a thread.
    void OpenWriterAsync() {
        // The descriptor is written on this thread without a lock. JoinWriter has to come before
        // its first use, so that the value is set and visible to the thread that sends.
        mOpener = std::thread([this] { mFd = ::open(mPath.c_str(), O_WRONLY); });
    }
    void JoinWriter() {
        if (mOpener.joinable()) mOpener.join();
    }
    void Send(size_t bytes) {
        // The request is clipped to what is left, so SendRest can simply ask for the whole size.
        const size_t n = std::min(bytes, mBytes.size() - mSent);
        size_t done = 0;
        while (done < n) {
            // A write blocks while the pipe is full and may take just part of the data, so the
            // loop goes on from where it stopped. On an error it gives up, and mSent counts the
            // bytes that really went out.
            const ssize_t w = ::write(mFd, mBytes.data() + mSent + done, n - done);
            if (w <= 0) break;
            done += static_cast<size_t>(w);
        }
        mSent += done;
    }
    void SendRest() { Send(mBytes.size()); }
    void CloseWriter() {
        JoinWriter();
        // Closing the write end is what gives the decoder its end of file. The descriptor is then
        // reset to -1, so the destructor can call this again after the test has done so.
        if (mFd >= 0) ::close(mFd);
        mFd = -1;
    }

private:
    std::string mPath;
    bool mOk = false;
    std::string mBytes;
    size_t mSent = 0;
    int mFd = -1;
    std::thread mOpener;
};

TEST(AudioDecoderPipeTest, APauseEndsAWaitingRequestWithOnlyTheBytesFilled) {
    SineParams params;
    params.samples = 10 * 44100;
    PipeSource pipe(PathFor("slow.wav"), params);
    ASSERT_TRUE(pipe.ok());
    AudioDecoder decoder(PathFor("slow.wav"));
    decoder.SetOutputFormat(44100, 1);
    pipe.OpenWriterAsync();
    // The feeder has to run beside Open, which reads from the pipe while probing the stream;
    // sending first on the main thread would block with nobody reading.
    std::thread feeder([&] {
        pipe.JoinWriter();
        pipe.Send(44 + 500000);  // the stream probe reads a few hundred kilobytes ahead
    });
    ASSERT_EQ(decoder.Open(false), 0);
    decoder.Resume();

    // 700000 bytes asked, 500000 come: the request waits until the pause.
    std::vector<uint8_t> buffer(700000, 0xEE);
    // Joining the feeder first makes sure that everything sent is in the pipe or already read. The
    // 150 milliseconds after it let the request use that up and settle into waiting before the
    // pause comes.
    std::thread pauser([&] {
        feeder.join();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        decoder.Pause();
    });
    const auto start = Clock::now();
    const int got = decoder.ReadSamples(700000, buffer.data());
    const double waited = SecondsSince(start);
    pauser.join();
    EXPECT_GE(waited, 0.1);
    // Everything the demuxer could hand out (it keeps back a partial packet), not the
    // whole request.
    EXPECT_GT(got, 450000);
    EXPECT_LE(got, 500000) << "only the filled bytes count";
    const auto samples = Orvix::Test::ToSamples(std::vector<uint8_t>(buffer.begin(), buffer.begin() + got));
    // Comparing from sample 0 shows that the returned bytes are one unbroken run, although the
    // request is far larger than the ring and had to be filled in pieces.
    for (size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(samples[i], Orvix::Test::SineSample(params, static_cast<int>(i)));

    // Without a pause the wait is bounded.
    decoder.Resume();
    const auto again = Clock::now();
    // This read may time out empty or bring a few bytes held back before. They are consumed either
    // way, so the total below has to count them.
    const int more = decoder.ReadSamples(700000, buffer.data());
    EXPECT_GE(more, 0);
    if (Orvix::Test::kTimeBoundsChecked) {
        EXPECT_LT(SecondsSince(again), AudioDecoder::kReadWaitLimitMs / 1000.0 + 1.0);
    }

    // The rest arrives and the sound ends with every sample delivered once.
    std::thread rester([&] {
        // The remainder is sent from a second thread because it can exceed what the pipe holds:
        // the writes go through as PullAll drains the decoder.
        pipe.SendRest();
        pipe.CloseWriter();
    });
    const auto rest = PullAll(decoder);
    rester.join();
    // The sum must be exactly 882000 bytes, so neither the paused request nor the timed-out one
    // may lose or repeat a sample.
    EXPECT_EQ(static_cast<size_t>(got + more) + rest.size(), static_cast<size_t>(params.samples) * 2);
    EXPECT_TRUE(decoder.IsFinished());
}

TEST(AudioDecoderTest, FirstRequestWaitsForTheStartingThread) {
    SineParams params;
    params.samples = 44100;
    const std::string path = PathFor("wait.wav");
    ASSERT_TRUE(Orvix::Test::WriteSineWav(path, params));
    AudioDecoder decoder(path);
    decoder.SetOutputFormat(44100, 1);
    ASSERT_EQ(decoder.Open(false), 0);
    decoder.Resume();
    // A request right after Open waits for the thread and comes back complete.
    std::vector<uint8_t> buffer(4096);
    EXPECT_EQ(decoder.ReadSamples(4096, buffer.data()), 4096);
    // 4096 bytes are 2048 samples, so index 2047 is the last one and shows that the buffer was
    // filled to its end.
    EXPECT_EQ(Orvix::Test::ToSamples(buffer)[2047], Orvix::Test::SineSample(params, 2047));
}

}  // namespace
