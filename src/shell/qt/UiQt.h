#pragma once
// The Qt side of the user interface's language: texts of the language tables as QString,
// and Qt's own texts (message-box buttons, file dialogs) in the chosen language.
//
// ApplyUiLanguage sets the language of the tables, loads Qt's Chinese translation when it is
// installed (Debian's qt6-translations-l10n) and installs one application-wide filter that
// gives every message box and file dialog the buttons and labels of our tables when it is
// shown, so they follow the choice whether or not that translation is there. File dialogs are
// Qt's own (never the desktop's), which the filter can reach.
#include <QString>

#include <initializer_list>
#include <string>

#include "shell/UiText.h"

namespace Orvix {

inline QString Tr(TextId id) { return QString::fromUtf8(UiText(id)); }
inline QString TrFormat(TextId id, std::initializer_list<std::string> arguments) {
    return QString::fromStdString(UiFormat(id, arguments));
}

// Sets the language for the whole program (tables and Qt's own texts). Needs the application
// object.
void ApplyUiLanguage(UiLanguage language);
// The filter for message boxes and file dialogs; idempotent (each window calls it).
void InstallUiTextFilter();

}  // namespace Orvix
