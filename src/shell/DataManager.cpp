/*
 * Stores the folders and files used last, and each layer's configuration folders and suffixes, in
 * a single ini file. Each public read or write first makes sure the file exists, creating it with
 * defaults if needed, and then addresses a value by section and key through PrivateProfile. No
 * values are cached here, so nothing has to be loaded or saved as a separate step. Most of the
 * public functions only choose the section and key, and a getter and its setter have to choose the
 * same ones.
 */
#include "shell/DataManager.h"

#include <filesystem>
#include <fstream>

#include "engine/StartupGlobals.h"
#include "platform/Log.h"
#include "shell/IniDocument.h"
#include "shell/PrivateProfile.h"

namespace Orvix {
namespace DataManager {
namespace {

// These keys are the format of the file on disk: changing one would leave the values already
// stored under the old name unread.
constexpr const char* kLastDirectoryKey = "LastConfigurationDirectory";
constexpr const char* kJsonKey = "LastMakeupJson";
constexpr const char* kJsonFolderKey = "LastMakeupJosnFolder";  // spelled so in existing files
constexpr const char* kImageKey = "LastMakeupImagePath";
constexpr const char* kListKey = "LastMakeupList";
constexpr const char* kEditorSection = "ParticleEditor";
constexpr const char* kSceneKey = "LastSceneDirectory";

// The file is checked on every call, so one deleted while the program runs is made again with the
// defaults before the read.
std::string Read(const char* section, const std::string& key, const char* defaultValue = "") {
    EnsureIniFile();
    return PrivateProfile::ReadString(StartupGlobals::kDataManagerIniFile, section, key, defaultValue);
}

void Write(const char* section, const std::string& key, const std::string& value) {
    EnsureIniFile();
    PrivateProfile::WriteString(StartupGlobals::kDataManagerIniFile, section, key, value);
}

// Entries are numbered from 0: a count of 2 with "ConfigurationDirectory" reads
// ConfigurationDirectory0 and ConfigurationDirectory1. Values are appended to *out without
// clearing it, and empty ones are skipped, so the list may grow by less than the count. A null out
// stores nothing. The caller has to ensure the file first.
void ReadEntries(const char* section, const char* countKey, const char* entryKey,
                 std::vector<std::string>* out) {
    const char* file = StartupGlobals::kDataManagerIniFile;
    int count = PrivateProfile::LeadingInt(PrivateProfile::ReadString(file, section, countKey, "0"));
    // Bounds the loop when the file holds a very large number; a zero or negative count reads no
    // entries.
    if (count > kMaxEntries) count = kMaxEntries;
    for (int i = 0; i < count; ++i) {
        std::string value =
            PrivateProfile::ReadString(file, section, entryKey + std::to_string(i), "");
        if (!value.empty() && out) out->push_back(std::move(value));
    }
}

// The layer's place in the start-up constants' per-list arrays.
size_t LayerIndex(Layer layer) { return layer == Layer::Fabby ? 1 : layer == Layer::Filter ? 2 : 0; }

}  // namespace

const char* SectionName(Layer layer) {
    switch (layer) {
        case Layer::Makeup: return StartupGlobals::kMakeupSection;
        case Layer::Fabby: return StartupGlobals::kFabbySection;
        case Layer::Filter: return StartupGlobals::kFilterSection;
    }
    // Reached only by a value outside the three enumerators, which is treated as Makeup.
    return StartupGlobals::kMakeupSection;
}

// An existing file is left as it is, even if keys are absent from it. The result is true on every
// path; a failure to create the file shows only in the log.
bool EnsureIniFile() {
    std::error_code error;
    // The overload with an error code reports trouble through it instead of throwing.
    if (std::filesystem::exists(StartupGlobals::kDataManagerIniFile, error)) return true;
    IniDocument document;
    document.Set(StartupGlobals::kVideoSection, "LastVideoDirectory", "");
    for (Layer layer : {Layer::Makeup, Layer::Fabby, Layer::Filter}) {
        const char* section = SectionName(layer);
        document.Set(section, kLastDirectoryKey, "");
        // The count has to match the numbered entries written with it, because ReadEntries reads
        // only as many as the count says.
        document.Set(section, "ConfigurationDirectoryNumber", "1");
        // The same index picks the layer's folder and suffix from the default arrays: 0 for
        // Makeup, 1 for Fabby, 2 for Filter.
        const size_t list = LayerIndex(layer);
        document.Set(section, "ConfigurationDirectory0", StartupGlobals::kDefaultConfigurationDirectory[list]);
        document.Set(section, "ConfigurationSuffixNumber", "1");
        document.Set(section, "ConfigurationSuffix0", StartupGlobals::kDefaultConfigurationSuffix[list]);
    }
    // The three defaults are taken by position: JSON file, JSON folder, image.
    document.Set(StartupGlobals::kFilterSection, kJsonKey, StartupGlobals::kDefaultLastMakeup[0]);
    document.Set(StartupGlobals::kFilterSection, kJsonFolderKey, StartupGlobals::kDefaultLastMakeup[1]);
    document.Set(StartupGlobals::kFilterSection, kImageKey, StartupGlobals::kDefaultLastMakeup[2]);
    // Binary mode writes the serialised text byte for byte, without translating line ends.
    std::ofstream out(StartupGlobals::kDataManagerIniFile, std::ios::binary | std::ios::trunc);
    const std::string text = document.Serialize();
    if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Tested after the write, so a failed open and a write error already seen by the stream are
    // handled alike.
    if (!out) {
        // Reads and writes all pass through here, so without this flag an unwritable location
        // would log the same line on each of them.
        static bool sReported = false;
        if (!sReported)
            OV_LOGE("DataManager::EnsureIniFile(): %s: cannot be created", StartupGlobals::kDataManagerIniFile);
        sReported = true;
    }
    return true;
}

bool ReadLayerConfiguration(Layer layer, std::vector<std::string>* directories,
                            std::vector<std::string>* suffixes) {
    // Done once for both lists, as ReadEntries does not do it.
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
// The key is spelled out here, in the setter and in EnsureIniFile; the three have to stay equal.
std::string GetLastVideoDirectory() { return Read(StartupGlobals::kVideoSection, "LastVideoDirectory"); }
// The LastMakeup values live in the Filter section, not in the Makeup one. The setters below and
// the defaults in EnsureIniFile use the same section.
std::string GetLastMakeupJson() { return Read(SectionName(Layer::Filter), kJsonKey); }
std::string GetLastMakeupJsonFolder() { return Read(SectionName(Layer::Filter), kJsonFolderKey); }
std::string GetLastMakeupImagePath() { return Read(SectionName(Layer::Filter), kImageKey); }
// EnsureIniFile writes no default for this key, so a fresh file has no entry until
// SetLastMakeupList is called.
std::string GetLastMakeupList() { return Read(SectionName(Layer::Filter), kListKey); }

void SetLastConfigDirectory(Layer layer, const std::string& directory) {
    Write(SectionName(layer), kLastDirectoryKey, directory);
}
void SetLastVideoDirectory(const std::string& directory) {
    Write(StartupGlobals::kVideoSection, "LastVideoDirectory", directory);
}
void SetLastMakeupJson(const std::string& directory) { Write(SectionName(Layer::Filter), kJsonKey, directory); }
void SetLastMakeupJsonFolder(const std::string& folder) {
    Write(SectionName(Layer::Filter), kJsonFolderKey, folder);
}
void SetLastMakeupImagePath(const std::string& directory) {
    Write(SectionName(Layer::Filter), kImageKey, directory);
}
void SetLastMakeupList(const std::string& path) { Write(SectionName(Layer::Filter), kListKey, path); }
// A new file lacks this section too; it appears with the first SetLastSceneDirectory.
std::string GetLastSceneDirectory() { return Read(kEditorSection, kSceneKey); }
void SetLastSceneDirectory(const std::string& directory) { Write(kEditorSection, kSceneKey, directory); }

}  // namespace DataManager
}  // namespace Orvix
