#pragma once
// The configuration lists of the real-time dialog: every file under the layer's folders whose
// name ends with one of the layer's suffixes, behind the entry "Empty".
//
// Folders are searched recursively, each listed by name; folders keep the settings' order; the
// resource folders ("res") of the materials are left out. A
// layer without suffixes uses ".plist". The combo shows each entry by its last three path
// components, and "Empty" as the language's word for none ("无", "None").
#include <string>
#include <vector>

namespace Orvix {

constexpr const char* kEmptyConfig = "Empty";

// The suffixes to scan for: the given ones, or, when there are none, the lists' default
// suffix of the start-up constants (StartupGlobals::kDefaultConfigurationSuffix, ".plist").
std::vector<std::string> EffectiveSuffixes(const std::vector<std::string>& suffixes);

// The folder of a material that holds its images and helper files ("<material>/res/").
constexpr const char* kResourceFolder = "res";

// True when path, found under directory, lies in a resource folder below it: the helper files
// there (a common filter's pool and rules lists, ...) are not materials.
bool IsInResourceFolder(const std::string& directory, const std::string& path);

// "Empty" followed by the files found, without those in resource folders.
std::vector<std::string> BuildConfigList(const std::vector<std::string>& directories,
                                         const std::vector<std::string>& suffixes);

// The combo texts of a list ("Empty" in the user interface's language).
std::vector<std::string> ConfigDisplayNames(const std::vector<std::string>& paths);

// True when the file's name ends with one of the (effective) suffixes; "*.*" accepts every file.
bool AcceptsConfigFile(const std::string& path, const std::vector<std::string>& suffixes);

// The check of a file handed to a layer from outside (dropped on a list, sent by another
// process): true when AcceptsConfigFile holds; otherwise false and the reason naming the file and
// the accepted suffixes.
bool CheckConfigFileSuffix(const std::string& path, const std::vector<std::string>& suffixes, std::string* error);

}  // namespace Orvix
