#pragma once
// CindralDlg: the still-image tool's dialog. It binds its widgets to
// CindralDialogController and places one CindralViewWidget; the captions follow the
// language chosen in the start chooser. "染发涂抹" (button) switches hair painting on the
// view, where the mouse then paints the hair mask; the check box of the same caption makes
// it erase.
#include "photo/tool/qt/CindralViewWidget.h"  // GLEW first

#include <QDialog>
#include <QMessageBox>

#include <string>
#include <vector>

#include "photo/tool/CindralDialogController.h"
#include "shell/UiText.h"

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

    // The handlers behind the file dialogs (the tests call them with a path). A photo picked
    // before the view has its GL context opens once it has; only a refused file is reported
    // ("无效的文件"), then.
    bool OpenPicture(const QString& path);
    bool OpenModelFigure(const QString& path);
    bool SavePicture(const QString& path);
    // Failures of these show a message box "cindralMessage" naming the file and the reason;
    // saving also says where the picture went.
    void LoadMakeupJson(const QString& path);
    // "Json载入" with a picked list: "载入成功" when it loaded.
    void LoadJsonFile(const QString& path);
    // "目录载入" with a picked folder; the outcome shows in a message box "cindralMessage".
    void LoadMaterialFolder(const QString& folder);
    // At opening: the list loaded last (by either), so a dialog made again in another
    // language shows the same looks; when it no longer loads a warning "cindralMessage" names
    // it and why. Without one, the default list or the folder of an older setting.
    void LoadStartList();

private:
    // A text of the language tables in the dialog's language.
    QString T(TextId id) const;
    QPushButton* Button(int id, const char* name);
    QCheckBox* Check(int id, const char* name);
    QLabel* Label(int id, const char* name);
    void OnPartChanged();
    void OnWholeLookChanged();
    void ShowMakeupAlpha(int value);
    void ShowLooks(const std::vector<std::string>& looks);
    // The looks of a loaded list, or its failure (naming the file) in a message box.
    bool ShowLoadedList(const QString& path, const std::vector<std::string>& looks, const std::string& error);
    // A message box "cindralMessage" with the icon of its kind, shown without waiting.
    void ShowMessage(QMessageBox::Icon icon, const QString& title, const QString& text);
    // What went wrong in the view since the last call, in one message box: the parts of
    // makeup that were not applied, each with why (a warning), or the problems of opening a
    // photo (missing networks, a refused face-points file; an error).
    void ShowProblems();
    // The open photo's faces, beauty value and look, after it opened (now or later).
    void ShowOpenedPicture();
    // The view got its GL context and ran the calls kept until then.
    void OnViewReady();
    void ReportRefused(const QString& path);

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
    QString mQueuedPhoto;  // opens once the view exists
    bool mQueuedModel = false;
};

}  // namespace Orvix
