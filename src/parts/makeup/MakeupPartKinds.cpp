/*
 * Pairs the qualified name of each part class with a creator that makes a default-constructed
 * instance, and passes the pairs to the part factory one after the other.
 */
#include "parts/makeup/MakeupPartKinds.h"

#include <memory>

#include "engine/PartFactory.h"
#include "parts/makeup/MakeupBlurPart.h"
#include "parts/makeup/MakeupDynamicPart.h"
#include "parts/makeup/MakeupFabbyAnimatedPart.h"
#include "parts/makeup/MakeupFigurePart.h"
#include "parts/makeup/MakeupFilterPart.h"
#include "parts/makeup/MakeupMultiTriggerPart.h"
#include "parts/makeup/MakeupPointPart.h"

namespace Orvix {

namespace {

// The lambda captures nothing, so it can be called any number of times, and each call gives the
// caller a new part to own.
template <typename T>
PartCreator Creator() {
    return [] { return std::unique_ptr<MakeupPart>(new T()); };
}

}  // namespace

bool RegisterMakeupPartKinds() {
    bool ok = true;
    // &= does not short-circuit: after a failed registration the remaining kinds are still tried,
    // and ok stays false.
    ok &= RegisterPartKind("Orvix::MakeupFilterPart", Creator<MakeupFilterPart>());
    ok &= RegisterPartKind("Orvix::MakeupBlurPart", Creator<MakeupBlurPart>());
    ok &= RegisterPartKind("Orvix::MakeupPointPart", Creator<MakeupPointPart>());
    ok &= RegisterPartKind("Orvix::MakeupFigurePart", Creator<MakeupFigurePart>());
    ok &= RegisterPartKind("Orvix::MakeupFabbyAnimatedPart", Creator<MakeupFabbyAnimatedPart>());
    ok &= RegisterPartKind("Orvix::MakeupMultiTriggerPart", Creator<MakeupMultiTriggerPart>());
    ok &= RegisterPartKind("Orvix::MakeupDynamicPart", Creator<MakeupDynamicPart>());
    return ok;
}

}  // namespace Orvix
