#include "live/qt/ContextWatch.h"

#include <QOpenGLContext>
#include <QOpenGLWidget>

namespace Orvix {

void WatchContextDestruction(QOpenGLWidget* widget, QObject* receiver, std::function<void()> onDestroy) {
    if (widget == nullptr || widget->context() == nullptr) return;
    QObject::connect(widget->context(), &QOpenGLContext::aboutToBeDestroyed, receiver, std::move(onDestroy));
}

}  // namespace Orvix
