#include "app/qt/ApplicationSetup.h"

#include <QApplication>

#include "app/qt/CQuibrelDlg.h"
#include "app/qt/MakeupChose.h"
#include "app/qt/WheelGuard.h"

namespace Orvix {

void SetUpApplication(QApplication* application) {
    if (!application) return;
    // The program's life is its first dialog's run, never "no window visible" (a tool runs
    // while the chooser is hidden).
    QApplication::setQuitOnLastWindowClosed(false);
    WheelGuard::Install(application);
}

void RunStartDialog(StartDialog start) {
    if (start == StartDialog::Realtime) {
        bool toChooser = false;
        {
            CQuibrelDlg dialog;
            dialog.exec();
            toChooser = dialog.LeftByEscape();
        }  // gone (with its view and its socket) before the chooser makes its own
        if (!toChooser) return;
    }
    MakeupChose chooser;
    chooser.exec();
}

}  // namespace Orvix
