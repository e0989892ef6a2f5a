#include "app/qt/WheelGuard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QWheelEvent>

namespace Orvix {
namespace {

// The combo or spin box a widget is (or belongs to, like a spin box's line edit), or null.
QWidget* GuardedControl(QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    for (int depth = 0; widget && depth < 2; ++depth, widget = widget->parentWidget()) {
        if (qobject_cast<QComboBox*>(widget) || qobject_cast<QAbstractSpinBox*>(widget)) return widget;
    }
    return nullptr;
}

}  // namespace

void WheelGuard::Install(QCoreApplication* application) {
    if (!application || application->findChild<WheelGuard*>(QString(), Qt::FindDirectChildrenOnly)) return;
    application->installEventFilter(new WheelGuard(application));
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Polish) {
        // A wheel turn does not give these controls the focus.
        QWidget* control = GuardedControl(watched);
        if (control == watched && control->focusPolicy() == Qt::WheelFocus) control->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (event->type() != QEvent::Wheel) return false;
    QWidget* control = GuardedControl(watched);
    if (!control || control->hasFocus()) return false;
    // Not for this control: its parents get it, nearest first, until one takes it (the
    // scrolled form). Done here, not left to Qt, which passes on only window-system events.
    auto* wheel = static_cast<QWheelEvent*>(event);
    QPointF at = wheel->position();
    QWidget* from = control;
    for (QWidget* parent = control->parentWidget(); parent; parent = parent->parentWidget()) {
        at = from->mapTo(parent, at);
        from = parent;
        QWheelEvent copy(at, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                         wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
        copy.ignore();
        QApplication::sendEvent(parent, &copy);
        if (copy.isAccepted() || parent->isWindow()) break;
    }
    event->accept();
    return true;
}

}  // namespace Orvix
