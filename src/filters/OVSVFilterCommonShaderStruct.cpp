/*
 * Sorts the keys of one dictionary into the fixed fields of a reference and collects the remaining
 * keys as sampler bindings.
 */
#include "filters/OVSVFilterCommonShaderStruct.h"

#include "config/OVPugiDict.h"

namespace Orvix {

bool OVSVFilterCommonShaderStruct::ReadConfig(const OVPugiDict& reference) {
    // Checked before any field is written, so a failed read leaves the object as it was.
    if (!reference.HasKey("FilterName")) return false;
    filterName = reference.Get("FilterName").GetString();
    for (auto it = reference.Begin(); it != reference.End(); ++it) {
        const std::string key(it->first);
        if (key == "FilterName") continue;
        if (key == "UseParams") {
            useParams = it->second.ToInt();
        } else if (key == kRefSrcTexture) {
            srcTexture = it->second.GetString();
        } else if (key == kRefDestTexture) {
            destTexture = it->second.GetString();
        } else {
            extraTextures[key] = it->second.GetString();
        }
    }
    return true;
}

}  // namespace Orvix
