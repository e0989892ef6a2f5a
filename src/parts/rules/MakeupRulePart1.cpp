/*
 * Feeds looping videos into the material texture of a static part. ReadConfig stores paths and
 * timing, Prepare turns them into pool decoders, and Update advances the clock of the video in
 * use, works out its frame and writes that frame into the texture. UpdateFace then places the
 * texture, or empties the geometry when the last Update left no frame, so Update has to run first.
 * OnEvent switches from the interval video to a picked one; ResetTrigger switches back.
 */
#include "parts/rules/MakeupRulePart1.h"

#include "config/OVPugiAny.h"
#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "engine/MMusicManagerService.h"
#include "engine/SuitFace.h"
#include "movie/MVideoDecoder.h"
#include "movie/OVMoviePool.h"
#include "movie/VideoMaterialInfo.h"
#include "platform/Log.h"
#include "platform/RandomSeed.h"

namespace Orvix {

MakeupRulePart1::MakeupRulePart1() : mRandom(SeededRandomSource()) { mTypeCode = kPartTypeRulePart1; }

MakeupRulePart1::~MakeupRulePart1() { ReleaseDecoders(); }

// At 100 ms a frame, a clock of 250 ms gives frame 2, which wraps to 0 in a video of 2 frames. The
// negated comparison also sends a NaN frame time to frame 0.
int64_t MakeupRulePart1::FrameIndex(float clockMs, float frameTimeMs, int64_t frameCount) {
    if (frameCount <= 0) return -1;
    if (!(frameTimeMs > 0.0f)) return 0;
    const int64_t frame = static_cast<int64_t>(clockMs / frameTimeMs);
    return frame < 0 ? 0 : frame % frameCount;
}

void MakeupRulePart1::ReleaseDecoders() {
    auto pool = OVMoviePool::getInstance();
    if (mIntervalDecoder) pool->deleteMovieDecoder(mIntervalDecoder);
    mIntervalDecoder = nullptr;
    for (MVideoDecoder*& d : mRandDecoders)
        if (d) pool->deleteMovieDecoder(d);
    mRandDecoders.clear();
}

void MakeupRulePart1::ClearRuntimeHandles() {
    MakeupStaticPart::ClearRuntimeHandles();
    mIntervalDecoder = nullptr;
    mRandDecoders.clear();
}

// The copy constructor duplicates decoder pointers the original still uses. They are forgotten
// before Prepare, because its ReleaseDecoders would otherwise give the original's decoders back to
// the pool.
std::unique_ptr<MakeupPart> MakeupRulePart1::Clone() const {
    std::unique_ptr<MakeupRulePart1> copy(new MakeupRulePart1(*this));
    copy->ClearRuntimeHandles();
    copy->Prepare();
    return copy;
}

bool MakeupRulePart1::SetVideoFPS(int fps) {
    if (fps >= 1 && fps <= 59) {
        mRandFrameTimeMs = 1000.0f / static_cast<float>(fps);
        return true;
    }
    OV_LOGE("MakeupRulePart1::SetVideoFPS: VideoFPS ERROR !(VideoFPS <= 0 || VideoFPS >= 60)");
    return false;
}

bool MakeupRulePart1::ReadConfig(const OVPugiDict& dict) {
    const bool ok = MakeupStaticPart::ReadConfig(dict);
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        const OVPugiAny& value = it->second;
        if (key == "IntervalPath") {
            mIntervalPath = value.ToPath();
        } else if (key == "VideoType") {
            mVideoType = value.ToInt();
        } else if (key == "VideoFPS") {
            SetVideoFPS(value.ToInt());
        } else if (key == "IntervalInfo") {
            mIntervalInfo = value.ToIntVector();
        } else if (key == "IntervalTime") {
            mIntervalFrameTimeMs = value.ToFloat();
        } else if (key == "RandVideos") {
            // Both lists are built aside and replaced together, and a null entry is skipped in
            // both, so a path and its info keep the same index. A value that is not an array
            // leaves both empty.
            std::vector<std::string> paths;
            std::vector<std::vector<int32_t>> infos;
            const OVPugiArray* array = value.ToArray();
            for (int i = 0; array && i < array->Count(); ++i) {
                const OVPugiDict* d = array->At(i);
                if (!d) continue;
                paths.push_back(d->Get("RandVideoPaths").ToPath());
                infos.push_back(d->Get("RandVideoInfo").ToIntVector());
            }
            mRandVideoPaths = std::move(paths);
            mRandVideoInfos = std::move(infos);
        }
    }
    return ok;
}

MVideoDecoder* MakeupRulePart1::LoadVideo(const std::string& path, const std::vector<int32_t>& info) {
    if (path.empty()) {
        OV_LOGE("Error in rule1 LoadVideo. path = NULL");
        return nullptr;
    }
    VideoMaterialInfo record;
    record.path = path;
    record.type = mVideoType;
    record.params = info;
    record.loop = true;
    record.shared = true;
    // The rate is derived back from the frame time: 40 ms gives 25. It is fixed when the decoder
    // is made, so a later SetVideoFPS alters the pace in Update but not this record until the next
    // Prepare.
    record.fps = static_cast<int32_t>(static_cast<int64_t>(1000.0f / mRandFrameTimeMs));
    return OVMoviePool::getInstance()->createMovieDecoder(record);
}

void MakeupRulePart1::Prepare() {
    RemakePasses();
    ReleaseDecoders();
    mIntervalDecoder = LoadVideo(mIntervalPath, mIntervalInfo);
    // A failed load still pushes its null, so decoder i belongs to path i. Paths beyond the end of
    // the info list get an empty one.
    for (size_t i = 0; i < mRandVideoPaths.size(); ++i)
        mRandDecoders.push_back(
            LoadVideo(mRandVideoPaths[i], i < mRandVideoInfos.size() ? mRandVideoInfos[i] : std::vector<int32_t>()));
    // The interval video shows from the start, whatever mode the trigger word has (a
    // mode-0 word would otherwise hide the part for good: this part's OnEvent never
    // shows it).
    ResetTrigger();
    mPrepared = true;
}

void MakeupRulePart1::Update(float dtMs) {
    MVideoDecoder* decoder = nullptr;
    float clock = 0.0f, frameTime = 0.0f;
    if (!mTriggered) {
        mIntervalClockMs += dtMs;
        decoder = mIntervalDecoder;
        clock = mIntervalClockMs;
        frameTime = mIntervalFrameTimeMs;
    } else {
        mRandClockMs += dtMs;
        if (mChosen >= 0 && mChosen < static_cast<int32_t>(mRandDecoders.size())) decoder = mRandDecoders[mChosen];
        clock = mRandClockMs;
        frameTime = mRandFrameTimeMs;
    }
    // A null decoder counts as 0 frames, which makes FrameIndex return -1; the test below then
    // stops before the decoder is used.
    mShownFrame = FrameIndex(clock, frameTime, decoder ? decoder->GetFrameCount() : 0);
    if (mShownFrame >= 0 &&
        !decoder->UpdateTexture(static_cast<int32_t>(mShownFrame), mMaterialTexture, mMaterialWidth, mMaterialHeight))
        mShownFrame = -1;
}

void MakeupRulePart1::UpdateFace(SuitFace* face) {
    if (!IsVisible() || mShownFrame < 0 || mMaterialTexture == 0) {
        EmptyGeometry(face);
        return;
    }
    MakeupStaticPart::UpdateFace(face);
}

void MakeupRulePart1::OnEvent(uint32_t word) {
    // The trigger works once until ResetTrigger. The check for an empty list also protects the
    // modulo below from dividing by zero.
    if (word != mTrigger || mTriggered || mRandDecoders.empty()) return;
    mTriggered = true;
    mRandClockMs = 0.0f;
    // The cast to unsigned keeps a negative random number from giving a negative index; 7 with 3
    // videos picks video 1.
    mChosen = static_cast<int32_t>(static_cast<unsigned>(mRandom ? mRandom() : 0) % mRandDecoders.size());
    if (!mSoundEffect.empty() && mOwner && mSoundEnabled)
        MMusicManagerService::getInstance()->PlayMusic(mSoundEffect, mSoundLoop);
}

// mChosen keeps its old value, which is harmless because Update reads it only while mTriggered is
// set.
void MakeupRulePart1::ResetTrigger() {
    mTriggered = false;
    mAfterPhase = false;
    SetVisible(true);
    mIntervalClockMs = mRandClockMs = 0.0f;
}

void MakeupRulePart1::SetRandomStream(uint32_t stream) {
    MakeupPart::SetRandomStream(stream);
    SetRandom(SeededRandomSource(stream));
}

}  // namespace Orvix
