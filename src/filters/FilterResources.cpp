/*
 * Holds one process-wide resource root, settled on first use and replaceable later, and joins
 * relative image names to whichever root is current; a mutex guards both reading and replacing it.
 */
#include "filters/FilterResources.h"

#include <cstdlib>
#include <mutex>

#include "config/OVPathHelper.h"

#ifndef OV_SOURCE_ROOT
#define OV_SOURCE_ROOT "."
#endif

namespace Orvix {
namespace {

std::mutex& RootMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& RootValue() {
    static std::string root = [] {
        const char* env = std::getenv("OV_RESOURCE_ROOT");
        return std::string(env && *env ? env : OV_SOURCE_ROOT "/resources");
    }();
    return root;
}

}  // namespace

void FilterResources::SetResourceRoot(const std::string& root) {
    {
        std::lock_guard<std::mutex> lock(RootMutex());
        RootValue() = root;
    }
    // Runs after the lock is released, so the path helper is not called with the root locked.
    OVPathHelper::AddProgramRoot(root);
}

std::string FilterResources::ResourceRoot() {
    std::lock_guard<std::mutex> lock(RootMutex());
    return RootValue();
}

std::string FilterResources::ResolveResourcePath(const std::string& name) {
    std::string path = name;
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    // An empty name stays empty instead of naming the root folder. Slashes are converted first, so
    // ".\a.png" also loses its prefix below.
    if (path.empty() || path[0] == '/') return path;
    while (path.compare(0, 2, "./") == 0) path.erase(0, 2);
    std::string root = ResourceRoot();
    if (!root.empty() && root.back() != '/') root += '/';
    return root + path;
}

}  // namespace Orvix
