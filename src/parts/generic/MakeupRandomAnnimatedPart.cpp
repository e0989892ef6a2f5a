/*
 * Plays one of several owned effects into the material texture of a static part. ReadConfig builds
 * the players, Prepare opens them and starts the first, Update advances the current one and lets
 * it write its frame through the texture and size references, and Render leaves the drawing to the
 * static part. Every new choice goes through StartEffect, whether it comes from Prepare, a reset,
 * a trigger or loop mode 2. mCurrentEffect only borrows from mEffects, so code that empties the
 * list must clear the pointer too.
 */
#include "parts/generic/MakeupRandomAnnimatedPart.h"

#include "config/OVPathHelper.h"
#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "config/ValueListParser.h"
#include "engine/MMusicManagerService.h"
#include "platform/Log.h"
#include "platform/RandomSeed.h"

namespace Orvix {

// Keeps the static type code, so ApplyMipmapRule, which checks that code and a cast to
// MakeupStaticPart, accepts this part as well.
MakeupRandomAnnimatedPart::MakeupRandomAnnimatedPart() { mTypeCode = kPartTypeStatic; }

MakeupRandomAnnimatedPart::~MakeupRandomAnnimatedPart() { DeleteEffects(); }

void MakeupRandomAnnimatedPart::DeleteEffects() {
    for (OVRandomAnnimatedPlayer* effect : mEffects) delete effect;
    mEffects.clear();
    mCurrentEffect = nullptr;
}

void MakeupRandomAnnimatedPart::ClearRuntimeHandles() {
    MakeupStaticPart::ClearRuntimeHandles();
    mEffects.clear();  // the source part still owns them
    mCurrentEffect = nullptr;
}

// The member-wise copy briefly holds the source's raw pointers, so ClearRuntimeHandles must come
// first or both parts would delete the same players. Prepare comes last because it picks from the
// copied list; it also reseeds the generator, so the copy does not carry on the source's sequence.
std::unique_ptr<MakeupPart> MakeupRandomAnnimatedPart::Clone() const {
    std::unique_ptr<MakeupRandomAnnimatedPart> copy(new MakeupRandomAnnimatedPart(*this));
    copy->ClearRuntimeHandles();
    for (const OVRandomAnnimatedPlayer* source : mEffects) {
        auto player = std::make_unique<OVRandomAnnimatedPlayer>();
        player->Assign(*source);
        player->Prepare();
        copy->mEffects.push_back(player.release());
    }
    copy->Prepare();
    return copy;
}

OVRandomAnnimatedPlayer* MakeupRandomAnnimatedPart::Effect(int i) const {
    return i >= 0 && i < EffectCount() ? mEffects[static_cast<size_t>(i)] : nullptr;
}

int MakeupRandomAnnimatedPart::CurrentEffectIndex() const {
    for (size_t i = 0; i < mEffects.size(); ++i)
        if (mEffects[i] == mCurrentEffect) return static_cast<int>(i);
    return -1;
}

// Neither opens the player nor sets its loop flag; a player without a decoder is opened by the
// next Prepare. Null is ignored.
void MakeupRandomAnnimatedPart::AddEffect(std::unique_ptr<OVRandomAnnimatedPlayer> effect) {
    if (effect) mEffects.push_back(effect.release());
}

void MakeupRandomAnnimatedPart::SetRandomSeed(uint32_t seed) {
    mFixedSeed = seed;
    mRandom.seed(seed);
}

void MakeupRandomAnnimatedPart::SetRandomStream(uint32_t stream) {
    MakeupStaticPart::SetRandomStream(stream);
    // Tests whether a seed was given, not its value, so a fixed seed of 0 holds too.
    if (!mFixedSeed) mRandom.seed(RandomSeed(stream));
}

bool MakeupRandomAnnimatedPart::ReadConfig(const OVPugiDict& dict) {
    MakeupStaticPart::ReadConfig(dict);
    const OVPathHelper* helper = dict.GetPathHelper();
    const std::string file = helper ? helper->GetConfigPath() : std::string();
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        if (key == "LoopMode") {
            mLoopMode = it->second.ToInt();
        } else if (key == "Effects") {
            const OVPugiArray* array = it->second.ToArray();
            if (!array) continue;
            for (int i = 0; i < array->Count(); ++i) {
                const OVPugiDict* entry = array->At(i);
                if (!entry) continue;
                auto player = std::make_unique<OVRandomAnnimatedPlayer>();
                for (auto e = entry->Begin(); e != entry->End(); ++e) {
                    const std::string_view k = e->first;
                    if (k == "VideoType") {
                        player->SetVideoType(e->second.ToInt());
                    } else if (k == "VideoFrameRate") {
                        const float period = e->second.ToFloat();
                        // Written so that a NaN period fails the test as well.
                        if (period > 0.0f) player->SetFramePeriodMs(period);
                        else
                            OV_LOGE("MakeupRandomAnnimatedPart::ReadConfig(): %s: VideoFrameRate "
                                    "%f is not positive; the default period is kept",
                                    file.c_str(), static_cast<double>(period));
                    } else if (k == "VideoPath") {
                        player->SetPath(e->second.ToPath());
                    } else if (k == "VideoInfo") {
                        player->SetInfo(e->second.ToIntVector());
                    } else if (k == "Rectangle") {
                        float r[4] = {0.0f, 0.0f, 0.0f, 0.0f};
                        ParseRect(e->second.GetValue(), r);
                        if (IsUsableRect(r)) {
                            player->SetRect(r[0], r[1], r[2], r[3]);
                        } else {
                            OV_LOGE("MakeupRandomAnnimatedPart::ReadConfig(): %s: effect Rectangle "
                                    "\"%s\" is not finite or too large; 0, 0, 0, 0 kept",
                                    file.c_str(), e->second.GetValue());
                        }
                    }
                }
                // The player is kept whatever keys its entry had, so its place in the list follows
                // the order of the entries.
                mEffects.push_back(player.release());
            }
        }
    }
    // Done after the key loop because "LoopMode" may come after "Effects" in the dictionary.
    for (OVRandomAnnimatedPlayer* effect : mEffects) effect->SetLoop(mLoopMode == 1);
    return true;
}

// The remainder keeps the index in range: with 3 effects a draw of 7 gives 7 % 3 = 1. The 0 for an
// empty list is no valid index, so callers check for emptiness first.
int MakeupRandomAnnimatedPart::PickRandomEffect() {
    if (mEffects.empty()) return 0;
    return static_cast<int>(mRandom() % mEffects.size());
}

void MakeupRandomAnnimatedPart::StartEffect() {
    if (mEffects.empty()) return;
    mCurrentEffect = mEffects[static_cast<size_t>(PickRandomEffect())];
    mCurrentEffect->Rewind();
    const float* r = mCurrentEffect->Rect();
    // An effect without area leaves mRect alone, which may still hold the rectangle of an earlier
    // effect. A rectangle of 10, 20, 30, 40 has area 1200 and moves the part.
    if (r[2] * r[3] > 0.0f) SetRectangle(r[0], r[1], r[2], r[3]);
}

void MakeupRandomAnnimatedPart::Prepare() {
    MakeupStaticPart::Prepare();
    // Must precede StartEffect so that the first pick already follows the seed.
    mRandom.seed(mFixedSeed ? *mFixedSeed : RandomSeed(RandomStream()));
    // Every player opens its decoder before the first effect starts.
    for (OVRandomAnnimatedPlayer* effect : mEffects)
        if (!effect->HasDecoder()) effect->Prepare();
    StartEffect();
}

void MakeupRandomAnnimatedPart::Update(float dtMs) {
    if (mAfterPhase) mAfterTimeMs += dtMs;
    if (mCurrentEffect && !mCurrentEffect->Update(dtMs)) {
        switch (mLoopMode) {
            // With no current effect nothing more is played until StartEffect runs again.
            case 0:
                mCurrentEffect = nullptr;
                mTriggered = false;
                SetVisible(false);
                break;
            // The new effect is played by the call below in this same update. Clearing mTriggered
            // lets the next matching event start yet another one.
            case 2:
                StartEffect();
                mTriggered = false;
                break;
            // The effect stays current, so its last frame goes on being played; of 8 frames that
            // is index 7. A new trigger may restart it.
            case 3:
                mTriggered = false;
                mCurrentEffect->SeekTo(mCurrentEffect->FrameCount() - 1);
                break;
            default:
                break;
        }
    }
    if (mCurrentEffect) mCurrentEffect->Play(TextureRef(), TextureWidthRef(), TextureHeightRef());
}

void MakeupRandomAnnimatedPart::Render(SuitRenderTarget* target, SuitFace* face) {
    // Both sides must be 1 to skip the draw; a 1 by 4 material is still rendered.
    if (mMaterialWidth == 1 && mMaterialHeight == 1) return;
    MakeupStaticPart::Render(target, face);
}

void MakeupRandomAnnimatedPart::OnEvent(uint32_t word) {
    if (word == mTrigger) {
        // The sum is taken in 64 bits so the largest counter cannot overflow. With mCycle 3 and
        // mTarget 0 the counter runs 1, 2, 0, so every third event fires.
        if (mEventFlag == 1 && mCycle > 0)
            mCounter = static_cast<int32_t>((static_cast<int64_t>(mCounter) + 1) % mCycle);
        if (mCounter == mTarget) {
            if (!mTriggered) {
                StartEffect();
                mTriggered = true;
                if (!mSoundEffect.empty() && mOwner && mSoundEnabled)
                    MMusicManagerService::getInstance()->PlayMusic(mSoundEffect, mSoundLoop);
                // The low 16 bits choose the visibility: 655360 gives 0 and shows the part, 65537
                // gives 1 and hides it, 655376 gives 16 and leaves it as it is.
                const uint32_t mode = mTrigger & 0xFFFFu;
                if (mode == 0) SetVisible(true);
                else if (mode == 1) SetVisible(false);
            }
        } else if (mResetOnMiss) {
            ResetTrigger();
        }
    }
    // Stands after the trigger block, so a word equal to both triggers can start the effect and
    // enter the after phase at once.
    if (word == mAfterTrigger && mTriggered && !mAfterPhase) {
        mAfterPhase = true;
        mAfterTimeMs = 0.0f;
        if (mAfterTriggerResets) ResetTrigger();
    }
}

void MakeupRandomAnnimatedPart::ResetTrigger() {
    mTriggered = false;
    mAfterPhase = false;
    // Waiting for the trigger is the reverse of its result: mode 0 waits hidden, mode 1 waits
    // shown. If the counter already sits on its target and mInitialCount is not negative, the
    // triggered state is set instead. The counter itself is not reset.
    if (mTrigger != 0) {
        const uint32_t mode = mTrigger & 0xFFFFu;
        if (mInitialCount >= 0 && mCounter == mTarget) SetVisible(mode == 0);
        else SetVisible(mode == 1);
    }
    StartEffect();
    // Comes last so that an initial count of -1 shows the part whatever the trigger mode decided
    // above.
    if (mInitialCount == -1) SetVisible(true);
}

}  // namespace Orvix
