#pragma once
// DynamicPartStruct: the four sequences that feed one texture of a dynamic part: played
// once and looped ("circle"), after and before the part's trigger.
//
// DecodeBefore shows the before-once sequence while it has frames, then the before-circle
// sequence; DecodeAfter the same with the after pair. A phase without sequences writes
// nothing and the texture keeps what it held. Move-only, like its sequences.
#include <GL/glew.h>

#include <cstdint>

#include "parts/makeup/DynamicPartPathInfo.h"

namespace Orvix {

class MakeupDynamicPart;

class DynamicPartStruct {
public:
    enum Phase { kAfterOnce = 0, kAfterCircle = 1, kBeforeOnce = 2, kBeforeCircle = 3, kPhaseCount = 4 };

    DynamicPartStruct() = default;
    virtual ~DynamicPartStruct() = default;
    DynamicPartStruct(const DynamicPartStruct&) = delete;
    DynamicPartStruct& operator=(const DynamicPartStruct&) = delete;
    DynamicPartStruct(DynamicPartStruct&&) noexcept = default;
    DynamicPartStruct& operator=(DynamicPartStruct&&) noexcept = default;

    // The configuration of other (paths, infos) without its decoders.
    void CopyConfigFrom(const DynamicPartStruct& other);

    // Stores part and slot, then opens AfterOnce, AfterCircle, BeforeOnce, BeforeCircle.
    virtual void Open(MakeupDynamicPart* part, GLuint* textureSlot);
    virtual bool DecodeBefore();
    virtual bool DecodeAfter();
    // Replaces the slot's image when its size matches, else makes a new texture.
    virtual void UploadTexture(const uint8_t* pixels, int32_t width, int32_t height);
    virtual void Advance(int64_t frames);
    virtual void Reset();

    DynamicPartPathInfo& Sequence(Phase phase) { return mSequences[phase]; }
    const DynamicPartPathInfo& Sequence(Phase phase) const { return mSequences[phase]; }
    MakeupDynamicPart* Part() const { return mPart; }
    GLuint* TextureSlot() const { return mTextureSlot; }
    int32_t& TextureWidth() { return mTextureWidth; }
    int32_t& TextureHeight() { return mTextureHeight; }

private:
    MakeupDynamicPart* mPart = nullptr;
    DynamicPartPathInfo mSequences[kPhaseCount];
    GLuint* mTextureSlot = nullptr;  // a texture field of the part
    int32_t mTextureWidth = 0;
    int32_t mTextureHeight = 0;
};

}  // namespace Orvix
