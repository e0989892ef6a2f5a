/*
 * Registers a maker under the part's class name, so that the factory can create lipstick parts by
 * name.
 */
#include "parts/lipstick/LipstickPartKind.h"

#include <memory>

#include "engine/PartFactory.h"
#include "parts/lipstick/MakeupLipstickPart.h"

namespace Orvix {

bool RegisterLipstickPartKind() {
    return RegisterPartKind("Orvix::MakeupLipstickPart",
                            [] { return std::unique_ptr<MakeupPart>(new MakeupLipstickPart()); });
}

}  // namespace Orvix
