#pragma once
// A live view for the real-time dialog: the view operations and the widget that shows it.
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "app/controllers/LiveViewPort.h"

namespace Orvix {

class ViewPortWidget : public LiveViewPort {
public:
    virtual QWidget* Widget() const = 0;
    // Called with the path of a file dropped on the view while it accepts drops.
    virtual void SetDropHandler(std::function<void(const std::string&)> handler) = 0;
};

// The live view of this build, as a child of parent.
std::unique_ptr<ViewPortWidget> CreateViewPortWidget(QWidget* parent);

}  // namespace Orvix
