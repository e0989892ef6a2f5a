#pragma once
// Registration of the 3D model part kinds ("3D": Orvix::Makeup3DPart, "3DA":
// Orvix::Makeup3DAPart, "3DAChain": Orvix::Makeup3DAChainPart, "RtMtl":
// Orvix::MakeupRtMtlPart, "3DPaint": Orvix::Makeup3DPaintPart) with the part factory;
// called once by RegisterAllPartKinds.
namespace Orvix {

bool RegisterScene3DPartKinds();

}  // namespace Orvix
