#include "shell/DataManager.h"

#include <filesystem>
#include <fstream>

#include "platform/Log.h"
#include "shell/IniDocument.h"
#include "shell/PrivateProfile.h"

namespace Orvix {
namespace DataManager {
namespace {

constexpr const char* kLastDirectoryKey = "LastConfigurationDirectory";
constexpr const char* kJsonKey = "LastMakeupJson";
constexpr const char* kJsonFolderKey = "LastMakeupJosnFolder";  // spelled so in existing files
constexpr const char* kImageKey = "LastMakeupImagePath";

std::string Read(const char* section, const std::string& key, const char* defaultValue = "") {
    EnsureIniFile();
    return PrivateProfile::ReadString(kIniFileName, section, key, defaultValue);
}

void Write(const char* section, const std::string& key, const std::string& value) {
    EnsureIniFile();
    PrivateProfile::WriteString(kIniFileName, section, key, value);
}

void ReadEntries(const char* section, const char* countKey, const char* entryKey,
                 std::vector<std::string>* out) {
    int count = PrivateProfile::LeadingInt(PrivateProfile::ReadString(kIniFileName, section, countKey, "0"));
    if (count > kMaxEntries) count = kMaxEntries;
    for (int i = 0; i < count; ++i) {
        std::string value =
            PrivateProfile::ReadString(kIniFileName, section, entryKey + std::to_string(i), "");
        if (!value.empty() && out) out->push_back(std::move(value));
    }
}

}  // namespace

const char* SectionName(Layer layer) {
    switch (layer) {
        case Layer::Makeup: return "MakeupConfiguration";
        case Layer::Fabby: return "FabbyConfiguration";
        case Layer::Filter: return "FilterConfiguration";
    }
    return "MakeupConfiguration";
}

bool EnsureIniFile() {
    std::error_code error;
    if (std::filesystem::exists(kIniFileName, error)) return true;
    IniDocument document;
    document.Set(kVideoSection, "LastVideoDirectory", "");
    for (Layer layer : {Layer::Makeup, Layer::Fabby, Layer::Filter}) {
        const char* section = SectionName(layer);
        document.Set(section, kLastDirectoryKey, "");
        document.Set(section, "ConfigurationDirectoryNumber", "1");
        document.Set(section, "ConfigurationDirectory0", "");
        document.Set(section, "ConfigurationSuffixNumber", "1");
        document.Set(section, "ConfigurationSuffix0", ".plist");
    }
    document.Set(SectionName(Layer::Filter), kJsonKey, "");
    document.Set(SectionName(Layer::Filter), kJsonFolderKey, "");
    document.Set(SectionName(Layer::Filter), kImageKey, "");
    std::ofstream out(kIniFileName, std::ios::binary | std::ios::trunc);
    const std::string text = document.Serialize();
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) {
        static bool sReported = false;
        if (!sReported) OV_LOGE("DataManager::EnsureIniFile(): %s: cannot be created", kIniFileName);
        sReported = true;
    }
    return true;
}

bool ReadLayerConfiguration(Layer layer, std::vector<std::string>* directories,
                            std::vector<std::string>* suffixes) {
    EnsureIniFile();
    const char* section = SectionName(layer);
    ReadEntries(section, "ConfigurationDirectoryNumber", "ConfigurationDirectory", directories);
    ReadEntries(section, "ConfigurationSuffixNumber", "ConfigurationSuffix", suffixes);
    return true;
}

bool ReadMakeupConfiguration(std::vector<std::string>* directories, std::vector<std::string>* suffixes) {
    return ReadLayerConfiguration(Layer::Makeup, directories, suffixes);
}
bool ReadFabbyConfiguration(std::vector<std::string>* directories, std::vector<std::string>* suffixes) {
    return ReadLayerConfiguration(Layer::Fabby, directories, suffixes);
}
bool ReadFilterConfiguration(std::vector<std::string>* directories, std::vector<std::string>* suffixes) {
    return ReadLayerConfiguration(Layer::Filter, directories, suffixes);
}

std::string GetLastConfigDirectory(Layer layer) { return Read(SectionName(layer), kLastDirectoryKey); }
std::string GetLastMakeupConfigDirectory() { return GetLastConfigDirectory(Layer::Makeup); }
std::string GetLastFabbyConfigDirectory() { return GetLastConfigDirectory(Layer::Fabby); }
std::string GetLastFilterConfigDirectory() { return GetLastConfigDirectory(Layer::Filter); }
std::string GetLastVideoDirectory() { return Read(kVideoSection, "LastVideoDirectory"); }
std::string GetLastMakeupJson() { return Read(SectionName(Layer::Filter), kJsonKey); }
std::string GetLastMakeupJsonFolder() { return Read(SectionName(Layer::Filter), kJsonFolderKey); }
std::string GetLastMakeupImagePath() { return Read(SectionName(Layer::Filter), kImageKey); }

void SetLastConfigDirectory(Layer layer, const std::string& directory) {
    Write(SectionName(layer), kLastDirectoryKey, directory);
}
void SetLastVideoDirectory(const std::string& directory) {
    Write(kVideoSection, "LastVideoDirectory", directory);
}
void SetLastMakeupJson(const std::string& directory) { Write(SectionName(Layer::Filter), kJsonKey, directory); }
void SetLastMakeupJsonFolder(const std::string& folder) {
    Write(SectionName(Layer::Filter), kJsonFolderKey, folder);
}
void SetLastMakeupImagePath(const std::string& directory) {
    Write(SectionName(Layer::Filter), kImageKey, directory);
}

}  // namespace DataManager
}  // namespace Orvix
