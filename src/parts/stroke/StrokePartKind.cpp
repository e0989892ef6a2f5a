/*
 * Links the stroke part to the part factory by registering a creator under the
 * "Orvix::MakeupStrokePart" name.
 */
#include "parts/stroke/StrokePartKind.h"

#include <memory>

#include "engine/PartFactory.h"
#include "parts/stroke/MakeupStrokePart.h"

namespace Orvix {

bool RegisterStrokePartKind() {
    return RegisterPartKind("Orvix::MakeupStrokePart",
                            [] { return std::unique_ptr<MakeupPart>(new MakeupStrokePart()); });
}

}  // namespace Orvix
