/*
 * Opens an SDL output device and feeds it the mix of the registered pull functions. Open searches
 * for a format that works and leaves the device paused; after Start, SDL calls Callback, which
 * hands the buffer to Mix. Two locks split the work: the SDL mutex guards the opened and paused
 * flags, while mSourceMutex guards the source list and stays held during a whole mix. Sources are
 * not dropped by Close, so they are heard again after the next Open and Start.
 */
#include "audio/AudioPlayer.h"

#include <cmath>
#include <cstring>

#include "audio/AudioLog.h"
#include "audio/AudioMixing.h"

namespace {

// Scoped lock for an SDL mutex; a null mutex, as left by a failed SDL_CreateMutex, is skipped.
class StateLock {
public:
    explicit StateLock(SDL_mutex* mutex) : mMutex(mutex) {
        if (mMutex) SDL_LockMutex(mMutex);
    }
    ~StateLock() {
        if (mMutex) SDL_UnlockMutex(mMutex);
    }

private:
    SDL_mutex* mMutex;
};

}  // namespace

SOLVANE_AudioPlayer::SOLVANE_AudioPlayer() {
    mStateMutex = SDL_CreateMutex();
    mStateCond = SDL_CreateCond();
}

// Close still locks the mutex and signals the condition, so both are destroyed after it.
SOLVANE_AudioPlayer::~SOLVANE_AudioPlayer() {
    Close();
    if (mStateCond) SDL_DestroyCond(mStateCond);
    if (mStateMutex) SDL_DestroyMutex(mStateMutex);
}

void SDLCALL SOLVANE_AudioPlayer::Callback(void* userData, Uint8* stream, int len) {
    static_cast<SOLVANE_AudioPlayer*>(userData)->Mix(stream, len);
}

int SOLVANE_AudioPlayer::OpenDevice() {
    // Indexed by the channel count that failed: 6 leads to 4, 2, 1 and then 0, which means go to a
    // lower rate. Counts 3, 5 and 7 continue with 6.
    static const int kNextChannels[] = {0, 0, 1, 6, 2, 6, 4, 6};
    static const int kRates[] = {6000, 11025, 12000, 22050, 24000, 44100, 48000};
    const int rateCount = static_cast<int>(sizeof(kRates) / sizeof(kRates[0]));
    int channels = mWantedChannels;
    int rate = mWantedRate;
    if (rate < 1 || channels <= 0) {
        AUDIO_LOGI("Invalid sample rate or channel count!\n");
        return -1;
    }
    if (!mSdlAudioInitialised) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            AUDIO_LOGE("SDL audio cannot start: %s", SDL_GetError());
            return -1;
        }
        mSdlAudioInitialised = true;
    }
    // Finds the highest listed rate strictly below the wanted one: 44100 falls back to 24000
    // first. For 6000 or less the index ends at -1 and no lower rate is tried.
    int rateIndex = rateCount - 1;
    while (rateIndex >= 0 && kRates[rateIndex] >= rate) --rateIndex;

    // Without any output device no format will open: one try, not one per format.
    const bool noDevice = SDL_GetNumAudioDevices(0) == 0;
    SDL_AudioSpec wanted;
    SDL_zero(wanted);
    SDL_AudioSpec obtained;
    int tries = 0;
    for (;;) {
        SDL_zero(wanted);
        wanted.freq = rate;
        wanted.format = AUDIO_S16SYS;
        wanted.channels = static_cast<Uint8>(channels);
        wanted.silence = 0;
        // Gives the power of two just above a thirtieth of a second: 44100 / 30 = 1470, whose log2
        // floors to 10, so 2 << 10 = 2048 frames. The limits on the next line raise 256 frames at
        // 6000 Hz to 512 and keep the value within 16 bits.
        const int frames = 2 << static_cast<int>(std::floor(std::log2(rate / 30.0 > 1.0 ? rate / 30.0 : 1.0)));
        wanted.samples = static_cast<Uint16>(frames < 512 ? 512 : (frames > 32768 ? 32768 : frames));
        wanted.callback = &SOLVANE_AudioPlayer::Callback;
        wanted.userdata = this;
        SDL_zero(obtained);
        // The final 0 allows no changes, so SDL converts to the requested format itself when the
        // hardware differs.
        mDevice = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
        ++tries;
        if (mDevice != 0) break;
        channels = kNextChannels[channels > 7 ? 7 : channels];
        if (channels == 0) {
            if (rateIndex < 0 || noDevice) {
                // One line for the whole search; sounds stay off.
                AUDIO_LOGE("No audio output: %s (%s, %d %s tried); sounds are off", SDL_GetError(),
                           noDevice ? "no output device" : "no format opened", tries, tries == 1 ? "format" : "formats");
                return -1;
            }
            rate = kRates[rateIndex--];
            // Each lower rate begins again with the wanted channel count.
            channels = mWantedChannels;
        }
    }
    if (obtained.format != AUDIO_S16SYS) {
        AUDIO_LOGE("SDL advised audio format %d is not supported!\n", obtained.format);
        SDL_CloseAudioDevice(mDevice);
        mDevice = 0;
        return -1;
    }
    if (obtained.channels != channels) {
        AUDIO_LOGE("SDL advised channel count %d is not supported!\n", obtained.channels);
        SDL_CloseAudioDevice(mDevice);
        mDevice = 0;
        return -1;
    }
    mRate = obtained.freq;
    mChannels = obtained.channels;
    // Storing the obtained format as the wanted one makes a reopen start from what worked last
    // time.
    mWantedRate = mRate;
    mWantedChannels = mChannels;
    mBufferBytes = static_cast<int>(obtained.size);
    return mBufferBytes;
}

// Calling it on an open device changes nothing and returns 0. On failure the audio subsystem is
// shut down again, so the next call starts it afresh.
int SOLVANE_AudioPlayer::Open() {
    if (mDevice != 0) return 0;
    const int ret = OpenDevice();
    if (ret >= 0) {
        AUDIO_LOGI("Audio open success !\r\n");
    } else {
        // OpenDevice told why in one line.
        if (mSdlAudioInitialised) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            mSdlAudioInitialised = false;
        }
        return ret;
    }
    {
        StateLock lock(mStateMutex);
        mQuit = false;
        mOpened = true;
        mPaused = true;
        SDL_CondSignal(mStateCond);
    }
    SDL_PauseAudioDevice(mDevice, 1);
    return 0;
}

// The flags change under the state lock, which is released before the device is closed. Since
// closing waits for a running Mix, the caller must not hold mSourceMutex. A second call finds no
// device and no subsystem left to shut down.
void SOLVANE_AudioPlayer::Close() {
    {
        StateLock lock(mStateMutex);
        mQuit = true;
        mOpened = false;
        mPaused = true;
        SDL_CondSignal(mStateCond);
    }
    if (mDevice != 0) {
        // Waits for a running callback.
        SDL_CloseAudioDevice(mDevice);
        mDevice = 0;
    }
    if (mSdlAudioInitialised) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        mSdlAudioInitialised = false;
    }
}

bool SOLVANE_AudioPlayer::IsPaused() const {
    StateLock lock(mStateMutex);
    return mPaused;
}

bool SOLVANE_AudioPlayer::IsOpened() const {
    StateLock lock(mStateMutex);
    return mOpened;
}

// The flag and the device are switched under one lock, so concurrent Start and Pause calls cannot
// leave them disagreeing. Before Open it does nothing.
void SOLVANE_AudioPlayer::Start() {
    StateLock lock(mStateMutex);
    if (!mOpened) return;
    mPaused = false;
    SDL_CondSignal(mStateCond);
    SDL_PauseAudioDevice(mDevice, 0);
}

void SOLVANE_AudioPlayer::Pause() {
    StateLock lock(mStateMutex);
    mPaused = true;
    SDL_CondSignal(mStateCond);
    if (mDevice != 0) SDL_PauseAudioDevice(mDevice, 1);
}

// Ids are not checked for duplicates: a source added twice is mixed twice and needs two
// RemoveSource calls.
void SOLVANE_AudioPlayer::AddSource(SourceId id, PullFunction pull) {
    std::lock_guard<std::mutex> lock(mSourceMutex);
    mSources.push_back(Source{id, std::move(pull)});
}

void SOLVANE_AudioPlayer::RemoveSource(SourceId id) {
    // Declared outside the inner block so that it is destroyed after the lock is released; an
    // unknown id leaves it empty.
    PullFunction removed;
    {
        std::lock_guard<std::mutex> lock(mSourceMutex);
        for (auto it = mSources.begin(); it != mSources.end(); ++it) {
            if (it->id == id) {
                removed = std::move(it->pull);
                mSources.erase(it);
                break;
            }
        }
    }
    // `removed` may hold the last reference to a decoder: release it outside the lock.
}

int SOLVANE_AudioPlayer::SourceCount() const {
    std::lock_guard<std::mutex> lock(mSourceMutex);
    return static_cast<int>(mSources.size());
}

// Pull functions run with mSourceMutex held, so they must not add or remove sources.
void SOLVANE_AudioPlayer::Mix(uint8_t* stream, int byteCount) {
    if (!stream || byteCount <= 0) return;
    // Zero is silence for signed samples, so having no sources, or none that deliver, yields a
    // quiet buffer.
    std::memset(stream, 0, static_cast<size_t>(byteCount));
    std::lock_guard<std::mutex> lock(mSourceMutex);
    if (mSources.empty()) return;
    // Kept between callbacks: no allocation on the device thread once the size is known.
    if (mScratch.size() < static_cast<size_t>(byteCount)) mScratch.resize(static_cast<size_t>(byteCount));
    std::memset(mScratch.data(), 0, static_cast<size_t>(byteCount));
    for (Source& source : mSources) {
        const int got = source.pull(mScratch.data(), byteCount);
        // Only the bytes this source reported are mixed, so leftovers from an earlier source in
        // the shared scratch buffer are not heard. The cap protects both buffers from a count
        // larger than requested.
        if (got > 0) SOLVANE::MixSamples(stream, mScratch.data(), got < byteCount ? got : byteCount, 1.0f);
    }
    // The master volume is applied once to the finished mix, after the non-linear rule, so it does
    // not alter the balance between sources.
    SOLVANE::ScaleSamples(stream, byteCount, mVolume.load());
}
