/*
 * Turns elapsed time into texture frames for the meshes of a 3D model, and into sound cues at
 * sequence boundaries. ReadConfig files sequence paths under a mesh index, Prepare borrows a
 * decoder for each path from the movie pool, and Update steps the shapes with the before pair on
 * mIdleMs or the after pair on mTriggerMs, depending on mTriggered. The result of StepShapeFrame
 * decides when the triggered state ends. The decoders are on loan, so ReleaseDecoders hands them
 * back before new ones are requested and on destruction.
 */
#include "parts/scene3d/Makeup3DAPart.h"

#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "engine/MMusicManagerService.h"
#include "movie/MVideoDecoder.h"
#include "movie/OVMoviePool.h"
#include "movie/VideoMaterialInfo.h"
#include "platform/Log.h"

namespace Orvix {

namespace {

// The order must follow the enum in ShapeAnimationRecord, because ReadConfig uses the position
// here as the slot in sequences and sharing.
const char* const kSequenceKeys[ShapeAnimationRecord::kCount] = {"BeforeOnce", "BeforeCircle", "AfterOnce",
                                                                  "AfterCircle"};

int64_t Frames(const MVideoDecoder* d) { return d ? d->GetFrameCount() : 0; }

}  // namespace

Makeup3DAPart::Makeup3DAPart() {
    mTypeCode = kPartType3DA;
    // Frame numbers start at 0, so -1 makes the first step of each mesh count as a change.
    mLastShown.fill(-1);
}

Makeup3DAPart::~Makeup3DAPart() { ReleaseDecoders(); }

void Makeup3DAPart::ReleaseDecoders() {
    std::shared_ptr<OVMoviePool> pool;
    for (auto& [index, shape] : mShapes) {
        for (ShapeSequence& s : shape.sequences) {
            if (s.decoder == nullptr) continue;
            if (!pool) pool = OVMoviePool::getInstance();
            pool->deleteMovieDecoder(s.decoder);
            s.decoder = nullptr;
        }
    }
}

// Forgets the decoders without returning them. The defaulted copy constructor duplicates the raw
// pointers, so a copy that kept them would give back decoders its source still uses.
void Makeup3DAPart::ClearRuntimeHandles() {
    Makeup3DPart::ClearRuntimeHandles();
    for (auto& [index, shape] : mShapes)
        for (ShapeSequence& s : shape.sequences) s.decoder = nullptr;
}

int Makeup3DAPart::LastShownFrame(int index) const {
    return index >= 0 && index < int(mLastShown.size()) ? mLastShown[size_t(index)] : -1;
}

void Makeup3DAPart::SetVideoFPS(int fps) {
    // 25 gives a period of 40 ms. The check keeps zero out of the division, and a refused value
    // leaves the earlier period in place.
    if (fps >= 1 && fps <= 59) {
        mFramePeriodMs = 1000.0f / static_cast<float>(fps);
    } else {
        OV_LOGE("Makeup3DAPart::SetVideoFPS: VideoFPS ERROR !(VideoFPS <= 0 || VideoFPS >= 60)");
    }
}

bool Makeup3DAPart::ReadConfig(const OVPugiDict& dict) {
    Makeup3DPart::ReadConfig(dict);
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        const OVPugiAny& value = it->second;
        if (key == "VideoType") {
            mVideoType = value.ToInt();
        } else if (key == "VideoFPS") {
            SetVideoFPS(value.ToInt());
        } else if (key == "SoundFollowMesh") {
            mSoundFollowMesh = value.ToInt();
        } else if (key == "ShapeConfigure") {
            const OVPugiArray* array = value.ToArray();
            for (int i = 0; array && i < array->Count(); ++i) {
                const OVPugiDict* element = array->At(i);
                if (element == nullptr) continue;
                int index = 0;
                ShapeAnimationRecord record;
                for (auto e = element->Begin(); e != element->End(); ++e) {
                    const std::string_view k = e->first;
                    if (k == "ShapeIndex") index = e->second.ToInt();
                    for (int s = 0; s < ShapeAnimationRecord::kCount; ++s) {
                        const std::string name = kSequenceKeys[s];
                        if (k == name) record.sequences[size_t(s)].path = e->second.ToPath();
                        else if (k == name + "Info") record.sequences[size_t(s)].info = e->second.ToIntVector();
                        else if (k == name + "IsSharing") record.sharing[size_t(s)] = e->second.ToInt() > 0;
                    }
                }
                // The keys of mShapes also index mLastShown, which has kMeshTextureSlots entries,
                // so a bad index is dropped before it reaches the map.
                if (index < 0 || index >= MGLSkinnedMesh::kMeshTextureSlots) {
                    OV_LOGE("Makeup3DAPart::ReadConfig(): ShapeIndex %d outside 0..%d: the shape is ignored", index,
                            MGLSkinnedMesh::kMeshTextureSlots - 1);
                    continue;
                }
                mShapes[index] = record;  // a later element of the same index overwrites
            }
        }
    }
    return true;
}

void Makeup3DAPart::Prepare() {
    Makeup3DPart::Prepare();
    ReleaseDecoders();
    const int fps = static_cast<int>(1000.0f / mFramePeriodMs);
    std::shared_ptr<OVMoviePool> pool;
    for (auto& [index, shape] : mShapes) {
        for (int s = 0; s < ShapeAnimationRecord::kCount; ++s) {
            ShapeSequence& seq = shape.sequences[size_t(s)];
            if (seq.path.empty()) continue;
            VideoMaterialInfo info;
            info.path = seq.path;
            info.type = mVideoType;
            info.params = seq.info;
            info.fps = fps;
            info.shared = shape.sharing[size_t(s)];
            info.loop = true;
            if (!pool) pool = OVMoviePool::getInstance();
            seq.decoder = pool->createMovieDecoder(info);
        }
    }
}

// Returns false, after clearing the mesh texture, when a new frame number finds both sequences
// used up. A circle with frames never runs out, so a triggered shape that has one keeps the part
// triggered.
bool Makeup3DAPart::StepShapeFrame(int index, MVideoDecoder* once, MVideoDecoder* circle, float timeMs) {
    if (index < 0 || index >= int(mLastShown.size())) return false;
    const int f = static_cast<int>(timeMs / mFramePeriodMs);
    if (f == mLastShown[size_t(index)]) return true;
    mLastShown[size_t(index)] = f;
    MVideoDecoder* decoder = nullptr;
    int64_t frame = 0;
    const int64_t n = Frames(once);
    const int64_t m = Frames(circle);
    if (once != nullptr) {
        if (f < n) {
            decoder = once;
            frame = f;
        } else if (circle != nullptr && m >= 1) {
            decoder = circle;
            // With 10 once frames and 4 circle frames, frame 13 shows circle frame (13 - 10) % 4 =
            // 3, and frame 14 wraps to 0.
            frame = (static_cast<int64_t>(timeMs / mFramePeriodMs - static_cast<float>(n))) % m;
        }
    } else if (circle != nullptr && m >= 1) {
        decoder = circle;
        frame = f % m;
    }
    MGLSkinnedMesh* renderer = Renderer();
    if (decoder != nullptr) {
        // A texture from the decoder is passed on to the renderer; with no renderer to take it, it
        // is deleted here so that it does not leak.
        GLuint texture = 0;
        int32_t width = 0, height = 0;
        decoder->UpdateTexture(static_cast<int32_t>(frame), texture, width, height);
        if (renderer) renderer->SetMeshTexture(index, texture, width, height);
        else if (texture != 0) glDeleteTextures(1, &texture);
        return true;
    }
    const uint8_t clear[4] = {0, 0, 0, 0};
    if (renderer) renderer->SetMeshTextureRGBA(index, clear);
    return false;
}

// Lays the four sequences end to end on one frame axis and reports whether the position has
// crossed a boundary that mSoundFollowType selects. With lengths 10, 20, 5 and 15 the marks are 0,
// 10, 30, 35 and 50: the before phase loops over 0..29, the after phase over 30..49.
bool Makeup3DAPart::IsSoundCue(Phase phase, float timeMs) {
    const auto it = mShapes.find(mSoundFollowMesh);
    if (it == mShapes.end()) return false;
    const auto& seq = it->second.sequences;
    const int64_t c0 = Frames(seq[0].decoder);
    const int64_t c1 = c0 + Frames(seq[1].decoder);
    const int64_t c2 = c1 + Frames(seq[2].decoder);
    const int64_t c3 = c2 + Frames(seq[3].decoder);
    if ((phase == kBefore && c1 == 0) || (phase == kAfter && c3 - c1 == 0)) return false;
    const int64_t f = static_cast<int64_t>(timeMs / mFramePeriodMs);
    const int64_t k = phase == kBefore ? f % c1 : (f % (c3 - c1)) + c1;
    if (k == mLastSoundFrame) return false;
    // A smaller position means the phase has looped, so the memory is cleared and its start can be
    // crossed again.
    if (k < mLastSoundFrame) mLastSoundFrame = -1;
    const int64_t L = mLastSoundFrame;
    int boundary = -1;
    const int64_t marks[5] = {0, c0, c1, c2, c3};
    // The highest mark passed wins. With the marks above, going from 8 to 11 gives boundary 1,
    // while going from -1 to 30 passes 0, 10 and 30 and gives 2.
    for (int b = 0; b < 5; ++b)
        if (L < marks[b] && marks[b] <= k) boundary = b;
    mLastSoundFrame = static_cast<int>(k);
    switch (mSoundFollowType) {
        case 1: return boundary == 0 || boundary == 2;
        case 2: return boundary == 1 || boundary == 3;
        case 3: return boundary == 0;
        case 4: return boundary == 1;
        case 5: return boundary == 2;
        case 6: return boundary == 3;
        default: return false;
    }
}

void Makeup3DAPart::PlayCue() {
    ++mSoundCues;
    MMusicManagerService::getInstance()->PlayMusic(mSoundEffect, mSoundLoop);
}

void Makeup3DAPart::Update(float dtMs) {
    // MakeupPart is called directly because Makeup3DPart::Update would advance the idle, trigger
    // and play clocks a second time.
    MakeupPart::Update(dtMs);
    mIdleMs += dtMs;
    if (!mTriggered) {
        for (auto& [index, shape] : mShapes) {
            StepShapeFrame(index, shape.sequences[0].decoder, shape.sequences[1].decoder, mIdleMs);
            if (index == mSoundFollowMesh && !mSoundEffect.empty() && mOwner && mSoundFollow &&
                IsSoundCue(kBefore, mIdleMs))
                PlayCue();
        }
    } else {
        mTriggerMs += dtMs;
        mPlayMs += dtMs;
        bool any = false;
        for (auto& [index, shape] : mShapes) {
            // The |= still makes the call for every shape, where || would stop stepping the others
            // once one has a frame.
            any |= StepShapeFrame(index, shape.sequences[2].decoder, shape.sequences[3].decoder, mTriggerMs);
            if (index == mSoundFollowMesh && !mSoundEffect.empty() && mOwner && mSoundFollow && mSoundEnabled &&
                IsSoundCue(kAfter, mTriggerMs))
                PlayCue();
        }
        if (!any) {
            mTriggered = false;
            mIdleMs = mTriggerMs = mPlayMs = 0.0f;
            // With mTriggered now false, the nested call takes the waiting branch and steps the
            // before pair from time 0 within the same tick.
            Update(0.0f);
        }
    }
    UpdateMeshAnimation();
}

void Makeup3DAPart::ResetTrigger() {
    Makeup3DPart::ResetTrigger();
    mLastSoundFrame = -1;
    if (mVideoType == 4) {
        for (auto& [index, shape] : mShapes)
            for (ShapeSequence& s : shape.sequences)
                if (s.decoder) s.decoder->Reset();
    }
}

}  // namespace Orvix
