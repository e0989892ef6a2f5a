#pragma once
// Registration of the freeze part kinds ("FabbyFreeze", "FreezeGhosting") with the part
// factory, and of the suit's road for their type code 37. The suit updates the part
// like every visible part (a timed freeze counts its clock while no face is tracked);
// with faces the part is drawn on the first face only, without a face on the suit's
// placeholder face while a freeze is under way, and not at all otherwise.
namespace Orvix {

bool RegisterFreezePartKinds();

}  // namespace Orvix
