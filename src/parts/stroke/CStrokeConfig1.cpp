/*
 * Keeps the colour, width and material texture of one outline layer in step with the stroke
 * timeline. CreateFilter copies the record and sets the starting values, and Update then
 * overwrites those marked dynamic. For video materials, the phase selects a once and circle pair
 * of decoders, the time selects one of them and a frame, and the result goes into the same texture
 * member that a still image would use. The owner is consulted only for easing curves.
 */
#include "parts/stroke/CStrokeConfig1.h"

#include "movie/MVideoDecoder.h"
#include "movie/OVMoviePool.h"
#include "parts/stroke/MakeupStrokePart.h"
#include "platform/Log.h"
#include "render/GLUtils.h"
#include "render/ImageLoader.h"

namespace Orvix {

CStrokeConfig1::CStrokeConfig1(const StrokeConfigRecord& record, const MakeupStrokePart* owner)
    : mOwner(owner) {
    // A virtual call from a constructor runs this class's version, even when a derived class
    // overrides it.
    CreateFilter(record);
}

CStrokeConfig1::~CStrokeConfig1() {
    // Decoders come from the movie pool, so they are handed back to it instead of being deleted
    // here.
    for (MVideoDecoder*& decoder : mDecoders)
        if (decoder) OVMoviePool::getInstance()->deleteMovieDecoder(decoder);
    if (materialTexture) glDeleteTextures(1, &materialTexture);
    materialTexture = 0;
}

void CStrokeConfig1::CreateFilter(const StrokeConfigRecord& record) {
    mRecord = record;
    mRange = record.range;
    for (int c = 0; c < 4; ++c) color[c] = record.color[c];
    if (!record.path.empty() && !record.isDynamicMaterial) {
        int w = 0, h = 0;
        const GLuint texture = LoadTextureFromFile(record.path, &w, &h, false);
        // The old texture is deleted only once the new one has loaded, so a failed load keeps the
        // previous material and its size.
        if (texture) {
            if (materialTexture) glDeleteTextures(1, &materialTexture);
            materialTexture = texture;
            mMaterialWidth = w;
            mMaterialHeight = h;
        }
    }
    if (record.isDynamicMaterial) OpenVideoMaterials();
}

void CStrokeConfig1::OpenVideoMaterials() {
    // The order must match DecoderSlot, because UpdateMaterial looks decoders up by those slot
    // numbers.
    StrokeVideoMaterial* materials[kSlotCount] = {&mRecord.beforeOnce, &mRecord.beforeCircle,
                                                  &mRecord.afterOnce, &mRecord.afterCircle};
    for (int slot = 0; slot < kSlotCount; ++slot) {
        StrokeVideoMaterial& m = *materials[slot];
        // The slot stays null, which Timing and UpdateMaterial both accept.
        if (m.videoPath.empty()) continue;
        if (m.videoFPS <= 0) {
            OV_LOGE("CStrokeConfig1::CreateFilter(): %s: VideoFPS %d is not positive; 24 is used",
                    m.videoPath.c_str(), m.videoFPS);
            // Written through the reference into mRecord, so Record() reports the rate in use as
            // well.
            m.videoFPS = StrokeVideoMaterial::kDefaultFps;
        }
        VideoMaterialInfo info;
        info.path = m.videoPath;
        info.type = m.videoType;
        info.params = m.videoInfo;
        info.fps = m.videoFPS;
        info.shared = false;
        info.loop = true;
        mDecoders[slot] = OVMoviePool::getInstance()->createMovieDecoder(info);
    }
}

void CStrokeConfig1::Update(StrokePhase phase, float t) {
    if (mRecord.isDynamicColor) UpdateColor(phase, t);
    if (mRecord.isDynamicRange) UpdateRange(phase, t);
    if (mRecord.isDynamicMaterial) UpdateMaterial(phase, t);
}

void CStrokeConfig1::UpdateColor(StrokePhase phase, float t) {
    // Playback starts from the colour now shown, so components the key frames leave untouched keep
    // their value.
    std::array<float, 4> c{color[0], color[1], color[2], color[3]};
    const MakeupStrokePart* owner = mOwner;
    PlayColorKeys(mRecord.OnceColors(phase), mRecord.CircleColors(phase), t,
                  [owner](int32_t id, float x) { return owner ? owner->GetEaseFunctionValue(id, x) : x; }, &c);
    for (int k = 0; k < 4; ++k) color[k] = c[k];
}

// Works on mRange in place, so the width likewise carries over from the previous update.
void CStrokeConfig1::UpdateRange(StrokePhase phase, float t) {
    const MakeupStrokePart* owner = mOwner;
    PlayRangeKeys(mRecord.OnceRanges(phase), mRecord.CircleRanges(phase), t,
                  [owner](int32_t id, float x) { return owner ? owner->GetEaseFunctionValue(id, x) : x; },
                  &mRange);
}

// A missing decoder yields a default timing, so the once and circle sequences can be passed on
// without null checks.
StrokeSequenceTiming CStrokeConfig1::Timing(const MVideoDecoder* decoder) {
    StrokeSequenceTiming timing;
    if (!decoder) return timing;
    timing.frames = decoder->GetFrameCount();
    timing.fps = decoder->GetInfo().fps > 0 ? decoder->GetInfo().fps : StrokeVideoMaterial::kDefaultFps;
    return timing;
}

void CStrokeConfig1::UpdateMaterial(StrokePhase phase, float t) {
    MVideoDecoder* once = mDecoders[phase == StrokePhase::kBefore ? kBeforeOnce : kAfterOnce];
    MVideoDecoder* circle = mDecoders[phase == StrokePhase::kBefore ? kBeforeCircle : kAfterCircle];
    // The choice is made from frame counts and rates alone; no decoder is touched until one has
    // been picked.
    const StrokeMaterialFrame pick = PickMaterialFrame(Timing(once), Timing(circle), t);
    MVideoDecoder* decoder = pick.source == StrokeMaterialFrame::Source::kOnce     ? once
                             : pick.source == StrokeMaterialFrame::Source::kCircle ? circle
                                                                                   : nullptr;
    if (!decoder) {
        ShowTransparent();
        return;
    }
    int32_t w = 0, h = 0;
    // The size is taken over only after a successful update; a failed one shows the transparent
    // texel, not a stale frame.
    if (!decoder->UpdateTexture(static_cast<int32_t>(pick.frame), materialTexture, w, h)) {
        ShowTransparent();
        return;
    }
    mMaterialWidth = w;
    mMaterialHeight = h;
}

void CStrokeConfig1::ShowTransparent() {
    static const uint8_t kClear[4] = {0, 0, 0, 0};
    // A texture that is already 1 by 1 is overwritten in place, so a long stretch without a
    // sequence does not create a new texture every frame.
    if (materialTexture && mMaterialWidth == 1 && mMaterialHeight == 1) {
        glBindTexture(GL_TEXTURE_2D, materialTexture);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, kClear);
        glBindTexture(GL_TEXTURE_2D, 0);
        return;
    }
    if (materialTexture) glDeleteTextures(1, &materialTexture);
    materialTexture = CreateTextureEx(kClear, 1, 1, GL_RGBA, false, false);
    // If creation fails the size becomes 0 by 0, so the test above fails next time and creation is
    // tried again.
    mMaterialWidth = materialTexture ? 1 : 0;
    mMaterialHeight = materialTexture ? 1 : 0;
}

void CStrokeConfig1::ResetDecoders() {
    for (MVideoDecoder* decoder : mDecoders)
        if (decoder) decoder->Reset();
}

void CStrokeConfig1::SwellSteps(float range, int width, int height, float* first, float* second) {
    // Without a usable target size there is no aspect ratio, and this also avoids a division by
    // zero.
    if (width <= 0 || height <= 0) {
        *first = *second = range;
        return;
    }
    // For range 0.02 on a 720 by 1280 target, first is 0.02 (14.4 pixels across) and second is
    // 0.02 x 720 / 1280 = 0.01125 (14.4 pixels up and down). A square target takes the other
    // branch and gets the range for both.
    if (width < height) {
        *first = range;
        *second = range * static_cast<float>(width) / static_cast<float>(height);
    } else {
        *second = range;
        *first = range * static_cast<float>(height) / static_cast<float>(width);
    }
}

}  // namespace Orvix
