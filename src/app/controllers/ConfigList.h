#pragma once
// The configuration lists of the real-time dialog: every file under the layer's folders whose
// name ends with one of the layer's suffixes, behind the entry "Empty".
//
// Folders are searched recursively, each listed by name; folders keep the settings' order. A
// layer without suffixes uses ".plist". The combo shows each entry by its last three path
// components ("Empty" stays "Empty").
#include <string>
#include <vector>

namespace Orvix {

constexpr const char* kEmptyConfig = "Empty";
constexpr const char* kDefaultConfigSuffix = ".plist";

// The suffixes to scan for: the given ones, or ".plist" when there are none.
std::vector<std::string> EffectiveSuffixes(const std::vector<std::string>& suffixes);

// "Empty" followed by the files found.
std::vector<std::string> BuildConfigList(const std::vector<std::string>& directories,
                                         const std::vector<std::string>& suffixes);

// The combo texts of a list.
std::vector<std::string> ConfigDisplayNames(const std::vector<std::string>& paths);

// True when the file's name ends with one of the (effective) suffixes; "*.*" accepts every file.
bool AcceptsConfigFile(const std::string& path, const std::vector<std::string>& suffixes);

// The check of a file handed to a layer from outside (dropped on a list, sent by another
// process): true when AcceptsConfigFile holds; otherwise false and the reason naming the file and
// the accepted suffixes.
bool CheckConfigFileSuffix(const std::string& path, const std::vector<std::string>& suffixes, std::string* error);

}  // namespace Orvix
