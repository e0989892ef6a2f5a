#pragma once
// The start chooser: real-time effects, the still-image tool, the particle-system editor and
// the sky-box editor (the particle editor opened on its sky-box form), each run modally while
// the chooser is hidden, and the "English" language switch. The logic is ChooserController's.
// The real-time dialog and the particle-system editor are made on their first opening and
// reused after while the language stays; after it changed they are made again in the new
// language and take over what the user left in the old ones (the editor's scene, the real-time
// dialog's clip and effects). The still-image tool is made afresh at each opening (it loads
// again the makeup list loaded last, kept in the settings file; a photo is not opened again).
// Every window takes the language chosen at that moment.
#include <QDialog>

#include <array>
#include <memory>

#include "app/controllers/ChooserController.h"
#include "shell/UiText.h"

class QCheckBox;
class QPushButton;

namespace Orvix {

class CQuibrelDlg;
class CindralDlg;
class ParticleSystemsEditorDlg;

class MakeupChose : public QDialog, public ChooserHost {
    Q_OBJECT
public:
    explicit MakeupChose(QWidget* parent = nullptr);
    ~MakeupChose() override;

    ChooserController& Controller() { return mController; }
    QPushButton* ToolButton(ChooserTool tool) const { return mButtons[static_cast<size_t>(tool)]; }
    CQuibrelDlg* RealtimeDialog() const { return mRealtime.get(); }
    CindralDlg* StillImageDialog() const { return mStillImage.get(); }
    ParticleSystemsEditorDlg* ParticleEditor() const { return mParticleEditor.get(); }

    void HideChooser() override;
    void ShowChooser() override;
    void RunTool(ChooserTool tool) override;

protected:
    // Quitting (the close box, Escape) with a particle scene changed since its last export
    // or import asks first; No keeps the program running.
    void done(int result) override;

private:
    void SetCaptions();

    ChooserController mController{this};
    std::array<QPushButton*, 4> mButtons{};
    QCheckBox* mEnglish = nullptr;
    std::unique_ptr<CQuibrelDlg> mRealtime;
    std::unique_ptr<ParticleSystemsEditorDlg> mParticleEditor;
    std::unique_ptr<CindralDlg> mStillImage;
    UiLanguage mRealtimeLanguage = UiLanguage::Chinese;
    UiLanguage mParticleEditorLanguage = UiLanguage::Chinese;
};

}  // namespace Orvix
