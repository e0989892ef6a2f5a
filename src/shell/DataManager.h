#pragma once
// The settings file of the desktop tools: StartupGlobals::kDataManagerIniFile
// ("./SolvaneDataManager.ini") in the working directory; its sections and defaults are the
// start-up constants of engine/StartupGlobals.h too.
//
// It keeps the last directories of the file dialogs, the folders and file suffixes that fill
// the real-time dialog's three configuration lists (makeup, background "Fabby", insert filter)
// and the last json list, json folder and image of the still-image tool (with the makeup
// list it loaded last, which it loads again when it opens). Every operation first
// makes sure the file exists (a missing file is written with every key's default, sections
// [VideoConfiguration], [MakeupConfiguration], [FabbyConfiguration], [FilterConfiguration] in
// that order) and then reads or writes one key. An existing file is never completed. A file
// that cannot be written leaves the getters returning "" and the layer reads empty. Values are
// UTF-8 and read back at most 259 characters long.
#include <string>
#include <vector>

namespace Orvix {
namespace DataManager {

enum class Layer { Makeup, Fabby, Filter };

// More directory or suffix entries than this are not read (a count typed wrong must not
// make the tool read for minutes).
constexpr int kMaxEntries = 1024;

// The layer's section (StartupGlobals::kMakeupSection, kFabbySection or kFilterSection).
const char* SectionName(Layer layer);

bool EnsureIniFile();

// Append the non-empty "ConfigurationDirectory<i>" and "ConfigurationSuffix<i>" entries of the
// layer's section, i below "ConfigurationDirectoryNumber" / "ConfigurationSuffixNumber".
bool ReadLayerConfiguration(Layer layer, std::vector<std::string>* directories,
                            std::vector<std::string>* suffixes);
bool ReadMakeupConfiguration(std::vector<std::string>* directories, std::vector<std::string>* suffixes);
bool ReadFabbyConfiguration(std::vector<std::string>* directories, std::vector<std::string>* suffixes);
bool ReadFilterConfiguration(std::vector<std::string>* directories, std::vector<std::string>* suffixes);

std::string GetLastConfigDirectory(Layer layer);
std::string GetLastMakeupConfigDirectory();
std::string GetLastFabbyConfigDirectory();
std::string GetLastFilterConfigDirectory();
std::string GetLastVideoDirectory();
std::string GetLastMakeupJson();
std::string GetLastMakeupJsonFolder();
std::string GetLastMakeupImagePath();
// The path of the makeup list the still-image tool loaded last, with either "Json载入" or
// "目录载入" ("LastMakeupList"); empty before the first.
std::string GetLastMakeupList();

void SetLastConfigDirectory(Layer layer, const std::string& directory);
void SetLastVideoDirectory(const std::string& directory);
void SetLastMakeupJson(const std::string& directory);
void SetLastMakeupJsonFolder(const std::string& folder);
void SetLastMakeupImagePath(const std::string& directory);
void SetLastMakeupList(const std::string& path);

// The folder the particle editor last imported a scene from or exported one to (its Import
// and Export dialogs start there); empty before the first.
std::string GetLastSceneDirectory();
void SetLastSceneDirectory(const std::string& directory);

}  // namespace DataManager
}  // namespace Orvix
