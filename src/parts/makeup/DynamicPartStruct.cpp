/*
 * Drives four sequences that share one texture slot. Advance moves them all together, while the
 * decode calls choose which one writes the slot. UploadTexture fills the same slot from raw pixels
 * and records the size that later calls compare against.
 */
#include "parts/makeup/DynamicPartStruct.h"

#include "render/GLObjects.h"
#include "render/GLUtils.h"

namespace Orvix {

void DynamicPartStruct::CopyConfigFrom(const DynamicPartStruct& other) {
    mPart = other.mPart;
    for (int i = 0; i < kPhaseCount; ++i) mSequences[i].CopyConfigFrom(other.mSequences[i]);
    mTextureSlot = other.mTextureSlot;
    mTextureWidth = other.mTextureWidth;
    mTextureHeight = other.mTextureHeight;
}

void DynamicPartStruct::Open(MakeupDynamicPart* part, GLuint* textureSlot) {
    // Part and slot are set before the sequences open, because each one reads the part for its
    // video type and frame rate.
    mPart = part;
    mTextureSlot = textureSlot;
    mSequences[kAfterOnce].Open(this, false);
    mSequences[kAfterCircle].Open(this, true);
    mSequences[kBeforeOnce].Open(this, false);
    mSequences[kBeforeCircle].Open(this, true);
}

bool DynamicPartStruct::DecodeBefore() {
    // The circle sequence is decoded only when the once sequence returns false, so one call never
    // writes both.
    return mSequences[kBeforeOnce].DecodeFrame() || mSequences[kBeforeCircle].DecodeFrame();
}

bool DynamicPartStruct::DecodeAfter() {
    return mSequences[kAfterOnce].DecodeFrame() || mSequences[kAfterCircle].DecodeFrame();
}

void DynamicPartStruct::UploadTexture(const uint8_t* pixels, int32_t width, int32_t height) {
    if (!mTextureSlot || !pixels || width <= 0 || height <= 0) return;
    if (*mTextureSlot != 0 && width == mTextureWidth && height == mTextureHeight) {
        UpdateSubTexture(*mTextureSlot, pixels, width, height);
    } else {
        DeleteTexture(mTextureSlot);
        *mTextureSlot = CreateTextureEx(pixels, width, height, GL_RGBA, false, false);
    }
    mTextureWidth = width;
    mTextureHeight = height;
}

void DynamicPartStruct::Advance(int64_t frames) {
    // Circle sequences also move while hidden: after 10 frames from the start, a 4-frame circle
    // takes over at index 2.
    for (auto& sequence : mSequences) sequence.Advance(frames);
}

void DynamicPartStruct::Reset() {
    for (auto& sequence : mSequences) sequence.Reset();
}

}  // namespace Orvix
