#include "app/qt/ApplicationSetup.h"

#include <QApplication>

#include "app/qt/WheelGuard.h"

namespace Orvix {

void SetUpApplication(QApplication* application) {
    if (!application) return;
    // Otherwise closing a tool, the only visible window while the chooser is hidden, would
    // end the chooser's run (and the program) as well.
    QApplication::setQuitOnLastWindowClosed(false);
    WheelGuard::Install(application);
}

}  // namespace Orvix
