#pragma once
// ParticleEmitterEditorDlg: the emitter form ("ParticleEmitter - Editor"), a scrolling
// page of every field of one particle emitter laid out at fixed pixel positions (380 x
// 2300). The logic is EmitterFormController's; this window makes the controls, reports
// their changes to it and shows what it sets. A successful "确认修改" calls the owner's
// callback with the title and the record. Under the page a red line says what keeps the
// emitter from drawing, if anything does.
#include <QDialog>

#include <functional>
#include <map>

#include "editor/EmitterFormController.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace Orvix {

class ParticleEmitterEditorDlg : public QDialog, public EmitterFormHost {
    Q_OBJECT
public:
    using Confirm = std::function<void(const std::string& title, const ParticleEmitterInfo& info)>;

    static constexpr int kPageWidth = 380;

    explicit ParticleEmitterEditorDlg(QWidget* parent = nullptr);

    EmitterFormController& Controller() { return mController; }
    // Closing the form (its close box, Escape) with edits not applied asks first: apply them
    // ("确认修改"; a refusal keeps the form open), discard them, or cancel. False when the
    // form stays open.
    bool MayClose();
    void SetOnConfirm(Confirm confirm) { mConfirm = std::move(confirm); }
    QLineEdit* Edit(int id) const;
    QPushButton* Button(int id) const;
    QComboBox* List(int id) const;

    void ShowMessage(const std::string& text) override;
    void SetEditText(int id, const std::string& text, int caret) override;
    void SetEditReadOnly(int id, bool readOnly) override;
    void SetButtonText(int buttonId, const std::string& text) override;
    void SetListSelection(int listId, int index) override;
    void SetCheck(int id, bool checked) override;
    bool SendToOwner(const std::string& title, const ParticleEmitterInfo& info) override;
    bool ChooseTexture(const std::string& initialFolder, std::string* path) override;
    void TextureChanged() override;
    void ShowDrawGaps(const std::string& text) override;
    // The line under the form that says why the emitter draws nothing (hidden when it draws).
    QLabel* DrawGapsLabel() const { return mDrawGaps; }

    // How much wider the page's columns must be for every text of its labels, buttons and
    // check boxes to show whole in the current font (1 when they all fit).
    static double TextWidthScale(const QWidget* page);

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls(QWidget* page);
    // Widens the page evenly by TextWidthScale.
    void FitTexts(QWidget* page);

    EmitterFormController mController{this};
    std::map<int, QLineEdit*> mEdits;
    std::map<int, QPushButton*> mButtons;
    std::map<int, QComboBox*> mLists;
    std::map<int, QCheckBox*> mChecks;
    QLabel* mTexturePreview = nullptr;
    QLabel* mDrawGaps = nullptr;
    Confirm mConfirm;
};

}  // namespace Orvix
