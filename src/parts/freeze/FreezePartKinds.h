#pragma once
// Registration of the freeze part kinds ("FabbyFreeze", "FreezeGhosting") with the part
// factory, and of the suit's road for their type code 37: with faces the part runs on
// the first face only; without a face it runs on the suit's placeholder face while a
// freeze is under way, and is skipped (no Update) otherwise.
namespace Orvix {

bool RegisterFreezePartKinds();

}  // namespace Orvix
