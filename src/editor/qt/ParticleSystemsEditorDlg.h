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
// An editor window opens beside the dialog, so the preview stays in sight and keeps
// drawing while the entry is edited: to the right of the dialog, else to its left, else
// at the screen's edge that covers the least of the preview.
#include "editor/qt/EditorPreviewWidget.h"  // GLEW first

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <memory>

#include "editor/ParticleEditorController.h"

class QCheckBox;
class QComboBox;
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
    SkyBoxEditorDlg* SkyBoxEditor() const { return mSkyBoxEditor; }
    ParticleEmitterEditorDlg* EmitterForm() const { return mEmitterForm; }
    // Where an editor window of `form` size opens (its top-left corner, screen pixels):
    // beside the dialog's frame `editor` on the `screen` area, covering as little of the
    // `preview` rectangle as it can; the first of right of the dialog, left of it, the
    // screen's right edge and its left edge that covers the least.
    static QPoint FormPosition(const QRect& editor, const QRect& preview, const QSize& form, const QRect& screen);
    // Runs a controller call with the preview's GL context current.
    void WithContext(const std::function<void()>& call);
    // The next showing of the dialog opens the sky-box form as a double click on the sky-box
    // entry does (the chooser's sky-box editor).
    void OpenSkyBoxFormWhenShown() { mOpenSkyBoxWhenShown = true; }

    // ParticleEditorHost.
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    bool IsSkyBoxEditorVisible() const override;
    void HideSkyBoxEditor() override;
    bool IsEmitterFormVisible() const override;
    void HideEmitterForm() override;
    bool OpenSkyBoxEditor(const std::string& name, const SkyBoxSettings& settings) override;
    void OpenEmitterForm(const std::string& name, const ParticleEmitterInfo& info) override;
    bool ChooseExportFile(std::string* path) override;
    bool ChooseImportFile(std::string* path) override;
    void ListChanged() override;
    void RestartTimer() override;

protected:
    void done(int result) override;
    void showEvent(QShowEvent* event) override;

private:
    int Selection() const;
    // Moves a hidden editor window beside the dialog (FormPosition), then shows it.
    void ShowBeside(QWidget* form);

    EditorPreviewWidget* mPreview = nullptr;
    QListWidget* mList = nullptr;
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
