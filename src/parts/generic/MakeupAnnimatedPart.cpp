/*
 * Turns elapsed time into a frame index that runs through the once segment and then the loop
 * segment, and puts that frame in the material texture. Prepare borrows the decoders from the
 * movie pool using the paths and rate that ReadConfig stored, so configuration comes first. Update
 * then moves the index, lets ApplyLoopMode correct it at the end, and has ShowFrame pick the
 * decoder; UpdateFace and Render place and draw the result. OnEvent and ResetTrigger rewind the
 * same index, and a delayed task can call ResetTrigger.
 */
#include "parts/generic/MakeupAnnimatedPart.h"

#include <cmath>

#include "config/OVPugiDict.h"
#include "engine/InputManager.h"
#include "engine/MMusicManagerService.h"
#include "engine/MakeupSuit.h"
#include "engine/Task.h"
#include "movie/MVideoDecoder.h"
#include "movie/OVMoviePool.h"
#include "platform/Log.h"
#include "render/SVFilterBase.h"

namespace Orvix {

int32_t FrameRateForPeriod(float periodMs) {
    // The negated test also catches NaN, so a bad period gives 24 instead of a division by zero. A
    // 30 ms period gives 33.3, truncated to 33.
    if (!(periodMs > 0.0f)) return 24;
    const float rate = 1000.0f / periodMs;
    return static_cast<int32_t>(rate);
}

MakeupAnnimatedPart::MakeupAnnimatedPart() { mTypeCode = kPartTypeAnimated; }

MakeupAnnimatedPart::~MakeupAnnimatedPart() {
    ReleaseDecoders();
    if (mAutoResetTask) {
        // The task's callback holds a raw this. It is cancelled and its callback emptied so that
        // another holder of the shared task cannot call into a destroyed part.
        if (InputManager* manager = mAutoResetTask->Manager()) manager->CancelTask(mAutoResetTask);
        mAutoResetTask->SetCallback({});
        mAutoResetTask.reset();
    }
}

void MakeupAnnimatedPart::ReleaseDecoders() {
    if (!mOnceDecoder && !mLoopDecoder) return;
    auto pool = OVMoviePool::getInstance();
    pool->deleteMovieDecoder(mOnceDecoder);
    pool->deleteMovieDecoder(mLoopDecoder);
}

// Drops the handles without releasing them: in Clone they are copies of the source's pointers, and
// the source still owns their release. The Prepare that follows gives the copy its own decoders
// and task.
void MakeupAnnimatedPart::ClearRuntimeHandles() {
    MakeupStaticPart::ClearRuntimeHandles();
    mOnceDecoder = nullptr;
    mLoopDecoder = nullptr;
    mAutoResetTask.reset();
    mLastFrameShown = -1;
}

std::unique_ptr<MakeupPart> MakeupAnnimatedPart::Clone() const {
    std::unique_ptr<MakeupPart> copy(new MakeupAnnimatedPart(*this));
    copy->ClearRuntimeHandles();
    copy->Prepare();
    return copy;
}

bool MakeupAnnimatedPart::ReadConfig(const OVPugiDict& dict) {
    MakeupStaticPart::ReadConfig(dict);
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        const OVPugiAny& value = it->second;
        if (key == "VideoCirclePath") {
            mLoopPath = value.ToPath();
        } else if (key == "VideoCircleInfo") {
            mLoopInfo = value.ToIntVector();
        } else if (key == "VideoOncePath") {
            mOncePath = value.ToPath();
        } else if (key == "VideoOnceInfo") {
            mOnceInfo = value.ToIntVector();
        } else if (key == "VideoType") {
            mVideoType = value.ToInt();
        } else if (key == "VideoFPS") {
            SetVideoFPS(value.ToInt());
        } else if (key == "LoopMode") {
            mLoopMode = value.ToInt();
        } else if (key == "TiggerDisapearDuration") {
            mDisappearDurationMs = value.ToFloat();
        } else if (key == "AutoResetTriggerDelta") {
            mAutoResetDelay = value.ToFloat();
        }
    }
    return true;
}

// A rate of 25 gives 40 ms a frame. Decoders get their rate when they load, so a later change
// alters the pace of Update but not a decoder already created.
void MakeupAnnimatedPart::SetVideoFPS(int fps) {
    if (fps <= 0 || fps >= 60) {
        OV_LOGE("MakeupAnnimatedPart::SetVideoFPS: VideoFPS ERROR !(VideoFPS <= 0 || VideoFPS >= 60)");
        return;
    }
    mFrameDurationMs = 1000.0f / static_cast<float>(fps);
}

void MakeupAnnimatedPart::SetSequenceFrameCounts(int32_t onceCount, int32_t loopCount) {
    mOnceCount = onceCount > 0 ? onceCount : 0;
    mLoopCount = loopCount > 0 ? loopCount : 0;
}

void MakeupAnnimatedPart::Prepare() {
    MakeupPart::Prepare();
    RemakePasses();
    mTimeAccumulatorMs = 0.0f;
    LoadOnceSequence(mOncePath);
    LoadLoopSequence(mLoopPath);
    // A repeated Prepare must retire the old task first, or a reset already scheduled could still
    // fire beside the new one.
    if (mAutoResetDelay > 0.0f) {
        if (mAutoResetTask) {
            if (InputManager* manager = mAutoResetTask->Manager()) manager->CancelTask(mAutoResetTask);
            mAutoResetTask->SetCallback({});
        }
        mAutoResetTask = Task::Create([this] { ResetTrigger(); });
    }
    mPrepared = true;
}

void MakeupAnnimatedPart::LoadSequence(const std::string& path, const std::vector<int32_t>& info,
                                       MVideoDecoder** decoder, int32_t* count) {
    // An empty path leaves the decoder and the count as they are, so counts given through
    // SetSequenceFrameCounts survive Prepare.
    if (path.empty()) return;
    auto pool = OVMoviePool::getInstance();
    // The previous decoder goes back to the pool before its pointer is overwritten, otherwise a
    // second load would lose it.
    pool->deleteMovieDecoder(*decoder);
    VideoMaterialInfo request;
    request.path = path;
    request.params = info;
    request.type = mVideoType;
    request.fps = FrameRateForPeriod(mFrameDurationMs);
    request.loop = true;
    request.shared = false;
    *decoder = pool->createMovieDecoder(request);
    // A failed decoder, or a frame count that does not fit, becomes 0, which the rest of the class
    // treats as an absent segment.
    const int64_t frames = *decoder ? (*decoder)->GetFrameCount() : 0;
    *count = frames > 0 && frames < INT32_MAX ? static_cast<int32_t>(frames) : 0;
}

void MakeupAnnimatedPart::LoadOnceSequence(const std::string& path) {
    LoadSequence(path, mOnceInfo, &mOnceDecoder, &mOnceCount);
}

void MakeupAnnimatedPart::LoadLoopSequence(const std::string& path) {
    LoadSequence(path, mLoopInfo, &mLoopDecoder, &mLoopCount);
}

// Relies on Update having returned already when T is 0, because the modes divide by T or hold
// frame T - 1.
bool MakeupAnnimatedPart::ApplyLoopMode(float dtMs) {
    const int32_t T = mOnceCount + mLoopCount;
    const int32_t f = mCurrentFrame;
    switch (mLoopMode) {
        case 0:
            if (f >= T) {
                mCurrentFrame = 0;
                mTriggered = false;
                SetVisible(false);
                // False makes Update stop before it shows a frame or plays a sound for a part that
                // has just been hidden.
                return false;
            }
            break;
        case 1:
            if (f >= T) mCurrentFrame = f % T;
            break;
        case 2:
            if (f >= T) mCurrentFrame = T - 1;
            break;
        case 3:
            if (f >= T) mInLoopSegment = true;
            // With 10 once and 4 loop frames, frame 14 becomes (14 - 10) % 4 + 10 = 10, so the
            // once segment is not played again. The flag stays set until a rewind.
            if (mInLoopSegment) {
                // Without loop frames the last once frame stays.
                mCurrentFrame = mLoopCount > 0 ? (f - mOnceCount) % mLoopCount + mOnceCount : T - 1;
            }
            break;
        case 4:
            if (!mTriggered) {
                SetVisible(true);
                if (f >= T) mCurrentFrame = f % T;
                mDisappearCountdownMs = mDisappearDurationMs;
            } else if (mDisappearCountdownMs > 0.0f) {
                mCurrentFrame = T - 1;
                mDisappearCountdownMs -= dtMs;
                SetVisible(false);
            } else {
                mCurrentFrame = 0;
                SetVisible(true);
                mTriggered = false;
            }
            break;
        case 5:
            // Unlike mode 2, this clears the trigger, so the next event finds the part untriggered
            // and plays from frame 0.
            if (f >= T) {
                mCurrentFrame = T - 1;
                mTriggered = false;
            }
            break;
        default:
            break;
    }
    return true;
}

// Maps the joint index to a decoder and its own index: with 10 once and 4 loop frames, frame 12 is
// loop frame 2. A lone segment takes the index unchanged.
void MakeupAnnimatedPart::ShowFrame(int32_t f) {
    MVideoDecoder* decoder = nullptr;
    int32_t index = f;
    if (mOnceCount == 0) {
        if (mLoopCount > 0) decoder = mLoopDecoder;
    } else if (mLoopCount == 0) {
        decoder = mOnceDecoder;
    } else if (f < mOnceCount) {
        decoder = mOnceDecoder;
    } else {
        decoder = mLoopDecoder;
        index = f - mOnceCount;
    }
    if (!decoder) return;
    decoder->UpdateTexture(index, mMaterialTexture, mMaterialWidth, mMaterialHeight);
}

void MakeupAnnimatedPart::Update(float dtMs) {
    // A hidden part gathers no time, so it resumes where it stopped instead of jumping ahead.
    if (!IsVisible()) return;
    mTimeAccumulatorMs += dtMs;
    const int32_t T = mOnceCount + mLoopCount;
    if (T == 0) return;
    // A long step skips frames but keeps the remainder: at 40 ms a frame, 100 ms moves two frames
    // and leaves 20 ms. The loop mode is applied once, after the whole move.
    if (mTimeAccumulatorMs > mFrameDurationMs) {
        do {
            ++mCurrentFrame;
            mTimeAccumulatorMs -= mFrameDurationMs;
        } while (mTimeAccumulatorMs > mFrameDurationMs);
        if (!ApplyLoopMode(dtMs)) return;
    }
    const int32_t f = mCurrentFrame;
    ShowFrame(f);
    mLastFrameShown = f;
    if (!mSoundEffect.empty() && mOwner && mSoundFollow) {
        if (IsSoundFollowPoint(f) && mSoundEnabled)
            MMusicManagerService::getInstance()->PlayMusic(mSoundEffect, mSoundLoop);
    }
}

// Reports a crossing once, since a repeated frame returns early. With 10 once and 4 loop frames,
// going from 9 to 10 crosses the loop start; falling back from 13 to 10 clears the last frame to
// -1 and counts as a loop start again. Later tests override earlier ones, and an end crossing
// matches neither follow type.
bool MakeupAnnimatedPart::IsSoundFollowPoint(int32_t f) {
    const int32_t p = mOnceDecoder ? mOnceCount : 0;
    const int32_t q = p + (mLoopDecoder ? mLoopCount : 0);
    if (q == 0 || f == mLastSoundFrame) return false;
    if (mLastSoundFrame > f) mLastSoundFrame = -1;
    enum { kNone, kStart, kLoopStart, kEnd } crossing = kNone;
    const int32_t L = mLastSoundFrame;
    if (L < 0 && f >= 0) crossing = kStart;
    if (L < p && p <= f) crossing = kLoopStart;
    if (L < q && q <= f) crossing = kEnd;
    mLastSoundFrame = f;
    return (mSoundFollowType == 1 && crossing == kStart) ||
           (mSoundFollowType == 2 && crossing == kLoopStart);
}

void MakeupAnnimatedPart::OnEvent(uint32_t word) {
    // Read before the base handles the event, which may change the flag. An event during a running
    // trigger therefore does not rewind the animation.
    const bool wasTriggered = mTriggered;
    MakeupPart::OnEvent(word);
    if (!wasTriggered) {
        mCurrentFrame = 0;
        mInLoopSegment = false;
    }
    // A reset already scheduled is left alone, so further events do not postpone it.
    if (mAutoResetDelay > 0.0f && mAutoResetTask && !mAutoResetTask->IsScheduled() && mOwner) {
        if (InputManager* manager = mOwner->GetInputManager())
            manager->ScheduleTask(mAutoResetTask, mAutoResetDelay);
    }
}

void MakeupAnnimatedPart::ResetTrigger() {
    MakeupPart::ResetTrigger();
    mTimeAccumulatorMs = 0.0f;
    // Forgetting the last sound frame lets the start sound play again on the next run.
    mLastSoundFrame = -1;
    mLastFrameShown = -1;
    mCurrentFrame = 0;
    mInLoopSegment = false;
    if (mOnceDecoder) mOnceDecoder->Reset();
    if (mLoopDecoder) mLoopDecoder->Reset();
}

void MakeupAnnimatedPart::UpdateFace(SuitFace* face) {
    // Hidden parts get empty geometry, so no mesh from an earlier frame remains.
    if (!IsVisible()) {
        EmptyGeometry(face);
        return;
    }
    if (mMainPass) {
        mMainPass->SetExtraTexture(mMaterialTexture, 0);
        mMainPass->SetExtraTexture(mAdditionalMapTexture, 1);
    }
    BuildGeometry(face);
}

void MakeupAnnimatedPart::Render(SuitRenderTarget* target, SuitFace* /*face*/) {
    if (!IsVisible()) return;
    if (!BindMainPass(target, false)) return;
    glEnable(GL_BLEND);
    // These factors expect colour already multiplied by alpha. Blending is switched off again
    // afterwards so the state does not leak into later draws.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    DrawMesh();
    glDisable(GL_BLEND);
}

}  // namespace Orvix
