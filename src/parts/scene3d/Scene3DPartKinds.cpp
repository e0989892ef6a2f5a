#include "parts/scene3d/Scene3DPartKinds.h"

#include <memory>

#include "engine/PartFactory.h"
#include "parts/scene3d/Makeup3DPart.h"

namespace Orvix {

bool RegisterScene3DPartKinds() {
    bool ok = true;
    ok &= RegisterPartKind("Orvix::Makeup3DPart", [] { return std::unique_ptr<MakeupPart>(new Makeup3DPart()); });
    return ok;
}

}  // namespace Orvix
