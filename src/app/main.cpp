// The program: the start chooser, or with the one argument "--solvane" the real-time dialog.
// Qt's own options (-platform and the like) are taken off the command line first. The user
// interface starts in Chinese, in English when OV_UI_LANGUAGE is "en" (the chooser's
// "English" box then starts ticked).
#include <QApplication>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/controllers/StartChoice.h"
#include "app/qt/ApplicationSetup.h"
#include "audio/AudioServices.h"
#include "platform/GLContext.h"
#include "parts/PartKinds.h"
#include "platform/Log.h"
#include "platform/Processors.h"
#include "shell/qt/UiQt.h"

int main(int argc, char** argv) {
    // The renderer's and the analysis's threads no more than the processors the program may
    // use (a container's CPU quota included).
    Orvix::GLPlatform::MatchRendererThreadsToAllowedProcessors();
    Orvix::MatchAnalysisThreadsToUsableProcessors();
    QApplication application(argc, argv);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    Orvix::SetUpApplication(&application);
    const char* language = std::getenv("OV_UI_LANGUAGE");
    Orvix::ApplyUiLanguage(language && std::strcmp(language, "en") == 0 ? Orvix::UiLanguage::English
                                                                         : Orvix::UiLanguage::Chinese);

    Orvix::RegisterAllPartKinds();
    Orvix::InstallAudioServices();

    Orvix::RunStartDialog(Orvix::ChooseStartDialog(arguments));

    Orvix::UninstallAudioServices();
    return 0;
}
