/*
 * Hooks a callback to the destruction signal of a widget's GL context and tests whether that
 * context is current; without a context the connection returned is empty.
 */
#include "live/qt/ContextWatch.h"

#include <QOpenGLContext>
#include <QOpenGLWidget>

namespace Orvix {

QMetaObject::Connection WatchContextDestruction(QOpenGLWidget* widget, QObject* receiver, std::function<void()> onDestroy) {
    if (widget == nullptr || widget->context() == nullptr) return {};
    // Naming receiver ends the connection when that object is destroyed.
    return QObject::connect(widget->context(), &QOpenGLContext::aboutToBeDestroyed, receiver, std::move(onDestroy));
}

bool IsContextCurrent(const QOpenGLWidget* widget) {
    return widget != nullptr && widget->context() != nullptr && QOpenGLContext::currentContext() == widget->context();
}

}  // namespace Orvix
