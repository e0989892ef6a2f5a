#pragma once
// Category (position) files of a catalogue material: a part file (".ovdata", a plist)
// with suit-wide keys and its "FacePart" array, or for the mouth a choice of variants.
//
// Keys of a category file (plist > array > dict):
//   "DefaultAlpha" int, "BeautyAlphaRange" int list (padded with 0 to three values),
//   "EyeBowPoints" float list (at most 40 values), "BGM" resource path, "Action" int,
//   "Sound" int, "SpecialFacelift" int read as a boolean, the suit keys of a material
//   (MaterialConfig.h) and "FacePart".
// The mouth file holds "MouthTypes", an array of variant dictionaries, each with its own
// "FacePart":
//   <key>MouthTypes</key>
//   <array>
//     <dict><key>FacePart</key><array><dict>...</dict></array></dict>   (variant 0)
//     <dict><key>FacePart</key><array/></dict>                          (variant 1)
//   </array>
// Resource paths of a part file resolve through its OVPathHelper: for an ".ovdata" file
// they are relative to the material root five folders above it.
#include <cstdint>
#include <string>

#include "catalogue/MakeupPositionRecord.h"
#include "engine/MaterialConfig.h"

namespace Orvix {

class OVPathHelper;

// Reads the category file named by the helper's configuration path into record; a file
// that cannot be loaded leaves the record unchanged. "BGM" is also written to *bgmPath
// (may be null). The parts come from ReadMouthTypes for the mouth category, else from the
// file's "FacePart" (ReadSuitConfig, with the record's suit flags); they replace the
// record's parts.
void ReadPositionConfig(const OVPathHelper& pathHelper, MakeupPositionRecord* record,
                        std::string* bgmPath, int32_t mouthType, int32_t category);

// The parts of the mouth variant for mouthType: variant k = mouthType (0 when negative,
// the last when beyond the array); below 4 the first variant from k to 3 whose "FacePart"
// is not empty, else k itself. Empty, logged, without "MouthTypes" or with an empty one.
PartList ReadMouthTypes(const OVPathHelper& pathHelper, int32_t mouthType);

}  // namespace Orvix
