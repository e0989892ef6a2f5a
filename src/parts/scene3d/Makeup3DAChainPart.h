#pragma once
// Makeup3DAChainPart (type code 31, "3DAChain"): a 3D part with frame sequences on its
// meshes (Makeup3DAPart.h: keys, shapes, model animation) and a trigger chain
// (MakeupChainPart.h: "PartID", "TriggerChain", "ChainInitState", "Clock", "NeedFace").
// Chain parts of a group show and hide together; a chain step restarts the named groups
// from their before phase (ResetTrigger) and shows or hides them. The clock counts frames
// of the part's sequence frame period ("VideoFPS"). "NeedFace" is read and kept; the suit
// draws a 3D model only on tracked faces anyway.
// Example:
//   <key>Type</key><string>3DAChain</string>
//   <key>Path</key><string>badge.gltf</string>
//   <key>PartID</key><string>2</string>
//   <key>Clock</key><string>10</string>
//   <key>TriggerChain</key><array><string>0, 1</string></array>
#include "parts/generic/MakeupChainPart.h"
#include "parts/scene3d/Makeup3DAPart.h"

namespace Orvix {

class Makeup3DAChainPart : public ChainPartBase<Makeup3DAPart> {
public:
    Makeup3DAChainPart() { mTypeCode = kPartType3DAChain; }
    Makeup3DAChainPart(const Makeup3DAChainPart&) = default;

    std::unique_ptr<MakeupPart> Clone() const override { return CloneAs(*this); }

protected:
    float ChainFramePeriodMs() const override { return FramePeriodMs(); }
};

}  // namespace Orvix
