/*
 * Turns a sky-box and emitter scene into property-list text, writes that text with its textures to
 * disk, and reads such a file back. Exporting first gives each texture a name in a "res" folder
 * beside the target file and copies it there, then formats a copy of the scene that holds those
 * names, so the text refers to bare file names only. The formatting helpers append tab-indented
 * lines to one growing string. Importing checks that the file loads as a property list, then has
 * the suit reader build parts and takes the settings from the sky-box and scene parts it finds.
 * Failures come back as false with a text for the user, and the caller's scene is filled only on
 * success.
 */
#include "editor/SceneConfigFile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "config/NumberText.h"
#include "config/OVPathHelper.h"
#include "config/OVPugiPlist.h"
#include "engine/MaterialConfig.h"
#include "engine/PartFactory.h"
#include "parts/scene/Makeup3DScenePart.h"
#include "parts/scene/Makeup3DSkyBoxPart.h"
#include "parts/scene/ScenePartKinds.h"
#include "platform/Log.h"
#include "shell/UiText.h"

namespace Orvix {

namespace fs = std::filesystem;

namespace {

// Works byte by byte, so UTF-8 text passes through unchanged. Quotes are left alone because the
// results are placed between tags, not inside attributes: "a<b&c" becomes "a&lt;b&amp;c".
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            default: out += c;
        }
    }
    return out;
}

// Collects the document in memory. A property-list dict is a flat run of key and value siblings,
// so each typed helper emits the key line and the value line together. Numbers arrive as text
// already formatted by the caller.
class Writer {
public:
    void Line(int tabs, const std::string& text) { mText += std::string(static_cast<size_t>(tabs), '\t') + text + "\n"; }
    void Key(int tabs, const std::string& key) { Line(tabs, "<key>" + Escape(key) + "</key>"); }
    void String(int tabs, const std::string& key, const std::string& value) {
        Key(tabs, key);
        Line(tabs, "<string>" + Escape(value) + "</string>");
    }
    void Integer(int tabs, const std::string& key, const std::string& value) {
        Key(tabs, key);
        Line(tabs, "<integer>" + Escape(value) + "</integer>");
    }
    void Real(int tabs, const std::string& key, const std::string& value) {
        Key(tabs, key);
        Line(tabs, "<real>" + Escape(value) + "</real>");
    }
    const std::string& Text() const { return mText; }

private:
    std::string mText;
};

std::string D(int32_t v) { return std::to_string(v); }
std::string Flag(bool on) { return on ? "1" : "0"; }
std::string F(float v) { return FormatFixed6(static_cast<double>(v)); }

// The shortest fixed-point text (at least one decimal) that reads back to the same float.
std::string ExactFloat(float v) {
    // Large enough for the widest case: the greatest float has 39 digits before the point, and a
    // sign, the point, nine decimals and the terminator still fit.
    char text[64];
    // Tries one decimal more each time until the text parses back to v: 0.1f stops at "0.1", while
    // 0.125f needs three and gives "0.125".
    for (int decimals = 1; decimals <= 9; ++decimals) {
        std::snprintf(text, sizeof(text), "%.*f", decimals, static_cast<double>(v));
        if (std::strtof(text, nullptr) == v) return text;
    }
    // Reached by values too small for nine decimals, such as 1e-12f, which the loop prints as
    // zero. Nine significant digits are enough to identify any finite float, here in exponent
    // form.
    std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(v));
    return text;
}

// Joins the values with commas and closes with a semicolon, the same list form that the integer
// pairs in WriteEmitter build by hand.
template <size_t N>
std::string Floats(const std::array<float, N>& values) {
    std::string s;
    for (size_t i = 0; i < N; ++i) s += (i ? "," : "") + F(values[i]);
    return s + ";";
}

// Writes one emitter as a dict inside the ParticleEmitterInfo array. The fixed depths of 5 and 6
// tabs match the nesting that SceneConfigText has opened by then, so a change of level there has
// to be made here as well.
void WriteEmitter(Writer& w, const ParticleEmitterInfo& e) {
    constexpr int t = 6;
    w.Line(5, "<dict>");
    w.Integer(t, "EmitterID", D(e.EmitterID));
    w.String(t, "BlendMode", D(e.BlendMode[0]) + "," + D(e.BlendMode[1]) + ";");
    w.Integer(t, "TriggerType", D(e.TriggerType));
    w.Integer(t, "InitialType", D(e.InitialType));
    w.Integer(t, "InitialNumber", D(e.InitialNumber));
    w.Integer(t, "SubordinationType", D(e.SubordinationType));
    w.Integer(t, "SubordinationNumber", D(e.SubordinationNumber));
    w.Integer(t, "SubIsProTri", Flag(e.SubIsProTri));
    w.Real(t, "SubTriPro", F(e.SubTriPro));
    w.Integer(t, "RefreshType", D(e.RefreshType));
    w.Integer(t, "GenerationEmitterID", D(e.GenerationEmitterID));
    w.Integer(t, "RefreshEmitterID", D(e.RefreshEmitterID));
    w.Integer(t, "DeathEmitterID", D(e.DeathEmitterID));
    w.Integer(t, "FollowGyroscope", Flag(e.FollowGyroscope));
    w.Integer(t, "SpriteAnimated", Flag(e.SpriteAnimated));
    w.Integer(t, "SpriteLooped", Flag(e.SpriteLooped));
    w.String(t, "Path", ExportedFileName(e.Path));
    // The reader takes the four numbers as rows, columns, frame count, random count.
    w.String(t, "SpriteFrameInfo",
             D(e.Rows()) + "," + D(e.Columns()) + "," + D(e.FrameCount()) + "," + D(e.RandomFrameCount()) + ";");
    w.Integer(t, "SpriteFrameDuration", D(e.SpriteFrameDuration));
    w.String(t, "RotationPerParticleSpeedRange", Floats(e.RotationPerParticleSpeedRange));
    w.String(t, "EnergyRange", D(e.EnergyRange[0]) + "," + D(e.EnergyRange[1]) + ";");
    w.Integer(t, "ParticleCountMAX", D(e.ParticleCountMAX));
    w.Integer(t, "EmissionRate", D(e.EmissionRate));
    w.String(t, "DefaultSize", Floats(e.DefaultSize));
    w.String(t, "SizeStartRange", Floats(e.SizeStartRange));
    w.String(t, "SizeEndRange", Floats(e.SizeEndRange));
    w.String(t, "ColorStart", Floats(e.ColorStart));
    w.String(t, "ColorStartVariance", Floats(e.ColorStartVariance));
    w.String(t, "ColorEnd", Floats(e.ColorEnd));
    w.String(t, "ColorEndVariance", Floats(e.ColorEndVariance));
    w.Integer(t, "PositionIsRandomRotate", Flag(e.PositionIsRandomRotate));
    w.String(t, "PositionRandomRotateAxis", Floats(e.PositionRandomRotateAxis));
    w.String(t, "Position", Floats(e.Position));
    w.String(t, "PositionVariance", Floats(e.PositionVariance));
    w.String(t, "Velocity", Floats(e.Velocity));
    w.String(t, "VelocityVariance", Floats(e.VelocityVariance));
    w.String(t, "Acceleration", Floats(e.Acceleration));
    w.String(t, "AccelerationVariance", Floats(e.AccelerationVariance));
    w.String(t, "RotationSpeedRange", Floats(e.RotationSpeedRange));
    w.String(t, "RotationAxis", Floats(e.RotationAxis));
    w.String(t, "RotationAxisVariance", Floats(e.RotationAxisVariance));
    w.Line(5, "</dict>");
}

}  // namespace

// Accepts both separators, whatever the platform: "a\b/c.png" gives "c.png". Text without a
// separator is returned whole, so applying this to a name already shortened changes nothing.
std::string ExportedFileName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Builds the whole text without touching the disk. Sky boxes come first in list order, one dict
// each, followed by at most one scene dict for all emitters. Paths are cut to their file names, so
// two textures with equal names must have been told apart beforehand, as ExportSceneConfig does.
std::string SceneConfigText(const SceneExport& scene) {
    Writer w;
    w.Line(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    w.Line(0,
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">");
    w.Line(0, "<plist version=\"1.0\">");
    w.Line(0, "<array>");
    w.Line(1, "<dict>");
    w.String(2, "Name", "3DScene_Export");
    w.Integer(2, "ID", "16060000");
    w.Integer(2, "Action", "0");
    w.Integer(2, "Sound", "0");
    w.Key(2, "FacePart");
    w.Line(2, "<array>");
    for (const SkyBoxSettings& sky : scene.skyBoxes) {
        w.Line(3, "<dict>");
        w.String(4, "Type", "3DSkyBox");
        w.String(4, "BlendFunc", D(sky.srcBlend) + "," + D(sky.dstBlend) + ";");
        char fov[64];
        // One decimal is kept, so 45.26 is written as "45.3".
        std::snprintf(fov, sizeof(fov), "%.1f", static_cast<double>(sky.fovY));
        w.String(4, "FovY", fov);
        // The order is tied to the index in facePaths: entry 0 is written as RightPath and entry 5
        // as BackPath. Reordering one without the other would swap faces in the written file.
        const char* const faceKeys[6] = {"RightPath", "LeftPath", "TopPath", "BottomPath", "FrontPath", "BackPath"};
        for (size_t i = 0; i < 6; ++i) w.String(4, faceKeys[i], ExportedFileName(sky.facePaths[i]));
        w.Line(3, "</dict>");
    }
    // Without emitters the scene dict is left out entirely, and the scene range with it.
    if (!scene.emitters.empty()) {
        w.Line(3, "<dict>");
        w.String(4, "Type", "3DScene");
        std::string range;
        // Uses ExactFloat rather than F so that the box reads back to the same floats. The empty
        // check puts a comma before each value but the first.
        for (float v : scene.sceneRange) range += (range.empty() ? "" : ",") + ExactFloat(v);
        w.String(4, "SceneRange", range + ";");
        w.Key(4, "ParticleEmitterInfo");
        w.Line(4, "<array>");
        for (const EmitterEntry& entry : scene.emitters) WriteEmitter(w, entry.info);
        w.Line(4, "</array>");
        w.Line(3, "</dict>");
    }
    w.Line(2, "</array>");
    w.Line(1, "</dict>");
    w.Line(0, "</array>");
    w.Line(0, "</plist>");
    return w.Text();
}

// Always writes exactly one sky box, by wrapping it in a list of one.
std::string SceneConfigText(const SkyBoxSettings& sky, const std::vector<EmitterEntry>& emitters,
                            const std::array<float, 6>& sceneRange) {
    return SceneConfigText(SceneExport{{sky}, emitters, sceneRange});
}

bool CopyIntoFolder(const std::string& folder, const std::string& source) {
    return CopyIntoFolderAs(folder, source, ExportedFileName(source));
}

// Copies source to folder/name, replacing a file already there. False means an empty source, a
// source that is not a regular file, or a failed copy. The error_code overloads make file-system
// errors come back as results instead of exceptions.
bool CopyIntoFolderAs(const std::string& folder, const std::string& source, const std::string& name) {
    if (source.empty()) return false;
    std::string from = source;
    for (char& c : from)
        if (c == '\\') c = '/';
    std::error_code ec;
    if (!fs::is_regular_file(from, ec)) return false;
    const fs::path to = fs::path(folder) / name;
    // The source may already be the target, as when a scene is exported again beside its own res
    // folder. copy_file reports an error for a file copied onto itself, so this case counts as
    // done.
    if (fs::exists(to, ec) && fs::equivalent(from, to, ec)) return true;
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

// Prepares the res folder, copies the textures, then writes the config. A texture that cannot be
// copied does not fail the export: it is listed in the report and the result stays true. The file
// and folder are entered before the first step that can fail, so the report names them after a
// failure too.
bool ExportSceneConfig(const std::string& path, const SceneExport& scene, SceneExportReport* report) {
    SceneExportReport done;
    const fs::path file(path);
    const fs::path folder = file.parent_path() / "res";
    done.file = path;
    done.folder = folder.string();
    std::error_code ec;
    // Each exit goes through here, so the report is delivered on failure as well. It moves done
    // away, which must therefore not be used afterwards.
    const auto finish = [&](bool ok) {
        if (report) *report = std::move(done);
        return ok;
    };
    // create_directory makes only the last level, so the folder that holds the config file must
    // already exist.
    if (!fs::is_directory(folder, ec) && !fs::create_directory(folder, ec)) {
        OV_LOGE("ExportSceneConfig(): %s: the texture folder cannot be created", folder.string().c_str());
        done.error = UiFormat(TextId::PeCannotCreateFolder, {folder.string()});
        return finish(false);
    }
    // Each texture under its bare name in res/; two different pictures of one name (the
    // background's right.jpg and the sky box's) get names of their own ("right_2.jpg").
    std::map<std::string, std::string> names;  // source -> name in res/
    std::set<std::string> taken;
    // Returns the name to write for a source and copies the file on first sight. Later uses of the
    // same source text get the recorded name, so a texture shared by several emitters is copied,
    // or reported missing, once. An empty path stays empty and is not reported.
    const auto nameFor = [&](const std::string& source) {
        if (source.empty()) return source;
        const auto known = names.find(source);
        if (known != names.end()) return known->second;
        std::string name = ExportedFileName(source);
        if (taken.count(name)) {
            const size_t dot = name.find_last_of('.');
            // A name with no dot, or with its only dot in front, counts as all stem: ".png"
            // becomes ".png_2". Comparing the sizes afterwards keeps substr from being called with
            // an npos position.
            const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
            const std::string extension = stem.size() == name.size() ? std::string() : name.substr(dot);
            // Counts up until the name is free: with "right.jpg" and "right_2.jpg" taken, the next
            // one is "right_3.jpg".
            for (int n = 2; taken.count(name); ++n) name = stem + "_" + std::to_string(n) + extension;
        }
        taken.insert(name);
        names[source] = name;
        if (!CopyIntoFolderAs(folder.string(), source, name)) done.missingTextures.push_back(source);
        return name;
    };
    // The renaming happens on a copy, so the caller's scene keeps its full source paths. Sky boxes
    // are named before emitters and so have first claim on the unnumbered names.
    SceneExport written = scene;
    for (SkyBoxSettings& sky : written.skyBoxes)
        for (std::string& face : sky.facePaths) face = nameFor(face);
    for (EmitterEntry& entry : written.emitters) entry.info.Path = nameFor(entry.info.Path);
    // Binary mode keeps the line ends as written, without translation on Windows.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out << SceneConfigText(written);
    if (!out) {
        OV_LOGE("ExportSceneConfig(): %s: the file cannot be written", path.c_str());
        done.error = UiFormat(TextId::PeCannotCreateFile, {path});
        return finish(false);
    }
    return finish(true);
}

// Hands back only the error text, and only on failure; errorMessage is left untouched on success
// and may be null.
bool ExportSceneConfig(const std::string& path, const SkyBoxSettings& sky, const std::vector<EmitterEntry>& emitters,
                       std::string* errorMessage, const std::array<float, 6>& sceneRange) {
    SceneExportReport report;
    const bool written = ExportSceneConfig(path, SceneExport{{sky}, emitters, sceneRange}, &report);
    if (!written && errorMessage) *errorMessage = report.error;
    return written;
}

// Reads the file twice: once to find out whether and where it is malformed, and once through
// ReadSuitConfig for the parts. Both scene and why may be null.
bool ImportSceneConfig(const std::string& path, ImportedScene* scene, std::string* why) {
    // Has to come before ReadSuitConfig below, and is skipped when both kinds are already
    // available.
    if (!IsPartKindAvailable("Orvix::Makeup3DScenePart") || !IsPartKindAvailable("Orvix::Makeup3DSkyBoxPart"))
        RegisterScenePartKinds();
    {
        // Check the file before the reader: its own failures are logged but not returned.
        Log::ErrorCollector errors;
        OVPugiPlist plist;
        std::error_code ec;
        if (!fs::is_regular_file(path, ec)) {
            OV_LOGE("ImportSceneConfig(): %s: no such file", path.c_str());
            if (why) *why = UiText(TextId::ReasonNoSuchFile);
            return false;
        }
        if (!plist.Load(path)) {
            OV_LOGE("ImportSceneConfig(): %s: not a readable property list", path.c_str());
            if (why) {
                *why = UiText(TextId::PeNotPropertyList);
                for (const std::string& message : errors.Messages()) {
                    const size_t at = message.find(", line ");
                    int line = 0, column = 0;
                    if (at != std::string::npos && std::sscanf(message.c_str() + at, ", line %d, column %d", &line, &column) == 2) {
                        *why = UiFormat(TextId::ReasonXmlSyntax,
                                        {UiFormat(TextId::ReasonLineColumn, {std::to_string(line), std::to_string(column)})});
                        break;
                    }
                }
            }
            return false;
        }
    }
    SuitFlags flags;
    const PartList parts = ReadSuitConfig(OVPathHelper(path), &flags);
    ImportedScene found;
    // Parts of other types are passed over. When the file has several sky boxes or several scene
    // parts, the last of each kind is the one kept.
    for (const auto& part : parts) {
        if (auto* sky = dynamic_cast<const Makeup3DSkyBoxPart*>(part.get())) {
            found.hasSkyBox = true;
            // Starts from defaults again, so nothing of an earlier sky box remains when a later
            // one replaces it.
            found.skyBox = SkyBoxSettings{};
            found.skyBox.srcBlend = sky->BlendFunc()[0];
            found.skyBox.dstBlend = sky->BlendFunc()[1];
            found.skyBox.fovY = sky->FovY();
            const auto& faces = sky->FacePaths();
            for (size_t i = 0; i < faces.size() && i < 6; ++i) found.skyBox.facePaths[i] = faces[i];
        } else if (auto* sceneP = dynamic_cast<const Makeup3DScenePart*>(part.get())) {
            found.hasScene = true;
            found.sceneRange = sceneP->SceneRange();
            found.emitters = sceneP->Records();
        }
    }
    // One of the two kinds is enough; the flags tell the caller which were found.
    if (!found.hasSkyBox && !found.hasScene) {
        OV_LOGE("ImportSceneConfig(): %s: no 3DSkyBox or 3DScene part in the file", path.c_str());
        if (why) *why = UiText(TextId::PeNoScenePart);
        return false;
    }
    // Assigned only here, after every check, so a failed import leaves the caller's scene as it
    // was.
    if (scene) *scene = std::move(found);
    return true;
}

}  // namespace Orvix
