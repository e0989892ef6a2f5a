#pragma once
// Resolution of the resource paths a material names (images, sequences, shaders, sounds).
//
// A helper holds four texts: root A and root B (search roots, may be empty), the
// configuration path (the material file as found by FindFile) and the configuration
// directory (the configuration path as given, '\' turned into '/', cut after its last
// '/', which is kept; empty without a '/').
//
// GetFullPath(path):
//   - no search roots: configuration directory + "res/" + path (an absolute path stays
//     as it is);
//   - with a root: FindFile(path, probing on);
//   - a configuration path ending in 'a' (".ovdata" part files of the material lists):
//     the path is looked up relative to the material root, the folder five separators
//     above the part file, falling back to FindFile(path, probing on).
// FindFile(path, probe) tries, in order: the path as given, root B + "/" + path, (with
// probing) a zero-padded frame name under root B (the unpadded name is returned), and
// finally root A + "/" + path, which is returned whether or not it exists.
//
// Paths are UTF-8; '\' is accepted as a separator and results use '/'. Materials are
// often authored on case-insensitive file systems, so a candidate that is missing is also
// looked for with a case-insensitive match of each missing component in its folder (the
// first match in byte order wins) and the name found on disk is returned.
//
// Materials come from other people, so a helper with a configuration path keeps what
// they name inside a library root: the parent of the material's folder (materials of one
// library may share resources with "../"), or for a part file the material root above.
// GetFullPath refuses a path that lies, after ".." and symbolic links, outside that root,
// the search roots and the program's own resource roots, whether or not it exists (a
// frame pattern names no file, its player lists the folder): it logs an error naming the
// path and the material and returns an empty path, so nothing outside is opened.
#include <cstddef>
#include <string>
#include <vector>

namespace Orvix {

class OVPathHelper {
public:
    OVPathHelper() = default;
    // Each text may be null (the field stays empty).
    OVPathHelper(const char* configPath, const char* rootA, const char* rootB);
    OVPathHelper(const std::string& configPath, const std::string& rootA = std::string(),
                 const std::string& rootB = std::string());

    // The resolved path (it may name a missing file); empty when it leaves the allowed roots.
    std::string GetFullPath(const std::string& path) const;
    std::string FindFile(const std::string& path, bool probeSequences) const;
    // Whether root B holds the path with 0 to 9 '0' characters inserted before every '.'.
    bool FindZeroPadded(const std::string& path) const;

    const std::string& GetRootA() const { return mRootA; }
    const std::string& GetRootB() const { return mRootB; }
    const std::string& GetConfigPath() const { return mConfigPath; }
    const std::string& GetConfigDirectory() const { return mConfigDirectory; }
    // The folder (canonical, absolute) the material's resources stay inside; empty
    // without a configuration path, when nothing is confined.
    const std::string& GetLibraryRoot() const { return mLibraryRoot; }
    // A nested configuration (a sub-effect, a filter pool) keeps the root of the material
    // that names it; an empty root is ignored.
    void SetLibraryRoot(const std::string& root);
    // Whether path, after ".." and symbolic links, lies inside the library root, a search
    // root or a program root. True when the helper has no library root.
    bool IsInsideRoots(const std::string& path) const;

    // The program's own resource folders, which every material may use: by default the
    // engine's images ($OV_RESOURCE_ROOT or resources/) and shaders ($OV_SHADER_ROOT or
    // shaders/) of the source tree.
    static void AddProgramRoot(const std::string& root);
    static std::vector<std::string> ProgramRoots();

    // Whether a readable regular file exists at path (folders, pipes and devices do not count).
    static bool Opens(const std::string& path);
    // Opens(path), or else the path with every missing component matched
    // case-insensitively (ASCII) in its folder: true and *actual set when found.
    static bool OpensIgnoringCase(const std::string& path, std::string* actual);

private:
    void Build(const char* configPath, const char* rootA, const char* rootB);
    // GetFullPath without the root check.
    std::string Resolve(const std::string& path) const;
    // OpensIgnoringCase for a candidate inside the roots; false for one outside.
    bool ProbeInside(const std::string& candidate, std::string* actual) const;

    std::string mRootA;
    std::string mRootB;
    std::string mConfigPath;
    std::string mConfigDirectory;
    std::string mLibraryRoot;
};

// Wide text (UTF-32 wchar_t) to UTF-8. WideToMultiByte writes at most length bytes (never
// a partial character) and a NUL after them, so destination needs length + 1 bytes; a
// negative length means the whole text. Returns the number of bytes written.
int WideToMultiByte(char* destination, const wchar_t* text, int length);
std::string WideToMultiByteAlloc(const wchar_t* text);

}  // namespace Orvix
