/*
 * Turns a layer's folders and suffixes into the list of selectable files, and tests single paths
 * against the same suffixes. Both ways go through EffectiveSuffixes, so an empty suffix list means
 * the same default in each. The list and its display names are built separately but keep one
 * order, so an index into one fits the other.
 */
#include "app/controllers/ConfigList.h"

#include "engine/StartupGlobals.h"
#include "shell/PathHelpers.h"
#include "shell/UiText.h"

namespace Orvix {

std::vector<std::string> EffectiveSuffixes(const std::vector<std::string>& suffixes) {
    // The three lists share one default suffix.
    if (suffixes.empty()) return {StartupGlobals::kDefaultConfigurationSuffix[0]};
    return suffixes;
}

bool IsInResourceFolder(const std::string& directory, const std::string& path) {
    if (path.compare(0, directory.size(), directory) != 0) return false;
    std::string below = path.substr(directory.size());
    for (char& c : below)
        if (c == '\\') c = '/';
    // Under "m/", the path "m/res/a.plist" leaves "res/a.plist"; the slash in front makes it
    // "/res/a.plist", so the search for "/res/" matches whole folder names and not "/myres/".
    below = "/" + below;
    const size_t name = below.find_last_of('/');
    return below.substr(0, name + 1).find("/" + std::string(kResourceFolder) + "/") != std::string::npos;
}

std::vector<std::string> BuildConfigList(const std::vector<std::string>& directories,
                                         const std::vector<std::string>& suffixes) {
    std::vector<std::string> list{kEmptyConfig};
    const std::vector<std::string> accepted = EffectiveSuffixes(suffixes);
    for (const std::string& directory : directories) {
        // Fresh for each folder, since IsInResourceFolder needs the folder its paths were found
        // under.
        std::vector<std::string> found;
        FindFilesRecursive(&found, accepted, directory, true);
        for (std::string& path : found)
            if (!IsInResourceFolder(directory, path)) list.push_back(std::move(path));
    }
    return list;
}

std::vector<std::string> ConfigDisplayNames(const std::vector<std::string>& paths) {
    std::vector<std::string> names;
    names.reserve(paths.size());
    for (const std::string& path : paths)
        names.push_back(path == kEmptyConfig ? std::string(UiText(TextId::RtEmptyConfig)) : GetPathTail(path, 3));
    return names;
}

bool AcceptsConfigFile(const std::string& path, const std::vector<std::string>& suffixes) {
    const std::string name = GetPathTail(path, 1);
    if (name.empty()) return false;
    for (const std::string& suffix : EffectiveSuffixes(suffixes)) {
        if (suffix == "*.*") return true;
        // Strictly longer: a file named just ".plist" is refused. The comparison is
        // case-sensitive, so "a.PLIST" fails against ".plist".
        if (!suffix.empty() && name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            return true;
        }
    }
    return false;
}

bool CheckConfigFileSuffix(const std::string& path, const std::vector<std::string>& suffixes, std::string* error) {
    if (AcceptsConfigFile(path, suffixes)) return true;
    // The reason is written only on refusal, and error may be null.
    if (error) {
        std::string accepted;
        for (const std::string& suffix : EffectiveSuffixes(suffixes)) accepted += (accepted.empty() ? "" : " ") + suffix;
        *error = path + ": not a configuration file (accepted: " + accepted + ")";
    }
    return false;
}

}  // namespace Orvix
