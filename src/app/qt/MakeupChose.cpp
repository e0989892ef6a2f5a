#include "app/qt/MakeupChose.h"

#include "editor/qt/ParticleSystemsEditorDlg.h"  // GLEW before any GL header

#include <QCheckBox>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

#include "app/qt/CQuibrelDlg.h"
#include "photo/tool/qt/CindralDlg.h"
#include "shell/qt/UiQt.h"

namespace Orvix {

MakeupChose::MakeupChose(QWidget* parent) : QDialog(parent) {
    InstallUiTextFilter();
    auto* layout = new QGridLayout(this);
    mEnglish = new QCheckBox(QStringLiteral("English"), this);
    mEnglish->setObjectName("english");
    layout->addWidget(mEnglish, 0, 1, Qt::AlignRight);
    const char* const names[] = {"realtimeTool", "stillImageTool", "particleEditor", "skyBoxEditor"};
    for (ChooserTool tool : ChooserController::Tools()) {
        const size_t index = static_cast<size_t>(tool);
        auto* button = new QPushButton(this);
        button->setObjectName(names[index]);
        button->setMinimumSize(150, 36);
        mButtons[index] = button;
        connect(button, &QPushButton::clicked, this, [this, tool]() { mController.OnTool(tool); });
    }
    layout->addWidget(mButtons[0], 1, 0);
    layout->addWidget(mButtons[1], 1, 1);
    layout->addWidget(mButtons[2], 2, 0);
    layout->addWidget(mButtons[3], 2, 1);
    connect(mEnglish, &QCheckBox::clicked, this, [this](bool ticked) {
        mController.OnEnglishCheck(ticked ? 1 : 0);
        ApplyUiLanguage(GetUiLanguage());  // Qt's own texts follow
        SetCaptions();
    });
    // The language the program started in (OV_UI_LANGUAGE) is the box's first state.
    if (UiEnglish()) {
        mEnglish->setChecked(true);
        mController.OnEnglishCheck(1);
    }
    SetCaptions();
}

MakeupChose::~MakeupChose() = default;

void MakeupChose::SetCaptions() {
    setWindowTitle(Tr(TextId::ChooserTitle));
    for (ChooserTool tool : ChooserController::Tools()) {
        mButtons[static_cast<size_t>(tool)]->setText(QString::fromUtf8(mController.Caption(tool)));
    }
}

void MakeupChose::done(int result) {
    if (mParticleEditor && mParticleEditor->Controller().SceneChanged()) {
        QMessageBox box(QMessageBox::Warning, Tr(TextId::Warning),
                        TrFormat(TextId::PeConfirmQuitScene, {mParticleEditor->Controller().ChangedSummary()}),
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setObjectName("quitWithChangedScene");
        box.setDefaultButton(QMessageBox::No);
        if (box.exec() != QMessageBox::Yes) return;
    }
    QDialog::done(result);
}

void MakeupChose::HideChooser() { hide(); }

void MakeupChose::ShowChooser() { show(); }

void MakeupChose::RunTool(ChooserTool tool) {
    // A window made in the other language is made again: its texts are set when it is built.
    const UiLanguage language = GetUiLanguage();
    if (tool == ChooserTool::Realtime) {
        if (mRealtime && mRealtimeLanguage != language) {
            // Its clip and effects go over to the window made in the new language.
            const RealtimeSession session = mRealtime->LeftSession();
            mRealtime.reset();
            mRealtime = std::make_unique<CQuibrelDlg>();
            mRealtime->ResumeWhenShown(session);
        }
        if (!mRealtime) mRealtime = std::make_unique<CQuibrelDlg>();
        mRealtimeLanguage = language;
        mRealtime->exec();
        return;
    }
    if (tool == ChooserTool::StillImage) {
        mStillImage = std::make_unique<CindralDlg>(g_bEnglish);
        mStillImage->exec();
        return;
    }
    if (tool == ChooserTool::ParticleEditor || tool == ChooserTool::SkyBoxEditor) {
        if (mParticleEditor && mParticleEditorLanguage != language) {
            // The scene goes over to the editor made in the new language.
            const ParticleSystemsEditorDlg::SceneState scene = mParticleEditor->State();
            mParticleEditor.reset();
            mParticleEditor = std::make_unique<ParticleSystemsEditorDlg>();
            mParticleEditor->Restore(scene);
        }
        if (!mParticleEditor) mParticleEditor = std::make_unique<ParticleSystemsEditorDlg>();
        mParticleEditorLanguage = language;
        if (tool == ChooserTool::SkyBoxEditor) mParticleEditor->OpenSkyBoxFormWhenShown();
        mParticleEditor->exec();
        return;
    }
    QMessageBox box(QMessageBox::Information, QString::fromUtf8(mController.Caption(tool)),
                    TrFormat(TextId::ChooserNotAvailable, {mController.Caption(tool)}), QMessageBox::Ok);
    box.setObjectName("notAvailable");
    box.exec();
}

}  // namespace Orvix
