#pragma once
// One sound file decoded to signed 16-bit interleaved PCM at the output device's rate and
// channel count, optionally sped up or slowed down without changing pitch.
//   Open(loop) starts a decode thread that keeps a one-second byte ring filled; the
//   decoder stays paused (silent) until its owner calls Resume. The mixer pulls bytes
//   with ReadSamples on its own thread. At the end of the input the decoder restarts from
//   the beginning when looping, else it is finished and ReadSamples drains the ring and
//   then returns 0.
//   Results of Open: 0 (also for a file without a usable audio stream: no thread, silence),
//   -1 when the file cannot be opened or probed, -12 when no demuxer context can be made.
//   Every failure is logged with the file path. The thread always ends on StopThread,
//   Reset and destruction; no call waits forever.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "audio/ByteRingBuffer.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVStream;
struct AVFrame;
struct SwrContext;

namespace SOLVANE {

class AudioTempoFilter;

class AudioDecoder {
public:
    explicit AudioDecoder(std::string path);
    virtual ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    int Open(bool loop);
    // Silences the sound; the thread keeps the ring full and waits.
    void Pause();
    // Makes the sound audible again, from where the ring stood.
    void Resume();
    void SetLoop(bool loop);
    // Ends and joins the decode thread (when one runs).
    void StopThread();
    // Frees the resampler, the codec, the input and the ring.
    void Close();
    // StopThread, Close, paused.
    void Reset();
    // The mixer's pull: up to `count` bytes into `buffer`. Returns the bytes filled (the
    // rest of the buffer is untouched), 0 when paused, closed or drained, -1 when quitting.
    // Waits for the decoder while it is producing, at most kReadWaitLimitMs.
    int ReadSamples(int count, uint8_t* buffer);

    // Output format; set before Open from the player's obtained format.
    void SetOutputFormat(int sampleRate, int channels);
    int OutputSampleRate() const { return mOutRate; }
    int OutputChannels() const { return mOutChannels; }

    void SetVolume(float volume);
    float Volume() const;
    // Playback speed for the next Open (0.25..4.0; outside builds no tempo graph).
    void SetTempo(double tempo) { mTempo = tempo; }
    double Tempo() const { return mTempo; }

    bool IsPaused() const;
    bool IsLooping() const;
    bool IsFinished() const;
    // A decode thread was started and not yet joined (it may have finished its work).
    bool IsThreadRunning() const { return mThread != nullptr; }
    const std::string& Path() const { return mPath; }
    int64_t DurationMs() const { return mDurationMs; }

    static constexpr int kReadWaitLimitMs = 500;

private:
    void DecodeLoop();
    bool OutputBlock(AVFrame* frame);
    bool WriteToRing(const uint8_t* data, int size);
    void MarkFinishedLocked();
    void ReleaseInput();
    static int InterruptCallback(void* opaque);

    std::string mPath;
    bool mLoop = false;
    int mOutRate = 44100;
    int mOutChannels = 1;
    std::unique_ptr<ByteRingBuffer> mRing;
    mutable std::mutex mMutex;
    std::condition_variable mCond;
    std::shared_ptr<std::thread> mThread;
    std::atomic<bool> mQuit{false};

    AVFormatContext* mFormat = nullptr;
    int mStreamIndex = -1;
    AVStream* mStream = nullptr;
    int64_t mDurationMs = 0;

    int mSourceRate = 0;
    int mSourceChannels = 0;
    uint64_t mSourceLayout = 0;
    int mSourceFormat = -1;

    SwrContext* mResampler = nullptr;
    uint8_t* mResampleBuffer = nullptr;
    unsigned int mResampleBufferSize = 0;

    float mVolume = 1.0f;
    AVCodecContext* mCodec = nullptr;
    bool mFinished = false;
    bool mPaused = true;
    std::atomic<double> mTempo{1.0};
    // The output format of the running thread (copied at Open).
    int mRunRate = 44100;
    int mRunChannels = 1;
};

}  // namespace SOLVANE
