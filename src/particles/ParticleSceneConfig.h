#pragma once
// The configuration of a particle-scene part ("3DScene") and of a sky-box part
// ("3DSkyBox") as records, with the one reader and writer of their part dictionaries:
// the scene and sky-box parts read through them, the particle-system editor writes
// through them.
//
// Scene keys: "SceneRange" "%f, %f, %f, %f, %f, %f" (x0, x1, y0, y1, z0, z1; values that
// do not parse keep the default -500, 500, 500, -500, 500, -500) and
// "ParticleEmitterInfo" (array of emitter dictionaries, ParticleEmitterInfo.h); other
// keys are the part's base keys and are passed over.
// Sky-box keys: "BlendFunc" (four factors, default 770, 771, 1, 771), "FovY" (default
// 90), the face paths "RightPath", "LeftPath", "TopPath", "BottomPath", "FrontPath",
// "BackPath" (+X, -X, +Y, -Y, +Z, -Z; the ones present, in that order).
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "particles/ParticleEmitterInfo.h"

namespace Orvix {

class OVPugiDict;

struct ParticleSceneConfig {
    std::array<float, 6> sceneRange{{-500.0f, 500.0f, 500.0f, -500.0f, 500.0f, -500.0f}};
    std::vector<ParticleEmitterInfo> emitters;
};

struct SkyBoxConfig {
    std::array<int32_t, 4> blendFunc{{770, 771, 1, 771}};
    float fovY = 90.0f;
    std::vector<std::string> facePaths;  // resolved paths, +X, -X, +Y, -Y, +Z, -Z
};

ParticleSceneConfig ReadParticleScene(const OVPugiDict& dict);
// The inside of one part <dict>: "Type" "3DScene", "SceneRange" and the emitter array.
std::string ParticleSceneToPlist(const ParticleSceneConfig& config);

// Keys absent from the dictionary keep the values config holds.
void ReadSkyBox(const OVPugiDict& dict, SkyBoxConfig* config);
// The inside of one part <dict>: "Type" "3DSkyBox", "BlendFunc", "FovY" and the face
// paths present (at most six).
std::string SkyBoxToPlist(const SkyBoxConfig& config);

}  // namespace Orvix
