#include "app/controllers/ConfigList.h"

#include "shell/PathHelpers.h"

namespace Orvix {

std::vector<std::string> EffectiveSuffixes(const std::vector<std::string>& suffixes) {
    if (suffixes.empty()) return {kDefaultConfigSuffix};
    return suffixes;
}

std::vector<std::string> BuildConfigList(const std::vector<std::string>& directories,
                                         const std::vector<std::string>& suffixes) {
    std::vector<std::string> list{kEmptyConfig};
    const std::vector<std::string> accepted = EffectiveSuffixes(suffixes);
    for (const std::string& directory : directories) FindFilesRecursive(&list, accepted, directory, true);
    return list;
}

std::vector<std::string> ConfigDisplayNames(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    names.reserve(paths.size());
    for (const std::string& path : paths) names.push_back(path == kEmptyConfig ? path : GetPathTail(path, 3));
    return names;
}

bool AcceptsConfigFile(const std::string& path, const std::vector<std::string>& suffixes) {
    const std::string name = GetPathTail(path, 1);
    if (name.empty()) return false;
    for (const std::string& suffix : EffectiveSuffixes(suffixes)) {
        if (suffix == "*.*") return true;
        if (!suffix.empty() && name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            return true;
        }
    }
    return false;
}

bool CheckConfigFileSuffix(const std::string& path, const std::vector<std::string>& suffixes, std::string* error) {
    if (AcceptsConfigFile(path, suffixes)) return true;
    if (error) {
        std::string accepted;
        for (const std::string& suffix : EffectiveSuffixes(suffixes)) accepted += (accepted.empty() ? "" : " ") + suffix;
        *error = path + ": not a configuration file (accepted: " + accepted + ")";
    }
    return false;
}

}  // namespace Orvix
