/*
 * Fills the part factory with creators for the face games and rule parts, each stored under a
 * string key. A template turns a part class into its creator, and the results of the
 * RegisterPartKind calls are folded into one bool for the caller. MakeupSplitEffectPart also gets
 * a RegisterRoad call, whose outcome does not feed into that bool.
 */
#include "parts/rules/RulePartKinds.h"

#include <memory>

#include "engine/PartFactory.h"
#include "parts/rules/MakeupFaceDancePart.h"
#include "parts/rules/MakeupCollisionPart.h"
#include "parts/rules/MakeupFaceAnimatedPart.h"
#include "parts/rules/MakeupFaceButtonPart.h"
#include "parts/rules/MakeupGhostPart.h"
#include "parts/rules/MakeupMotionPart.h"
#include "parts/rules/MakeupPickPairPart.h"
#include "parts/rules/MakeupPuzzlePart.h"
#include "parts/rules/MakeupRulePart1.h"
#include "parts/rules/MakeupScissorPart.h"
#include "parts/rules/MakeupSplitEffectPart.h"
#include "parts/rules/MakeupTimerPart.h"
#include "parts/rules/MakeupTransferFeaturesPart.h"

namespace Orvix {

namespace {
// T must be default-constructible and derive from MakeupPart. The lambda captures nothing, and
// each call hands its caller a new part owned by the unique_ptr.
template <typename T>
PartCreator Creator() {
    return [] { return std::unique_ptr<MakeupPart>(new T()); };
}
}  // namespace

bool RegisterRulePartKinds() {
    bool ok = true;
    // &= does not short-circuit, so after one kind fails to register the later ones are still
    // attempted.
    ok &= RegisterPartKind("Orvix::MakeupFaceDancePart", Creator<MakeupFaceDancePart>());
    ok &= RegisterPartKind("Orvix::MakeupPuzzlePart", Creator<MakeupPuzzlePart>());
    ok &= RegisterPartKind("Orvix::MakeupTimerPart", Creator<MakeupTimerPart>());
    ok &= RegisterPartKind("Orvix::MakeupScissorPart", Creator<MakeupScissorPart>());
    ok &= RegisterPartKind("Orvix::MakeupGhostPart", Creator<MakeupGhostPart>());
    ok &= RegisterPartKind("Orvix::MakeupMotionPart", Creator<MakeupMotionPart>());
    // This key goes in without the Orvix:: prefix that the other keys carry.
    ok &= RegisterPartKind("MakeupFaceButtonPart", Creator<MakeupFaceButtonPart>());
    ok &= RegisterPartKind("Orvix::MakeupRulePart1", Creator<MakeupRulePart1>());
    ok &= RegisterPartKind("Orvix::MakeupCollisionPart", Creator<MakeupCollisionPart>());
    ok &= RegisterPartKind("Orvix::MakeupSplitEffectPart", Creator<MakeupSplitEffectPart>());
    MakeupSplitEffectPart::RegisterRoad();
    ok &= RegisterPartKind("Orvix::MakeupPickPairPart", Creator<MakeupPickPairPart>());
    ok &= RegisterPartKind("Orvix::MakeupFaceAnimatedPart", Creator<MakeupFaceAnimatedPart>());
    ok &= RegisterPartKind("Orvix::MakeupTransferFeaturesPart", Creator<MakeupTransferFeaturesPart>());  // the suit hands type 19 the whole frame
    return ok;
}

}  // namespace Orvix
