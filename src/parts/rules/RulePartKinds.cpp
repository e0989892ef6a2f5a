#include "parts/rules/RulePartKinds.h"

#include <memory>

#include "engine/PartFactory.h"
#include "parts/rules/MakeupFaceDancePart.h"
#include "parts/rules/MakeupPuzzlePart.h"

namespace Orvix {

namespace {
template <typename T>
PartCreator Creator() {
    return [] { return std::unique_ptr<MakeupPart>(new T()); };
}
}  // namespace

bool RegisterRulePartKinds() {
    bool ok = true;
    ok &= RegisterPartKind("Orvix::MakeupFaceDancePart", Creator<MakeupFaceDancePart>());
    ok &= RegisterPartKind("Orvix::MakeupPuzzlePart", Creator<MakeupPuzzlePart>());
    return ok;
}

}  // namespace Orvix
