#pragma once
// Process-wide constant texts used by the desktop shell, the still-image tool and the
// particle editor: the .ini data manager's file, sections and defaults, the makeup
// category labels in two languages and the particle editor's list labels. This is the
// one copy: the data manager (shell/DataManager.h), the still-image tool's positions
// (photo/render/MakeupPositions.h) and the emitter form (editor/EmitterFormController.h)
// hand out these pointers, and no other source spells the texts again. The library
// ov_startup_globals holds it and needs nothing else.
//
// All texts are UTF-8. The singletons of the engine (global state, music service and the
// others) are created on first use by their own getInstance; no creation mutex is needed
// here because each getInstance initialises a function-local static.
#include <array>
#include <cstddef>

namespace Orvix {
namespace StartupGlobals {

// The data manager's .ini file, in the working directory.
extern const char* const kDataManagerIniFile;
extern const char* const kVideoSection;     // holds "LastVideoDirectory"
extern const char* const kMakeupSection;    // makeup configuration list
extern const char* const kFabbySection;     // Fabby configuration list
extern const char* const kFilterSection;    // filter list, "LastMakeupJson", ...
// Defaults of "ConfigurationDirectory0" (makeup, Fabby, filter lists).
extern const std::array<const char*, 3> kDefaultConfigurationDirectory;
// Defaults of "ConfigurationSuffix0" (makeup, Fabby, filter lists).
extern const std::array<const char*, 3> kDefaultConfigurationSuffix;
// Defaults of "LastMakeupJson", "LastMakeupJosnFolder" and "LastMakeupImagePath".
extern const std::array<const char*, 3> kDefaultLastMakeup;

// Makeup category labels of the still-image tool, same order in both languages; each
// array has one further, empty entry.
constexpr size_t kCategoryCount = 17;
extern const std::array<const char*, kCategoryCount + 1> kCategoryLabelsChinese;
extern const std::array<const char*, kCategoryCount + 1> kCategoryLabelsEnglish;

// Particle-editor list labels; the index is the stored value.
extern const std::array<const char*, 5> kBlendModeLabels;
extern const std::array<const char*, 6> kEmissionTriggerLabels;
extern const std::array<const char*, 3> kInitialEmissionLabels;
extern const std::array<const char*, 2> kSubSystemKindLabels;
extern const std::array<const char*, 2> kDefaultEmissionLabels;

}  // namespace StartupGlobals
}  // namespace Orvix
