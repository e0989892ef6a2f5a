#include "editor/EditorTypes.h"

namespace Orvix {

SkyBoxSettings DefaultSkyBox() {
    SkyBoxSettings s;
    const char* const names[6] = {"right", "left", "top", "bottom", "front", "back"};
    for (size_t i = 0; i < 6; ++i) s.facePaths[i] = std::string("BGSkyBox/Default/") + names[i] + ".jpg";
    return s;
}

}  // namespace Orvix
