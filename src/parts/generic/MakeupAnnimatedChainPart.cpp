/*
 * Joins the frame animation to the trigger chain: a part with a once sequence alone takes its
 * clock from it, and a reset also rewinds the animation.
 */
#include "parts/generic/MakeupAnnimatedChainPart.h"

namespace Orvix {

MakeupAnnimatedChainPart::MakeupAnnimatedChainPart() { mTypeCode = kPartTypeAnimatedChain; }

std::unique_ptr<MakeupPart> MakeupAnnimatedChainPart::Clone() const {
    std::unique_ptr<MakeupPart> copy(new MakeupAnnimatedChainPart(*this));
    copy->ClearRuntimeHandles();
    copy->Prepare();
    return copy;
}

void MakeupAnnimatedChainPart::Prepare() {
    ChainPartBase::Prepare();
    // Must follow the base Prepare, since the once count is known after the sequences load; it
    // replaces a configured clock.
    if (mOnceDecoder && !mLoopDecoder) mClock = mOnceCount;
}

void MakeupAnnimatedChainPart::ResetTrigger() {
    ChainPartBase::ResetTrigger();
    mCurrentFrame = 0;
}

bool MakeupAnnimatedChainPart::SkipWithoutFace(MakeupPart& part, int faceCount) {
    auto* chain = dynamic_cast<MakeupAnnimatedChainPart*>(&part);
    return chain && chain->NeedFace() && faceCount == 0;
}

}  // namespace Orvix
