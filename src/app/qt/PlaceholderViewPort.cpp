/*
 * Gives the dialog a widget to lay out while refusing every request to open, load or record: each
 * of those logs the path or folder it was given, if any, and returns false, so callers take their
 * failure branch. Redraw and SetAcceptDrops do act, on the plain widget.
 */
#include "app/qt/PlaceholderViewPort.h"

#include <QPalette>

#include "platform/Log.h"

namespace Orvix {

PlaceholderViewPort::PlaceholderViewPort(QWidget* parent) : mWidget(new QWidget(parent)) {
    mWidget->setObjectName("liveView");
    // Qt paints a plain child widget's background only with this flag; without it the parent would
    // show through and the black Window colour below would have no effect.
    mWidget->setAutoFillBackground(true);
    QPalette palette = mWidget->palette();
    palette.setColor(QPalette::Window, Qt::black);
    mWidget->setPalette(palette);
    mWidget->setMinimumSize(320, 240);
}

bool PlaceholderViewPort::OpenVideo(const std::string& path) {
    OV_LOGE("CShowView::OpenVideo(): %s: the live view is not part of this build", path.c_str());
    return false;
}

bool PlaceholderViewPort::OpenCamera() {
    OV_LOGE("CShowView::OpenCamera(): the live view is not part of this build");
    return false;
}

void PlaceholderViewPort::Redraw() { mWidget->update(); }

bool PlaceholderViewPort::LoadConfig(ConfigLayer, const std::string& path) {
    OV_LOGE("CShowView::LoadConfig(): %s: the live view is not part of this build", path.c_str());
    return false;
}

bool PlaceholderViewPort::StartRecord(const std::string& folder) {
    OV_LOGE("CShowView::StartRecording(): %s: the live view is not part of this build", folder.c_str());
    return false;
}

void PlaceholderViewPort::SetAcceptDrops(bool on) { mWidget->setAcceptDrops(on); }

}  // namespace Orvix
