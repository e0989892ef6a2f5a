#pragma once
// The real-time dialog: the live view with the controls of the three effect layers (makeup,
// background "Fabby", insert filter), the source and recording buttons, the option list and the
// memory label. The logic is RealtimeDialogController's; this class binds widgets to it and
// runs the two timers (frames every 40 ms, memory label every second), the file dialogs and the
// local server through which another process sends a configuration path.
#include <QDialog>
#include <QString>

#include <array>
#include <memory>

#include "app/controllers/RealtimeDialogController.h"
#include "app/qt/ViewPortWidget.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

namespace Orvix {

class ConfigPathServer;
class DropFilesCheckList;

class CQuibrelDlg : public QDialog, public RealtimeDialogHost {
    Q_OBJECT
public:
    // serverName: the local server's name or socket path; empty takes the user's socket in the
    // private runtime folder (ConfigPathServerName), no server when there is none.
    explicit CQuibrelDlg(QWidget* parent = nullptr, const QString& serverName = QString());
    ~CQuibrelDlg() override;

    RealtimeDialogController& Controller() { return mController; }
    QWidget* ViewWidget() const { return mView ? mView->Widget() : nullptr; }
    // The local server's full name, empty when it does not listen.
    QString ServerName() const;

    void ShowMemoryWarning() override;
    // A json material list chosen with "载入美妆配置": the makeup combo then lists its materials
    // and "载入成功" is shown; a list without materials shows a warning naming the file.
    bool LoadMaterialList(const QString& path);

    // What the dialog showed when it was last left (its clip and loaded configurations), and
    // the session a dialog made anew takes up when it is first shown (instead of what the
    // environment asks to start with).
    const RealtimeSession& LeftSession() const { return mSession; }
    void ResumeWhenShown(const RealtimeSession& session) {
        mSession = session;
        mResumeSource = true;
    }

    // The last run of the dialog ended with Escape (not with its close box).
    bool LeftByEscape() const { return mLeftByEscape; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    // The status line on one line: the folders of long paths lose characters ("…"), never
    // a file name, so that the whole line fits (ElideStatusPaths); the full text is the tooltip.
    void ShowStatusText();
    QWidget* BuildLayerGroup(ConfigLayer layer, const QString& title);
    void BindLayer(ConfigLayer layer);
    void FillCombos();
    void RefreshState();
    void RefreshPartList(ConfigLayer layer);
    void RefreshMemoryLabel();
    void LoadConfigFile(ConfigLayer layer);
    void OpenVideo();
    void ChooseMaterialList();
    void Record();

    RealtimeDialogController mController;
    std::unique_ptr<ViewPortWidget> mView;
    ConfigPathServer* mServer = nullptr;
    std::array<QComboBox*, 3> mCombos{};
    std::array<DropFilesCheckList*, 3> mPartLists{};
    std::array<QPushButton*, 3> mLoadButtons{};
    std::array<QPushButton*, 3> mReloadButtons{};
    std::array<QPushButton*, 3> mClearButtons{};  // makeup has none
    DropFilesCheckList* mOptionList = nullptr;
    QCheckBox* mClearSelectAll = nullptr;
    QCheckBox* mFeaturePoints = nullptr;
    QCheckBox* mShowOriginal = nullptr;
    QCheckBox* mGyroscope = nullptr;
    QPushButton* mOpenVideo = nullptr;
    QPushButton* mOpenCamera = nullptr;
    QPushButton* mPause = nullptr;
    QPushButton* mRestart = nullptr;
    QPushButton* mRecord = nullptr;
    QPushButton* mRefreshParts = nullptr;
    QPushButton* mResetView = nullptr;
    QPushButton* mLoadJson = nullptr;
    QComboBox* mQuality = nullptr;
    QLabel* mMemoryLabel = nullptr;
    QLabel* mStatusLine = nullptr;
    bool mLeftByEscape = false;
    QTimer* mFrameTimer = nullptr;
    QTimer* mMemoryTimer = nullptr;
    bool mShownBefore = false;
    RealtimeSession mSession;
    bool mResumeSource = false;
};

}  // namespace Orvix
