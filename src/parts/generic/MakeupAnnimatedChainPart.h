#pragma once
// MakeupAnnimatedChainPart (type code 30, "DChain"): an animated part with a trigger
// chain (see MakeupChainPart.h for the chain keys and rules, MakeupAnnimatedPart.h for
// the animation). While the owner suit is paused the part neither counts its clock nor
// reacts to events (a part outside a suit is never paused). A hidden part ignores its
// own events. The clock counts frames of the frame duration; with a once sequence and no
// loop sequence the clock is the once count. A reset also rewinds the current frame.
#include "parts/generic/MakeupAnnimatedPart.h"
#include "parts/generic/MakeupChainPart.h"

namespace Orvix {

class MakeupAnnimatedChainPart : public ChainPartBase<MakeupAnnimatedPart> {
public:
    MakeupAnnimatedChainPart();

    std::unique_ptr<MakeupPart> Clone() const override;
    void Prepare() override;
    void ResetTrigger() override;

    // Skip rule of the suit's road for type code 30: skipped while it needs a face and
    // none is tracked.
    static bool SkipWithoutFace(MakeupPart& part, int faceCount);

protected:
    float ChainFramePeriodMs() const override { return mFrameDurationMs; }

private:
    MakeupAnnimatedChainPart(const MakeupAnnimatedChainPart&) = default;
};

}  // namespace Orvix
