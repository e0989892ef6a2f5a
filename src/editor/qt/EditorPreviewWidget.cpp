/*
 * Hosts an EditorPreview in a Qt OpenGL widget, supplying its context, sizes in device pixels,
 * repaint requests and mouse events. The preview is created in initializeGL and destroyed either
 * with the widget or when its context goes away, after which a new context builds it again. Before
 * GL work the context is made current and the widget's own framebuffer is set as the view target,
 * because QOpenGLWidget draws into an offscreen buffer and not framebuffer 0.
 */
#include "editor/qt/EditorPreviewWidget.h"

#include <QMouseEvent>

#include "live/qt/ContextWatch.h"
#include "platform/GLContext.h"
#include "platform/Log.h"

namespace Orvix {

EditorPreviewWidget::EditorPreviewWidget(QWidget* parent) : QOpenGLWidget(parent) {
    mPreview.SetRepaintCallback([this] { update(); });
    // Answers false until Qt has made a context, which tells the preview that GL work is not
    // possible yet.
    mPreview.SetMakeCurrentCallback([this] {
        if (context() == nullptr) return false;
        makeCurrent();
        GLPlatform::SetViewFramebuffer(defaultFramebufferObject());
        return IsContextCurrent(this);
    });
}

EditorPreviewWidget::~EditorPreviewWidget() {
    // The watch must go first: the base class may destroy the context later, when this class's
    // members no longer exist.
    QObject::disconnect(mContextWatch);
    DestroyPreview();
}

void EditorPreviewWidget::DestroyPreview() {
    if (!mPreview.IsCreated() || context() == nullptr) return;
    makeCurrent();
    GLPlatform::SetViewFramebuffer(defaultFramebufferObject());
    mPreview.UsePool();
    // The hook runs while the context is current and the preview's objects still exist, so its
    // owner can release what depends on them.
    if (mBeforeDestroy) mBeforeDestroy();
    mPreview.Destroy();
    doneCurrent();
}

void EditorPreviewWidget::initializeGL() {
    std::string error;
    if (!GLPlatform::InitGlew(&error)) {
        OV_LOGE("GLEW Error: %s\n", error.c_str());
        return;
    }
    GLPlatform::SetViewFramebuffer(defaultFramebufferObject());
    // Qt gives logical sizes and GL needs device pixels: a width of 400 at a ratio of 1.5 becomes
    // 600.
    const qreal ratio = devicePixelRatioF();
    if (!mPreview.Create(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio))) return;
    // This function runs again for a new context, so the watch on the former one is dropped before
    // another is set.
    QObject::disconnect(mContextWatch);
    mContextWatch = WatchContextDestruction(this, this, [this] { DestroyPreview(); });
    if (mAfterCreate) mAfterCreate();
}

void EditorPreviewWidget::resizeGL(int w, int h) {
    const qreal ratio = devicePixelRatioF();
    mPreview.SetClientSize(static_cast<int>(w * ratio), static_cast<int>(h * ratio));
}

void EditorPreviewWidget::paintGL() {
    if (!mPreview.IsCreated()) return;
    GLPlatform::SetViewFramebuffer(defaultFramebufferObject());
    const qreal ratio = devicePixelRatioF();
    mPreview.SetClientSize(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
    mPreview.Paint();
}

void EditorPreviewWidget::RunWithContext(const std::function<void()>& call) {
    if (!mPreview.IsCreated() || context() == nullptr) {
        call();
        return;
    }
    makeCurrent();
    GLPlatform::SetViewFramebuffer(defaultFramebufferObject());
    mPreview.UsePool();
    // Counts nested calls, because an inner doneCurrent would take the context away from the outer
    // call's remaining work.
    ++mDepth;
    call();
    --mDepth;
    // A nested call (a form's "确认修改" run from an editor call) leaves the context to the outer one.
    if (mDepth > 0) return;
    doneCurrent();
    update();
}

void EditorPreviewWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPointF p = event->position() * devicePixelRatioF();
        mPreview.MouseDown(static_cast<float>(p.x()), static_cast<float>(p.y()));
    }
    QOpenGLWidget::mousePressEvent(event);
}

void EditorPreviewWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position() * devicePixelRatioF();
    mPreview.MouseMove(static_cast<float>(p.x()), static_cast<float>(p.y()));
    update();
    QOpenGLWidget::mouseMoveEvent(event);
}

void EditorPreviewWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPointF p = event->position() * devicePixelRatioF();
        mPreview.MouseUp(static_cast<float>(p.x()), static_cast<float>(p.y()));
        update();
    }
    QOpenGLWidget::mouseReleaseEvent(event);
}

}  // namespace Orvix
