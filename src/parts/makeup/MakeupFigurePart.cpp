/*
 * Puts a still picture or a decoded frame sequence behind the person, using the segmentation mask
 * to decide which pixels keep the camera frame. Prepare loads the picture or opens the once and
 * loop decoders; for sequences, Update advances one frame index running over both and refreshes
 * the material texture. Render fits that texture to the render rectangle and first tries the
 * cheaper tile and layer road in LayPictureBehind, falling back to a mix pass over the whole
 * rectangle. Events and ResetTrigger rewind the index, and the sound follows the same index.
 */
#include "parts/makeup/MakeupFigurePart.h"

#include <climits>
#include <cstddef>
#include <vector>

#include "config/OVPugiDict.h"
#include "engine/GlobalStateService.h"
#include "engine/MMusicManagerService.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "filters/BackgroundLayer.h"
#include "filters/MaskTiles.h"
#include "filters/SVFilterFigureMix.h"
#include "movie/MVideoDecoder.h"
#include "movie/OVMoviePool.h"
#include "parts/generic/MakeupAnnimatedPart.h"
#include "parts/makeup/MakeupKeyReader.h"
#include "platform/Log.h"
#include "render/GLObjects.h"
#include "render/GLUtils.h"
#include "render/ImageLoader.h"
#include "segmentation/SegmentationState.h"

namespace Orvix {

MakeupFigurePart::MakeupFigurePart() {
    mTypeCode = kPartTypeFigure;
    mOverwritesBack = true;  // the mix writes the whole render rectangle (see Render)
}

MakeupFigurePart::~MakeupFigurePart() { ReleaseRuntime(); }

void MakeupFigurePart::ReleaseRuntime() {
    if (mOnceDecoder || mLoopDecoder) {
        auto pool = OVMoviePool::getInstance();
        pool->deleteMovieDecoder(mOnceDecoder);
        pool->deleteMovieDecoder(mLoopDecoder);
    }
    DeleteTexture(&mMaterialTexture);
    delete mMix;
    mMix = nullptr;
    delete mLayer;
    mLayer = nullptr;
    delete mTiles;
    mTiles = nullptr;
}

// Drops the handles without releasing them, since after a member-wise copy they still belong to
// the original. The last shown index goes back to -1 so that the copy decodes a frame into its own
// texture.
void MakeupFigurePart::ClearRuntimeHandles() {
    mOnceDecoder = nullptr;
    mLoopDecoder = nullptr;
    mMaterialTexture = 0;
    mMix = nullptr;
    mLayer = nullptr;
    mTiles = nullptr;
    mLastShown = -1;
}

std::unique_ptr<MakeupPart> MakeupFigurePart::Clone() const {
    std::unique_ptr<MakeupPart> copy(new MakeupFigurePart(*this));
    copy->ClearRuntimeHandles();
    copy->Prepare();
    return copy;
}

bool MakeupFigurePart::ReadConfig(const OVPugiDict& dict) {
    MakeupPart::ReadConfig(dict);
    const MakeupKeyReader read(dict, "MakeupFigurePart");
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        const OVPugiAny& value = it->second;
        if (key == "VideoOncePath") {
            mOncePath = value.ToPath();
        } else if (key == "VideoOnceInfo") {
            mOnceInfo = read.IntList("VideoOnceInfo", value);
        } else if (key == "VideoCirclePath") {
            mLoopPath = value.ToPath();
        } else if (key == "VideoCircleInfo") {
            mLoopInfo = read.IntList("VideoCircleInfo", value);
        } else if (key == "VideoType") {
            mVideoType = read.Int("VideoType", value);
        } else if (key == "VideoFPS") {
            SetVideoFPS(read.Int("VideoFPS", value));
        } else if (key == "IsUseImage") {
            mUseImage = read.Int("IsUseImage", value) != 0;
        } else if (key == "Path") {
            mImagePath = value.ToPath();
        }
    }
    return true;
}

// Accepts 1 to 59 and turns it into a frame period, so 25 gives 40 ms. A rejected value leaves the
// earlier period in force.
void MakeupFigurePart::SetVideoFPS(int fps) {
    if (fps <= 0 || fps >= 60) {
        OV_LOGE("MakeupFigurePart::SetVideoFPS: VideoFPS ERROR !(VideoFPS <= 0 || VideoFPS >= 60)");
        return;
    }
    mFrameDurationMs = 1000.0f / static_cast<float>(fps);
}

// Opens one sequence with the configured type and period, replacing the decoder held before. An
// empty path returns at once and leaves decoder and count untouched. The count becomes 0 when no
// decoder could be made or when its frame count does not fit below INT32_MAX.
void MakeupFigurePart::OpenSequence(const std::string& path, const std::vector<int32_t>& info,
                                    MVideoDecoder** decoder, int32_t* count) {
    if (path.empty()) return;
    auto pool = OVMoviePool::getInstance();
    pool->deleteMovieDecoder(*decoder);
    VideoMaterialInfo request;
    request.path = path;
    request.type = mVideoType;
    request.params = info;
    request.fps = FrameRateForPeriod(mFrameDurationMs);
    *decoder = pool->createMovieDecoder(request);
    const int64_t frames = *decoder ? (*decoder)->GetFrameCount() : 0;
    *count = frames > 0 && frames < INT32_MAX ? static_cast<int32_t>(frames) : 0;
}

void MakeupFigurePart::Prepare() {
    MakeupPart::Prepare();
    mAccumulatorMs = 0.0f;
    if (!mUseImage) {
        OpenSequence(mOncePath, mOnceInfo, &mOnceDecoder, &mOnceCount);
        OpenSequence(mLoopPath, mLoopInfo, &mLoopDecoder, &mLoopCount);
    } else {
        DeleteTexture(&mMaterialTexture);
        int w = 0, h = 0;
        if (!mImagePath.empty()) mMaterialTexture = LoadTextureFromFile(mImagePath, &w, &h, false);
        mMaterialWidth = mMaterialTexture ? w : 0;
        mMaterialHeight = mMaterialTexture ? h : 0;
        // The serial accompanies the texture into ScalePicture and marks a newly loaded picture,
        // which the texture name alone could not do because GL may hand out a deleted name again.
        ++mPictureSerial;
    }
    delete mMix;
    mMix = new SVFilterFigureMix();
    mMix->Initialize();
    delete mLayer;
    mLayer = new BackgroundLayer();
    delete mTiles;
    mTiles = new MaskTiles();
}

// Tells whether the sound should start at this frame, and remembers the frame, so asking twice for
// the same one gives false the second time. Type 1 fires on entering the once sequence, type 2 on
// entering the loop.
bool MakeupFigurePart::IsSoundFollowPoint(int32_t frame) {
    const int32_t total = mOnceCount + mLoopCount;
    if (total == 0 || frame == mLastSoundFrame) return false;
    // Going backwards means a rewind or a new loop round, so crossings are counted afresh. With 10
    // once and 20 loop frames, a step from 29 to 10 passes both the first and second test below;
    // the later one wins, giving segment 1, so type 2 fires again on every round.
    if (mLastSoundFrame > frame) mLastSoundFrame = -1;
    const int32_t last = mLastSoundFrame;
    int segment = -1;
    if (last < 0 && frame >= 0) segment = 0;
    if (last < mOnceCount && frame >= mOnceCount) segment = 1;
    if (last < total && frame >= total) segment = 2;
    mLastSoundFrame = frame;
    return (mSoundFollowType == 1 && segment == 0) || (mSoundFollowType == 2 && segment == 1);
}

void MakeupFigurePart::Update(float dtMs) {
    if (!IsVisible() || mUseImage || !SegmentationState::InstalledUsable()) return;
    // Nothing has been shown yet, so the time before the first frame is discarded and the sequence
    // starts at its current index.
    if (mLastShown == -1) dtMs = 0.0f;
    mAccumulatorMs += dtMs;
    // A loop decoder without frames counts as no loop sequence.
    const int32_t onceCount = mOnceDecoder ? mOnceCount : 0;
    const int32_t loopCount = mLoopDecoder ? mLoopCount : 0;
    if (onceCount + loopCount == 0) return;
    // A long gap skips frames instead of slowing playback: with a 40 ms period and 100 ms
    // gathered, the index moves by 2 and 20 ms remain. The comparison is strict, so exactly 40 ms
    // still waits.
    if (mAccumulatorMs > mFrameDurationMs) {
        do {
            ++mFrameIndex;
            mAccumulatorMs -= mFrameDurationMs;
        } while (mAccumulatorMs > mFrameDurationMs);
        if (mFrameIndex >= onceCount + loopCount) {
            mEnded = true;
            // Without a loop the part is finished after its last once frame: it drops its trigger
            // and hides itself, leaving the texture as it was.
            if (loopCount == 0) {
                mTriggered = false;
                SetVisible(false);
                return;
            }
        }
        // Folds the index back into the loop range. With 10 once and 20 loop frames, index 30
        // becomes (30 - 10) % 20 + 10 = 10.
        if (mEnded) mFrameIndex = (mFrameIndex - onceCount) % loopCount + onceCount;
    }
    // An index behind the last shown one means a wrap or a rewind, and playback then restarts at
    // the first frame of its range even if time had skipped past it. After frame 29 of the
    // example, a folded index of 11 is set back to 10.
    if (mFrameIndex < mLastShown) mFrameIndex = mEnded ? onceCount : 0;
    if (mFrameIndex != mLastShown) {
        MVideoDecoder* decoder = nullptr;
        // The running index covers both sequences, but each decoder counts from 0: with 10 once
        // frames, index 12 is frame 2 of the loop.
        int32_t index = mFrameIndex;
        if (onceCount == 0) {
            decoder = mLoopDecoder;
        } else if (loopCount == 0 || mFrameIndex < onceCount) {
            decoder = mOnceDecoder;
        } else {
            decoder = mLoopDecoder;
            index = mFrameIndex - onceCount;
        }
        if (decoder) decoder->UpdateTexture(index, mMaterialTexture, mMaterialWidth, mMaterialHeight);
        mLastShown = mFrameIndex;
    }
    if (!mSoundEffect.empty() && mOwner) {
        // Type 7 starts the sound looped a single time, and mSoundStarted holds it back until
        // ResetTrigger. In the other case IsSoundFollowPoint is asked before mSoundEnabled is
        // tested, so frames passed while the sound is disabled are still recorded and do not
        // trigger it late.
        if (mSoundEnabled && mSoundFollowType == 7 && !mSoundStarted) {
            MMusicManagerService::getInstance()->PlayMusic(mSoundEffect, true);
            mSoundStarted = true;
        } else if (mSoundFollow && IsSoundFollowPoint(mFrameIndex) && mSoundEnabled) {
            MMusicManagerService::getInstance()->PlayMusic(mSoundEffect, mSoundLoop);
        }
    }
}

void MakeupFigurePart::UpdateFace(SuitFace* face) {
    if (!face) return;
    // A hidden part empties both the face's index count and its own, so geometry from an earlier
    // frame is not left to be drawn.
    if (!IsVisible()) {
        const FaceMeshBuffers b = face->MeshBuffers();
        if (b.indexCount) *b.indexCount = 0;
        mQuad.indexCount = 0;
        return;
    }
    const float rect[4] = {0.0f, 0.0f, static_cast<float>(face->FrameWidth()),
                           static_cast<float>(face->FrameHeight())};
    BuildQuad(face, rect);
}

// Finds the centred part of an mw x mh picture that fills a W x H rectangle without distortion,
// cropping whatever sticks out. The picture is fitted to the width first, and to the height if
// that leaves it too short. For W 100, H 200 and a 100 x 100 picture the scaled size becomes 200 x
// 200, dx is 50, and u runs from 0.25 to 0.75 while v covers 0 to 1.
bool MakeupFigurePart::CoverTexCoords(float W, float H, float mw, float mh, float uv[8]) {
    // Written as negated comparisons so that NaN is refused along with zero and negative sizes; uv
    // is then left unwritten.
    if (!(W > 0.0f) || !(H > 0.0f) || !(mw > 0.0f) || !(mh > 0.0f)) return false;
    float sh = W * mh / mw;
    float sw = W;
    if (H > sh) {
        sw = W * H / sh;
        sh = H;
    }
    const float dx = (sw - W) * 0.5f;
    const float dy = (sh - H) * 0.5f;
    const float u0 = dx / sw, u1 = (dx + W) / sw, v0 = dy / sh, v1 = (dy + H) / sh;
    const float out[8] = {u0, v0, u1, v0, u0, v1, u1, v1};
    for (int i = 0; i < 8; ++i) uv[i] = out[i];
    return true;
}

void MakeupFigurePart::Render(SuitRenderTarget* target, SuitFace* /*face*/) {
    const SegmentationState* segmentation = SegmentationState::Installed();
    if (!segmentation || !segmentation->IsUsable()) return;
    if (!IsVisible() || mMaterialTexture == 0 || !mMix || !target) return;
    const int bw = target->Width(), bh = target->Height();
    if (target->FrontTexture() == 0 || bw <= 0 || bh <= 0) return;
    const RectF R = GlobalStateService::getInstance()->GetRenderRect();
    float uv[8];
    if (!CoverTexCoords(R.width, R.height, static_cast<float>(mMaterialWidth),
                        static_cast<float>(mMaterialHeight), uv))
        return;
    // The corners follow the same order as the texture coordinates from CoverTexCoords, so index i
    // means the same corner in all three arrays.
    const float corners[8] = {R.x, R.y, R.x + R.width, R.y, R.x, R.y + R.height, R.x + R.width, R.y + R.height};
    float normalised[8];
    for (int i = 0; i < 4; ++i) {
        // Divided by the frame size, not the rectangle's, so that the mask is read at the pixel's
        // position in the frame.
        normalised[2 * i] = corners[2 * i] / static_cast<float>(bw);
        normalised[2 * i + 1] = corners[2 * i + 1] / static_cast<float>(bh);
    }
    const GLuint mask = segmentation->UsableMask();
    // A render rectangle smaller than the frame leaves the rest of the back: it gets the
    // picture first. Over the whole frame the mix alone is every pixel of the back.
    const bool covers = R.x <= 0.0f && R.y <= 0.0f && R.x + R.width >= static_cast<float>(bw) &&
                        R.y + R.height >= static_cast<float>(bh);
    glDisable(GL_BLEND);
    if (LayPictureBehind(target, mask, segmentation->MaskSerial(), segmentation->UsableMaskPixels(), covers, corners,
                         normalised, uv))
        return;
    mMix->BindSource(target->FrontTexture(), bw, bh, 0);
    mMix->BindSource(mMaterialTexture, bw, bh, 1);
    mMix->BindSource(mask, bw, bh, 2);
    mMix->SetTargetFrameBuffer(target->FrameBuffer());
    mMix->SetTargetTexture(target->BackTexture());
    if (!covers) target->FillBackFromFront();
    const GLuint drawn = mMix->FilterToFBOMix(corners, normalised, uv);
    // With a smaller rectangle the back was already filled from the front, so it counts as
    // overwritten even if the mix drew nothing; over the whole frame only a successful draw does.
    if (!covers || drawn != 0) target->NoteBackOverwritten();
}

// The layer road of Render: true when the back holds the finished picture, false when the caller
// still has to run the mix pass. By then the back may already have been changed, which does no
// harm because the mix covers the whole frame or follows a fresh fill.
bool MakeupFigurePart::LayPictureBehind(SuitRenderTarget* target, GLuint mask, uint64_t maskSerial,
                                        const uint8_t* maskTexels, bool covers, const float corners[8],
                                        const float maskUV[8], const float pictureUV[8]) {
    if (!mLayer || !mTiles) return false;
    const int bw = target->Width(), bh = target->Height();
    const GLuint front = target->FrontTexture(), back = target->BackTexture(), framebuffer = target->FrameBuffer();
    // Tiles are used only when the rectangle covers the frame, since they are laid out over the
    // whole frame; otherwise the mask is not examined at all.
    const bool tiled = covers && mTiles->Update(mask, maskSerial, maskTexels);
    if (tiled && mUseImage) {
        // The still picture scaled to the frame once; per frame it is copied into the back,
        // the tiles that are all person get the frame's texels, the mixed ones the frame
        // laid over the picture through the mask, and the background tiles stay as copied.
        const GLuint scaled = mLayer->ScalePicture(mMaterialTexture, mPictureSerial, bw, bh, corners, pictureUV);
        if (scaled != 0 && CopyTextureTexels(scaled, back, bw, bh)) {
            std::vector<int> mixed = mTiles->Rects(bw, bh, MaskTiles::kMixed);
            const std::vector<int> person = mTiles->Rects(bw, bh, MaskTiles::kPerson);
            // Rectangles come as four integers each: left, top, right, bottom. One whose copy
            // fails joins the mixed list, where the masked layer brings the person back instead.
            for (size_t r = 0; r + 3 < person.size(); r += 4) {
                const int x = person[r], y = person[r + 1], w = person[r + 2] - x, h = person[r + 3] - y;
                if (!CopyTextureRect(front, back, bw, bh, x, y, w, h))
                    mixed.insert(mixed.end(), person.begin() + static_cast<std::ptrdiff_t>(r),
                                 person.begin() + static_cast<std::ptrdiff_t>(r) + 4);
            }
            if (mLayer->LayPersonOver(front, mask, framebuffer, back, bw, bh, mixed)) {
                target->NoteBackOverwritten();
                return true;
            }
        }
    }
    // The frame copied into the back, the picture laid over it through the mask (only over
    // the tiles that are not all person, when the mask could be read).
    std::vector<int> rects;
    // All-person tiles are left out because the fill below already gives them their final content.
    if (tiled) rects = mTiles->Rects(bw, bh, MaskTiles::kBackground | MaskTiles::kMixed);
    target->FillBackFromFront();
    if (!mLayer->LayPictureOver(mMaterialTexture, false, mask, framebuffer, back, bw, bh, corners, maskUV, pictureUV,
                                tiled ? &rects : nullptr))
        return false;  // the mix pass draws over the frame copied
    target->NoteBackOverwritten();
    return true;
}

void MakeupFigurePart::OnEvent(uint32_t word) {
    MakeupPart::OnEvent(word);
    // While the part is not triggered, each event rewinds the index, so the next run begins with
    // the once sequence.
    if (!mTriggered) {
        mFrameIndex = 0;
        mEnded = false;
    }
}

void MakeupFigurePart::ResetTrigger() {
    MakeupPart::ResetTrigger();
    mAccumulatorMs = 0.0f;
    mLastSoundFrame = -1;
    // Makes the next Update decode again even if the index is the same as before, and without
    // counting the time passed.
    mLastShown = -1;
    mFrameIndex = 0;
    mEnded = false;
    if (mOnceDecoder) mOnceDecoder->Reset();
    if (mLoopDecoder) mLoopDecoder->Reset();
    if (!mSoundEffect.empty() && mOwner) {
        StopBackgroundAudio();
        // Lets a type 7 sound start again on the next run.
        mSoundStarted = false;
    }
}

}  // namespace Orvix
