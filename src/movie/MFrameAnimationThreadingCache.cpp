/*
 * Streams numbered image files through a queue that a loader thread fills and frame requests
 * empty. loadfile checks the parameters, decodes the first frames itself and starts LoaderMain,
 * which picks an index and sends it through LoadAndTrack, LoadOneFrame and InsertFrameToCachePool.
 * getFrameByFrameIndex moves records from the queue to mCurrent with AdvanceTo and wakes the
 * loader to use the freed room. Where locks nest, mLoadMutex comes before mQueueMutex, and
 * mQueueMutex before mWaitMutex. close joins the loader before it clears what the two threads
 * share.
 */
#include "movie/MFrameAnimationThreadingCache.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <system_error>

#include "movie/FrameAnimationName.h"
#include "movie/SequenceIndex.h"
#include "platform/ExactPlayback.h"
#include "platform/Log.h"
#include "render/ImageLoader.h"

namespace Orvix {

namespace {
constexpr int32_t kSuffixLength = 5;
}

MFrameAnimationThreadingCache::MFrameAnimationThreadingCache() : mExact(ExactPlayback()) {}

// The loader uses the members, and destroying a joinable std::thread ends the program, so the
// thread is joined here first.
MFrameAnimationThreadingCache::~MFrameAnimationThreadingCache() { close(); }

std::unique_ptr<uint8_t[]> MFrameAnimationThreadingCache::DecodeFrameFile(
    const std::string& fileName, int* width, int* height) {
    return LoadImagePixels(fileName, width, height);
}

std::unique_ptr<MFrameAnimationThreadingCache::CachedFrame>
MFrameAnimationThreadingCache::CachedFrame::Clone() const {
    auto copy = std::make_unique<CachedFrame>();
    copy->index = index;
    copy->width = width;
    copy->height = height;
    if (pixels) {
        // Widening before the multiplication keeps large images from overflowing int: 40000 x
        // 40000 x 4 is 6.4 billion bytes.
        const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
        copy->pixels = std::make_unique<uint8_t[]>(bytes);
        std::memcpy(copy->pixels.get(), pixels.get(), bytes);
    }
    return copy;
}

// Stops and joins the loader, then returns the player to its unloaded state; loadfile also calls
// it first and on its error paths. A decode under way finishes before the join returns. mParams is
// kept, so the player can be loaded again.
int MFrameAnimationThreadingCache::close() {
    if (mLoader.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mWaitMutex);
            // Set under mWaitMutex so that the loader cannot miss it between testing its wait
            // condition and falling asleep.
            mStop = true;
        }
        mWake.notify_all();
        mLoader.join();
    }
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        mQueue.clear();
        mCurrent.reset();
        mFrameZero.reset();
        mFailed.clear();
        mReportedMissing.clear();
        mLastLoadedIndex = -1;
        mPlayPosition = -1;
        mFrameWidth = 0;
        mFrameHeight = 0;
        mCurrentIndex = -1;
    }
    {
        std::lock_guard<std::mutex> lock(mWaitMutex);
        // Lowered again, or the thread started by the next loadfile would leave its loop at once.
        mStop = false;
    }
    // No lock is needed: the loader, the other reader of these values, has been joined. A frame
    // count of 0 makes getFrameByFrameIndex return null.
    mPreload = mCapacity = mLowWater = mCatchUpStep = 0;
    mFrameCount = mHeadHold = mTailHold = mTotalCount = 0;
    return 0;
}

bool MFrameAnimationThreadingCache::loadfile(const std::string& path, int32_t /*option*/,
                                             int32_t /*type*/) {
    close();
    mPath = path;
    mReportedEmpty = false;
    if (mParams.empty()) {
        OV_LOGE("MFrameAnimationThreadingCache::loadfile: %s: not set parameters !", path.c_str());
        return false;
    }
    // The size test comes first, so the element tests after it never index past the end.
    if (mParams.size() != 7 || mParams[0] < 0 || mParams[1] <= 0 || mParams[2] < 0 ||
        mParams[3] < 0 || mParams[4] <= 0 || mParams[5] < 0 || mParams[6] < 0 ||
        mParams[4] > kMaxSequenceFrames) {
        OV_LOGE("MFrameAnimationThreadingCache::loadfile: %s: configuration is error ! (seven values: preload, "
                "queue size, low water, catch-up step, frames 1..%d, head hold, tail hold)",
                path.c_str(), static_cast<int>(kMaxSequenceFrames));
        close();
        return false;
    }
    mPreload = mParams[0];
    mCapacity = mParams[1];
    mLowWater = mParams[2];
    mCatchUpStep = mParams[3];
    mFrameCount = mParams[4];
    mHeadHold = mParams[5];
    mTailHold = mParams[6];
    // Requests count the holds as frames: 10 files with a head hold of 2 and a tail hold of 3 give
    // 15.
    mTotalCount = mFrameCount + mHeadHold + mTailHold;
    SplitFrameAnimationPath(path, &mPrefix, &mPostfix);
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        // One flag per file, indexed by stored frame index. Both tables must have their full size
        // before the first LoadAndTrack, which marks failures in mFailed.
        mFailed.assign(static_cast<size_t>(mFrameCount), false);
        mReportedMissing.assign(static_cast<size_t>(mFrameCount), false);
    }

    // The preload never holds more frames than the queue may.
    const int64_t preload = std::min(std::max<int64_t>(mPreload, 1), mCapacity);
    // With preload 8, capacity 5 and 3 files, the limit is 5 and the loop stops after 3. Failed
    // files use up a turn too. No loader runs yet, so mLoadMutex is not needed.
    for (int64_t i = 0; i < preload && i < mFrameCount; ++i) {
        LoadAndTrack(static_cast<int32_t>(i));
    }

    try {
        mLoader = std::thread(&MFrameAnimationThreadingCache::LoaderMain, this);
    } catch (const std::system_error&) {
        OV_LOGE("MFrameAnimationThreadingCache::loadfile: %s: cannot start the loader thread",
                path.c_str());
        // Drops the preloaded frames and zeroes the frame count, so a failed load leaves nothing
        // to play.
        close();
        return false;
    }
    return true;
}

// Raises a count instead of setting a flag: the loader compares it with the value it read before
// looking at the queue, so a wake that comes while it is still looking is not lost.
void MFrameAnimationThreadingCache::WakeLoader() {
    {
        std::lock_guard<std::mutex> lock(mWaitMutex);
        ++mWakeCount;
    }
    mWake.notify_all();
}

// Loads at most one frame per pass, then looks at the stop flag and queue again. The settings
// copied here change only in loadfile and close, while no loader runs.
void MFrameAnimationThreadingCache::LoaderMain() {
    const int64_t capacity = mCapacity;
    const int64_t lowWater = mLowWater;
    const int64_t catchUpStep = mCatchUpStep;
    const int64_t frameCount = mFrameCount;
    // Exact frames: every frame in turn, none passed over to catch up.
    const bool exact = mExact.load();
    for (;;) {
        uint64_t seenWakeCount = 0;
        {
            std::lock_guard<std::mutex> lock(mWaitMutex);
            if (mStop) break;
            // Must be read before the queue is examined; a frame taken after that raises the count
            // and keeps the wait below from sleeping.
            seenWakeCount = mWakeCount;
        }
        bool loaded = false;
        {
            // Held from choosing the index until the frame is queued. Otherwise Reset could empty
            // the queue in between and a frame chosen for the old position would land in it
            // afterwards.
            std::lock_guard<std::mutex> load(mLoadMutex);
            int64_t next = -1;
            {
                std::lock_guard<std::mutex> queue(mQueueMutex);
                const int64_t queued = static_cast<int64_t>(mQueue.size());
                // The current frame already covers one index. With 10 files and a current frame at
                // most 9 are queued; with a single file the limit becomes 0 and the loader sleeps.
                const int64_t limit = mCurrent ? frameCount - 1 : frameCount;
                if (queued < limit && queued < capacity) {
                    next = mLastLoadedIndex + 1;
                    if (!exact && mPlayPosition != -1 && queued < lowWater && catchUpStep > 0) {
                        // With 10 files, frame 7 loaded last and a step of 5, this gives 12, which
                        // wraps to frame 2 below.
                        next = mLastLoadedIndex + catchUpStep;
                    }
                    next %= frameCount;
                    // Pass over files that failed once; when every file failed there is
                    // nothing to load.
                    int64_t tries = 0;
                    while (mFailed[static_cast<size_t>(next)] && tries < frameCount) {
                        next = (next + 1) % frameCount;
                        ++tries;
                    }
                    if (tries == frameCount) next = -1;
                }
            }
            if (next >= 0) {
                // Called with mQueueMutex released: LoadAndTrack locks it itself, and a slow
                // decode must not block a request that needs the queue.
                LoadAndTrack(static_cast<int32_t>(next));
                // Set for a failed file too, so the loader goes straight on to the next index
                // instead of sleeping.
                loaded = true;
            }
        }
        if (!loaded) {
            std::unique_lock<std::mutex> lock(mWaitMutex);
            mWake.wait(lock, [&] { return mStop || mWakeCount != seenWakeCount; });
        }
    }
}

// On success InsertFrameToCachePool has already moved mLastLoadedIndex and notified; on failure
// both are done here. Without the move the loader would not count on from this index, and without
// the notification an exact request would not learn that the file is out.
void MFrameAnimationThreadingCache::LoadAndTrack(int32_t frameIndex) {
    if (LoadOneFrame(GenerateFrameAnimationName(frameIndex, kSuffixLength, mPrefix, mPostfix),
                     frameIndex) == 0) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        if (frameIndex >= 0 && frameIndex < static_cast<int64_t>(mFailed.size())) {
            mFailed[static_cast<size_t>(frameIndex)] = true;
        }
        mLastLoadedIndex = frameIndex;
    }
    mQueueChanged.notify_all();
}

// Returns 0 once the frame is queued and -1 if it cannot be used. Must be called without
// mQueueMutex, which it takes itself in short stretches around the decode.
int MFrameAnimationThreadingCache::LoadOneFrame(const std::string& fileName, int32_t frameIndex) {
    if (frameIndex == 0) {
        std::unique_ptr<CachedFrame> copy;
        {
            std::lock_guard<std::mutex> lock(mQueueMutex);
            // A copy is queued because queued records are freed as play moves on, while mFrameZero
            // has to last for the next loop.
            if (mFrameZero) copy = mFrameZero->Clone();
        }
        if (copy) {
            InsertFrameToCachePool(std::move(copy));
            return 0;
        }
    }
    int width = 0;
    int height = 0;
    std::unique_ptr<uint8_t[]> pixels = DecodeFrameFile(fileName, &width, &height);
    if (!pixels) {
        OV_LOGE("MFrameAnimationThreadingCache::LoadOneFrame: cannot load file(%s)", fileName.c_str());
        return -1;
    }
    if (width < 1 || height < 1) {
        OV_LOGE("MFrameAnimationThreadingCache::LoadOneFrame: load file(%s) size error. ",
                fileName.c_str());
        return -1;
    }
    if (frameIndex >= mFrameCount) return -1;

    std::unique_ptr<CachedFrame> record;
    try {
        record = std::make_unique<CachedFrame>();
    } catch (const std::bad_alloc&) {
        OV_LOGE("MFrameAnimationThreadingCache::LoadOneFrame: create memory failure !");
        return -1;
    }
    record->index = frameIndex;
    record->width = width;
    record->height = height;
    record->pixels = std::move(pixels);
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        // The first frame that decodes sets the size, whatever its index: if file 0 fails and file
        // 1 is 640x360, a later 1280x720 file is refused and LoadAndTrack marks it failed.
        if (mFrameWidth == 0 && mFrameHeight == 0) {
            mFrameWidth = record->width;
            mFrameHeight = record->height;
        } else if (record->width != mFrameWidth || record->height != mFrameHeight) {
            // A sequence plays at one size: a frame of another size is refused.
            OV_LOGE("MFrameAnimationThreadingCache::LoadOneFrame: load file(%s) error !(Subsequent "
                    "material size error!) ",
                    fileName.c_str());
            return -1;
        }
    }
    InsertFrameToCachePool(std::move(record));
    return 0;
}

// Takes ownership of the record; an invalid one is logged and dropped.
void MFrameAnimationThreadingCache::InsertFrameToCachePool(std::unique_ptr<CachedFrame> record) {
    if (!record || record->index < 0 || record->width < 1 || record->height < 1 ||
        !record->pixels) {
        OV_LOGE("MFrameAnimationThreadingCache::InsertFrameToCachePool: Error !");
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        // The copy and the index must be taken before the push, which moves the record away and
        // leaves the pointer null.
        if (!mFrameZero && record->index == 0) mFrameZero = record->Clone();
        mLastLoadedIndex = record->index;
        mQueue.push_back(std::move(record));
    }
    mQueueChanged.notify_all();
}

// Compares indexes on an unwrapped line, where anything below the current index counts as the next
// time round. With 10 files, current 8 and front 0, the front becomes 10: j = 9 lies before it, so
// 8 stays; j = 1 becomes 11, so frame 0 is taken, then frame 1 if queued.
bool MFrameAnimationThreadingCache::AdvanceTo(int64_t j) {
    bool taken = false;
    while (!mQueue.empty()) {
        if (mCurrent) {
            const int64_t a = mCurrent->index;
            int64_t b = mQueue.front()->index;
            int64_t u = j;
            if (u < a) u += mFrameCount;
            if (b < a) b += mFrameCount;
            if (a <= u && u < b) break;
            mCurrent.reset();
        }
        // Without a current frame the first queued one is taken whatever its index, and the
        // following ones are measured from it.
        mCurrent = std::move(mQueue.front());
        mQueue.pop_front();
        taken = true;
    }
    return taken;
}

bool MFrameAnimationThreadingCache::Settled(int64_t j) const {
    // The files from just after the current frame (from the first without one) up to j.
    int64_t from = 0;
    int64_t count = mFrameCount;
    if (mCurrent) {
        if (mCurrent->index == j) return true;
        if (!mQueue.empty()) return true;  // AdvanceTo left a frame after j queued
        from = mCurrent->index + 1;
        // With 10 files, current 8 and j = 1 this is 3: files 9, 0 and 1 are checked. Without a
        // current frame the count stays at all files, so the answer is true only once every file
        // has failed.
        count = (j - mCurrent->index + mFrameCount) % mFrameCount;
    }
    for (int64_t k = 0; k < count; ++k) {
        if (!mFailed[static_cast<size_t>((from + k) % mFrameCount)]) return false;
    }
    return true;
}

// Maps the request to a stored index, advances the queue to it and returns a view of the current
// frame. Only exact mode waits for the loader.
std::shared_ptr<OVBufferFrame> MFrameAnimationThreadingCache::getFrameByFrameIndex(
    int32_t frameIndex) {
    if (mFrameCount <= 0) {
        ReportEmpty();
        return nullptr;
    }
    // A negative index shows the first frame here.
    const int64_t j =
        StoredFrameIndex(std::max(frameIndex, 0), mHeadHold, mFrameCount, mTotalCount);

    std::shared_ptr<OVBufferFrame> view;
    bool taken = false;
    {
        std::unique_lock<std::mutex> lock(mQueueMutex);
        // Exact mode goes on even with nothing loaded, since it can wait for the first frame.
        if (!mExact.load() && mQueue.empty() && !mCurrent) {
            ReportEmpty();
            return nullptr;
        }
        // Any value but -1 tells the loader that play has begun, which allows the catch-up step.
        mPlayPosition = static_cast<int32_t>(j);
        taken = AdvanceTo(j);
        // Without a running loader nothing could change the answer, so there is no point in
        // waiting.
        if (mExact.load() && mLoader.joinable() && !Settled(j)) {
            // The loader brings the frames in turn; each one queued before j is taken at
            // once so that it keeps loading.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kExactWaitSeconds);
            bool late = false;
            while (!Settled(j)) {
                // Lock order: the queue, then the loader's wait mutex (never the reverse).
                WakeLoader();
                // The wait releases mQueueMutex so that the loader can queue a frame. The deadline
                // is fixed before the loop, so frames that arrive on the way to j do not extend
                // it.
                const bool timedOut = mQueueChanged.wait_until(lock, deadline) == std::cv_status::timeout;
                taken = AdvanceTo(j);
                if (timedOut) {
                    // Tested once more because the frame may have arrived just as the time ran
                    // out.
                    late = !Settled(j);
                    break;
                }
            }
            if (late) {
                OV_LOGE("MFrameAnimationThreadingCache::getFrameByFrameIndex: %s: frame %d was not loaded within %d s; "
                        "the nearest frame loaded before it is shown",
                        mPath.c_str(), static_cast<int>(j), kExactWaitSeconds);
            }
        }
        if (!mCurrent) {
            ReportEmpty();
            return nullptr;
        }
        if (mExact.load() && mCurrent->index != j && mFailed[static_cast<size_t>(j)] &&
            !mReportedMissing[static_cast<size_t>(j)]) {
            mReportedMissing[static_cast<size_t>(j)] = true;
            OV_LOGE("MFrameAnimationThreadingCache::getFrameByFrameIndex: %s: frame %d cannot be loaded (%s); frame %d "
                    "is shown in its place",
                    mPath.c_str(), static_cast<int>(j),
                    GenerateFrameAnimationName(static_cast<int32_t>(j), kSuffixLength, mPrefix, mPostfix).c_str(),
                    static_cast<int>(mCurrent->index));
        }
        // The index of the frame delivered, which differs from j when an earlier frame stands in.
        mCurrentIndex = mCurrent->index;
        view = OVBufferFrame::MakeRGBA(mCurrent->pixels.get(), mCurrent->width, mCurrent->height);
    }
    if (taken) WakeLoader();
    return view;
}

// Called both with and without mQueueMutex held, so it must not lock it.
void MFrameAnimationThreadingCache::ReportEmpty() {
    if (mReportedEmpty) return;
    mReportedEmpty = true;
    OV_LOGE("MFrameAnimationThreadingCache::getFrameByFrameIndex: %s: material is nullptr ! (no frame could be "
            "loaded)", mPath.c_str());
}

// Waits for a load under way, because the loader holds mLoadMutex during it. Failed files and the
// frame size are remembered.
void MFrameAnimationThreadingCache::Reset() {
    {
        std::lock_guard<std::mutex> load(mLoadMutex);
        std::lock_guard<std::mutex> queue(mQueueMutex);
        mPlayPosition = -1;
        mLastLoadedIndex = -1;
        mCurrent.reset();
        mQueue.clear();
        mCurrentIndex = -1;
        if (mFrameZero) {
            mCurrent = mFrameZero->Clone();
            // The loader then continues with frame 1; without a kept frame 0 the index stays -1
            // and it starts at 0.
            mLastLoadedIndex = 0;
        }
    }
    WakeLoader();
}

size_t MFrameAnimationThreadingCache::QueueLength() {
    std::lock_guard<std::mutex> lock(mQueueMutex);
    return mQueue.size();
}

// Stored index of the last frame delivered, without the head hold; -1 before the first delivery
// and after Reset or close.
int64_t MFrameAnimationThreadingCache::GetCurrentIndex() {
    std::lock_guard<std::mutex> lock(mQueueMutex);
    return mCurrentIndex;
}

// 0 until a frame has been decoded; locked because the loader may be the one to set it.
int32_t MFrameAnimationThreadingCache::GetWidth() {
    std::lock_guard<std::mutex> lock(mQueueMutex);
    return mFrameWidth;
}

int32_t MFrameAnimationThreadingCache::GetHeight() {
    std::lock_guard<std::mutex> lock(mQueueMutex);
    return mFrameHeight;
}

}  // namespace Orvix
