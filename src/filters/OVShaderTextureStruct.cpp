/*
 * Keeps one texture filled from either an image file or a pooled video decoder; a non-empty image
 * path wins over an attached record. Prepare has to run after the source is set or copied, since
 * nothing else here opens it. From then on Update turns elapsed time into a frame index and has
 * the decoder write that frame into the texture, while an image needs no further calls.
 */
#include "filters/OVShaderTextureStruct.h"

#include <cmath>

#include "movie/MVideoDecoder.h"
#include "movie/OVMoviePool.h"
#include "platform/Log.h"
#include "render/GLObjects.h"
#include "render/ImageLoader.h"

namespace Orvix {

OVShaderTextureStruct::~OVShaderTextureStruct() { OVShaderTextureStruct::Release(); }

void OVShaderTextureStruct::CopyFrom(const OVShaderTextureStruct& source) {
    // Release would destroy the record before it could be copied from the same object.
    if (&source == this) return;
    Release();
    mImagePath = source.mImagePath;
    if (source.mVideoRecord) mVideoRecord = std::make_unique<VideoMaterialInfo>(*source.mVideoRecord);
    genUV = source.genUV;
    genWH = source.genWH;
    genIndex = source.genIndex;
    mTimeRemainderMs = 0.0f;
    mFrameIndex = 0;
}

void OVShaderTextureStruct::GiveDecoderBack() {
    if (!mDecoder) return;
    // The decoder goes back before the pool reference is dropped, because that reference may be
    // the last one keeping the pool alive.
    if (mPool) mPool->deleteMovieDecoder(mDecoder);
    mDecoder = nullptr;
    mPool.reset();
}

void OVShaderTextureStruct::Prepare() {
    DeleteTexture(&mTexture);
    mWidth = 0;
    mHeight = 0;
    if (mImagePath.empty()) {
        GiveDecoderBack();
        if (mVideoRecord) {
            mPool = OVMoviePool::getInstance();
            mDecoder = mPool->createMovieDecoder(*mVideoRecord);
            if (mDecoder) {
                mWidth = mDecoder->GetWidth();
                mHeight = mDecoder->GetHeight();
            }
        }
    } else {
        int width = 0, height = 0;
        mTexture = LoadTextureFromFile(mImagePath, &width, &height, false);
        if (mTexture == 0) {
            OV_LOGE("OVShaderTextureStruct::Prepare: %s failed to load.", mImagePath.c_str());
        } else {
            mWidth = width;
            mHeight = height;
        }
    }
    if (genUV) mUV = std::make_unique<std::array<float, 8>>(std::array<float, 8>{0, 0, 1, 0, 0, 1, 1, 1});
    mTimeRemainderMs = 0.0f;
    mFrameIndex = 0;
}

void OVShaderTextureStruct::Release() {
    GiveDecoderBack();
    mVideoRecord.reset();
    DeleteTexture(&mTexture);
    mWidth = 0;
    mHeight = 0;
    mUV.reset();
}

void OVShaderTextureStruct::Update(float elapsedMs) {
    if (!mDecoder || !mVideoRecord) return;
    const int64_t frameCount = mDecoder->GetFrameCount();
    if (frameCount <= 0) return;  // a decoder without frames leaves the input as it is
    // Negative, infinite or NaN time never moves the clock.
    if (!std::isfinite(elapsedMs) || elapsedMs < 0.0f) elapsedMs = 0.0f;
    const int32_t periodMs = mVideoRecord->fps;
    int64_t steps = 1;  // a period of 0 (a rate above 1000) advances one frame per Update
    if (periodMs > 0) {
        mTimeRemainderMs += elapsedMs;
        // With a 33 ms period and 100 ms on the clock, whole is 3 and 1 ms stays for the next
        // call, so short updates add up without losing time.
        const double whole = std::trunc(static_cast<double>(mTimeRemainderMs) / periodMs);
        mTimeRemainderMs = static_cast<float>(mTimeRemainderMs - periodMs * whole);
        // Reducing by the frame count while still in double keeps the cast in range after a huge
        // elapsed time. Full loops end on the same frame anyway: 7 steps over 5 frames become 2.
        steps = static_cast<int64_t>(std::fmod(whole, static_cast<double>(frameCount)));
    }
    const int64_t next = (static_cast<int64_t>(mFrameIndex) + steps) % frameCount;
    mFrameIndex = static_cast<int32_t>(next);
    mDecoder->UpdateTexture(mFrameIndex, mTexture, mWidth, mHeight);
}

void OVShaderTextureStruct::Reset() {
    if (!mDecoder) return;
    mDecoder->Reset();
    mTimeRemainderMs = 0.0f;
    mFrameIndex = 0;
}

}  // namespace Orvix
