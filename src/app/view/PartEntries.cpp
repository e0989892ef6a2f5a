/*
 * Reads display data out of engine parts into plain list entries. Type code, visibility and mask
 * use are filled for any part; the type code then selects which further fields are read.
 */
#include "app/view/PartEntries.h"

#include "engine/MakeupPart.h"
#include "parts/beauty/MakeupFaceBeautifyPart.h"
#include "parts/generic/MakeupStaticPart.h"

namespace Orvix {

PartListEntry PartEntryOf(const MakeupPart& part) {
    PartListEntry entry;
    entry.fields.typeCode = part.TypeCode();
    entry.visible = part.IsVisible();
    entry.readsPersonMask = part.NeedsSegmentationMask() || part.NeedsInverseSegmentationMask();
    if (part.TypeCode() == kPartTypeStatic) {
        // The cast confirms the class before its getters are used: a part with the static type
        // code but another class keeps the default fields.
        if (const auto* staticPart = dynamic_cast<const MakeupStaticPart*>(&part)) {
            entry.fields.texturePath = staticPart->AdditionalMapPath().empty() ? staticPart->MaterialPath()
                                                                               : staticPart->AdditionalMapPath();
            entry.fields.filterType = staticPart->FilterType();
            entry.fields.locateMethod = staticPart->LocateMethod();
        }
    } else if (part.TypeCode() == kPartTypeFaceBeautify) {
        if (const auto* beautify = dynamic_cast<const MakeupFaceBeautifyPart*>(&part)) {
            entry.fields.degree = beautify->Degree();
            entry.fields.fbType = beautify->FBType();
        }
    }
    return entry;
}

std::vector<PartListEntry> PartEntriesOf(const std::vector<const MakeupPart*>& parts) {
    std::vector<PartListEntry> entries;
    entries.reserve(parts.size());
    for (const MakeupPart* part : parts) {
        // Null parts are skipped, so positions can shift: {a, null, b} gives two entries, with b
        // at index 1 instead of 2.
        if (part) entries.push_back(PartEntryOf(*part));
    }
    return entries;
}

}  // namespace Orvix
