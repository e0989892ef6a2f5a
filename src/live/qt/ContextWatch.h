#pragma once
// Calls a function when the GL context of a widget is about to be destroyed (a widget
// moved to another window loses its context). Kept apart from the GL code: Qt's context
// header must not meet GLEW's in one file.
#include <QMetaObject>

#include <functional>

class QOpenGLWidget;
class QObject;

namespace Orvix {

// The connection, for disconnecting before the widget goes.
QMetaObject::Connection WatchContextDestruction(QOpenGLWidget* widget, QObject* receiver, std::function<void()> onDestroy);

// The widget has a GL context and it is the current one of this thread.
bool IsContextCurrent(const QOpenGLWidget* widget);

}  // namespace Orvix
