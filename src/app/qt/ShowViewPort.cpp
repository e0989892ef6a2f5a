#include "live/qt/ShowViewWidget.h"  // GLEW first
#include "app/qt/ShowViewPort.h"

#include <QTimer>

#include "live/CShowView.h"

namespace Orvix {
namespace {

QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

ShowViewPort::ShowViewPort(QWidget* parent) : mWidget(new ShowViewWidget(parent)) {
    mWidget->setObjectName("liveView");
    mWidget->setMinimumSize(320, 240);
    QObject::connect(mWidget, &ShowViewWidget::fileDropped, mWidget, [this](const QString& path) {
        if (mWidget->acceptDrops() && mDropHandler) mDropHandler(path.toUtf8().toStdString());
    });
}

QWidget* ShowViewPort::Widget() const { return mWidget; }

void ShowViewPort::SetDropHandler(std::function<void(const std::string&)> handler) {
    mDropHandler = std::move(handler);
}

void ShowViewPort::StopOwnTimer() {
    if (mWidget->frameTimer() && mWidget->frameTimer()->isActive()) mWidget->frameTimer()->stop();
}

bool ShowViewPort::OpenVideo(const std::string& path) {
    const bool opened = mWidget->OpenVideo(Q(path));
    StopOwnTimer();
    if (opened) {
        mHasSource = true;
        mCamera = false;
        mVideoPath = path;
    }
    return opened;
}

bool ShowViewPort::OpenCamera() {
    const bool opened = mWidget->OpenCamera();
    StopOwnTimer();
    if (opened) {
        mHasSource = true;
        mCamera = true;
    }
    return opened;
}

void ShowViewPort::RestartSource() {
    // A video starts again from its first frame by opening it anew; the camera has no start.
    if (mHasSource && !mCamera && !mVideoPath.empty()) {
        mWidget->OpenVideo(Q(mVideoPath));
        StopOwnTimer();
    }
}

int ShowViewPort::FrameWidth() const { return mWidget->view()->FrameWidth(); }
int ShowViewPort::FrameHeight() const { return mWidget->view()->FrameHeight(); }
long long ShowViewPort::OpenedVideoMemoryKB() const { return CShowView::OpenedVideoMemoryKB(); }

void ShowViewPort::UpdateFrame() {
    StopOwnTimer();  // the pending open of a not yet shown widget may have started it
    mWidget->Tick();
}

void ShowViewPort::Redraw() { mWidget->update(); }

bool ShowViewPort::LoadConfig(ConfigLayer layer, const std::string& path) {
    switch (layer) {
        case ConfigLayer::Makeup: return mWidget->LoadMakeupConfig(Q(path));
        case ConfigLayer::Fabby: return mWidget->LoadFabbyConfig(Q(path));
        case ConfigLayer::Filter: return mWidget->LoadFilterConfig(Q(path));
    }
    return false;
}

void ShowViewPort::ClearConfig(ConfigLayer layer) {
    switch (layer) {
        case ConfigLayer::Makeup: mWidget->ClearMakeupConfig(); break;
        case ConfigLayer::Fabby: mWidget->ClearFabbyConfig(); break;
        case ConfigLayer::Filter: mWidget->ClearFilterConfig(); break;
    }
}

// The view does not list a layer's parts yet: the part lists stay empty.
std::vector<PartListEntry> ShowViewPort::Parts(ConfigLayer) const { return {}; }
void ShowViewPort::SetPartVisible(ConfigLayer, int, bool) {}

bool ShowViewPort::StartRecord(const std::string& folder) { return mWidget->StartRecord(Q(folder)); }
void ShowViewPort::StopRecord() { mWidget->StopRecord(); }
bool ShowViewPort::IsRecording() const { return mWidget->IsRecording(); }
void ShowViewPort::SetRecordQuality(int quality) { mWidget->view()->SetRecordQuality(quality); }
void ShowViewPort::SetShowOriginal(bool on) { mWidget->SetShowOriginal(on); }
void ShowViewPort::SetFeaturePoints(bool on) { mWidget->SetFeaturePoints(on); }
void ShowViewPort::SetSegmentation(bool on) { mWidget->SetSegmentation(on); }
void ShowViewPort::SetPreprocessedSegmentation(bool on) { mWidget->view()->SetMaskNeeded(on); }
void ShowViewPort::SetTouchMode(bool on) { mWidget->SetTouchMode(on); }
void ShowViewPort::SetHandTracking(bool on) { mWidget->SetHandTracking(on); }
// The 3D paint part's eraser and the device rotation are not reachable through the view yet.
void ShowViewPort::SetEraser(bool) {}
void ShowViewPort::ResetDeviceRotation() {}
void ShowViewPort::SetAcceptDrops(bool on) { mWidget->setAcceptDrops(on); }

}  // namespace Orvix
