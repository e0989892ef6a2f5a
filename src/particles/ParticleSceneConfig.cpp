/*
 * Reads particle scene and sky box settings from dictionaries and writes them back as plist text.
 * A scene hands each emitter dictionary to ReadParticleEmitterInfo, so its records arrive
 * validated, and writes them through ParticleEmitterInfoToPlist. Keys that are absent leave the
 * defaults or the caller's values in place, except for the sky box's face paths, which are always
 * replaced.
 */
#include "particles/ParticleSceneConfig.h"

#include <charconv>

#include "config/NumberText.h"
#include "config/OVPugiArray.h"
#include "config/OVPugiDict.h"
#include "config/ValueListParser.h"
#include "platform/Log.h"

namespace Orvix {

namespace {

// The order is shared by ReadSkyBox, which collects paths in it, and SkyBoxToPlist, which picks
// the key by position.
const char* const kFaceKeys[6] = {"RightPath", "LeftPath", "TopPath", "BottomPath", "FrontPath", "BackPath"};

std::string XmlEscape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Escapes both parts, so it takes raw text only; nested elements such as the emitter array are
// appended without it.
std::string Entry(const std::string& key, const std::string& value) {
    return "<key>" + XmlEscape(key) + "</key><string>" + XmlEscape(value) + "</string>";
}

// "%f" when exact, else the shortest text that reads back to the same float.
std::string FloatText(float value) {
    std::string fixed = FormatFixed6(value);
    float back = 0.0f;
    // A value such as 45.5 passes as "45.500000"; one too small for six decimals takes the route
    // below.
    if (ScanFloats(fixed.c_str(), &back, 1) == 1 && back == value) return fixed;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

}  // namespace

ParticleSceneConfig ReadParticleScene(const OVPugiDict& dict) {
    ParticleSceneConfig config;
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        if (it->first == "SceneRange") {
            ScanFloats(it->second.GetString(), config.sceneRange.data(), 6);
        } else if (it->first == "ParticleEmitterInfo") {
            const OVPugiArray* array = it->second.ToArray();
            // A value of the wrong kind is logged and skipped, and the other keys are still read.
            if (!array) {
                OV_LOGE("ReadParticleScene(): \"ParticleEmitterInfo\" is not an array of dictionaries");
                continue;
            }
            // Null entries are passed over, so an emitter's index in the result can be lower than
            // its index in the array.
            for (int i = 0; i < array->Count(); ++i)
                if (const OVPugiDict* entry = array->At(i)) config.emitters.push_back(ReadParticleEmitterInfo(*entry));
        }
    }
    return config;
}

// Writes the Type entry as well, which ReadParticleScene passes over.
std::string ParticleSceneToPlist(const ParticleSceneConfig& config) {
    std::string range;
    for (size_t i = 0; i < 6; ++i) range += (i ? ", " : "") + FloatText(config.sceneRange[i]);
    std::string out = Entry("Type", "3DScene") + Entry("SceneRange", range);
    out += "<key>ParticleEmitterInfo</key><array>";
    for (const ParticleEmitterInfo& info : config.emitters) out += "<dict>" + ParticleEmitterInfoToPlist(info) + "</dict>";
    return out + "</array>";
}

void ReadSkyBox(const OVPugiDict& dict, SkyBoxConfig* config) {
    if (!config) return;
    if (dict.HasKey("BlendFunc")) config->blendFunc = ParseBlendFactors(dict.Get("BlendFunc").GetString());
    if (dict.HasKey("FovY")) config->fovY = dict.Get("FovY").ToFloat();
    std::vector<std::string> paths;
    // Absent keys leave no gap in the list, so a path's position matches kFaceKeys only when no
    // earlier key is missing.
    for (const char* key : kFaceKeys)
        if (dict.HasKey(key)) paths.push_back(dict.Get(key).ToPath());
    config->facePaths = std::move(paths);
}

std::string SkyBoxToPlist(const SkyBoxConfig& config) {
    const auto& b = config.blendFunc;
    std::string out = Entry("Type", "3DSkyBox") +
                      Entry("BlendFunc", std::to_string(b[0]) + ", " + std::to_string(b[1]) + ", " +
                                             std::to_string(b[2]) + ", " + std::to_string(b[3])) +
                      Entry("FovY", FloatText(config.fovY));
    // The limit of 6 keeps the index inside kFaceKeys; further paths are not written.
    for (size_t i = 0; i < config.facePaths.size() && i < 6; ++i) out += Entry(kFaceKeys[i], config.facePaths[i]);
    return out;
}

}  // namespace Orvix
