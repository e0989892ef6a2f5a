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
    // The suit updates every visible part before this road, so a timed freeze counts its
    // clock with no face tracked; it is drawn on the first face, or, with none, on the
    // placeholder face while a freeze is under way.
    SuitRenderRoad road;
    road.draw = [](MakeupSuit& suit, MakeupPart& part, int faceCount, SuitFace** faces, float, float) {
        if (faceCount > 0 && faces && faces[0]) {
            suit.RenderPartOnFace(&part, faces[0]);
            return;
        }
        const auto* freeze = dynamic_cast<const MakeupFabbyFreezePart*>(&part);
        if (freeze && freeze->IsStarted()) suit.RenderPartOnFace(&part, suit.PlaceholderFace());
    };
    MakeupSuit::RegisterRenderRoad(kPartTypeFreeze, road);
    return ok;
}

}  // namespace Orvix
