#include "app/qt/PlaceholderViewPort.h"
#include "app/qt/ViewPortWidget.h"

namespace Orvix {

std::unique_ptr<ViewPortWidget> CreateViewPortWidget(QWidget* parent) {
    return std::make_unique<PlaceholderViewPort>(parent);
}

}  // namespace Orvix
