#pragma once
// The one list of the part kinds built into the program.
//
// RegisterAllPartKinds registers the creator of every built kind with the engine's part
// factory (RegisterPartKind) and the suit's render roads that the kinds need. The program
// and the tests call it once at start, before reading a material; calling it again is
// harmless (the registrations are replaced by equal ones). The engine core never
// includes the kinds itself.
namespace Orvix {

// False (the failures logged by the factory) when a kind could not be registered.
bool RegisterAllPartKinds();

}  // namespace Orvix
