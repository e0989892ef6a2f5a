/*
 * Drives three sets of frame sequences whose current frames land in the textures that the
 * inherited static drawing uses. ReadConfig only gathers paths and frame lists; Prepare opens
 * them, so it has to run after configuration. Update then turns elapsed time into whole frame
 * steps, moves every sequence and decodes either the before or the after pair, depending on
 * mTriggered. OnEvent starts the after phase, and Update itself ends it through ResetTrigger.
 */
#include "parts/makeup/MakeupDynamicPart.h"

#include <cmath>
#include <string>

#include "config/OVPugiDict.h"
#include "engine/MMusicManagerService.h"
#include "parts/makeup/MakeupKeyReader.h"

namespace Orvix {

namespace {

// The position in each table is used as a Set or Phase value, so the order of the strings must
// match those enums. A configuration key is one prefix followed by one suffix.
const char* const kSetPrefixes[MakeupDynamicPart::kSetCount] = {"Path", "AddPath", "AdditionalTexture"};
const char* const kPhaseSuffixes[DynamicPartStruct::kPhaseCount] = {"AfterOnce", "AfterCircle", "BeforeOnce",
                                                                   "BeforeCircle"};

}  // namespace

MakeupDynamicPart::MakeupDynamicPart() { mTypeCode = kPartTypeDynamic; }

MakeupDynamicPart::~MakeupDynamicPart() = default;

// Static part fields copied member-wise; the sets by configuration only, so the copy
// holds no decoders and no texture handles of the original.
MakeupDynamicPart::MakeupDynamicPart(const MakeupDynamicPart& other)
    : MakeupStaticPart(other),
      mVideoType(other.mVideoType),
      mBeforeClockMs(other.mBeforeClockMs),
      mAfterClockMs(other.mAfterClockMs),
      mFrameDurationMs(other.mFrameDurationMs) {
    for (int i = 0; i < kSetCount; ++i) mSets[i].CopyConfigFrom(other.mSets[i]);
}

std::unique_ptr<MakeupPart> MakeupDynamicPart::Clone() const {
    std::unique_ptr<MakeupDynamicPart> copy(new MakeupDynamicPart(*this));
    // The copied handles still belong to the original, so they are forgotten before Prepare opens
    // the copy's own resources.
    copy->MakeupStaticPart::ClearRuntimeHandles();
    copy->mBeforeClockMs = 0.0f;
    copy->mAfterClockMs = 0.0f;
    copy->mTriggered = false;
    copy->Prepare();
    return copy;
}

bool MakeupDynamicPart::ReadConfig(const OVPugiDict& dict) {
    MakeupStaticPart::ReadConfig(dict);
    const MakeupKeyReader read(dict, "MakeupDynamicPart");
    DynamicPartStruct sets[kSetCount];
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        const OVPugiAny& value = it->second;
        if (key == "VideoType") {
            mVideoType = read.Int("VideoType", value);
            continue;
        }
        for (int s = 0; s < kSetCount; ++s) {
            for (int p = 0; p < DynamicPartStruct::kPhaseCount; ++p) {
                const std::string name = std::string(kSetPrefixes[s]) + kPhaseSuffixes[p];
                auto& sequence = sets[s].Sequence(static_cast<DynamicPartStruct::Phase>(p));
                if (key == name) {
                    sequence.SetPath(value.ToPath());
                } else if (key == name + "Info") {
                    sequence.SetInfo(read.IntList((name + "Info").c_str(), value));
                }
            }
        }
    }
    // The sets are replaced as a whole: a sequence whose keys are absent from this dictionary
    // loses what an earlier read gave it, while an absent VideoType keeps its value.
    for (int s = 0; s < kSetCount; ++s) mSets[s] = std::move(sets[s]);
    return true;
}

void MakeupDynamicPart::Prepare() {
    MakeupStaticPart::Prepare();
    mSets[kPathSet].Open(this, &mMaterialTexture);
    mSets[kAddPathSet].Open(this, &mAdditionalTexture);
    mSets[kAdditionalTextureSet].Open(this, &mAdditionalMapTexture);
}

void MakeupDynamicPart::ResetSequences() {
    for (auto& set : mSets) set.Reset();
}

void MakeupDynamicPart::Update(float dtMs) {
    MakeupPart::Update(dtMs);
    mBeforeClockMs += dtMs;
    if (mTriggered) {
        mAfterClockMs += dtMs;
        // Only whole frames are taken from the clock and the remainder is carried over: 100 ms
        // gives 2 steps and leaves about 16.7 ms.
        const float steps = std::floor(mAfterClockMs / mFrameDurationMs);
        mAfterClockMs -= steps * mFrameDurationMs;
        for (auto& set : mSets) set.Advance(static_cast<int64_t>(steps));
        bool decoded = false;
        // DecodeAfter stands first in the expression so that short-circuiting cannot skip a set
        // once another one has decoded.
        for (auto& set : mSets) decoded = set.DecodeAfter() || decoded;
        if (!decoded) ResetTrigger();
    } else {
        const float steps = std::floor(mBeforeClockMs / mFrameDurationMs);
        mBeforeClockMs -= steps * mFrameDurationMs;
        for (auto& set : mSets) set.Advance(static_cast<int64_t>(steps));
        for (auto& set : mSets) set.DecodeBefore();
    }
}

void MakeupDynamicPart::OnEvent(uint32_t word) {
    const bool wasTriggered = mTriggered;
    MakeupPart::OnEvent(word);
    // The trigger rewinds every sequence: the after phase starts at its first frame.
    if (!wasTriggered && mTriggered) ResetSequences();
}

void MakeupDynamicPart::ResetTrigger() {
    MakeupPart::ResetTrigger();
    if (mInitialCount < 0) SetVisible(true);
    mBeforeClockMs = 0.0f;
    mAfterClockMs = 0.0f;
    mTriggered = false;
    ResetSequences();
}

}  // namespace Orvix
