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
#include <string>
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

// Guards a material that loads other materials (a split screen's sub-effects, a freeze's
// effect). The loading material holds an Owner while it loads them all, and a
// NestedMaterialLoad while it reads each nested configuration and prepares its parts. A
// nested load is refused, with a log line naming both files and the reason, when the
// nested file (by canonical path) is already being loaded further up this thread's chain
// (the material names itself, directly or through others), when the chain is already
// kMaxDepth materials deep below the first, or when kMaxNested nested materials have
// already loaded at the same nesting level below the first material. The cap is per level,
// so a split of 64 sub-effects that each nest materials of their own keeps them all up to
// that many per level; the depth cap bounds the total (kMaxDepth x kMaxNested). A refused
// load leaves its slot empty.
class NestedMaterialLoad {
public:
    static constexpr int kMaxDepth = 4;
    static constexpr int kMaxNested = 64;

    // Puts the loading material on the chain (it starts the chain when nothing is being
    // loaded); file: its configuration file, empty for a material made in code.
    class Owner {
    public:
        explicit Owner(const std::string& file);
        ~Owner();
        Owner(const Owner&) = delete;
        Owner& operator=(const Owner&) = delete;

    private:
        bool mPushed = false;
    };

    // owner: the loading material's configuration file (for the log); path: the
    // configuration file it wants to load; what: its key, for the log.
    NestedMaterialLoad(const std::string& owner, const std::string& path, const char* what);
    ~NestedMaterialLoad();
    NestedMaterialLoad(const NestedMaterialLoad&) = delete;
    NestedMaterialLoad& operator=(const NestedMaterialLoad&) = delete;

    bool Allowed() const { return mAllowed; }

private:
    bool mAllowed = false;
};

}  // namespace Orvix
