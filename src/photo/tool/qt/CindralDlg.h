#pragma once
// CindralDlg: the still-image tool's dialog. It binds its widgets to
// CindralDialogController and places one CindralViewWidget; the captions follow the
// language chosen in the start chooser. Not built here: hair daubing.
#include "photo/tool/qt/CindralViewWidget.h"  // GLEW first

#include <QDialog>

#include <string>
#include <vector>

#include "photo/tool/CindralDialogController.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace Orvix {

class CindralDlg : public QDialog {
    Q_OBJECT
public:
    explicit CindralDlg(bool english, QWidget* parent = nullptr);
    ~CindralDlg() override;

    CindralDialogController& Controller() { return mController; }
    CindralViewWidget* ViewWidget() const { return mViewWidget; }

    // The handlers behind the file dialogs (the tests call them with a path).
    bool OpenPicture(const QString& path);
    bool OpenModelFigure(const QString& path);
    bool SavePicture(const QString& path);
    void LoadMakeupJson(const QString& path);
    // "目录载入" with a picked folder; the outcome shows in a message box "cindralMessage".
    void LoadMaterialFolder(const QString& folder);

private:
    QPushButton* Button(int id, const char* name);
    QCheckBox* Check(int id, const char* name);
    QLabel* Label(int id, const char* name);
    void OnPartChanged();
    void OnWholeLookChanged();
    void ShowMakeupAlpha(int value);
    void ShowLooks(const std::vector<std::string>& looks);
    void ShowMessage(const QString& title, const QString& text);

    CindralDialogController mController;
    CindralViewWidget* mViewWidget = nullptr;
    QComboBox* mFaceCombo = nullptr;
    QComboBox* mLookCombo = nullptr;
    QComboBox* mPartCombo = nullptr;
    QComboBox* mLocalCombo = nullptr;
    QComboBox* mColourCombo = nullptr;
    QSlider* mMakeupSlider = nullptr;
    QSlider* mBeautySlider = nullptr;
    QLabel* mColourLabel = nullptr;
    QLabel* mMakeupLabel = nullptr;
    QLabel* mBeautyLabel = nullptr;
};

}  // namespace Orvix
