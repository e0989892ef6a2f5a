#pragma once
// SkyBoxEditorDlg: the sky-box property dialog ("3DSkyBox - Editor"). The logic is
// SkyBoxEditorController's; this window binds its boxes, buttons and the six face
// previews to it. A successful "确认修改" calls the owner's callback with the title and
// the settings.
#include <QDialog>

#include <array>
#include <functional>

#include "editor/SkyBoxEditorController.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace Orvix {

class SkyBoxEditorDlg : public QDialog, public SkyBoxEditorHost {
    Q_OBJECT
public:
    using Apply = std::function<void(const std::string& name, const SkyBoxSettings& settings)>;

    explicit SkyBoxEditorDlg(QWidget* parent = nullptr);

    SkyBoxEditorController& Controller() { return mController; }
    // Closing the form (its close box, Escape) with edits not applied asks first: apply them
    // ("确认修改"; a refusal keeps the form open), discard them, or cancel. False when the
    // form stays open.
    bool MayClose();
    void SetOnApply(Apply apply) { mApply = std::move(apply); }

    void ShowMessage(const std::string& text) override;
    bool SendToOwner(const std::string& name, const SkyBoxSettings& settings) override;
    void FieldsChanged() override;

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BrowseFace(int face);
    void DrawPreview(int face);

    SkyBoxEditorController mController{this};
    std::array<QLineEdit*, 4> mEdits{};
    std::array<QPushButton*, 4> mLockButtons{};
    std::array<QLineEdit*, 6> mFaceEdits{};
    std::array<QLabel*, 6> mFacePreviews{};
    Apply mApply;
};

}  // namespace Orvix
