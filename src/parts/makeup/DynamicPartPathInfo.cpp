/*
 * Plays one frame sequence through a decoder borrowed from the movie pool. Open borrows the
 * decoder and takes its frame count, Advance moves the play position without decoding, and
 * DecodeFrame writes the frame at that position into the owner's texture. The last decoded index
 * is remembered, so repeated calls at one position decode once. A configuration copy keeps the
 * frame count but has no decoder, so it can advance yet shows nothing until it is opened.
 */
#include "parts/makeup/DynamicPartPathInfo.h"

#include <climits>
#include <utility>

#include "movie/MVideoDecoder.h"
#include "movie/OVMoviePool.h"
#include "parts/generic/MakeupAnnimatedPart.h"
#include "parts/makeup/DynamicPartStruct.h"
#include "parts/makeup/MakeupDynamicPart.h"

namespace Orvix {

DynamicPartPathInfo::~DynamicPartPathInfo() { ReleaseDecoder(); }

DynamicPartPathInfo::DynamicPartPathInfo(DynamicPartPathInfo&& other) noexcept
    : mOwner(other.mOwner),
      mPath(std::move(other.mPath)),
      mInfo(std::move(other.mInfo)),
      mDecoder(std::exchange(other.mDecoder, nullptr)),
      mFrameIndex(other.mFrameIndex),
      mLastDecoded(other.mLastDecoded),
      mFrameCount(std::exchange(other.mFrameCount, 0)),
      mLoop(other.mLoop) {}

DynamicPartPathInfo& DynamicPartPathInfo::operator=(DynamicPartPathInfo&& other) noexcept {
    if (this == &other) return *this;
    // The decoder held so far goes back before its pointer is overwritten, or the pool would never
    // get it back.
    ReleaseDecoder();
    mOwner = other.mOwner;
    mPath = std::move(other.mPath);
    mInfo = std::move(other.mInfo);
    // Emptying the source leaves a single holder, so its destructor cannot return the same decoder
    // again.
    mDecoder = std::exchange(other.mDecoder, nullptr);
    mFrameIndex = other.mFrameIndex;
    mLastDecoded = other.mLastDecoded;
    mFrameCount = std::exchange(other.mFrameCount, 0);
    mLoop = other.mLoop;
    return *this;
}

void DynamicPartPathInfo::ReleaseDecoder() {
    if (mDecoder) OVMoviePool::getInstance()->deleteMovieDecoder(mDecoder);
    mDecoder = nullptr;
}

void DynamicPartPathInfo::CopyConfigFrom(const DynamicPartPathInfo& other) {
    if (this == &other) return;
    ReleaseDecoder();
    mOwner = other.mOwner;
    mPath = other.mPath;
    mInfo = other.mInfo;
    mFrameIndex = 0;
    mLastDecoded = -1;
    mLoop = other.mLoop;
    mFrameCount = other.mFrameCount;
}

void DynamicPartPathInfo::Open(DynamicPartStruct* owner, bool loop) {
    mOwner = owner;
    mLoop = loop;
    if (mPath.empty()) return;
    ReleaseDecoder();
    VideoMaterialInfo request;
    request.path = mPath;
    request.params = mInfo;
    const MakeupDynamicPart* part = owner ? owner->Part() : nullptr;
    request.type = part ? part->VideoType() : 0;
    request.fps = FrameRateForPeriod(part ? part->FrameDurationMs() : MakeupDynamicPart::kFrameDurationMs);
    mDecoder = OVMoviePool::getInstance()->createMovieDecoder(request);
    const int64_t frames = mDecoder ? mDecoder->GetFrameCount() : 0;
    // A count outside 1..INT32_MAX - 1 becomes 0, which means nothing to show. The upper bound
    // keeps an index clamped to INT32_MAX past the end.
    mFrameCount = frames > 0 && frames < INT32_MAX ? frames : 0;
    mFrameIndex = 0;
    mLastDecoded = -1;
}

bool DynamicPartPathInfo::DecodeFrame() {
    // An index at the frame count is past the end: the circle sequence takes over.
    if (!mDecoder || mFrameCount <= 0 || mFrameIndex < 0 || mFrameIndex >= mFrameCount) return false;
    if (mFrameIndex == mLastDecoded) return true;
    if (!mOwner || !mOwner->TextureSlot()) return false;
    mLastDecoded = mFrameIndex;
    return mDecoder->UpdateTexture(mFrameIndex, *mOwner->TextureSlot(), mOwner->TextureWidth(),
                                   mOwner->TextureHeight());
}

void DynamicPartPathInfo::Advance(int64_t frames) {
    if (mFrameCount <= 0) return;
    int64_t index = static_cast<int64_t>(mFrameIndex) + frames;
    // With 10 frames, index 8 advanced by 5 gives 13: a loop wraps to 3, a once sequence stays at
    // 13 and DecodeFrame returns false.
    if (mLoop) index %= mFrameCount;
    // A once sequence only needs to know it has run out: keep the index in range.
    if (index > INT32_MAX) index = INT32_MAX;
    mFrameIndex = static_cast<int32_t>(index);
}

void DynamicPartPathInfo::Reset() {
    mFrameIndex = 0;
    // -1 matches no frame index, so frame 0 is written again even if it was the last one decoded.
    mLastDecoded = -1;
    if (mDecoder) mDecoder->Reset();
}

}  // namespace Orvix
