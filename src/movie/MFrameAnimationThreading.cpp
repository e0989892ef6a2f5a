/*
 * Decodes the first frames of a sequence on the thread that calls loadfile and the rest on a
 * loader thread, one image file per frame. mFramesMutex guards the table, the sizes and the
 * progress; mStateMutex guards the started, finished and running flags. mTriedUpTo is the last
 * index attempted, failed files included, and the loader signals mTried as it advances, so that
 * getFrameByFrameIndex can wait for a frame in exact mode. close joins the loader before it
 * empties the table, and loadfile begins with close.
 */
#include "movie/MFrameAnimationThreading.h"

#include <algorithm>
#include <chrono>
#include <new>

#include "movie/FrameAnimationName.h"
#include "movie/SequenceIndex.h"
#include "platform/ExactPlayback.h"
#include "platform/Log.h"
#include "render/ImageLoader.h"

namespace Orvix {

namespace {
constexpr int32_t kSuffixLength = 5;
}

MFrameAnimationThreading::MFrameAnimationThreading() : mExact(ExactPlayback()) {}

MFrameAnimationThreading::~MFrameAnimationThreading() { close(); }

std::unique_ptr<uint8_t[]> MFrameAnimationThreading::DecodeFrameFile(const std::string& fileName,
                                                                     int* width, int* height) {
    return LoadImagePixels(fileName, width, height);
}

int MFrameAnimationThreading::close() {
    bool joinLoader = false;
    {
        std::lock_guard<std::mutex> lock(mStateMutex);
        // The loader looks at this flag between files, so the join below lasts at most as long as
        // the image being decoded.
        if (mStarted && !mFinished) mRunning = false;
        joinLoader = mStarted;
    }
    // Joined without mStateMutex, which the loader needs to check the flag and to report its end;
    // holding it here would deadlock. A loader that has finished must be joined too, since
    // assigning a new thread to a joinable one ends the process.
    if (joinLoader && mLoader.joinable()) mLoader.join();

    // Both mutexes are held from here on, frames first and state second; code that needs both has
    // to keep this order.
    std::lock_guard<std::mutex> frames(mFramesMutex);
    mFrames.clear();
    mFrames.shrink_to_fit();
    mFrameCount = 0;
    mHeadHold = 0;
    mTailHold = 0;
    mTotalCount = 0;
    mFrameWidth = 0;
    mFrameHeight = 0;
    mLastLoadedIndex = -1;
    mTriedUpTo = -1;
    mCurrentIndex = -1;
    std::lock_guard<std::mutex> state(mStateMutex);
    mStarted = false;
    mFinished = true;
    mRunning = false;
    return 0;
}

bool MFrameAnimationThreading::loadfile(const std::string& path, int32_t /*option*/,
                                        int32_t /*type*/) {
    close();
    if (mParams.empty()) {
        OV_LOGE("MFrameAnimationThreading::loadfile: not set parameters !");
        return false;
    }
    // The values are preload count, frame count, head hold and tail hold. A preload of 0 is valid
    // and leaves every frame to the loader.
    if (mParams.size() != 4 || mParams[0] < 0 || mParams[1] <= 0 || mParams[2] < 0 ||
        mParams[3] < 0 || mParams[1] > kMaxSequenceFrames) {
        OV_LOGE("MFrameAnimationThreading::loadfile: configuration is error !");
        close();
        return false;
    }
    const int64_t preload = mParams[0];
    OV_LOGI("MFrameAnimationThreading::loadfile: configuration is the new version .");
    OV_LOGI("MFrameAnimationThreading::loadfile: configuration parameters: %d %lld %lld %lld",
            mParams[0], static_cast<long long>(mParams[1]), static_cast<long long>(mParams[2]),
            static_cast<long long>(mParams[3]));

    std::string prefix;
    std::string postfix;
    SplitFrameAnimationPath(path, &prefix, &postfix);
    {
        std::lock_guard<std::mutex> lock(mFramesMutex);
        try {
            mFrames.resize(static_cast<size_t>(mParams[1]));
        } catch (const std::bad_alloc&) {
            mFrames.clear();
            OV_LOGE("MFrameAnimationThreading::loadfile: create memory failure !");
            return false;
        }
        mFrameCount = mParams[1];
        mHeadHold = mParams[2];
        mTailHold = mParams[3];
        mTotalCount = mFrameCount + mHeadHold + mTailHold;
    }

    // A preload past the last frame is reported once, at the first index beyond it.
    const int64_t preloadEnd = std::min(preload, mFrameCount + 1);
    // With 10 frames and a preload of 50 this runs for 0 to 10, mTriedUpTo becomes 9 and the
    // loader starts with a count of 0. A file that fails is logged and leaves its entry null; the
    // loop goes on.
    for (int64_t i = 0; i < preloadEnd; ++i) {
        LoadOneFrame(GenerateFrameAnimationName(static_cast<int32_t>(i), kSuffixLength, prefix, postfix),
                     i);
    }
    {
        std::lock_guard<std::mutex> lock(mFramesMutex);
        mTriedUpTo = std::min(preload, mFrameCount) - 1;
    }

    const int64_t left = mFrameCount - preload;
    // Held while the thread starts: the loader cannot pass its first check or report its end
    // before mLoader is assigned.
    std::lock_guard<std::mutex> state(mStateMutex);
    mStarted = true;
    mFinished = false;
    mRunning = true;
    try {
        mLoader = std::thread(&MFrameAnimationThreading::LoaderMain, this, prefix, postfix, preload,
                              std::max<int64_t>(left, 0));
    } catch (const std::system_error&) {
        mStarted = false;
        mFinished = true;
        mRunning = false;
        OV_LOGE("MFrameAnimationThreading::loadfile: %s: cannot start the loader thread",
                path.c_str());
        return false;
    }
    return true;
}

// The thread owns copies of prefix and postfix (std::thread copies its arguments).
void MFrameAnimationThreading::LoaderMain(const std::string& prefix, const std::string& postfix,
                                          int64_t firstIndex, int64_t count) {
    int64_t taken = 0;
    for (int64_t next = firstIndex; taken < count; ++next) {
        {
            std::lock_guard<std::mutex> lock(mStateMutex);
            if (!mRunning) break;
        }
        ++taken;
        LoadOneFrame(
            GenerateFrameAnimationName(static_cast<int32_t>(next), kSuffixLength, prefix, postfix),
            next);
        {
            std::lock_guard<std::mutex> lock(mFramesMutex);
            // Advances after a failed file as well, otherwise a request for that frame would wait
            // until its time runs out.
            mTriedUpTo = next;
        }
        mTried.notify_all();
    }
    {
        // Stopped or done: nothing more comes, no request waits.
        std::lock_guard<std::mutex> lock(mFramesMutex);
        // One past the last index, so it satisfies any wanted index; frames skipped by a stop are
        // then found null.
        mTriedUpTo = std::max(mTriedUpTo, mFrameCount);
    }
    mTried.notify_all();
    std::lock_guard<std::mutex> lock(mStateMutex);
    mFinished = true;
    if (taken == count) {
        OV_LOGI("ThreadingFrameAnimation: Load (%s) Done.", prefix.c_str());
    } else {
        OV_LOGI("ThreadingFrameAnimation: Load (%s) Stop.", prefix.c_str());
    }
}

int MFrameAnimationThreading::LoadOneFrame(const std::string& fileName, int64_t frameIndex) {
    int width = 0;
    int height = 0;
    // Decoded before the lock is taken, so requests for frames already stored are not held up by a
    // slow file.
    std::unique_ptr<uint8_t[]> pixels = DecodeFrameFile(fileName, &width, &height);
    if (!pixels) {
        OV_LOGE("MFrameAnimationThreading::LoadOneFrame: cannot load file(%s) !", fileName.c_str());
        return -1;
    }
    if (width < 1 || height < 1) {
        OV_LOGE("MFrameAnimationThreading::LoadOneFrame: load file(%s) size error !",
                fileName.c_str());
        return -1;
    }
    std::lock_guard<std::mutex> lock(mFramesMutex);
    if (frameIndex >= mFrameCount) {
        OV_LOGE("MFrameAnimationThreading::LoadOneFrame: load file(%s) error (nFrameIndex >= "
                "m_nFrameNumber) !",
                fileName.c_str());
        return -1;
    }
    // The first image that decodes sets the size for the sequence, even if it is not frame 0;
    // later ones must match it.
    if (mFrameWidth == 0 && mFrameHeight == 0) {
        mFrameWidth = width;
        mFrameHeight = height;
    } else if (width != mFrameWidth || height != mFrameHeight) {
        OV_LOGE("MFrameAnimationThreading::LoadOneFrame: load file(%s) error !(Subsequent material "
                "size error!) ",
                fileName.c_str());
        return -1;
    }
    mFrames[static_cast<size_t>(frameIndex)] = std::move(pixels);
    mLastLoadedIndex = frameIndex;
    return 0;
}

std::shared_ptr<OVBufferFrame> MFrameAnimationThreading::getFrameByFrameIndex(int32_t frameIndex) {
    std::unique_lock<std::mutex> lock(mFramesMutex);
    if (mExact.load() && mFrameCount > 0) {
        const int64_t wanted = StoredFrameIndex(frameIndex, mHeadHold, mFrameCount, mTotalCount);
        // The wait releases mFramesMutex, which the loader needs to store the frame. If mTriedUpTo
        // is 9 and frame 12 is wanted, it lasts until 12 has been tried. Running out of time is
        // only logged, and the checks below decide the result.
        if (wanted >= 0 && mTriedUpTo < wanted && mLoader.joinable() &&
            !mTried.wait_until(lock, std::chrono::steady_clock::now() + std::chrono::seconds(kExactWaitSeconds),
                               [&] { return mTriedUpTo >= wanted; })) {
            OV_LOGE("MFrameAnimationThreading::getFrameByFrameIndex: frame %lld was not loaded within %d s",
                    static_cast<long long>(wanted), kExactWaitSeconds);
        }
    }
    if (mFrames.empty() || mFrameCount <= 0 || mLastLoadedIndex < 0) {
        OV_LOGE("OVMovieFrameAnimation::getFrameByFrameIndex: material is nullptr !");
        return nullptr;
    }
    if (mFrameWidth < 1 || mFrameHeight < 1) {
        OV_LOGE("OVMovieFrameAnimation::getFrameByFrameIndex: invalid material size !");
        return nullptr;
    }
    const int64_t j = StoredFrameIndex(frameIndex, mHeadHold, mFrameCount, mTotalCount);
    if (j < 0) {
        OV_LOGE("OVMovieFrameAnimation::getFrameByFrameIndex: invalid index !");
        return nullptr;
    }
    mCurrentIndex = j;
    const std::unique_ptr<uint8_t[]>& frame = mFrames[static_cast<size_t>(j)];
    // Outside exact mode null can also mean that the loader has not reached this frame yet, so a
    // later request may succeed.
    if (!frame) {
        OV_LOGE("OVMovieFrameAnimation::getFrameByFrameIndex: the %lld material is nullptr ! ",
                static_cast<long long>(j));
        return nullptr;
    }
    return OVBufferFrame::MakeRGBA(frame.get(), mFrameWidth, mFrameHeight);
}

// The total is set before the first file is decoded, so it does not tell how many frames are
// ready.
int64_t MFrameAnimationThreading::GetFrameCount() {
    std::lock_guard<std::mutex> lock(mFramesMutex);
    return mTotalCount;
}

int64_t MFrameAnimationThreading::GetCurrentIndex() {
    std::lock_guard<std::mutex> lock(mFramesMutex);
    return mCurrentIndex;
}

// Stays 0 until a first image has been stored, which may happen on the loader thread after
// loadfile has returned.
int32_t MFrameAnimationThreading::GetWidth() {
    std::lock_guard<std::mutex> lock(mFramesMutex);
    return mFrameWidth;
}

int32_t MFrameAnimationThreading::GetHeight() {
    std::lock_guard<std::mutex> lock(mFramesMutex);
    return mFrameHeight;
}

}  // namespace Orvix
