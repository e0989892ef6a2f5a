#pragma once
// Registers the rule parts and face-driven games with the part factory.
namespace Orvix {

bool RegisterRulePartKinds();

}  // namespace Orvix
