#pragma once
// How the live view combines its three configuration lists (makeup, Fabby, filter) into
// the suit's part list and which list's background music plays. No GL.
#include <string>
#include <vector>

namespace Orvix {

class MakeupPart;

// The view's three configuration lists; the values are the music kinds below.
enum class ConfigKind : int { Makeup = 0, Fabby = 1, Filter = 2 };

// The background music of one list: kind 0 makeup, 1 Fabby, 2 filter; -1 none.
struct MusicChoice {
    std::string path;
    int kind = -1;
};

enum MusicKind : int { kMusicNone = -1, kMusicMakeup = 0, kMusicFabby = 1, kMusicFilter = 2 };

// The makeup list with its first filter-list placeholder (type code 8) replaced by the
// whole filter list and any later placeholder dropped (each filter part appears once),
// then the Fabby list; the filter list goes at the end when the makeup list
// has no placeholder. The result is sorted by ascending "Layer", equal layers in order.
std::vector<MakeupPart*> MergePartLists(const std::vector<MakeupPart*>& makeup,
                                        const std::vector<MakeupPart*>& fabby,
                                        const std::vector<MakeupPart*>& filter);

// Keeps *current while its path is not empty, its kind is one of the three lists and it
// equals that list's path; otherwise takes the first of the Fabby, makeup and filter
// records that has a path (or none). records is indexed by kind. Returns true when the
// choice was made again (the caller then restarts the music with the new path).
bool ChooseMusic(MusicChoice* current, const MusicChoice records[3]);

}  // namespace Orvix
