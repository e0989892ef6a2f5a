#pragma once
// MakeupAnnimatedChainPart (type code 30, "DChain"): an animated part with a trigger
// chain (see MakeupChainPart.h for the chain keys and rules, MakeupAnnimatedPart.h for
// the animation). While the owner suit is paused the part neither counts its clock nor
// reacts to events (a part outside a suit is never paused). A hidden part ignores its
// own events. With a once sequence and no loop sequence the clock is the once count.
#include "parts/generic/MakeupAnnimatedPart.h"
#include "parts/generic/MakeupChainPart.h"

namespace Orvix {

class MakeupAnnimatedChainPart : public MakeupAnnimatedPart, public MakeupChainPart {
public:
    MakeupAnnimatedChainPart();
    ~MakeupAnnimatedChainPart() override;

    void ClearRuntimeHandles() override;
    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    void Prepare() override;
    void Update(float dtMs) override;
    void OnEvent(uint32_t word) override;
    void RegisterTriggers(SuitFace* face) override;
    void UnregisterTriggers(SuitFace* face) override;
    void StopSound() override;
    void ResetTrigger() override;
    bool UpdateChainClock(float dtMs) override;

    // Skip rule of the suit's road for type code 30: skipped while it needs a face and
    // none is tracked.
    static bool SkipWithoutFace(MakeupPart& part, int faceCount);

private:
    MakeupAnnimatedChainPart(const MakeupAnnimatedChainPart&) = default;
    // The chain event (int64) stays the mixin's; the part's own events take a word.
    using MakeupChainPart::OnEvent;
    bool OwnerPaused() const;
};

}  // namespace Orvix
