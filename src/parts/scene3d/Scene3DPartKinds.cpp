/*
 * Gives the part factory a creation function for each 3D part class, keyed by the qualified class
 * name; each call of such a function returns a new part with default settings, owned by the
 * caller.
 */
#include "parts/scene3d/Scene3DPartKinds.h"

#include <memory>

#include "engine/PartFactory.h"
#include "parts/scene3d/Makeup3DAChainPart.h"
#include "parts/scene3d/Makeup3DAPart.h"
#include "parts/scene3d/Makeup3DPaintPart.h"
#include "parts/scene3d/Makeup3DPart.h"
#include "parts/scene3d/MakeupRtMtlPart.h"

namespace Orvix {

bool RegisterScene3DPartKinds() {
    bool ok = true;
    // The &= operator does not short-circuit, so a failed registration still lets the later ones
    // run and only turns the result false.
    ok &= RegisterPartKind("Orvix::Makeup3DPart", [] { return std::unique_ptr<MakeupPart>(new Makeup3DPart()); });
    ok &= RegisterPartKind("Orvix::Makeup3DAPart", [] { return std::unique_ptr<MakeupPart>(new Makeup3DAPart()); });
    ok &= RegisterPartKind("Orvix::Makeup3DAChainPart",
                           [] { return std::unique_ptr<MakeupPart>(new Makeup3DAChainPart()); });
    ok &= RegisterPartKind("Orvix::MakeupRtMtlPart", [] { return std::unique_ptr<MakeupPart>(new MakeupRtMtlPart()); });
    ok &= RegisterPartKind("Orvix::Makeup3DPaintPart", [] { return std::unique_ptr<MakeupPart>(new Makeup3DPaintPart()); });
    return ok;
}

}  // namespace Orvix
