#pragma once
// EditorPreviewWidget: the Qt window of the editor's preview, a thin host around
// EditorPreview: its GL context, painting and the left-button camera drag. The editor's
// calls that build or change GL objects go through RunWithContext, which makes the
// context current (or keeps the call until the context exists).
// GLEW must come before any GL header, Qt's among them: include this header first.
#include <GL/glew.h>

#include <QOpenGLWidget>

#include <functional>
#include <vector>

#include "editor/EditorPreview.h"

namespace Orvix {

class EditorPreviewWidget : public QOpenGLWidget {
    Q_OBJECT

public:
    explicit EditorPreviewWidget(QWidget* parent = nullptr);
    ~EditorPreviewWidget() override;

    EditorPreview* preview() { return &mPreview; }
    bool isPreviewCreated() const { return mPreview.IsCreated(); }
    // Runs call with the context current; without a preview made on a context (none yet,
    // or none to be had) it runs at once without one: the caller's GL work checks
    // EditorPreview::MakeCurrent, which then answers false. Calls may nest.
    void RunWithContext(const std::function<void()>& call);
    // Runs before the preview's GL objects go (the editor deletes its parts here).
    void SetBeforeDestroy(std::function<void()> call) { mBeforeDestroy = std::move(call); }
    // Runs, with the context current, each time the preview is made on a context: the first
    // time and again on a new context after its context went (the editor builds its parts there).
    void SetAfterCreate(std::function<void()> call) { mAfterCreate = std::move(call); }
    void DestroyPreview();

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    EditorPreview mPreview;
    std::function<void()> mBeforeDestroy;
    std::function<void()> mAfterCreate;
    int mDepth = 0;  // RunWithContext calls under way
    QMetaObject::Connection mContextWatch;
};

}  // namespace Orvix
