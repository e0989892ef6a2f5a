#pragma once
// Assembly of a catalogue material into the effect parts of the live view.
//
// For each category in the order
//   Fundation, MakeupFirst, Bronzers, Blusher, Mouth, EyePupil, Eye, EyeLiner, EyeLash,
//   EyeBrow, Doubleeyelid, Hair, Accessories, MakeupBack, AR, WaterMark, Public
// (never Beauty) that is present with a real-time part file, the file is read with
// ReadPositionConfig (search roots of the given helper; resources relative to the
// material root five folders above the ".ovdata" file). Then:
//   - blusher, eyelash, eyeliner and eyebrow: every static-family part (type code 0) takes
//     colour and opacity of the first colour variant whose id is the category's colour
//     type; without one, colour and opacity become 0;
//   - strength: static-family parts have their opacity, face-beautify parts (type code 5)
//     their "Degree" multiplied by the category's real-time alpha / 100.
// The parts are appended in file order. A category file that cannot be read adds nothing.
#include <array>
#include <vector>

#include "catalogue/MakingUpMaterialInfo.h"
#include "catalogue/MaterialColorInfo.h"
#include "engine/MaterialConfig.h"

namespace Orvix {

class OVPathHelper;

// Colour variants of each category, indexed by MakeupCategory (only the colourable ones
// are read).
using MaterialColorTable = std::array<std::vector<MaterialColorInfo>, kMakeupCategoryCount>;

// The categories in assembly order.
const std::array<int, 17>& MaterialAssemblyOrder();

// The parts of the material; the caller owns them.
PartList BuildMaterialParts(const MakingUpMaterialInfo& material, const MaterialColorTable& colours,
                            const OVPathHelper& searchRoots);

}  // namespace Orvix
