#pragma once
// Registers the makeup and filter part kinds of this library with the part factory:
// filter, blur, point, figure, Fabby animated, multi-trigger and dynamic parts.
namespace Orvix {

// False (the failures logged by the factory) when a kind could not be registered.
bool RegisterMakeupPartKinds();

}  // namespace Orvix
