#pragma once
// Registration of the lipstick part kind ("MPLIPSTICK", Orvix::MakeupLipstickPart) with
// the part factory; called once by RegisterAllPartKinds.
namespace Orvix {

bool RegisterLipstickPartKind();

}  // namespace Orvix
