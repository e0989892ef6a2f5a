/*
 * Combines part pointers into one layer order and picks one of three music records. The pointers
 * are copied and no part is created or deleted, so ownership stays where it was. The two functions
 * are independent of each other.
 */
#include "live/MaterialMerge.h"

#include <algorithm>

#include "engine/MakeupPart.h"

namespace Orvix {

std::vector<MakeupPart*> MergePartLists(const std::vector<MakeupPart*>& makeup,
                                        const std::vector<MakeupPart*>& fabby,
                                        const std::vector<MakeupPart*>& filter) {
    std::vector<MakeupPart*> merged;
    bool placed = false;
    for (MakeupPart* part : makeup) {
        if (part != nullptr && part->TypeCode() == kPartTypeInsertFilter) {
            // The filter list goes in once, at the first placeholder; a later placeholder
            // would draw every filter part again and run its clocks twice a frame.
            if (!placed) merged.insert(merged.end(), filter.begin(), filter.end());
            placed = true;
        } else {
            merged.push_back(part);
        }
    }
    merged.insert(merged.end(), fabby.begin(), fabby.end());
    if (!placed) merged.insert(merged.end(), filter.begin(), filter.end());
    // Must come before the sort, whose comparison dereferences both pointers.
    merged.erase(std::remove(merged.begin(), merged.end(), nullptr), merged.end());
    std::stable_sort(merged.begin(), merged.end(),
                     [](const MakeupPart* a, const MakeupPart* b) { return a->Layer() < b->Layer(); });
    return merged;
}

bool ChooseMusic(MusicChoice* current, const MusicChoice records[3]) {
    // Music that still matches its own list stays, even when a list earlier in the order below has
    // gained a path.
    if (!current->path.empty() && current->kind >= 0 && current->kind <= 2 &&
        current->path == records[current->kind].path)
        return false;
    *current = MusicChoice();
    const int order[3] = {kMusicFabby, kMusicMakeup, kMusicFilter};
    for (int kind : order) {
        const MusicChoice& r = records[kind];
        if (!r.path.empty() && r.kind == kind) {
            *current = r;
            break;
        }
    }
    // Also true when no record qualified; *current is then the default, with an empty path and
    // kind -1.
    return true;
}

}  // namespace Orvix
