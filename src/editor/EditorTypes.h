#pragma once
// The records the particle-system editor and its two property dialogs pass between them:
// the scene's sky box, one emitter entry of the entry list and one background choice.
// Texts are UTF-8.
#include <array>
#include <cstdint>
#include <string>

#include "particles/ParticleEmitterInfo.h"

namespace Orvix {

// The sky box being edited: blend factors (GL enums), vertical field of view in degrees
// and the six face images in the order right, left, top, bottom, front, back.
struct SkyBoxSettings {
    int32_t srcBlend = 770;
    int32_t dstBlend = 771;
    float fovY = 90.0f;
    std::array<std::string, 6> facePaths;

    bool operator==(const SkyBoxSettings& o) const {
        return srcBlend == o.srcBlend && dstBlend == o.dstBlend && fovY == o.fovY && facePaths == o.facePaths;
    }
    bool operator!=(const SkyBoxSettings& o) const { return !(*this == o); }
};

// One emitter of the entry list: its list name and its configuration.
struct EmitterEntry {
    std::string name;
    ParticleEmitterInfo info;
};

// One choice of the background combo box.
struct BackgroundEntry {
    SkyBoxSettings settings;
    std::string name;
};

// The names of a new emitter entry and of the sky-box entry are those of the user interface's
// language (shell/UiText.h: "粒子发射器" / "Particle emitter", "天空盒" / "Sky box"); they are
// shown only, never stored.

// The default sky box: factors 770/771, 90 degrees, the images under BGSkyBox/Default/
// of the working directory, or when it has none, of the resource root (OV_RESOURCE_ROOT,
// by default resources/ of the source tree, where scripts/gen_skybox.py writes them).
SkyBoxSettings DefaultSkyBox();

}  // namespace Orvix
