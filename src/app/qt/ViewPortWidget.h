#pragma once
// A live view for the real-time dialog: the view operations and the widget that shows it.
#include <QWidget>

#include <memory>

#include "app/controllers/LiveViewPort.h"

namespace Orvix {

class ViewPortWidget : public LiveViewPort {
public:
    virtual QWidget* Widget() const = 0;
};

// The live view of this build, as a child of parent.
std::unique_ptr<ViewPortWidget> CreateViewPortWidget(QWidget* parent);

}  // namespace Orvix
