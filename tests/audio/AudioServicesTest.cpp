// The sound service and the music manager on the dummy audio driver: play once or looped,
// pause, stop, background music, and requests from several threads while the device runs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "AudioLogCapture.h"
#include "AudioTestFiles.h"
#include "DummyAudio.h"
#include "audio/AudioMixing.h"
#include "audio/AudioMusicManagerService.h"
#include "audio/AudioServices.h"
#include "audio/AudioSoundService.h"
#include "support/TimeBounds.h"

namespace {

using Orvix::AudioMusicManagerService;
using Orvix::AudioSoundService;
using Orvix::Test::AudioLogCapture;
using Orvix::Test::SineParams;

std::string MakeSine(const std::string& name, double frequencyHz, int samples) {
    SineParams params;
    params.frequencyHz = frequencyHz;
    params.samples = samples;
    const std::string path = Orvix::Test::AudioTestDir() + "/" + name;
    EXPECT_TRUE(Orvix::Test::WriteSineWav(path, params));
    return path;
}

class AudioServicesTest : public testing::Test {
protected:
    void SetUp() override {
        Orvix::Test::UseDummyAudioDriver();
        mSound = std::make_shared<AudioSoundService>();
        mManager = std::make_shared<AudioMusicManagerService>(mSound);
        ASSERT_TRUE(mManager->AudioEnabled());
        ASSERT_TRUE(mSound->Player());
    }
    void TearDown() override {
        mManager.reset();
        mSound.reset();
    }

    // Stops the device so that the test alone pulls, then mixes `frames` frames.
    std::vector<int16_t> Pull(int frames) {
        mSound->PauseOutput();
        std::vector<int16_t> out;
        std::vector<uint8_t> stream(4096);
        while (static_cast<int>(out.size()) < frames) {
            mSound->Player()->Mix(stream.data(), static_cast<int>(stream.size()));
            const size_t old = out.size();
            out.resize(old + stream.size() / 2);
            std::memcpy(out.data() + old, stream.data(), stream.size());
        }
        out.resize(static_cast<size_t>(frames));
        return out;
    }

    std::shared_ptr<AudioSoundService> mSound;
    std::shared_ptr<AudioMusicManagerService> mManager;
};

TEST_F(AudioServicesTest, EffectPlaysOnceThenSilence) {
    const std::string path = MakeSine("once.wav", 441.0, 4410);
    mManager->PlayMusic(path, false);
    EXPECT_FALSE(mSound->Player()->IsPaused()) << "a request starts the device";
    const auto samples = Pull(44100);
    SineParams params;
    params.frequencyHz = 441.0;
    // The device thread may have taken the first buffers before the pause: find the
    // first sample the test received inside the sine and check the rest follows it.
    int last = -1;
    for (int i = 0; i < static_cast<int>(samples.size()); ++i) {
        if (samples[static_cast<size_t>(i)] != 0) last = i;
    }
    EXPECT_GT(last, 0);
    EXPECT_LE(last, 4410);
    EXPECT_NEAR(Orvix::Test::Rms(samples, 0, 2000), 0.5 * 32767 / std::sqrt(2.0), 800);
    EXPECT_EQ(Orvix::Test::Rms(samples, 8820, samples.size()), 0.0);
    EXPECT_TRUE(mManager->EffectMusic()->Decoder()->IsFinished());
}

TEST_F(AudioServicesTest, LoopedEffectKeepsPlayingAndReplayRestartsFromTheBeginning) {
    // 430 Hz over 4410 samples: 43 whole periods, so the loop is seamless, and no two places
    // in the file begin the same run of samples: where in the file the output stands is
    // known. (A 441 Hz sine repeats every 100 samples: output that goes on after one device
    // buffer, 2048 samples, would look like output from sample 48.)
    SineParams params;
    params.frequencyHz = 430.0;
    params.samples = 4410;
    const std::string path = MakeSine("looped.wav", params.frequencyHz, params.samples);
    mManager->PlayMusic(path, true);
    const auto samples = Pull(4 * 44100);
    for (size_t window = 0; window + 4410 <= samples.size(); window += 4410) {
        EXPECT_NEAR(Orvix::Test::Rms(samples, window, window + 4410), 0.5 * 32767 / std::sqrt(2.0), 800) << window;
    }
    auto first = mManager->EffectMusic();
    // A source that only counts the bytes each mix asks for. The output is paused now, so
    // after the next pause it holds what the device thread mixed in between.
    const auto player = mSound->Player();
    auto mixedBytes = std::make_shared<std::atomic<long>>(0);
    const auto counterId = reinterpret_cast<SOLVANE_AudioPlayer::SourceId>(mixedBytes.get());
    player->AddSource(counterId, [mixedBytes](uint8_t*, int byteCount) {
        *mixedBytes += byteCount;
        return 0;
    });
    // The same file again: a new sound, from its first sample.
    mManager->PlayMusic(path, true);
    auto second = mManager->EffectMusic();
    EXPECT_NE(first, second);
    EXPECT_FALSE(first->Decoder()->IsThreadRunning());
    mSound->PauseOutput();
    const long deviceBytes = mixedBytes->load();
    player->RemoveSource(counterId);
    const auto again = Pull(params.samples);

    // Where in the file the received samples begin (the sound loops, so past the end is the start).
    int position = -1;
    for (int start = 0; start < params.samples && position < 0; ++start) {
        bool match = true;
        for (int i = 0; i < static_cast<int>(again.size()) && match; ++i) {
            match = again[static_cast<size_t>(i)] == Orvix::Test::SineSample(params, (start + i) % params.samples);
        }
        if (match) position = start;
    }
    ASSERT_GE(position, 0) << "the new sound plays the file, looped";
    // Between the request and the pause the device thread mixed whole buffers; the new sound
    // gave it all of them or, when the device ran before the sound was resumed, the later
    // ones, from its first sample on.
    const int bufferBytes = player->BufferBytes();
    const int bufferFrames = bufferBytes / 2 / player->Channels();
    ASSERT_GT(bufferFrames, 0);
    EXPECT_EQ(deviceBytes % bufferBytes, 0) << deviceBytes;
    const long deviceBuffers = deviceBytes / bufferBytes;
    bool afterWholeBuffers = false;
    for (long taken = 0; taken <= deviceBuffers && !afterWholeBuffers; ++taken) {
        afterWholeBuffers = taken * bufferFrames % params.samples == position;
    }
    EXPECT_TRUE(afterWholeBuffers) << "the new sound went on from file sample " << position << " after the device mixed "
                                   << deviceBuffers << " buffers of " << bufferFrames << " samples";
}

TEST_F(AudioServicesTest, TwoLoudSoundsMixSampleBySampleWithClipping) {
    // Full-scale sines at 441 and 882 Hz: their sum leaves 16 bits often, so the mix
    // must equal the mixing rule applied to the two decoded signals, sample by sample.
    SineParams low;
    low.frequencyHz = 441.0;
    low.amplitude = 0.99;
    low.samples = 4410;
    SineParams high = low;
    high.frequencyHz = 882.0;
    const std::string dir = Orvix::Test::AudioTestDir();
    ASSERT_TRUE(Orvix::Test::WriteSineWav(dir + "/loud-low.wav", low));
    ASSERT_TRUE(Orvix::Test::WriteSineWav(dir + "/loud-high.wav", high));
    mSound->PauseOutput();
    auto first = mSound->createMusic(dir + "/loud-low.wav");
    auto second = mSound->createMusic(dir + "/loud-high.wav");
    ASSERT_TRUE(first && second);
    for (auto* music : {first.get(), second.get()}) {
        music->setSpeed(1.0f);
        music->Decoder()->Resume();
    }
    std::vector<uint8_t> stream(2000);
    mSound->Player()->Mix(stream.data(), 2000);
    int clipped = 0;
    for (int i = 0; i < 1000; ++i) {
        int16_t got;
        std::memcpy(&got, stream.data() + 2 * i, 2);
        const int expected = SOLVANE::MixSample(Orvix::Test::SineSample(low, i), Orvix::Test::SineSample(high, i));
        ASSERT_EQ(got, expected) << i;
        clipped += std::abs(Orvix::Test::SineSample(low, i) + Orvix::Test::SineSample(high, i)) > 32767;
    }
    EXPECT_GT(clipped, 50) << "the case must exercise sums beyond 16 bits";
}

TEST_F(AudioServicesTest, EmptyPathLeavesTheCurrentEffect) {
    const std::string path = MakeSine("keep.wav", 441.0, 44100);
    mManager->PlayMusic(path, true);
    auto before = mManager->EffectMusic();
    mManager->PlayMusic("", false);
    EXPECT_EQ(mManager->EffectMusic(), before);
    EXPECT_FALSE(before->Decoder()->IsPaused());
}

TEST_F(AudioServicesTest, PausingTheEffectLeavesTheBackgroundMusicPlaying) {
    const std::string background = MakeSine("bgm.wav", 300.0, 2205);  // 50 ms: loops often
    const std::string effect = MakeSine("effect.wav", 1000.0, 44100);
    mManager->PauseSoundEffect();  // nothing plays: nothing happens
    mManager->SetBackgroundMusicPath(background);
    mManager->StopMusic();
    mManager->PlayMusic(effect, true);
    mManager->PauseSoundEffect();
    mManager->PauseSoundEffect();  // already paused: nothing more
    EXPECT_TRUE(mManager->EffectMusic()->Decoder()->IsPaused());
    auto bgm = mManager->BackgroundMusic();
    ASSERT_TRUE(bgm);
    EXPECT_FALSE(bgm->Decoder()->IsPaused());
    EXPECT_TRUE(bgm->Decoder()->IsLooping());
    const auto samples = Pull(2 * 44100);
    EXPECT_NEAR(Orvix::Test::EstimateFrequency(samples, 1, 0, 44100), 300.0, 3.0);
    EXPECT_NEAR(Orvix::Test::Rms(samples, 0, samples.size()), 0.5 * 32767 / std::sqrt(2.0), 800);
}

TEST_F(AudioServicesTest, StopMusicReplacesTheBackgroundItemByALoopingOne) {
    const std::string first = MakeSine("bgm-a.wav", 300.0, 4410);
    const std::string second = MakeSine("bgm-b.wav", 600.0, 4410);
    mManager->SetBackgroundMusicPath(first);
    mManager->StopMusic();
    auto a = mManager->BackgroundMusic();
    ASSERT_TRUE(a);
    mManager->SetBackgroundMusicPath(second);
    mManager->StopMusic();
    auto b = mManager->BackgroundMusic();
    ASSERT_TRUE(b);
    EXPECT_NE(a, b);
    EXPECT_FALSE(a->Decoder()->IsThreadRunning());
    EXPECT_EQ(b->Decoder()->Path(), second);
    EXPECT_TRUE(b->Decoder()->IsLooping());
    EXPECT_EQ(mSound->Player()->SourceCount(), 1);
    const auto samples = Pull(44100);
    EXPECT_NEAR(Orvix::Test::EstimateFrequency(samples, 1, 0, 44100), 600.0, 5.0);
    // No background path: the background music just stops.
    mManager->SetBackgroundMusicPath("");
    mManager->StopMusic();
    EXPECT_FALSE(mManager->BackgroundMusic());
    EXPECT_EQ(mSound->Player()->SourceCount(), 0);
}

TEST_F(AudioServicesTest, StopSoundEffectAndStopAllSilenceTheirSlots) {
    const std::string background = MakeSine("bgm-stop.wav", 300.0, 4410);
    const std::string effect = MakeSine("effect-stop.wav", 1000.0, 4410);
    mManager->SetBackgroundMusicPath(background);
    mManager->StopMusic();
    mManager->PlayMusic(effect, true);
    EXPECT_EQ(mSound->Player()->SourceCount(), 2);
    mManager->StopSoundEffect();
    EXPECT_FALSE(mManager->EffectMusic()->Decoder()->IsThreadRunning());
    EXPECT_FALSE(mManager->EffectMusic()->IsPlaying());
    EXPECT_EQ(mSound->Player()->SourceCount(), 1);
    EXPECT_NEAR(Orvix::Test::EstimateFrequency(Pull(44100), 1, 0, 44100), 300.0, 3.0);
    mManager->StopAll();
    EXPECT_EQ(mSound->Player()->SourceCount(), 0);
    EXPECT_EQ(Orvix::Test::Rms(Pull(8192), 0, 8192), 0.0);
    // Stopping again, or pausing a stopped sound, does nothing.
    mManager->StopAll();
    mManager->PauseSoundEffect();
}

TEST_F(AudioServicesTest, PausedOutputStartsAgainOnTheNextRequest) {
    const std::string path = MakeSine("restart.wav", 441.0, 4410);
    mSound->PauseOutput();
    EXPECT_TRUE(mSound->Player()->IsPaused());
    mManager->PlayMusic(path, false);
    EXPECT_FALSE(mSound->Player()->IsPaused());
    mSound->PauseOutput();
    mManager->SetBackgroundMusicPath(path);
    mManager->StopMusic();
    EXPECT_FALSE(mSound->Player()->IsPaused());
}

TEST_F(AudioServicesTest, MissingFileIsReportedAndPlaysNothing) {
    AudioLogCapture log;
    const std::string path = Orvix::Test::AudioTestDir() + "/no-such-sound.mp3";
    mManager->PlayMusic(path, true);
    mManager->SetBackgroundMusicPath(path);
    mManager->StopMusic();
    EXPECT_TRUE(log.HasError(path)) << log.Dump();
    EXPECT_EQ(Orvix::Test::Rms(Pull(8192), 0, 8192), 0.0);
    mManager->PauseSoundEffect();
    mManager->StopAll();
}

TEST_F(AudioServicesTest, SpeedOutsideTheRangeWarnsAndKeepsTheTempo) {
    const std::string path = MakeSine("speed.wav", 441.0, 44100);
    auto music = mSound->createMusic(path);
    ASSERT_TRUE(music);
    music->setSpeed(2.5f);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_DOUBLE_EQ(music->Decoder()->Tempo(), 2.5);
    EXPECT_TRUE(music->Decoder()->IsPaused());
    AudioLogCapture log;
    music->setSpeed(4.5f);
    EXPECT_TRUE(log.HasWarning("Music::setSpeed() not in range 0.25 to 4.0"));
    EXPECT_DOUBLE_EQ(music->Decoder()->Tempo(), 2.5);
    // 2.5 runs as two stages of "tempo=1.58": 44100 samples shrink to about 17640.
    music->Decoder()->Resume();
    const auto samples = Pull(44100);
    long sounding = 0;
    for (int16_t s : samples) sounding += s != 0;
    EXPECT_NEAR(static_cast<double>(sounding), 44100 / (1.58 * 1.58), 1500);
}

TEST_F(AudioServicesTest, ServiceWithoutPlayerMakesNoMusic) {
    AudioSoundService silent;  // never enabled
    AudioLogCapture log;
    EXPECT_FALSE(silent.createMusic("anything.wav"));
    EXPECT_TRUE(log.HasError("Audio service is not enable by first"));
    silent.PauseOutput();
    silent.disable();
}

TEST(AudioServicesNoDeviceTest, WithoutAnAudioDeviceEveryRequestIsHarmless) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    AudioLogCapture log;
    auto sound = std::make_shared<AudioSoundService>();
    AudioMusicManagerService manager(sound);
    EXPECT_FALSE(manager.AudioEnabled());
    EXPECT_FALSE(sound->Player());
    manager.PlayMusic("effect.wav", true);
    manager.PauseSoundEffect();
    manager.SetBackgroundMusicPath("bgm.wav");
    manager.StopMusic();
    manager.StopSoundEffect();
    manager.StopAll();
    sound->PauseOutput();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(sound->createMusic("again.wav"));
    EXPECT_TRUE(log.HasError("Audio service is not enable by first"));
    // A quiet log: one line for the failed start, one for the first refused request.
    EXPECT_LE(log.ErrorCount(), 2) << log.Dump();
    Orvix::Test::UseDummyAudioDriver();
}

TEST_F(AudioServicesTest, RequestsFromTwoThreadsWhileTheDeviceRunsAreClean) {
    const std::string a = MakeSine("race-a.wav", 441.0, 8820);
    const std::string b = MakeSine("race-b.wav", 882.0, 8820);
    mSound->StartOutput();
    std::atomic<bool> stop{false};
    // A third consumer beside the device thread.
    std::thread mixer([&] {
        std::vector<uint8_t> stream(1024);
        while (!stop) mSound->Player()->Mix(stream.data(), static_cast<int>(stream.size()));
    });
    auto worker = [&](int seed) {
        for (int i = 0; i < 60; ++i) {
            switch ((i + seed) % 6) {
            case 0: mManager->PlayMusic(seed ? a : b, true); break;
            case 1: mManager->PauseSoundEffect(); break;
            case 2: mManager->SetBackgroundMusicPath(seed ? b : a); break;
            case 3: mManager->StopMusic(); break;
            case 4: mManager->StopSoundEffect(); break;
            default: mManager->PlayMusic(seed ? b : a, false); break;
            }
        }
    };
    const auto start = std::chrono::steady_clock::now();
    std::thread first(worker, 0);
    std::thread second(worker, 1);
    first.join();
    second.join();
    mManager->StopAll();
    stop = true;
    mixer.join();
    if (Orvix::Test::kTimeBoundsChecked) {
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    }
    EXPECT_EQ(mSound->Player()->SourceCount(), 0);
}

TEST(AudioServicesInstallTest, InstallsBothEngineServices) {
    Orvix::Test::UseDummyAudioDriver();
    ASSERT_TRUE(Orvix::InstallAudioServices());
    EXPECT_TRUE(std::dynamic_pointer_cast<AudioMusicManagerService>(Orvix::MMusicManagerService::getInstance()));
    EXPECT_TRUE(std::dynamic_pointer_cast<AudioSoundService>(Orvix::SoundService::getInstance()));
    EXPECT_TRUE(Orvix::InstallAudioServices()) << "a second call keeps the installed services";
    Orvix::UninstallAudioServices();
    EXPECT_FALSE(std::dynamic_pointer_cast<AudioMusicManagerService>(Orvix::MMusicManagerService::getInstance()));
    EXPECT_FALSE(std::dynamic_pointer_cast<AudioSoundService>(Orvix::SoundService::getInstance()));
}

}  // namespace
