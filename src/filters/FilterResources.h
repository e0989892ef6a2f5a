#pragma once
// FilterResources: where the passes find their resource images ("Overlay/PSScreen/
// PSScreen100.jpg", "Overlay/Comic/comic.png", ...). Relative names are joined to the
// resource root; absolute paths stay as they are; backslashes become slashes.
//
// Resource root: the resources/ folder of the source tree (OV_SOURCE_ROOT), or
// $OV_RESOURCE_ROOT when set, or whatever SetResourceRoot installed last.
#include <string>

namespace Orvix {

class FilterResources {
public:
    static void SetResourceRoot(const std::string& root);
    static std::string ResourceRoot();
    static std::string ResolveResourcePath(const std::string& name);
};

}  // namespace Orvix
