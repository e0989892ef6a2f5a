#include "editor/EditorTypes.h"

#include <sys/stat.h>

#include "config/OVPathHelper.h"

namespace Orvix {

SkyBoxSettings DefaultSkyBox() {
    SkyBoxSettings s;
    const char* const names[6] = {"right", "left", "top", "bottom", "front", "back"};
    // The working directory's own default first, else the one shipped with the resources.
    std::string folder = "BGSkyBox/Default/";
    struct stat info;
    if (stat((folder + names[0] + ".jpg").c_str(), &info) != 0) {
        const std::vector<std::string> roots = OVPathHelper::ProgramRoots();
        if (!roots.empty()) folder = roots.front() + "/" + folder;
    }
    for (size_t i = 0; i < 6; ++i) s.facePaths[i] = folder + names[i] + ".jpg";
    return s;
}

}  // namespace Orvix
