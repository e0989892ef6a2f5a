/*
 * Translates the dialog's view calls into calls on the GL widget or on the view inside it, turning
 * UTF-8 strings into QString and the layer into the matching widget method or ConfigKind. Frames
 * advance when UpdateFrame ticks the widget; both open calls and UpdateFrame stop the widget's own
 * timer, so that two timers never drive the same source. mHasSource is set by the first successful
 * open and stays set.
 */
#include "live/qt/ShowViewWidget.h"  // GLEW first
#include "app/qt/ShowViewPort.h"

#include <QTimer>

#include "app/view/PartEntries.h"
#include "live/CShowView.h"

namespace Orvix {
namespace {

// The byte count is passed along, so the conversion does not end at an embedded zero byte.
QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

ConfigKind KindOf(ConfigLayer layer) {
    switch (layer) {
        case ConfigLayer::Makeup: return ConfigKind::Makeup;
        case ConfigLayer::Fabby: return ConfigKind::Fabby;
        case ConfigLayer::Filter: return ConfigKind::Filter;
    }
    // Reached only by a value outside the three layers, which then counts as Makeup; LoadConfig
    // answers such a value with false and ClearConfig ignores it.
    return ConfigKind::Makeup;
}

}  // namespace

ShowViewPort::ShowViewPort(QWidget* parent) : mWidget(new ShowViewWidget(parent)) {
    mWidget->setObjectName("liveView");
    mWidget->setMinimumSize(320, 240);
    // With the widget as context object the connection ends when the widget is destroyed. The
    // lambda uses this port, so the port must live as long as the widget can emit the signal.
    QObject::connect(mWidget, &ShowViewWidget::fileDropped, mWidget, [this](const QString& path) {
        // Both conditions are read at the moment of the drop, so a later SetAcceptDrops or
        // SetDropHandler takes effect without connecting again.
        if (mWidget->acceptDrops() && mDropHandler) mDropHandler(path.toUtf8().toStdString());
    });
}

QWidget* ShowViewPort::Widget() const { return mWidget; }

// Replaces the earlier handler; an empty function makes drops go unheeded.
void ShowViewPort::SetDropHandler(std::function<void(const std::string&)> handler) {
    mDropHandler = std::move(handler);
}

void ShowViewPort::StopOwnTimer() {
    if (mWidget->frameTimer() && mWidget->frameTimer()->isActive()) mWidget->frameTimer()->stop();
}

bool ShowViewPort::OpenVideo(const std::string& path) {
    const bool opened = mWidget->OpenVideo(Q(path));
    // Stopped whether or not the open succeeded, since the widget may have started its timer
    // either way. A failed open leaves mHasSource as it was.
    StopOwnTimer();
    if (opened) mHasSource = true;
    return opened;
}

bool ShowViewPort::OpenCamera() {
    const bool opened = mWidget->OpenCamera();
    StopOwnTimer();
    if (opened) mHasSource = true;
    return opened;
}

void ShowViewPort::RestartSource() { mWidget->RestartSource(); }

int ShowViewPort::FrameWidth() const { return mWidget->view()->FrameWidth(); }
int ShowViewPort::FrameHeight() const { return mWidget->view()->FrameHeight(); }
long long ShowViewPort::OpenedVideoMemoryKB() const { return CShowView::OpenedVideoMemoryKB(); }

bool ShowViewPort::HasShownFrame() const { return mWidget->HasShownFrame(); }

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
    // Reached only by a value outside the three layers.
    return false;
}

void ShowViewPort::ClearConfig(ConfigLayer layer) {
    switch (layer) {
        case ConfigLayer::Makeup: mWidget->ClearMakeupConfig(); break;
        case ConfigLayer::Fabby: mWidget->ClearFabbyConfig(); break;
        case ConfigLayer::Filter: mWidget->ClearFilterConfig(); break;
    }
}

std::vector<PartListEntry> ShowViewPort::Parts(ConfigLayer layer) const {
    return PartEntriesOf(mWidget->LayerParts(KindOf(layer)));
}

void ShowViewPort::SetPartVisible(ConfigLayer layer, int index, bool visible) {
    mWidget->SetLayerPartVisible(KindOf(layer), index, visible);
}

// An empty list counts as failure and leaves names untouched. On success the names replace what
// the vector held; a null names just loads the list.
bool ShowViewPort::LoadMaterialList(const std::string& path, std::vector<std::string>* names) {
    const std::vector<MakingUpMaterialInfo> materials = mWidget->LoadMaterialList(Q(path));
    if (materials.empty()) return false;  // logged by the view with the file
    if (names) {
        names->clear();
        for (const MakingUpMaterialInfo& material : materials) names->push_back(material.name);
    }
    return true;
}

bool ShowViewPort::StartRecord(const std::string& folder) { return mWidget->StartRecord(Q(folder)); }
std::string ShowViewPort::RecordFile() const { return mWidget->view()->RecordPath(); }
void ShowViewPort::StopRecord() { mWidget->StopRecord(); }
bool ShowViewPort::IsRecording() const { return mWidget->IsRecording(); }
void ShowViewPort::SetRecordQuality(int quality) { mWidget->view()->SetRecordQuality(quality); }
void ShowViewPort::SetShowOriginal(bool on) { mWidget->SetShowOriginal(on); }
void ShowViewPort::SetFeaturePoints(bool on) { mWidget->SetFeaturePoints(on); }
void ShowViewPort::SetSegmentation(bool on) { mWidget->SetSegmentation(on); }
void ShowViewPort::SetPreprocessedSegmentation(bool on) { mWidget->view()->SetMaskNeeded(on); }
void ShowViewPort::SetTouchMode(bool on) { mWidget->SetTouchMode(on); }
void ShowViewPort::SetHandTracking(bool on) { mWidget->SetHandTracking(on); }
void ShowViewPort::SetEraser(bool on) { mWidget->SetEraser(on); }
void ShowViewPort::ResetView() { mWidget->ResetView(); }
void ShowViewPort::SetAcceptDrops(bool on) { mWidget->setAcceptDrops(on); }

}  // namespace Orvix
