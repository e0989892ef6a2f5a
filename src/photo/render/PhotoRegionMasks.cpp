/*
 * Cleans a hair mask in place: pixels that a morphology step clears in a binary copy are zeroed,
 * the others keep their grey value, and a blur then softens the result.
 */
#include "photo/render/PhotoRegionMasks.h"

#include <vector>

#include "nuvik/MaskFill.h"
#include "nuvik/SFDSP.h"

namespace Orvix {

void PhotoRegionMasks::RefineHairMask(uint8_t* mask, int width, int height) {
    if (!mask || width < 1 || height < 1) return;
    const size_t n = static_cast<size_t>(width) * height;
    std::vector<uint8_t> copy(n);
    for (size_t i = 0; i < n; ++i) copy[i] = mask[i] ? 255 : 0;
    nuvik::ExpansionErosionBinary(copy.data(), width, height, 2, false);
    for (size_t i = 0; i < n; ++i)
        if (copy[i] == 0) mask[i] = 0;
    nuvik::SFDSP::BlurOneChannel(mask, width, height, 2);
}

}  // namespace Orvix
