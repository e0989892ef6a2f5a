#pragma once
// Type 4 player: an image sequence streamed through a bounded queue of decoded frames.
//
// Parameters, exactly 7: [preload count >= 0, queue capacity > 0, low-water mark >= 0,
// catch-up step >= 0, frame count > 0, head hold >= 0, tail hold >= 0]. Frame file i is
// prefix + i zero-filled to five digits + postfix, one frame per file.
// loadfile decodes the first max(preload, 1) frames (at most the capacity) on the calling
// thread; one loader thread then keeps the queue filled ahead of the play position,
// wrapping around the sequence, and sleeps while the queue is full. When the queue runs
// below the low-water mark during play the loader jumps ahead by the catch-up step
// (a step of 0 loads the next frame).
// A frame request drops the queued frames before the requested index and delivers the
// nearest frame at or before it; the pixels stay valid until the next request, Reset or
// close. The first frame 0 decoded is kept, so looping back to the start reads no file.
// A file that cannot be decoded, or whose size differs from the first frame's, is logged
// once and skipped on every later pass.
// Exact frames (platform/ExactPlayback.h, read when the player is made; SetExactFrames
// before loadfile): a request waits until the loader has the frame asked for and delivers
// it; the loader loads every frame in turn (no catch-up step). A frame whose file cannot
// be used is logged and the nearest usable frame before it is delivered; a frame not
// loaded within kExactWaitSeconds is logged and the nearest loaded one before it is
// delivered. Otherwise (the live view) a request never waits.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "movie/OVMovieFrameBase.h"

namespace Orvix {

class MFrameAnimationThreadingCache : public OVMovieFrameBase {
public:
    MFrameAnimationThreadingCache();
    ~MFrameAnimationThreadingCache() override;

    bool loadfile(const std::string& path, int32_t option, int32_t type) override;
    int close() override;
    std::shared_ptr<OVBufferFrame> getFrameByFrameIndex(int32_t frameIndex) override;
    int64_t GetFrameCount() override { return mTotalCount; }
    int64_t GetCurrentIndex() override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;
    // Back to frame 0: drops every queued frame; the kept frame 0 becomes current.
    void Reset() override;
    virtual void SetParameters(std::vector<int32_t> params) { mParams = std::move(params); }
    void SetExactFrames(bool on) { mExact.store(on); }
    bool ExactFrames() const { return mExact.load(); }

    static constexpr int kExactWaitSeconds = 20;

protected:
    // Decodes one frame file; the loader thread calls it too. A subclass that overrides it
    // must call close() in its own destructor.
    // RGBA pixels of the file (width x height x 4 bytes), or null.
    virtual std::unique_ptr<uint8_t[]> DecodeFrameFile(const std::string& fileName, int* width,
                                                       int* height);
    // Number of decoded frames waiting in the queue (not counting the current one).
    size_t QueueLength();

private:
    struct CachedFrame {
        int32_t index = -1;
        int32_t width = 0;
        int32_t height = 0;
        std::unique_ptr<uint8_t[]> pixels;  // width x height x 4 bytes

        std::unique_ptr<CachedFrame> Clone() const;  // deep copy
    };

    int LoadOneFrame(const std::string& fileName, int32_t frameIndex);
    void ReportEmpty();
    // LoadOneFrame; a failed index is remembered and passed over from then on.
    void LoadAndTrack(int32_t frameIndex);
    void InsertFrameToCachePool(std::unique_ptr<CachedFrame> record);
    void LoaderMain();
    void WakeLoader();
    // With mQueueMutex held: drops the queued frames before stored index j and makes the
    // nearest frame at or before it current; whether a frame was taken from the queue.
    bool AdvanceTo(int64_t j);
    // With mQueueMutex held, after AdvanceTo(j): whether the loader can bring nothing
    // nearer to j (the current frame is j, a later one is queued, or the files between
    // them cannot be used).
    bool Settled(int64_t j) const;

    std::vector<int32_t> mParams;
    int64_t mPreload = 0;
    int64_t mCapacity = 0;
    int64_t mLowWater = 0;
    int64_t mCatchUpStep = 0;
    int64_t mFrameCount = 0;
    int64_t mHeadHold = 0;
    int64_t mTailHold = 0;
    int64_t mTotalCount = 0;
    std::string mPath;  // as given to loadfile, for the messages
    std::string mPrefix;
    std::string mPostfix;
    bool mReportedEmpty = false;  // the "no frame" error is logged once a load
    std::atomic<bool> mExact;

    std::mutex mLoadMutex;  // held by the loader around one load, and by Reset

    std::mutex mQueueMutex;  // everything below up to the wait mutex
    std::deque<std::unique_ptr<CachedFrame>> mQueue;
    std::unique_ptr<CachedFrame> mCurrent;
    std::unique_ptr<CachedFrame> mFrameZero;
    std::vector<bool> mFailed;  // indexes whose file could not be used
    std::vector<bool> mReportedMissing;  // exact frames: indexes whose absence was logged
    std::condition_variable mQueueChanged;  // a frame queued or a file failed
    int32_t mLastLoadedIndex = -1;
    int32_t mPlayPosition = -1;
    int32_t mFrameWidth = 0;
    int32_t mFrameHeight = 0;

    std::mutex mWaitMutex;  // stop flag and wake count; the loader sleeps on mWake
    std::condition_variable mWake;
    bool mStop = false;
    uint64_t mWakeCount = 0;

    std::thread mLoader;
};

}  // namespace Orvix
