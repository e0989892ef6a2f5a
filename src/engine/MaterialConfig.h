#pragma once
// Reads a material configuration file into its suit flags and its ordered part list.
//
// File layout (plist > array > dict):
//   "Action" int (0 None, 1 Open Mouth, 2 Blink Eye, 3 Shake Head; only logged),
//   "RecordStartReset", "RecordEndReset", "PreviewStartReset", "PreviewEndReset",
//   "RecordEndPause", "SpecialFacelift" integers read as booleans (not 0 = true),
//   "BGM" resource path (a missing key clears the path),
//   "FacePart" array of part dictionaries, each with its "Type" keyword (PartFactory.h).
// Entries without "Type" are skipped; an unknown type is logged with the material file
// and skipped; the other entries still load. The caller owns the parts.
#include <memory>
#include <vector>

#include "engine/MakeupPart.h"
#include "engine/SuitFlags.h"

namespace Orvix {

class OVPathHelper;
class OVPugiDict;

using PartList = std::vector<std::unique_ptr<MakeupPart>>;

// Loads the file named by the helper's configuration path. A missing or invalid file, or
// one without a root dictionary, gives an empty list and leaves flags untouched.
PartList ReadSuitConfig(const OVPathHelper& pathHelper, SuitFlags* flags);

// The parts of the dictionary's "FacePart" array, in array order.
PartList ReadFaceParts(const OVPugiDict& dict);

}  // namespace Orvix
