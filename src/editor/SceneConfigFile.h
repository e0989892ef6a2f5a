#pragma once
// Export and import of the editor's 3D scene as a material configuration.
//
// Export writes an XML property list that the engine's material reader loads as one
// effect ("Name" "3DScene_Export", "ID" 16060000) with the "3DSkyBox" parts the editor
// shows (none, the background, the edited sky box, or both in that order) and, when there
// are emitters, a "3DScene" part holding every emitter in list order:
//   <plist version="1.0"><array><dict> ... <key>FacePart</key><array>
//     <dict><key>Type</key><string>3DSkyBox</string><key>BlendFunc</key><string>770,771;</string>
//           <key>FovY</key><string>90.0</string><key>RightPath</key><string>right.jpg</string> ...</dict>
//     <dict><key>Type</key><string>3DScene</string>
//           <key>SceneRange</key><string>-1000.0,1000.0,1000.0,-1000.0,1000.0,-1000.0;</string> (the scene's)
//           <key>ParticleEmitterInfo</key><array><dict>...</dict></array></dict>
//   </array></dict></array></plist>
// Every texture (six faces, each emitter's "Path") is copied into the folder "res" beside
// the file and named in it by its bare file name (after the last '/' or '\'), which the
// engine resolves under "res/"; a second picture of a name already taken is named
// "<stem>_2<extension>" (then _3, ...), so each part draws its own picture. Texts are UTF-8 and XML-escaped.
//
// Import reads such a file (or any material) through the engine's reader; the last
// "3DSkyBox" part gives the sky box, the last "3DScene" part the emitters. A file that
// cannot be read or holds neither kind is an error naming the file, and nothing is taken.
#include <array>
#include <string>
#include <vector>

#include "editor/EditorTypes.h"

namespace Orvix {

// The scene box of a new scene (x0, x1, y0, y1, z0, z1); an imported scene keeps its own.
constexpr std::array<float, 6> kNewSceneRange{{-1000.0f, 1000.0f, 1000.0f, -1000.0f, 1000.0f, -1000.0f}};

// What one export writes: the sky boxes in drawing order (the background first), the
// emitters in list order and the scene's box.
struct SceneExport {
    std::vector<SkyBoxSettings> skyBoxes;
    std::vector<EmitterEntry> emitters;
    std::array<float, 6> sceneRange = kNewSceneRange;

    bool Empty() const { return skyBoxes.empty() && emitters.empty(); }
};

// What an export did, for the message that tells the user: the file and the texture
// folder written, the textures that could not be copied (missing or unreadable sources,
// named as the editor holds them), and on failure the message for the user.
struct SceneExportReport {
    std::string file;
    std::string folder;
    std::vector<std::string> missingTextures;
    std::string error;
};

// The file's text (lines end with '\n', tabs indent). Integers are <integer> elements with
// decimal text; the one fraction among the emitter's single values, "SubTriPro", is a <real>
// (a property list's integer holds no fraction). "SceneRange" is the scene's box, each number
// written so that it reads back to the same float.
std::string SceneConfigText(const SceneExport& scene);
// One sky box and the emitters.
std::string SceneConfigText(const SkyBoxSettings& skyBox, const std::vector<EmitterEntry>& emitters,
                            const std::array<float, 6>& sceneRange = kNewSceneRange);

// The bare file name of a path: after its last '/' or '\' (the whole text without one).
std::string ExportedFileName(const std::string& path);

// Copies source into folder (an existing copy is overwritten); false when it fails.
bool CopyIntoFolder(const std::string& folder, const std::string& source);
// The same under the given file name.
bool CopyIntoFolderAs(const std::string& folder, const std::string& source, const std::string& name);

// Creates "<folder of path>/res", copies the textures into it (a failed copy is listed in
// the report; the file still names the texture) and writes the file. On failure the
// report's error is the message for the user ("无法生成目录：<folder>" or
// "无法生成配置文件：<path>", in the user interface's language) and false is returned.
bool ExportSceneConfig(const std::string& path, const SceneExport& scene, SceneExportReport* report);
// One sky box and the emitters.
bool ExportSceneConfig(const std::string& path, const SkyBoxSettings& skyBox,
                       const std::vector<EmitterEntry>& emitters, std::string* errorMessage,
                       const std::array<float, 6>& sceneRange = kNewSceneRange);

struct ImportedScene {
    bool hasSkyBox = false;
    SkyBoxSettings skyBox;
    bool hasScene = false;
    std::array<float, 6> sceneRange = kNewSceneRange;
    std::vector<ParticleEmitterInfo> emitters;
};

// False (logged "ImportSceneConfig(): <path>: reason") for a file that does not read or
// holds no sky-box or scene part; *scene is then untouched and *why (when given) is the
// reason for the user (an XML syntax error with its line and column).
bool ImportSceneConfig(const std::string& path, ImportedScene* scene, std::string* why = nullptr);

}  // namespace Orvix
