#pragma once
// Helpers of the dictionaries of both object models: entries are (name, handle) pairs
// kept sorted by name, a later repeated name replacing the earlier one.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <vector>

namespace Orvix {

// Stable sort by name: insertion sort for the usual small dictionaries (no allocation),
// std::stable_sort for large ones.
template <typename Vector>
void StableSortByName(Vector& entries) {
    using Entry = typename Vector::value_type;
    const auto less = [](const Entry& a, const Entry& b) { return a.first < b.first; };
    if (entries.size() > 32) {
        std::stable_sort(entries.begin(), entries.end(), less);
        return;
    }
    for (size_t i = 1; i < entries.size(); ++i) {
        Entry moving = entries[i];
        size_t j = i;
        for (; j > 0 && less(moving, entries[j - 1]); --j) entries[j] = entries[j - 1];
        entries[j] = moving;
    }
}

// Sorts entries by name and keeps the last of each run of equal names. Returns the
// objects of the entries dropped (for their owner to free).
template <typename Vector, typename Object>
std::vector<const Object*> SortKeepingLast(Vector& entries) {
    std::vector<const Object*> dropped;
    using Entry = typename Vector::value_type;
    const auto notAscending = [](const Entry& a, const Entry& b) { return !(a.first < b.first); };
    if (std::adjacent_find(entries.begin(), entries.end(), notAscending) == entries.end()) return dropped;
    StableSortByName(entries);
    size_t kept = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i + 1 < entries.size() && entries[i + 1].first == entries[i].first) {
            dropped.push_back(entries[i].second.GetObject());
            continue;
        }
        entries[kept++] = entries[i];
    }
    entries.resize(kept);
    std::sort(dropped.begin(), dropped.end());
    return dropped;
}

}  // namespace Orvix
