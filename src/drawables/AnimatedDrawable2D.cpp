/*
 * Plays a frame sequence through a decoder lent by the movie pool. Prepare gets the decoder and a
 * texture of frame 0's size, Update turns elapsed time into a frame index, and Render copies the
 * frame at that index into the texture before drawing. Stepping and copying do nothing until
 * Prepare has obtained a decoder.
 */
#include "drawables/AnimatedDrawable2D.h"

#include "movie/MVideoDecoder.h"
#include "movie/OVMoviePool.h"
#include "platform/Log.h"
#include "render/GLUtils.h"

namespace Orvix {

// The decoder is not shared, since each drawable gives its own back to the pool on destruction.
// The copy keeps the playback position but needs its own Prepare.
AnimatedDrawable2D::AnimatedDrawable2D(const AnimatedDrawable2D& other)
    : Drawable2D(other),
      mFrameInterval(other.mFrameInterval),
      mDecoder(nullptr),
      mVideoParams(other.mVideoParams),
      mVideoType(other.mVideoType),
      mFrameIndex(other.mFrameIndex),
      mAccumulator(other.mAccumulator),
      mKeepRemainder(other.mKeepRemainder),
      mLoop(other.mLoop) {}

AnimatedDrawable2D::~AnimatedDrawable2D() { ReleaseDecoder(); }

std::unique_ptr<Drawable2D> AnimatedDrawable2D::Clone() const {
    // std::make_unique could not call the protected copy constructor.
    std::unique_ptr<Drawable2D> copy(new AnimatedDrawable2D(*this));
    copy->ResetTexture();
    return copy;
}

bool AnimatedDrawable2D::SetFrameInterval(float seconds) {
    // The negated comparison also refuses NaN.
    if (!(seconds > 0.0f)) {
        OV_LOGE("AnimatedDrawable2D::SetFrameInterval(): %s: frame interval %f s refused, %f s kept",
                mImagePath.c_str(), static_cast<double>(seconds), static_cast<double>(mFrameInterval));
        return false;
    }
    mFrameInterval = seconds;
    return true;
}

void AnimatedDrawable2D::ReleaseDecoder() {
    if (mDecoder) OVMoviePool::getInstance()->deleteMovieDecoder(mDecoder);
    mDecoder = nullptr;
}

void AnimatedDrawable2D::PrepareSequence() {
    // Without a path an earlier decoder and texture stay in place.
    if (mImagePath.empty()) return;
    ReleaseDecoder();
    VideoMaterialInfo info;
    info.path = mImagePath;
    info.params = mVideoParams;
    info.type = mVideoType;
    mDecoder = OVMoviePool::getInstance()->createMovieDecoder(info);
    if (!mDecoder) return;
    const std::shared_ptr<OVBufferFrame> frame = mDecoder->GetFrame(0);
    if (!frame || frame->width <= 0 || frame->height <= 0) {
        OV_LOGE("AnimatedDrawable2D::Prepare(): %s: no first frame", mImagePath.c_str());
        return;
    }
    SetOwnTexture(CreateTexture(frame->width, frame->height), frame->width, frame->height);
}

void AnimatedDrawable2D::Prepare() { PrepareSequence(); }

void AnimatedDrawable2D::CopyCurrentFrame() {
    if (!mDecoder || mTexture == 0) return;
    // UpdateTexture may change these locals; the members change only when it succeeds.
    GLuint texture = mTexture;
    int32_t width = mTextureWidth, height = mTextureHeight;
    if (!mDecoder->UpdateTexture(static_cast<int32_t>(mFrameIndex), texture, width, height)) return;
    // The decoder may have made a new texture for a new frame size; it is ours now.
    mTexture = texture;
    // This comparison needs the old size, so it comes before the members are overwritten.
    if (width != mTextureWidth || height != mTextureHeight) mGeometryDirty = true;
    mTextureWidth = width > 0 ? width : 1;
    mTextureHeight = height > 0 ? height : 1;
}

void AnimatedDrawable2D::Render(CGLProgram* program) {
    CopyCurrentFrame();
    Drawable2D::Render(program);
}

void AnimatedDrawable2D::StepFrames(float elapsedMs) {
    if (!mDecoder) return;
    const int64_t count = mDecoder->GetFrameCount();
    // An interval of 0 would keep the loop below from ending when the remainder is kept.
    if (count <= 0 || !(mFrameInterval > 0.0f)) return;
    mAccumulator += elapsedMs / 1000.0f;
    // With an interval of 0.04 s, 100 ms steps two frames and leaves about 0.02 s if the remainder
    // is kept; otherwise it steps one frame and drops the rest.
    while (mAccumulator > mFrameInterval) {
        mAccumulator -= mFrameInterval;
        if (!mKeepRemainder) mAccumulator = 0.0f;
        ++mFrameIndex;
        // With 10 frames, index 9 steps to 10 and becomes 0 when looping, or 9 when not.
        if (mFrameIndex >= count) mFrameIndex = mLoop ? 0 : count - 1;
    }
}

void AnimatedDrawable2D::Update(float elapsedMs) { StepFrames(elapsedMs); }

}  // namespace Orvix
