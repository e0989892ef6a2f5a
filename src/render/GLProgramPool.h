#pragma once
// The program pool: programs cached by program type and define string, built on first
// request from the preset table ("OVFilter_" + stem + ".vs"/".fs" under the shader
// root), or from a pass's own file pair through AddProgram.
//
// Each GL view creates one pool after its context is ready and installs it with
// SetProgramPool; destroying the pool (with the context current) deletes its programs
// and, when it is the installed pool, uninstalls it, so GetProgramPool never returns a
// dead pool. Callers borrow CGLProgram pointers and never delete them.
//
// A failed build is cached like a good one (Program() == 0), so a broken shader is
// reported once, not every frame. A preset type whose shader files are missing logs an
// error naming the missing file.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "render/GLProgram.h"

namespace Orvix {

struct ProgramKey {
    int type = 0;
    std::string defines;  // an absent define string is stored as ""

    // By type, then by defines compared byte by byte as unsigned (a prefix first).
    bool operator<(const ProgramKey& other) const {
        if (type != other.type) return type < other.type;
        return defines.compare(other.defines) < 0;
    }
};

class CGLProgramPool {
public:
    CGLProgramPool();
    ~CGLProgramPool();
    CGLProgramPool(const CGLProgramPool&) = delete;
    CGLProgramPool& operator=(const CGLProgramPool&) = delete;

    // The process-wide pool. GetProgramPool logs an error and returns null when none is
    // installed.
    static void SetProgramPool(CGLProgramPool* pool);
    static CGLProgramPool* GetProgramPool();
    // Counts installations, so holders of pooled programs can tell that the pool changed.
    static uint64_t InstallSerial();
    // The id of the installed pool, 0 when none is (not logged): each GL view installs its
    // own pool while its context is current, so this names the context the caller draws on.
    static uint64_t InstalledId();
    // Every pool has a process-unique id; IsLive tells whether the pool of that id still
    // exists, so a holder of pooled programs never uses a program of a destroyed pool.
    uint64_t Id() const { return mId; }
    static bool IsLive(uint64_t poolId);

    // The program of (type, defines), built from the preset table on first use; null
    // (logged) for a type that is not preset. Rows without their own define string are
    // built without defines and stored under "".
    CGLProgram* GetProgram(int type, const std::string& defines = std::string());
    // The program stored under (type, defines or ""), built from the given files when
    // absent.
    CGLProgram* AddProgram(int type, const char* vertexPath, const char* fragmentPath,
                           const char* defines);
    // Builds the programs most passes need, once per pool (again after Clear). Each
    // program that cannot be built is logged; loading goes on.
    void PreloadPrograms();
    // Deletes every program (context current).
    void Clear();

    size_t Size() const { return mPrograms.size(); }
    bool Preloaded() const { return mPreloaded; }

    // The preset file pair of a type ("OVFilter_Base.vs", ...); false when not preset.
    // callerDefines tells whether the row takes the caller's define string.
    static bool PresetFiles(int type, std::string* vertexFile, std::string* fragmentFile,
                            bool* callerDefines);

    // The folder that relative shader names are resolved in. Default: the shaders/
    // folder of the source tree (OV_SOURCE_ROOT), or $OV_SHADER_ROOT when set.
    static void SetShaderRoot(const std::string& root);
    static std::string ShaderRoot();
    // Absolute paths stay; a leading "Shaders/" (either slash, any case) is dropped and
    // the rest joined to the shader root. Backslashes become slashes.
    static std::string ResolveShaderPath(const std::string& name);

private:
    CGLProgram* CreatePresetProgram(int type, const std::string& defines);

    uint64_t mId = 0;
    std::map<ProgramKey, std::unique_ptr<CGLProgram>> mPrograms;
    bool mPreloaded = false;
    std::mutex mAddMutex;
};

}  // namespace Orvix
