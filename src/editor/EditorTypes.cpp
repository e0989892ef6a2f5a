/*
 * Supplies the default records the editor starts from and checks whether an emitter can draw.
 * NewEmitterInfo takes its picture from DefaultParticleTexture and its values are chosen so that
 * EmitterDrawGaps finds nothing missing when an id is free and the picture exists. File lookups
 * try the working directory before the resource folders.
 */
#include "editor/EditorTypes.h"

#include <sys/stat.h>

#include "config/OVPathHelper.h"
#include "filters/FilterResources.h"

namespace Orvix {

namespace {

// False for a directory, a missing file and an empty path.
bool IsFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

SkyBoxSettings DefaultSkyBox() {
    SkyBoxSettings s;
    const char* const names[6] = {"right", "left", "top", "bottom", "front", "back"};
    // The working directory's own default first, else the one shipped with the resources.
    std::string folder = "BGSkyBox/Default/";
    struct stat info;
    // The right face alone decides the folder for all six, so the faces are not mixed from two
    // places. Without a program root the relative folder stays.
    if (stat((folder + names[0] + ".jpg").c_str(), &info) != 0) {
        const std::vector<std::string> roots = OVPathHelper::ProgramRoots();
        if (!roots.empty()) folder = roots.front() + "/" + folder;
    }
    for (size_t i = 0; i < 6; ++i) s.facePaths[i] = folder + names[i] + ".jpg";
    return s;
}

std::string DefaultParticleTexture() {
    const std::string name = "Particles/dot.png";
    return IsFile(name) ? name : FilterResources::ResolveResourcePath(name);
}

ParticleEmitterInfo NewEmitterInfo(const std::vector<ParticleEmitterInfo>& scene) {
    ParticleEmitterInfo info;
    info.EmitterID = -1;
    // Ids 0, 1 and 3 in the scene give 2; the loop ends at the first free id.
    for (int id = 0; id < kEmitterLimit && info.EmitterID < 0; ++id) {
        bool taken = false;
        for (const ParticleEmitterInfo& other : scene) taken = taken || other.EmitterID == id;
        if (!taken) info.EmitterID = id;
    }
    info.TriggerType = 0;   // 正常循环
    info.InitialType = 1;   // 均匀生成粒子
    info.InitialNumber = 200;
    info.RefreshType = 0;   // 默认发射
    info.EmissionRate = 20;
    // Leaves room for the 200 starting particles and eight seconds at 20 a second, 360 together.
    info.ParticleCountMAX = 400;
    info.Path = DefaultParticleTexture();
    info.DefaultSize = {{20.0f, 20.0f}};
    info.EnergyRange = {{4000, 8000}};
    info.ColorEnd = {{1.0f, 1.0f, 1.0f, 0.0f}};  // fading out
    info.Position = {{0.0f, 0.0f, -600.0f}};  // in front of the camera at rest (it looks along -Z)
    info.PositionVariance = {{400.0f, 300.0f, 200.0f}};
    info.VelocityVariance = {{40.0f, 40.0f, 40.0f}};
    return info;
}

std::vector<EmitterGap> EmitterDrawGaps(const ParticleEmitterInfo& info) {
    std::vector<EmitterGap> gaps;
    if (info.EmitterID < 0 || info.EmitterID >= kEmitterLimit) gaps.push_back(EmitterGap::NoId);
    const bool subEmitter = info.TriggerType >= 1 && info.TriggerType <= 3;
    if (info.TriggerType == -1) gaps.push_back(EmitterGap::NeverTriggered);
    // An emitter that is never triggered is reported for that alone, without a second complaint
    // about its particle counts.
    if (!subEmitter && info.TriggerType != -1) {
        const bool starts = (info.InitialType >= 1 && info.InitialType <= 3) && info.InitialNumber > 0;
        if (info.ParticleCountMAX <= 0 || (!starts && info.EmissionRate <= 0)) gaps.push_back(EmitterGap::NoParticles);
    }
    if (info.Path.empty())
        gaps.push_back(EmitterGap::NoPicture);
    else if (!IsFile(info.Path))
        gaps.push_back(EmitterGap::PictureMissing);
    return gaps;
}

}  // namespace Orvix
