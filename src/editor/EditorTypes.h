#pragma once
// The records the particle-system editor and its two property dialogs pass between them:
// the scene's sky box, one emitter entry of the entry list and one background choice.
// Texts are UTF-8.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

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

// The picture a new emitter starts with: Particles/dot.png of the working directory, or when
// it has none, of the resource root (FilterResources; written by scripts/gen_skybox.py).
std::string DefaultParticleTexture();

// The configuration of an emitter added to the scene: one that draws at once in the
// editor's preview. Its id is the lowest one (0 .. kEmitterLimit - 1) no emitter of the
// scene has (-1 when all are taken); it loops ("正常循环"), starts with 200 particles spread
// through the scene box ("均匀生成粒子") and adds 20 a second ("默认发射"), each a soft white
// dot (DefaultParticleTexture) of 20 units drifting slowly for 4 to 8 seconds.
ParticleEmitterInfo NewEmitterInfo(const std::vector<ParticleEmitterInfo>& scene);

// Why an emitter draws nothing by itself, in the order of the form: no id (-1, or one
// outside 0 .. kEmitterLimit - 1), the trigger "永不触发", no particle to start with and none
// emitted (or no room for any), no picture (or one that does not exist). A sub-emitter
// (started by another emitter's particles being born, refreshed or dying) draws what the
// other emitter starts, so only its id and picture are asked for. Empty when it draws.
enum class EmitterGap { None = 0, NoId, NeverTriggered, NoParticles, NoPicture, PictureMissing };
std::vector<EmitterGap> EmitterDrawGaps(const ParticleEmitterInfo& info);

}  // namespace Orvix
