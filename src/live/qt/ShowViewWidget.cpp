/*
 * Connects a Qt widget to a CShowView: it turns Qt events into view calls and supplies the GL
 * context they run in. Calls made through RunOnView before initializeGL are queued and run once
 * the view is created. After that the timer drives Tick, which updates the frame and requests a
 * repaint, and paintGL draws it. Outside Qt's own GL callbacks, code that needs the context makes
 * it current and releases it again.
 */
#include "live/qt/ShowViewWidget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include "live/CShowView.h"
#include "live/qt/ContextWatch.h"
#include "platform/GLContext.h"
#include "platform/Log.h"

namespace Orvix {

namespace {

std::string Utf8(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace

ShowViewWidget::ShowViewWidget(QWidget* parent) : ShowViewWidget(parent, LiveViewOptions::Defaults()) {}

ShowViewWidget::ShowViewWidget(QWidget* parent, LiveViewOptions options)
    : QOpenGLWidget(parent), mView(std::make_unique<CShowView>(std::move(options))), mTimer(new QTimer(this)) {
    // The timer is only configured here; it starts when a video or camera has been opened.
    mTimer->setInterval(kFrameTimerMs);
    connect(mTimer, &QTimer::timeout, this, &ShowViewWidget::Tick);
    // The searches held for a frame run once it is on screen, never before the swap.
    connect(this, &QOpenGLWidget::frameSwapped, this, [this] { mView->FrameOnScreen(); });
    setAcceptDrops(true);
    setMouseTracking(false);
}

ShowViewWidget::~ShowViewWidget() {
    // Cut first, because the base class destructor takes down the context after mView is gone, and
    // the signal would then call DestroyView on destroyed members.
    QObject::disconnect(mContextWatch);
    DestroyView();
}

bool ShowViewWidget::isViewCreated() const { return mView->IsCreated(); }

// Reached from the destructor and from the context's destruction signal. The timer stops first so
// that no further Tick follows, and the context is made current because GL objects can only be
// deleted in it.
void ShowViewWidget::DestroyView() {
    mTimer->stop();
    if (!mView->IsCreated()) return;
    if (context() == nullptr) return;
    makeCurrent();
    GLPlatform::SetViewFramebuffer(defaultFramebufferObject());
    mView->Destroy();
    doneCurrent();
}

void ShowViewWidget::initializeGL() {
    // Set before anything can fail, so that RunOnView stops queueing even if the view is not
    // created.
    mInitialised = true;
    std::string error;
    if (!GLPlatform::InitGlew(&error)) {
        OV_LOGE("GLEW Error: %s\n", error.c_str());
        mPending.clear();
        return;
    }
    GLPlatform::SetViewFramebuffer(defaultFramebufferObject());
    // Qt gives widget sizes in logical pixels while the view gets device pixels: a width of 400 at
    // ratio 1.5 becomes 600.
    const qreal ratio = devicePixelRatioF();
    if (!mView->Create(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio))) {
        mPending.clear();
        return;
    }
    // The view's GL objects go with the context.
    QObject::disconnect(mContextWatch);
    // Qt calls initializeGL again for a new context, for instance after a move to another window,
    // so the watch on the old one is replaced.
    mContextWatch = WatchContextDestruction(this, this, [this] { DestroyView(); });
    std::vector<std::function<bool()>> pending;
    // Emptying mPending before the calls run means a later initializeGL does not repeat them. The
    // context is already current here, so they are called directly, and their results are dropped.
    pending.swap(mPending);
    for (auto& call : pending) call();
}

void ShowViewWidget::SyncViewSize() {
    const qreal ratio = devicePixelRatioF();
    mView->Resize(static_cast<int>(width() * ratio), static_cast<int>(height() * ratio));
}

// Qt's arguments are logical pixels, so the size is computed anew with the pixel ratio.
void ShowViewWidget::resizeGL(int, int) { SyncViewSize(); }

void ShowViewWidget::paintGL() {
    if (!mView->IsCreated()) return;
    // Qt can recreate the widget's framebuffer object, for example on a resize, so its name is
    // passed on again before each use.
    GLPlatform::SetViewFramebuffer(defaultFramebufferObject());
    // Picks up a device pixel ratio that changed without a resize.
    SyncViewSize();
    mView->Paint();
    if (mView->FrameWidth() > 0) mShownFrame = true;
}

// Before initializeGL, true means only that the call was queued; its real result is not reported.
// Because a queued call outlives its caller, the lambdas given here hold their strings by value.
// After initializeGL the call runs at once and a repaint is requested whatever it returns.
bool ShowViewWidget::RunOnView(const std::function<bool()>& call) {
    if (!mInitialised) {
        mPending.push_back(call);
        return true;
    }
    if (!mView->IsCreated()) return false;
    makeCurrent();
    GLPlatform::SetViewFramebuffer(defaultFramebufferObject());
    const bool ok = call();
    doneCurrent();
    update();
    return ok;
}

// Only advances the frame; update() schedules paintGL, which does the drawing.
void ShowViewWidget::Tick() {
    if (!mView->IsCreated()) return;
    makeCurrent();
    GLPlatform::SetViewFramebuffer(defaultFramebufferObject());
    mView->UpdateFrame();
    doneCurrent();
    update();
}

bool ShowViewWidget::OpenVideo(const QString& path) {
    const std::string file = Utf8(path);
    return RunOnView([this, file] {
        const bool ok = mView->OpenVideo(file);
        // Started inside the lambda because the opening may happen later, from initializeGL, and
        // only a source that opened needs the timer.
        if (ok) mTimer->start();
        return ok;
    });
}

bool ShowViewWidget::OpenCamera() {
    return RunOnView([this] {
        const bool ok = mView->OpenCamera();
        if (ok) mTimer->start();
        return ok;
    });
}

bool ShowViewWidget::RestartSource() { return mView->RestartSource(); }

bool ShowViewWidget::LoadMakeupConfig(const QString& path) {
    const std::string file = Utf8(path);
    return RunOnView([this, file] { return mView->LoadMakeupConfig(file); });
}

bool ShowViewWidget::LoadFabbyConfig(const QString& path) {
    const std::string file = Utf8(path);
    return RunOnView([this, file] { return mView->LoadFabbyConfig(file); });
}

bool ShowViewWidget::LoadFilterConfig(const QString& path) {
    const std::string file = Utf8(path);
    return RunOnView([this, file] { return mView->LoadFilterConfig(file); });
}

void ShowViewWidget::ClearMakeupConfig() {
    RunOnView([this] { mView->ClearMakeupConfig(); return true; });
}

void ShowViewWidget::ClearFabbyConfig() {
    RunOnView([this] { mView->ClearFabbyConfig(); return true; });
}

void ShowViewWidget::ClearFilterConfig() {
    RunOnView([this] { mView->ClearFilterConfig(); return true; });
}

void ShowViewWidget::ClearConfig() {
    RunOnView([this] { mView->ClearConfig(); return true; });
}

// Bypasses RunOnView: the list is returned at once, with no queueing and no context made current.
std::vector<MakingUpMaterialInfo> ShowViewWidget::LoadMaterialList(const QString& path) {
    return mView->LoadMaterialList(Utf8(path));
}

std::vector<const MakeupPart*> ShowViewWidget::LayerParts(ConfigKind kind) const { return mView->LayerParts(kind); }

bool ShowViewWidget::SetLayerPartVisible(ConfigKind kind, int index, bool visible) {
    const bool ok = mView->SetLayerPartVisible(kind, index, visible);
    update();
    return ok;
}

bool ShowViewWidget::StartRecord(const QString& folder) {
    const std::string dir = Utf8(folder);
    return RunOnView([this, dir] {
        // Folder and start travel in one call, so their order holds when it is queued.
        mView->SetRecordFolder(dir);
        return mView->StartRecording(true);
    });
}

void ShowViewWidget::StopRecord() {
    RunOnView([this] { return mView->StartRecording(false); });
}

bool ShowViewWidget::IsRecording() const { return mView->IsRecording(); }

void ShowViewWidget::SetShowOriginal(bool on) {
    mView->SetShowOriginal(on);
    update();
}
void ShowViewWidget::SetFeaturePoints(bool on) {
    mView->SetFeaturePoints(on);
    update();
}
// This setter and the four after it request no repaint; what they change can show at the next one.
void ShowViewWidget::SetSegmentation(bool on) { mView->SetSegmentation(on); }
void ShowViewWidget::SetHandTracking(bool on) { mView->SetHandTracking(on); }
void ShowViewWidget::SetTouchMode(bool on) { mView->SetTouchMode(on); }
void ShowViewWidget::SetGyroscopeMode(bool on) { mView->SetGyroscopeMode(on); }
void ShowViewWidget::SetEraser(bool on) { mView->SetEraser(on); }
void ShowViewWidget::ResetView() {
    mView->ResetView();
    update();
}

void ShowViewWidget::mousePressEvent(QMouseEvent* event) {
    setFocus();
    const qreal ratio = devicePixelRatioF();
    // Event positions are logical pixels, so they are scaled like the view size.
    const QPointF p = event->position() * ratio;
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        // Qt makes the context current for paintGL but not for event handlers, so it is done here
        // around the view's call.
        makeCurrent();
        mView->MouseDown(event->button() == Qt::LeftButton ? CShowView::MouseButton::Left
                                                           : CShowView::MouseButton::Right,
                         static_cast<float>(p.x()), static_cast<float>(p.y()));
        doneCurrent();
    }
    QOpenGLWidget::mousePressEvent(event);
}

// With mouse tracking off, moves arrive only while a button is held down.
void ShowViewWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position() * devicePixelRatioF();
    makeCurrent();
    mView->MouseMove(static_cast<float>(p.x()), static_cast<float>(p.y()));
    doneCurrent();
    update();
    QOpenGLWidget::mouseMoveEvent(event);
}

void ShowViewWidget::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF p = event->position() * devicePixelRatioF();
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        makeCurrent();
        mView->MouseUp(event->button() == Qt::LeftButton ? CShowView::MouseButton::Left
                                                         : CShowView::MouseButton::Right,
                       static_cast<float>(p.x()), static_cast<float>(p.y()));
        doneCurrent();
        update();
    }
    QOpenGLWidget::mouseReleaseEvent(event);
}

void ShowViewWidget::wheelEvent(QWheelEvent* event) {
    // The delta is in eighths of a degree; one notch of a common wheel gives 120.
    mView->MouseWheel(event->angleDelta().y());
    update();
    event->accept();
}

void ShowViewWidget::dragEnterEvent(QDragEnterEvent* event) {
    // Without this acceptance Qt would not deliver the drop. Text or image data without URLs is
    // left unaccepted.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

// The widget opens nothing itself; what happens to the file is up to the receivers of fileDropped.
// A URL that is not a local file yields an empty path.
void ShowViewWidget::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) return;
    // The last of the dropped files, as a local path.
    emit fileDropped(urls.last().toLocalFile());
    event->acceptProposedAction();
}

}  // namespace Orvix
