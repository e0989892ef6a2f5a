#include "app/qt/ApplicationSetup.h"

#include <QApplication>
#include <QEventLoop>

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
    // The chooser hides while a tool runs; hiding a dialog ends its exec(), so it runs in an
    // event loop of its own that ends only when the chooser itself is left (Escape, close).
    MakeupChose chooser;
    QEventLoop loop;
    QObject::connect(&chooser, &QDialog::finished, &loop, &QEventLoop::quit);
    chooser.setWindowModality(Qt::ApplicationModal);
    chooser.show();
    loop.exec();
}

}  // namespace Orvix
