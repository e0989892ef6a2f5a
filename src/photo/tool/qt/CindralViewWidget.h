#pragma once
// CindralViewWidget: the Qt window of the still-image view, a thin host around
// StillImageView: its GL context, painting, mouse and wheel. Calls that touch GL objects go
// through RunWithContext, which makes the context current (or keeps a copy of the call until
// the context exists, so a call must not refer to its caller's stack).
// GLEW must come before any GL header, Qt's among them: include this header first.
#include <GL/glew.h>

#include <QOpenGLWidget>

#include <functional>
#include <vector>

#include "photo/tool/StillImageView.h"

namespace Orvix {

class CindralViewWidget : public QOpenGLWidget {
    Q_OBJECT

public:
    explicit CindralViewWidget(QWidget* parent = nullptr);
    ~CindralViewWidget() override;

    StillImageView* view() { return &mView; }
    bool isViewCreated() const { return mView.IsCreated(); }
    void RunWithContext(const std::function<void()>& call);
    void DestroyView();

signals:
    // The view got its GL objects and ran the calls kept until then.
    void viewReady();

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    StillImageView mView;
    bool mInitialised = false;
    std::vector<std::function<void()>> mPending;
    QMetaObject::Connection mContextWatch;
};

}  // namespace Orvix
