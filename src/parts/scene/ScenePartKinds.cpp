/*
 * Registers creators for the particle scene and the sky box with the part factory; both
 * registrations are attempted, and the result is true only if both return true.
 */
#include "parts/scene/ScenePartKinds.h"

#include <memory>

#include "engine/PartFactory.h"
#include "parts/scene/Makeup3DScenePart.h"
#include "parts/scene/Makeup3DSkyBoxPart.h"

namespace Orvix {

bool RegisterScenePartKinds() {
    bool ok = RegisterPartKind("Orvix::Makeup3DScenePart",
                               [] { return std::unique_ptr<MakeupPart>(new Makeup3DScenePart()); });
    ok &= RegisterPartKind("Orvix::Makeup3DSkyBoxPart",
                           [] { return std::unique_ptr<MakeupPart>(new Makeup3DSkyBoxPart()); });
    return ok;
}

}  // namespace Orvix
