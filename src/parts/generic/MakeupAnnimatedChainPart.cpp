#include "parts/generic/MakeupAnnimatedChainPart.h"

#include <cmath>

#include "engine/MakeupSuit.h"

namespace Orvix {

MakeupAnnimatedChainPart::MakeupAnnimatedChainPart() { mTypeCode = kPartTypeAnimatedChain; }

MakeupAnnimatedChainPart::~MakeupAnnimatedChainPart() {
    LeaveGroup();
    mChainOwner = nullptr;
}

void MakeupAnnimatedChainPart::ClearRuntimeHandles() {
    MakeupAnnimatedPart::ClearRuntimeHandles();
    mChainOwner = nullptr;
}

std::unique_ptr<MakeupPart> MakeupAnnimatedChainPart::Clone() const {
    std::unique_ptr<MakeupPart> copy(new MakeupAnnimatedChainPart(*this));
    copy->ClearRuntimeHandles();
    copy->Prepare();
    return copy;
}

bool MakeupAnnimatedChainPart::ReadConfig(const OVPugiDict& dict) {
    MakeupAnnimatedPart::ReadConfig(dict);
    ReadChainConfig(dict);
    return true;
}

void MakeupAnnimatedChainPart::Prepare() {
    MakeupAnnimatedPart::Prepare();
    Attach(this);
    if (mOnceDecoder && !mLoopDecoder) mClock = mOnceCount;
}

bool MakeupAnnimatedChainPart::OwnerPaused() const { return mOwner && mOwner->IsPaused(); }

void MakeupAnnimatedChainPart::Update(float dtMs) {
    if (OwnerPaused()) return;
    if (UpdateChainClock(dtMs)) MakeupAnnimatedPart::Update(dtMs);
    else ApplyChainState(0);
}

bool MakeupAnnimatedChainPart::UpdateChainClock(float dtMs) {
    if (mClock < 0) return true;
    mElapsedMs += dtMs;
    const double frames = mFrameDurationMs > 0.0f ? std::floor(mElapsedMs / mFrameDurationMs) : 0.0;
    return frames < static_cast<double>(mClock);
}

void MakeupAnnimatedChainPart::OnEvent(uint32_t word) {
    if (OwnerPaused() || !IsVisible()) return;
    MakeupAnnimatedPart::OnEvent(word);
    ApplyChainState(static_cast<int64_t>(static_cast<int32_t>(word)));
}

void MakeupAnnimatedChainPart::RegisterTriggers(SuitFace* face) {
    MakeupAnnimatedPart::RegisterTriggers(face);
    MakeupChainPart::RegisterTriggers(face);
}

void MakeupAnnimatedChainPart::UnregisterTriggers(SuitFace* face) {
    MakeupAnnimatedPart::UnregisterTriggers(face);
    MakeupChainPart::UnregisterTriggers(face);
}

void MakeupAnnimatedChainPart::StopSound() {
    if (OwnerPaused()) MakeupAnnimatedPart::StopSound();
}

void MakeupAnnimatedChainPart::ResetTrigger() {
    MakeupAnnimatedPart::ResetTrigger();
    SetVisible(mInitialState);
    mElapsedMs = 0.0f;
    mCurrentFrame = 0;
}

bool MakeupAnnimatedChainPart::SkipWithoutFace(MakeupPart& part, int faceCount) {
    auto* chain = dynamic_cast<MakeupAnnimatedChainPart*>(&part);
    return chain && chain->NeedFace() && faceCount == 0;
}

}  // namespace Orvix
