#include "parts/freeze/FreezePartKinds.h"

#include <memory>

#include "engine/MakeupSuit.h"
#include "engine/PartFactory.h"
#include "parts/freeze/MakeupFreezeGhostringPart.h"

namespace Orvix {

bool RegisterFreezePartKinds() {
    bool ok = RegisterPartKind("Orvix::MakeupFabbyFreezePart",
                               [] { return std::unique_ptr<MakeupPart>(new MakeupFabbyFreezePart()); });
    ok &= RegisterPartKind("Orvix::MakeupFreezeGhostringPart",
                           [] { return std::unique_ptr<MakeupPart>(new MakeupFreezeGhostringPart()); });
    SuitRenderRoad road;
    road.skip = [](MakeupSuit&, MakeupPart& part, int faceCount) {
        if (faceCount > 0) return false;
        const auto* freeze = dynamic_cast<const MakeupFabbyFreezePart*>(&part);
        return !freeze || !freeze->IsStarted();
    };
    road.draw = [](MakeupSuit& suit, MakeupPart& part, int faceCount, SuitFace** faces, float, float) {
        SuitFace* face = faceCount > 0 && faces && faces[0] ? faces[0] : suit.PlaceholderFace();
        suit.RenderPartOnFace(&part, face);
    };
    MakeupSuit::RegisterRenderRoad(kPartTypeFreeze, road);
    return ok;
}

}  // namespace Orvix
