#pragma once
// The part-list entries of a layer's parts: what the label shows of each part and whether it
// is visible. No GL, no GUI toolkit.
#include <vector>

#include "app/controllers/LiveViewPort.h"

namespace Orvix {

class MakeupPart;

// Type code and visibility of any part; the texture file ("AdditionalTexture" when set, else
// "Path"), "FilterType" and "LocateMethod" of a static part; "Degree" (as stored: the key's
// value x 0.01) and "FBType" of a face-beautify part.
PartListEntry PartEntryOf(const MakeupPart& part);

std::vector<PartListEntry> PartEntriesOf(const std::vector<const MakeupPart*>& parts);

}  // namespace Orvix
