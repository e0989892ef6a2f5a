/*
 * Hosts one still-image view in a Qt OpenGL widget and hands it paint and input events. Press,
 * move and release go through RunWithContext, which sets up the context, framebuffer and pool
 * around a call and then asks for a repaint. Calls made before initializeGL wait in a queue that
 * it replays once the view is created. If that creation fails, the queue is dropped and later
 * calls are discarded.
 */
#include "photo/tool/qt/CindralViewWidget.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include "live/qt/ContextWatch.h"
#include "platform/GLContext.h"
#include "platform/Log.h"

namespace Orvix {

CindralViewWidget::CindralViewWidget(QWidget* parent) : QOpenGLWidget(parent) {
    setMinimumSize(300, 300);
}

CindralViewWidget::~CindralViewWidget() {
    // The watch goes first, so its callback cannot reach this object during teardown.
    QObject::disconnect(mContextWatch);
    DestroyView();
}

void CindralViewWidget::DestroyView() {
    if (!mView.IsCreated() || context() == nullptr) return;
    makeCurrent();
    mView.Destroy();
    doneCurrent();
}

void CindralViewWidget::initializeGL() {
    // Set before anything can fail, so that RunWithContext stops queueing even when creation
    // fails.
    mInitialised = true;
    std::string error;
    if (!GLPlatform::InitGlew(&error)) {
        OV_LOGE("GLEW Error: %s\n", error.c_str());
        mPending.clear();
        return;
    }
    GLPlatform::SetViewFramebuffer(defaultFramebufferObject());
    if (!mView.Create()) {
        mPending.clear();
        return;
    }
    // Qt runs initializeGL again for a new context, so the old watch must not remain beside the
    // new one.
    QObject::disconnect(mContextWatch);
    mContextWatch = WatchContextDestruction(this, this, [this] { DestroyView(); });
    // Swapping empties the queue, so a second initialisation does not replay old calls.
    std::vector<std::function<void()>> pending;
    pending.swap(mPending);
    for (auto& call : pending) call();
    emit viewReady();
}

void CindralViewWidget::paintGL() {
    if (!mView.IsCreated()) return;
    // Read at each paint because Qt may replace the framebuffer, for instance on a resize.
    GLPlatform::SetViewFramebuffer(defaultFramebufferObject());
    mView.MakePoolCurrent();
    // Widget sizes are in logical units: a width of 300 at ratio 1.5 paints 450 pixels.
    const qreal ratio = devicePixelRatioF();
    mView.Paint(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
}

void CindralViewWidget::RunWithContext(const std::function<void()>& call) {
    if (!mInitialised) {
        // Make the context now when the window can have one; otherwise keep the call.
        if (isVisible()) {
            makeCurrent();
            doneCurrent();
        }
        if (!mInitialised) {
            mPending.push_back(call);
            return;
        }
    }
    // With no view the call is dropped silently.
    if (!mView.IsCreated()) return;
    makeCurrent();
    GLPlatform::SetViewFramebuffer(defaultFramebufferObject());
    mView.MakePoolCurrent();
    call();
    doneCurrent();
    update();
}

void CindralViewWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        setFocus();
        const QPointF p = event->position() * devicePixelRatioF();
        // With the context: a hair-painting stroke draws into the painted mask.
        RunWithContext([this, p] { mView.MouseDown(static_cast<float>(p.x()), static_cast<float>(p.y())); });
    }
    QOpenGLWidget::mousePressEvent(event);
}

void CindralViewWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position() * devicePixelRatioF();
    RunWithContext([this, p] { mView.MouseMove(static_cast<float>(p.x()), static_cast<float>(p.y())); });
    QOpenGLWidget::mouseMoveEvent(event);
}

void CindralViewWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPointF p = event->position() * devicePixelRatioF();
        RunWithContext([this, p] { mView.MouseUp(static_cast<float>(p.x()), static_cast<float>(p.y())); });
    }
    QOpenGLWidget::mouseReleaseEvent(event);
}

void CindralViewWidget::wheelEvent(QWheelEvent* event) {
    // Unlike the mouse handlers, this makes no context current and queues nothing.
    mView.MouseWheel(event->angleDelta().y());
    update();
    event->accept();
}

}  // namespace Orvix
