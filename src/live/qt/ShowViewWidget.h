#pragma once
// ShowViewWidget: the Qt window of the live view. A thin host around CShowView: its GL
// context, timer 1 (the 40 ms frame tick), painting, mouse and wheel input and dropped
// files. Everything the real-time dialog asks of the view goes through the calls below;
// view() gives the toolkit-free view for anything else.
//
//   auto* show = new ShowViewWidget(parent);
//   show->OpenVideo("clip.mp4");            // starts timer 1 on success
//   show->LoadMakeupConfig("material.plist");
//   show->StartRecord("/home/me/Videos");   // writes /home/me/Videos/Record.mp4 (or Record-2.mp4, ...)
//
// Calls made before the widget is first shown (no GL context yet) are kept and run, in
// order, right after the view is created; they then report true. Calls after a failed
// creation report false. A file dropped on the widget is announced by fileDropped (the
// dialog opens it as a video).
// GLEW must come before any GL header, Qt's among them: include this header before other
// Qt OpenGL headers.
#include <GL/glew.h>

#include <QOpenGLWidget>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "catalogue/MakingUpMaterialInfo.h"
#include "live/LiveViewOptions.h"
#include "live/MaterialMerge.h"

class QTimer;

namespace Orvix {

class CShowView;
class MakeupPart;

class ShowViewWidget : public QOpenGLWidget {
    Q_OBJECT

public:
    static constexpr int kFrameTimerMs = 40;

    explicit ShowViewWidget(QWidget* parent = nullptr);
    ShowViewWidget(QWidget* parent, LiveViewOptions options);
    ~ShowViewWidget() override;

    // The view (never null). Its GL calls need makeCurrent() first.
    CShowView* view() const { return mView.get(); }
    // Whether the GL context exists and the view was created on it.
    bool isViewCreated() const;

    // Sources: true when opened; timer 1 then runs.
    bool OpenVideo(const QString& path);
    bool OpenCamera();

    // Rewinds the open video to its first frame; false without a source.
    bool RestartSource();

    // Configuration lists (".plist" materials; the makeup list also takes ".ovdata" and
    // "<n>.json" material lists, see CShowView).
    bool LoadMakeupConfig(const QString& path);
    bool LoadFabbyConfig(const QString& path);
    bool LoadFilterConfig(const QString& path);
    void ClearMakeupConfig();
    void ClearFabbyConfig();
    void ClearFilterConfig();
    void ClearConfig();
    // Reads a json material list (the materials "<n>.json" selects).
    std::vector<MakingUpMaterialInfo> LoadMaterialList(const QString& path);
    // The parts of one list in list order (owned by the view) and their visibility.
    std::vector<const MakeupPart*> LayerParts(ConfigKind kind) const;
    bool SetLayerPartVisible(ConfigKind kind, int index, bool visible);

    // Recording into <folder>/Record.mp4, or the next free Record-<n>.mp4 (CShowView::SetRecordFolder).
    bool StartRecord(const QString& folder);
    void StopRecord();
    bool IsRecording() const;

    // The dialog's check boxes.
    void SetShowOriginal(bool on);
    void SetFeaturePoints(bool on);
    void SetSegmentation(bool on);
    void SetHandTracking(bool on);
    void SetTouchMode(bool on);
    void SetGyroscopeMode(bool on);
    void SetEraser(bool on);
    // Device rotation, zoom and pan back to their start.
    void ResetView();

    QTimer* frameTimer() const { return mTimer; }
    // Whether a frame of a source has been painted (the program's start-up is over then:
    // GL, trackers and the first decoded frame are in place).
    bool HasShownFrame() const { return mShownFrame; }

public slots:
    // One tick of timer 1: the view's frame update, then a repaint.
    void Tick();

signals:
    void fileDropped(const QString& path);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Runs a GL call on the view with the context current, or keeps it for after creation.
    bool RunOnView(const std::function<bool()>& call);
    void DestroyView();
    void SyncViewSize();

    std::unique_ptr<CShowView> mView;
    QTimer* mTimer = nullptr;
    bool mInitialised = false;  // initializeGL ran
    bool mShownFrame = false;
    std::vector<std::function<bool()>> mPending;
    QMetaObject::Connection mContextWatch;
};

}  // namespace Orvix
