#pragma once
// Registration of the 3D model part kinds ("3D": Orvix::Makeup3DPart, "3DA":
// Orvix::Makeup3DAPart, "RtMtl": Orvix::MakeupRtMtlPart) with the part
// factory; called once by RegisterAllPartKinds.
namespace Orvix {

bool RegisterScene3DPartKinds();

}  // namespace Orvix
