#pragma once
// WheelGuard: the mouse wheel over a form scrolls the form; it changes a combo box or a
// spin box only when that control has the keyboard focus (clicked or tabbed into), so a
// value never changes because it happened to be under the pointer while scrolling.
//
// Installed once on the application (main does), it covers every window:
//   WheelGuard::Install(&application);
#include <QObject>

class QCoreApplication;

namespace Orvix {

class WheelGuard : public QObject {
    Q_OBJECT
public:
    // Installs one guard as an event filter of the application (a second call does nothing).
    static void Install(QCoreApplication* application);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WheelGuard(QObject* parent) : QObject(parent) {}
};

}  // namespace Orvix
