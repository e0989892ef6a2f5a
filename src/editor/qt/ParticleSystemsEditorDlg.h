#pragma once
// ParticleSystemsEditorDlg: the particle-system editor ("ParticleSystemsEditor"). The
// preview on the left, the operation buttons, the entry list with check boxes (item 0
// the sky box, then the emitters), the background and resolution choices on the right.
// The logic is ParticleEditorController's; this window binds the widgets to it, owns the
// sky-box dialog and the emitter form (modeless, hidden until an entry is opened), and
// repaints the preview every 40 ms.
//
// A single click on an item toggles its check once the double-click interval has passed
// without a second click; a double click opens the item's editor instead.
//
// An editor window opens beside the dialog, so the preview and the panel of buttons and
// entries stay in sight and the preview keeps drawing while the entry is edited: to the right
// of the dialog, else to its left; when neither side has room the dialog first moves over
// on the screen to make room, and only when the screen is too narrow for both does the
// window open at the screen's edge that covers the least of the preview, never the panel.
#include "editor/qt/EditorPreviewWidget.h"  // GLEW first

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <memory>

#include "editor/ParticleEditorController.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace Orvix {

class ParticleEmitterEditorDlg;
class SkyBoxEditorDlg;

class ParticleSystemsEditorDlg : public QDialog, public ParticleEditorHost {
    Q_OBJECT
public:
    static constexpr int kTimerMs = 40;

    explicit ParticleSystemsEditorDlg(QWidget* parent = nullptr);
    ~ParticleSystemsEditorDlg() override;

    ParticleEditorController& Controller() { return mController; }
    EditorPreviewWidget* PreviewWidget() const { return mPreview; }
    QListWidget* EntryList() const { return mList; }
    // The red line under the preview: why it cannot draw what the scene holds (hidden when it can).
    QLabel* StatusLine() const { return mStatusLine; }
    SkyBoxEditorDlg* SkyBoxEditor() const { return mSkyBoxEditor; }
    ParticleEmitterEditorDlg* EmitterForm() const { return mEmitterForm; }
    // Where an editor window of `form` size opens (its top-left corner, screen pixels):
    // beside the dialog's frame `editor` on the `screen` area, covering as little of the
    // `panel` (the buttons and the entry list) as it can, then as little of the `preview`;
    // the first of right of the dialog, left of it, the screen's right edge and its left
    // edge that covers the least.
    static QPoint FormPosition(const QRect& editor, const QRect& preview, const QRect& panel, const QSize& form,
                               const QRect& screen);
    // How far the dialog moves along x so that a window of `form` width fits beside it on
    // the screen: 0 when one side has room already, or when the screen is narrower than
    // the dialog and the window together; else the shortest move that frees the nearer side.
    static int RoomShift(const QRect& editor, const QSize& form, const QRect& screen);
    static constexpr int kFormGap = 8;
    // The panel of buttons, entries and choices right of the preview (screen pixels).
    QRect PanelRect() const;
    // Runs a controller call with the preview's GL context current (without one, the call
    // runs all the same: the scene and the files need no context, the preview says why it
    // does not draw).
    void WithContext(const std::function<void()>& call);
    // The next showing of the dialog opens the sky-box form as a double click on the sky-box
    // entry does (the chooser's sky-box editor).
    void OpenSkyBoxFormWhenShown() { mOpenSkyBoxWhenShown = true; }

    // The scene as the user left it with the preview's resolution, and that taken up by an
    // editor made anew (in another language): its scene, list, choices and preview.
    struct SceneState {
        ParticleEditorState editor;
        int resolution = EditorPreview::kInitialResolution;
    };
    SceneState State() const;
    void Restore(const SceneState& state);

    // ParticleEditorHost.
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    bool IsSkyBoxEditorVisible() const override;
    void HideSkyBoxEditor() override;
    bool IsEmitterFormVisible() const override;
    void HideEmitterForm() override;
    bool OpenSkyBoxEditor(const std::string& name, const SkyBoxSettings& settings) override;
    void OpenEmitterForm(const std::string& name, const ParticleEmitterInfo& info) override;
    bool SkyBoxEditorHasEdits() const override;
    bool EmitterFormHasEdits() const override;
    bool ApplySkyBoxEditor() override;
    bool ApplyEmitterForm() override;
    UnappliedEdits AskUnappliedEdits(const std::string& text, const std::string& caption) override;
    bool ChooseExportFile(std::string* path) override;
    bool ChooseImportFile(std::string* path) override;
    void ListChanged() override;
    void RestartTimer() override;
    void StatusChanged() override;

protected:
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    int Selection() const;
    // Moves a hidden editor window beside the dialog (RoomShift, FormPosition), then shows it.
    void ShowBeside(QWidget* form);

    EditorPreviewWidget* mPreview = nullptr;
    QListWidget* mList = nullptr;
    QLabel* mStatusLine = nullptr;
    QWidget* mOperations = nullptr;
    QWidget* mConfig = nullptr;
    QComboBox* mBackground = nullptr;
    QComboBox* mResolution = nullptr;
    QCheckBox* mBackgroundCheck = nullptr;
    QTimer* mTimer = nullptr;
    QTimer* mClickTimer = nullptr;
    SkyBoxEditorDlg* mSkyBoxEditor = nullptr;
    ParticleEmitterEditorDlg* mEmitterForm = nullptr;
    ParticleEditorController mController;
    bool mFilling = false;
    bool mOpenSkyBoxWhenShown = false;
};

}  // namespace Orvix
