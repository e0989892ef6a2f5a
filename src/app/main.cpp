// The program: the start chooser, or with the one argument "--solvane" the real-time dialog.
// Qt's own options (-platform and the like) are taken off the command line first.
#include <QApplication>

#include <string>
#include <vector>

#include "app/controllers/StartChoice.h"
#include "app/qt/ApplicationSetup.h"
#include "audio/AudioServices.h"
#include "parts/PartKinds.h"
#include "platform/Log.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    Orvix::SetUpApplication(&application);

    Orvix::RegisterAllPartKinds();
    Orvix::InstallAudioServices();

    Orvix::RunStartDialog(Orvix::ChooseStartDialog(arguments));

    Orvix::UninstallAudioServices();
    return 0;
}
