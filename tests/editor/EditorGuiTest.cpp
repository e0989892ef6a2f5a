// The editor's windows under a virtual X server: the editor opens with its preview
// showing the default sky box, an emitter is added and confirmed from the form, the
// sky-box dialog opens on the sky-box entry, and a screenshot is saved.
#include "editor/qt/ParticleSystemsEditorDlg.h"  // GLEW first

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "editor/qt/ParticleEmitterEditorDlg.h"
#include "editor/qt/SkyBoxEditorDlg.h"
#include "parts/PartKinds.h"
#include "parts/scene/Makeup3DScenePart.h"

namespace Orvix {
namespace {

namespace fs = std::filesystem;

QApplication* App() {
    static int argc = 1;
    static char name[] = "editor_gui_test";
    static char* argv[] = {name, nullptr};
    static QApplication* sApp = new QApplication(argc, argv);
    static const bool sKinds = RegisterAllPartKinds();
    (void)sKinds;
    return sApp;
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void Pump(int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

class EditorGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        mOldDir = fs::current_path();
        mDir = fs::path(OV_TEST_OUTPUT_DIR) / "editor_gui";
        fs::remove_all(mDir);
        fs::create_directories(mDir / "BGSkyBox" / "Default");
        fs::current_path(mDir);
        // The default sky box of the working directory: six blue faces.
        QImage face(64, 64, QImage::Format_RGB32);
        face.fill(QColor(0, 0, 255));
        for (const char* name : {"right", "left", "top", "bottom", "front", "back"})
            ASSERT_TRUE(face.save(QString("BGSkyBox/Default/%1.jpg").arg(name), "JPG", 100));
        QImage sprite(16, 16, QImage::Format_RGB32);
        sprite.fill(Qt::white);
        ASSERT_TRUE(sprite.save("sprite.png"));
    }
    void TearDown() override { fs::current_path(mOldDir); }

    fs::path mOldDir;
    fs::path mDir;
};

TEST_F(EditorGuiTest, OpensShowsThePreviewAndEditsEntries) {
    ParticleSystemsEditorDlg editor;
    editor.show();
    ASSERT_TRUE(WaitFor([&] { return editor.PreviewWidget()->isPreviewCreated() && editor.EntryList()->count() == 1; }));
    EXPECT_EQ(editor.EntryList()->item(0)->text().toStdString(), "天空盒");
    EXPECT_EQ(editor.EntryList()->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(editor.findChild<QComboBox*>("resolution")->currentText().toStdString(), "720x1280");
    Pump(300);  // a few timer frames

    // The preview shows the sky box: the middle of the picture is blue.
    const QImage shown = editor.PreviewWidget()->grabFramebuffer();
    const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    EXPECT_LT(middle.red(), 40);
    EXPECT_GT(middle.blue(), 200);

    // Add an emitter and confirm it from the form.
    editor.findChild<QPushButton*>("addEmitter")->click();
    ParticleEmitterEditorDlg* form = editor.EmitterForm();
    ASSERT_TRUE(WaitFor([&] { return form->isVisible(); }));
    ASSERT_EQ(editor.EntryList()->count(), 2);
    EXPECT_EQ(form->Edit(EmitterFormController::kIdTitle)->text().toStdString(), "粒子发射器");
    EXPECT_TRUE(form->Edit(1287)->isReadOnly());
    form->Button(1288)->click();
    EXPECT_FALSE(form->Edit(1287)->isReadOnly());
    EXPECT_EQ(form->Button(1288)->text().toStdString(), "锁定");
    form->Controller().OnEditChanged(1287, "0");
    form->Controller().OnListSelected(EmitterFormController::kIdTriggerList, 1);
    form->Controller().OnListSelected(EmitterFormController::kIdInitialList, 2);
    form->Controller().OnListSelected(EmitterFormController::kIdRefreshList, 1);
    form->SetEditText(EmitterFormController::kIdPath, (mDir / "sprite.png").string(), 0);
    form->SetEditText(1330, "40", 2);
    form->Button(EmitterFormController::kIdConfirm)->click();
    const auto& parts = editor.Controller().PreviewParts();
    ASSERT_GE(editor.Controller().ScenePartIndex(), 0);
    auto* scene = dynamic_cast<Makeup3DScenePart*>(parts[static_cast<size_t>(editor.Controller().ScenePartIndex())].get());
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->EmitterCount(), 1u);
    Pump(300);

    // The sky-box dialog opens on the sky-box entry, locked, with the editor's values.
    form->hide();
    editor.EntryList()->setCurrentRow(0);
    editor.WithContext([&] { editor.Controller().OnListDblClk(0); });
    SkyBoxEditorDlg* sky = editor.SkyBoxEditor();
    ASSERT_TRUE(WaitFor([&] { return sky->isVisible(); }));
    EXPECT_EQ(sky->findChild<QLineEdit*>("fovY")->text().toStdString(), "90");
    EXPECT_TRUE(sky->findChild<QLineEdit*>("fovY")->isReadOnly());
    EXPECT_EQ(sky->findChild<QLineEdit*>("face0")->text().toStdString(), "BGSkyBox/Default/right.jpg");

    const QString shot = QString::fromStdString((mDir / "particle_editor.png").string());
    ASSERT_TRUE(editor.grab().save(shot));
    EXPECT_TRUE(fs::exists(shot.toStdString()));
    sky->hide();
    editor.close();
}

}  // namespace
}  // namespace Orvix
