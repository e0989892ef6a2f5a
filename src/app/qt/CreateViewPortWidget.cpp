#include "live/qt/ShowViewWidget.h"  // GLEW first
#include "app/qt/ShowViewPort.h"
#include "app/qt/ViewPortWidget.h"

namespace Orvix {

std::unique_ptr<ViewPortWidget> CreateViewPortWidget(QWidget* parent) {
    return std::make_unique<ShowViewPort>(parent);
}

}  // namespace Orvix
