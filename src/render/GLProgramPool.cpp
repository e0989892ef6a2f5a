/*
 * Caches GL programs by type and define string and knows which shader files belong to each preset
 * type. A request runs from GetProgram through CreatePresetProgram and PresetFiles to AddProgram,
 * which builds the CGLProgram and stores it; CGLProgram comes back here for ResolveShaderPath.
 * Beside the per-pool map there is process-wide state: the installed pool, a count of
 * installations, the ids of living pools and the shader root. The pool's context must be current
 * whenever programs are built or deleted.
 */
#include "render/GLProgramPool.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <set>

#include "platform/Log.h"

#ifndef OV_SOURCE_ROOT
// Has to be a string literal, because it is joined to "/shaders" at compile time. This fallback
// makes the default root "./shaders", relative to the working directory.
#define OV_SOURCE_ROOT "."
#endif

namespace Orvix {
namespace {

std::atomic<CGLProgramPool*> sInstalledPool{nullptr};
std::atomic<uint64_t> sInstallSerial{0};

// This and the statics below live inside functions, so they are constructed on first use, even by
// a pool created during static initialisation.
std::mutex& LivePoolsMutex() {
    static std::mutex sMutex;
    return sMutex;
}

std::set<uint64_t>& LivePools() {
    static std::set<uint64_t> sPools;
    return sPools;
}

uint64_t NextPoolId() {
    static std::atomic<uint64_t> sNext{0};
    // Ids start at 1, which leaves 0 free for InstalledId to mean that no pool is installed.
    return ++sNext;
}

std::mutex& ShaderRootMutex() {
    static std::mutex sMutex;
    return sMutex;
}

std::string& ShaderRootValue() {
    // The environment is read once, on first use; a variable that is set but empty counts as
    // unset. SetShaderRoot replaces the value afterwards.
    static std::string sRoot = [] {
        const char* env = std::getenv("OV_SHADER_ROOT");
        return std::string(env && *env ? env : OV_SOURCE_ROOT "/shaders");
    }();
    return sRoot;
}

// One preset whose two files are plain stems. Types may share files and still get separate
// programs, because the type is part of the key: 63 and 100 both use the MaskMix pair.
struct PresetRow {
    int type;
    const char* vertexStem;
    const char* fragmentStem;
};

// Files are "OVFilter_" + stem; 52 and 53 have no underscore (their stems carry the
// full name); 54 to 58 and 69 to 94 are generated below.
constexpr PresetRow kPresets[] = {
    {0, "Base.vs", "Base.fs"},
    {1, "Point.vs", "Point.fs"},
    {2, "BaseTexture.vs", "BaseTexture.fs"},
    {20, "DeEyeBrow.vs", "DeEyeBrow.fs"},
    {21, "TeethWhite.vs", "TeethWhite.fs"},
    {22, "Base3D.vs", "Base3DNormal.fs"},
    {23, "Base3D.vs", "Base3DOverlay.fs"},
    {32, "LipstickAndTeehWhite.vs", "LipstickAndTeehWhite.fs"},
    {39, "Gaussian9HValue.vs", "Gaussian9HValue.fs"},
    {40, "Gaussian9VValue.vs", "Gaussian9VValue.fs"},
    {41, "GaussianBlur.vs", "GaussianBlur.fs"},
    {42, "GaussianOneSide.vs", "GaussianOneSide.fs"},
    {43, "GaussianMask.vs", "GaussianMask.fs"},
    {44, "Color.vs", "Color.fs"},
    {45, "VideoMask.vs", "VideoSpiltCopy.fs"},
    {46, "3DCommon.vs", "3DColor.fs"},
    {47, "3DCommon.vs", "3DCommon.fs"},
    {48, "Color.vs", "3DHeadBackground.fs"},
    {49, "3DPaint_Step1.vs", "3DPaint_Step1.fs"},
    {50, "3DPaint_Step2.vs", "3DPaint_Step2.fs"},
    {51, "ForJavaTexture.vs", "ForJavaTexture.fs"},
    {59, "Base.vs", "SkinMask.fs"},
    {60, "Base.vs", "FaceBeautify.fs"},
    {61, "Base.vs", "FaceBeautify2.fs"},
    {62, "Base.vs", "FaceBeautify3.fs"},
    {63, "MaskMix.vs", "MaskMix.fs"},
    {67, "Base.vs", "AlphaMix.fs"},
    {68, "Warp.vs", "Warp.fs"},
    {95, "Bulge.vs", "Bulge.fs"},
    {96, "Comic.vs", "Comic.fs"},
    {97, "FishEye.vs", "FishEye.fs"},
    {98, "3DScene.vs", "3DScene.fs"},
    {99, "3DSkyBox.vs", "3DSkyBox.fs"},
    {100, "MaskMix.vs", "MaskMix.fs"},
    {101, "SkinTransfer.vs", "SkinTransfer.fs"},
    {102, "FaceFuse.vs", "FaceFuse.fs"},
    {103, "FitFaceRealtime.vs", "FitFaceRealtime.fs"},
    {104, "FabbyMix.vs", "FabbyMix.fs"},
    {105, "FabbyThresholding.vs", "FabbyThresholding.fs"},
    {106, "FabbyGaussian9VValue.vs", "FabbyGaussian9VValue.fs"},
    {107, "FabbyGaussian9HValue.vs", "FabbyGaussian9HValue.fs"},
    {108, "FabbyStroke.vs", "FabbyStroke.fs"},
    {109, "FabbySwellV.vs", "FabbySwellV.fs"},
    {110, "FabbySwellH.vs", "FabbySwellH.fs"},
    {112, "FabbyMaskMix.vs", "FabbyMaskMix.fs"},
    {113, "FaceMaskSelect.vs", "FaceMaskSelect.fs"},
    {116, "TransferFeaturesRender.vs", "TransferFeaturesRender.fs"},
    {117, "MaskMix.vs", "MaskMix2.fs"},
    {118, "Reverse.vs", "Reverse.fs"},
    {119, "Stretch.vs", "Stretch.fs"},
    {120, "FabbyDepthMask.vs", "FabbyDepthMask.fs"},
    {123, "Base.vs", "BaseAlpha.fs"},
};

// These ranges are tested before kPresets is searched, so a table row with a type inside them
// would never be reached.
constexpr int kWarp3First = 69;
constexpr int kWarp3Last = 94;
constexpr int kBlackSpotFirst = 54;
constexpr int kBlackSpotLast = 58;
// The one preset type for which the caller's define string reaches the shaders.
constexpr int kCallerDefinesType = 47;
constexpr int kPreloadTypes[] = {0, 1, 44, 2, 45, 39, 40, 59, 60, 61, 42, 43, 62};

}  // namespace

CGLProgramPool::CGLProgramPool() : mId(NextPoolId()) {
    std::lock_guard<std::mutex> lock(LivePoolsMutex());
    LivePools().insert(mId);
}

CGLProgramPool::~CGLProgramPool() {
    {
        std::lock_guard<std::mutex> lock(LivePoolsMutex());
        // The id goes first, so IsLive already answers false while the programs are being deleted.
        LivePools().erase(mId);
    }
    Clear();
    // compare_exchange_strong takes its expected value by reference and overwrites it on failure,
    // hence the local copy. The exchange uninstalls this pool only if it is still the installed
    // one; a successor stays in place.
    CGLProgramPool* self = this;
    sInstalledPool.compare_exchange_strong(self, nullptr);
}

void CGLProgramPool::SetProgramPool(CGLProgramPool* pool) {
    sInstalledPool.store(pool);
    // Counted after the store, so a reader who sees the new serial also finds the new pool. Every
    // call counts, even one with null or the same pool.
    ++sInstallSerial;
}

CGLProgramPool* CGLProgramPool::GetProgramPool() {
    CGLProgramPool* pool = sInstalledPool.load();
    if (!pool) {
        OV_LOGE("ERROR: program pool is NULL, please call CGLProgramPool::SetProgramPool(CGLProgramPool* pool).");
    }
    return pool;
}

uint64_t CGLProgramPool::InstallSerial() { return sInstallSerial.load(); }

uint64_t CGLProgramPool::InstalledId() {
    const CGLProgramPool* pool = sInstalledPool.load();
    return pool ? pool->Id() : 0;
}

bool CGLProgramPool::IsLive(uint64_t poolId) {
    std::lock_guard<std::mutex> lock(LivePoolsMutex());
    return LivePools().count(poolId) != 0;
}

// On an unknown type the outputs are left untouched; each output pointer may be null.
bool CGLProgramPool::PresetFiles(int type, std::string* vertexFile, std::string* fragmentFile,
                                 bool* callerDefines) {
    std::string vs, fs;
    if (type >= kWarp3First && type <= kWarp3Last) {
        vs = "OVFilter_Warp3.vs";
        fs = "OVFilter_Warp3.fs";
    } else if (type >= kBlackSpotFirst && type <= kBlackSpotLast) {
        vs = "OVFilter_BlackSpot.vs";
        // Numbered from 1: type 56 gives "OVFilter_BlackSpot.vs_3.fs".
        fs = "OVFilter_BlackSpot.vs_" + std::to_string(type - kBlackSpotFirst + 1) + ".fs";
    } else if (type == 52) {
        vs = "OVFilterBlackEye.vs";
        fs = "OVFilterBlackEye.fs";
    } else if (type == 53) {
        vs = "OVFilterBrightEye.vs";
        fs = "OVFilterBrightEye.fs";
    } else {
        for (const auto& row : kPresets) {
            if (row.type == type) {
                vs = std::string("OVFilter_") + row.vertexStem;
                fs = std::string("OVFilter_") + row.fragmentStem;
                break;
            }
        }
    }
    if (vs.empty()) return false;
    if (vertexFile) *vertexFile = vs;
    if (fragmentFile) *fragmentFile = fs;
    if (callerDefines) *callerDefines = type == kCallerDefinesType;
    return true;
}

// Affects only programs built later, as cached ones are not rebuilt.
void CGLProgramPool::SetShaderRoot(const std::string& root) {
    std::lock_guard<std::mutex> lock(ShaderRootMutex());
    ShaderRootValue() = root;
}

std::string CGLProgramPool::ShaderRoot() {
    std::lock_guard<std::mutex> lock(ShaderRootMutex());
    return ShaderRootValue();
}

// With the root "/data/shaders", "Shaders\OVFilter_Base.vs" first becomes
// "Shaders/OVFilter_Base.vs", loses its 8-character prefix and ends as
// "/data/shaders/OVFilter_Base.vs". An empty name stays empty, and an empty root leaves the path
// relative to the working directory.
std::string CGLProgramPool::ResolveShaderPath(const std::string& name) {
    std::string path = name;
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    if (path.empty() || path[0] == '/') return path;
    static const char kPrefix[] = "shaders/";
    // The size must exceed the prefix, so a bare "shaders/" is not cut down to an empty name.
    if (path.size() > sizeof(kPrefix) - 1) {
        bool prefixed = true;
        for (size_t i = 0; i < sizeof(kPrefix) - 1; ++i) {
            // The cast keeps bytes above 127 from reaching tolower as negative values, which is
            // undefined.
            if (std::tolower(static_cast<unsigned char>(path[i])) != kPrefix[i]) {
                prefixed = false;
                break;
            }
        }
        if (prefixed) path.erase(0, sizeof(kPrefix) - 1);
    }
    const std::string root = ShaderRoot();
    if (root.empty()) return path;
    return root.back() == '/' ? root + path : root + "/" + path;
}

// This lookup uses the caller's defines, but a preset may be stored under others. GetProgram(0,
// "A") misses here each time, yet AddProgram then finds the program under "", so nothing is built
// twice.
CGLProgram* CGLProgramPool::GetProgram(int type, const std::string& defines) {
    const auto found = mPrograms.find(ProgramKey{type, defines});
    if (found != mPrograms.end()) return found->second.get();
    return CreatePresetProgram(type, defines);
}

CGLProgram* CGLProgramPool::CreatePresetProgram(int type, const std::string& defines) {
    const auto found = mPrograms.find(ProgramKey{type, defines});
    if (found != mPrograms.end()) return found->second.get();
    std::string vs, fs;
    bool callerDefines = false;
    if (!PresetFiles(type, &vs, &fs, &callerDefines)) {
        OV_LOGE("ProgramType(%d) not preset !", type);
        return nullptr;
    }
    if (type >= kWarp3First && type <= kWarp3Last) {
        // The define string comes from the type and replaces the caller's: type 74 gives
        // "POINT_COUNT 5", and the range runs from 0 to 25. It is also the key the program is
        // stored under.
        const std::string pointCount = "POINT_COUNT " + std::to_string(type - kWarp3First);
        return AddProgram(type, vs.c_str(), fs.c_str(), pointCount.c_str());
    }
    return AddProgram(type, vs.c_str(), fs.c_str(), callerDefines ? defines.c_str() : nullptr);
}

CGLProgram* CGLProgramPool::AddProgram(int type, const char* vertexPath, const char* fragmentPath,
                                       const char* defines) {
    // Held from the lookup to the insertion, build included, so two threads adding the same key
    // build it once.
    std::lock_guard<std::mutex> lock(mAddMutex);
    ProgramKey key{type, defines ? defines : ""};
    const auto found = mPrograms.find(key);
    // The file names are not compared: a second call with the same type and defines gets the first
    // program, whatever files it names. Passes with their own files need distinct keys.
    if (found != mPrograms.end()) return found->second.get();
    const char* vs = vertexPath ? vertexPath : "(null)";
    const char* fs = fragmentPath ? fragmentPath : "(null)";
    if (defines) {
        OV_LOGI("Start Add Program (%s,%s) to Pool\nWith Defines: %s", vs, fs, defines);
    } else {
        OV_LOGI("Start Add Program (%s,%s) to Pool", vs, fs);
    }
    auto program = std::make_unique<CGLProgram>(type, vertexPath, fragmentPath, defines);
    // Taken before the move below. The map owns the object through a unique_ptr, so this address
    // stays valid as other entries are added, until Clear or the pool's destructor.
    CGLProgram* result = program.get();
    mPrograms.emplace(std::move(key), std::move(program));
    OV_LOGI("Program Done.");
    return result;
}

void CGLProgramPool::PreloadPrograms() {
    if (mPreloaded) return;
    // Set before the loop, so a failed preset is not tried again on the next call.
    mPreloaded = true;
    for (int type : kPreloadTypes) {
        CGLProgram* program = CreatePresetProgram(type, std::string());
        if (!program || program->Program() == 0) {
            OV_LOGE("CGLProgramPool::PreloadPrograms(): program type %d (%s, %s) could not be built",
                    type, program ? program->VertexPath().c_str() : "?",
                    program ? program->FragmentPath().c_str() : "?");
        }
    }
}

// Every pointer handed out by this pool dangles afterwards, while IsLive still answers true,
// because only the destructor removes the id.
void CGLProgramPool::Clear() {
    mPrograms.clear();
    mPreloaded = false;
    OV_LOGI("Clear all program");
}

}  // namespace Orvix
