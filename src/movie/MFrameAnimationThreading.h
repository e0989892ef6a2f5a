#pragma once
// Type 3 player: an image sequence filled in by one loader thread.
//
// Parameters, exactly 4: [preload count >= 0, frame count > 0, head hold >= 0,
// tail hold >= 0]. Frame file i is prefix + i zero-filled to five digits + postfix, one
// frame per file. loadfile decodes the first preload-count frames on the calling thread
// (a preload past the last frame is reported once)
// and starts a thread that decodes the rest in order, once; frames stay until close.
// A frame not decoded yet is reported ("the %lld material is nullptr ! ") and gives an
// empty result; ask again later. A file that cannot be decoded or whose size differs from
// the first frame's is logged and skipped. close stops the loader after the frame it is
// decoding and joins it. Index mapping as MFrameAnimation.
// Exact frames (platform/ExactPlayback.h, read when the player is made; SetExactFrames
// before loadfile): a request for a frame the loader has not come to yet waits until it
// has (at most kExactWaitSeconds, then logged), so the result never depends on the
// loader's speed.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "movie/OVMovieFrameBase.h"

namespace Orvix {

class MFrameAnimationThreading : public OVMovieFrameBase {
public:
    MFrameAnimationThreading();
    ~MFrameAnimationThreading() override;

    bool loadfile(const std::string& path, int32_t option, int32_t type) override;
    int close() override;
    std::shared_ptr<OVBufferFrame> getFrameByFrameIndex(int32_t frameIndex) override;
    int64_t GetFrameCount() override;
    int64_t GetCurrentIndex() override;
    int32_t GetWidth() override;
    int32_t GetHeight() override;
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

private:
    int LoadOneFrame(const std::string& fileName, int64_t frameIndex);
    void LoaderMain(const std::string& prefix, const std::string& postfix, int64_t firstIndex,
                    int64_t count);

    std::vector<int32_t> mParams;

    mutable std::mutex mFramesMutex;  // frame table, sizes, counts, current and last loaded index
    int64_t mFrameCount = 0;
    int64_t mHeadHold = 0;
    int64_t mTailHold = 0;
    int64_t mTotalCount = 0;
    int32_t mFrameWidth = 0;
    int32_t mFrameHeight = 0;
    std::vector<std::unique_ptr<uint8_t[]>> mFrames;  // an entry is null until loaded
    int64_t mLastLoadedIndex = -1;
    int64_t mTriedUpTo = -1;  // the frames up to this one were loaded or failed
    std::condition_variable mTried;  // mTriedUpTo moved on
    std::atomic<bool> mExact;

    std::mutex mStateMutex;  // the loader flags
    bool mStarted = false;
    bool mFinished = true;
    bool mRunning = false;
    std::thread mLoader;
};

}  // namespace Orvix
