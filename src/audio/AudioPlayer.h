#pragma once
// The audio output device (SDL2) and the mixer of every registered sound source.
//   Open() opens the device for the wanted format (1 channel at 44100 Hz by default),
//   falling back over channel counts and lower rates; the obtained rate and channel count
//   become the wanted ones and the decoders take their output format from them. The
//   device stays paused until the sound service starts it.
//   Sources are pull functions (buffer, bytes) -> bytes written, 0 or negative. Mix()
//   asks each source, in registration order, for one device buffer and mixes what comes
//   back with the 16-bit rule of MixSamples, then applies the master volume. Mix() is the
//   device callback; tests call it directly.
#include <SDL2/SDL.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

class SOLVANE_AudioPlayer {
public:
    using PullFunction = std::function<int(uint8_t* buffer, int byteCount)>;
    using SourceId = std::uintptr_t;

    SOLVANE_AudioPlayer();
    ~SOLVANE_AudioPlayer();
    SOLVANE_AudioPlayer(const SOLVANE_AudioPlayer&) = delete;
    SOLVANE_AudioPlayer& operator=(const SOLVANE_AudioPlayer&) = delete;

    // 0 on success, else the negative open result. The device is paused afterwards.
    int Open();
    void Close();

    void AddSource(SourceId id, PullFunction pull);
    // Removes the first entry with that id; waits for a running callback to finish.
    void RemoveSource(SourceId id);
    int SourceCount() const;

    // The mixing callback body: fills `stream` with `byteCount` bytes.
    void Mix(uint8_t* stream, int byteCount);

    // Paused state of the output, under the player's SDL mutex; starting and pausing the
    // device go with it.
    bool IsPaused() const;
    void Start();
    void Pause();
    bool IsOpened() const;

    void SetVolume(float volume) { mVolume = volume; }
    float Volume() const { return mVolume; }

    void SetWanted(int sampleRate, int channels) {
        mWantedRate = sampleRate;
        mWantedChannels = channels;
    }
    int SampleRate() const { return mRate; }
    int Channels() const { return mChannels; }
    int BufferBytes() const { return mBufferBytes; }

private:
    int OpenDevice();
    static void SDLCALL Callback(void* userData, Uint8* stream, int len);

    int mRate = 0;
    int mChannels = 0;
    int mWantedChannels = 1;
    int mWantedRate = 44100;
    int mBufferBytes = 0;
    SDL_mutex* mStateMutex = nullptr;
    SDL_cond* mStateCond = nullptr;
    bool mQuit = false;
    bool mPaused = true;
    bool mOpened = false;
    SDL_AudioDeviceID mDevice = 0;
    bool mSdlAudioInitialised = false;
    std::atomic<float> mVolume{1.0f};

    struct Source {
        SourceId id;
        PullFunction pull;
    };
    std::vector<Source> mSources;
    mutable std::mutex mSourceMutex;
    std::vector<uint8_t> mScratch;
};
