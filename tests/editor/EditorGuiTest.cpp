// The editor's windows under a virtual X server: the editor opens with its preview
// showing the default sky box, an emitter is added and confirmed from the form, the
// sky-box dialog opens on the sky-box entry, and a screenshot is saved; the emitter form
// and the sky-box dialog open beside the editor and the preview keeps drawing and moving
// while they are open and edited.
#include "editor/qt/ParticleSystemsEditorDlg.h"  // GLEW first

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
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

#include "support/GuiTestApp.h"

namespace Orvix {
namespace {

namespace fs = std::filesystem;

QApplication* App() { return Test::GuiTestApplication("editor_gui_test"); }

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) { return Test::WaitForEvents(done, timeoutMs); }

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

// Pixels of the preview picture that are not the sky box's blue.
int NonSkyPixels(const QImage& shown) {
    int n = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            if (c.red() > 100 && c.green() > 100) ++n;
        }
    return n;
}

// Types into a box as a user does (the box's own key handling, its textEdited signal).
void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

// Where an editor window opens, worked out by hand for a 1600 x 1000 screen and a 440 x
// 560 form; the dialogs are 560 high with their preview 10 pixels in from the top.
TEST(EditorFormPlacement, BesideTheDialogElseCoveringTheLeastOfThePreview) {
    const QRect screen(0, 0, 1600, 1000);
    const QSize form(440, 560);
    struct Case {
        const char* name;
        QRect dialog;
        int previewLeft;  // inside the dialog
        int previewWidth;
        QPoint expected;
    };
    const Case cases[] = {
        {"room on the right", {0, 100, 1000, 560}, 10, 700, {1008, 100}},
        {"room on the left only", {600, 100, 1000, 560}, 10, 700, {152, 100}},
        // Neither side has room: the screen's right edge covers nothing of the preview.
        {"centred", {300, 220, 1000, 560}, 10, 700, {1160, 220}},
        // Nothing is free of the preview (columns 200 to 1699): the screen's right edge
        // covers 440 of its columns, the left edge 240, so the left edge wins; a dialog
        // low on the screen lifts the form onto it.
        {"wide preview", {-100, 700, 1800, 560}, 300, 1500, {0, 440}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect preview(c.dialog.left() + c.previewLeft, c.dialog.top() + 10, c.previewWidth, 540);
        const QPoint at = ParticleSystemsEditorDlg::FormPosition(c.dialog, preview, form, screen);
        EXPECT_EQ(at, c.expected) << at.x() << ", " << at.y();
        EXPECT_TRUE(screen.contains(QRect(at, form)));
    }
}

// The preview's picture changes again: later frames differ from this one.
bool PictureMoves(ParticleSystemsEditorDlg& editor) {
    const QImage first = editor.PreviewWidget()->grabFramebuffer();
    return WaitFor([&] { return editor.PreviewWidget()->grabFramebuffer() != first; });
}

TEST_F(EditorGuiTest, PreviewKeepsDrawingWhileAFormIsOpen) {
    ParticleSystemsEditorDlg editor;
    editor.move(0, 0);
    editor.show();
    ASSERT_TRUE(WaitFor([&] { return editor.PreviewWidget()->isPreviewCreated() && editor.EntryList()->count() == 1; }));
    // An emitter of white flakes streaming through the picture.
    editor.findChild<QPushButton*>("addEmitter")->click();
    ParticleEmitterEditorDlg* form = editor.EmitterForm();
    ASSERT_TRUE(WaitFor([&] { return form->isVisible(); }));
    ParticleEmitterInfo flakes;
    flakes.EmitterID = 0;
    flakes.TriggerType = 0;
    flakes.InitialType = 1;
    flakes.InitialNumber = 300;
    flakes.RefreshType = EmitterFormController::kDefaultRefreshType;
    flakes.DefaultSize = {{30.0f, 30.0f}};
    flakes.VelocityVariance = {{300.0f, 300.0f, 300.0f}};
    flakes.Path = (mDir / "sprite.png").string();
    form->Controller().SetEmitterInfo(flakes);
    form->Button(EmitterFormController::kIdConfirm)->click();
    ASSERT_GE(editor.Controller().ScenePartIndex(), 0);
    Pump(300);
    const QImage before = editor.PreviewWidget()->grabFramebuffer();
    ASSERT_GT(NonSkyPixels(before), 0) << "the flakes are drawn";
    form->hide();

    struct Step {
        const char* name;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"the form open", [&] {}},
        {"a row unlocked", [&] { form->Button(1288)->click(); }},
        {"a box being typed into",
         [&] {
             Type(form->Edit(1287), "7");
             EXPECT_TRUE(form->Edit(1287)->text().contains('7'));
         }},
        {"a list changed", [&] { form->Controller().OnListSelected(EmitterFormController::kIdInitialList, 2); }},
    };
    editor.EntryList()->setCurrentRow(1);
    editor.WithContext([&] { editor.Controller().OnListDblClk(1); });
    ASSERT_TRUE(WaitFor([&] { return form->isVisible(); }));
    const QRect preview(editor.PreviewWidget()->mapToGlobal(QPoint(0, 0)), editor.PreviewWidget()->size());
    EXPECT_FALSE(form->frameGeometry().intersects(preview)) << "the form leaves the preview in sight";
    EXPECT_GT(form->frameGeometry().left(), editor.frameGeometry().right());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        const QImage a = editor.PreviewWidget()->grabFramebuffer();
        ASSERT_FALSE(a.isNull());
        const QColor middle = a.pixelColor(a.width() / 2, a.height() / 3);
        EXPECT_GT(middle.blue(), 200) << "the sky box is still drawn";
        EXPECT_GT(NonSkyPixels(a), 0) << "the flakes are still drawn";
        EXPECT_TRUE(PictureMoves(editor)) << "the flakes still move";
    }
    EXPECT_TRUE(form->isVisible());
    form->hide();

    // The sky-box dialog opens beside the dialog too, and the preview goes on moving.
    editor.EntryList()->setCurrentRow(0);
    editor.WithContext([&] { editor.Controller().OnListDblClk(0); });
    SkyBoxEditorDlg* sky = editor.SkyBoxEditor();
    ASSERT_TRUE(WaitFor([&] { return sky->isVisible(); }));
    EXPECT_FALSE(sky->frameGeometry().intersects(preview));
    EXPECT_TRUE(PictureMoves(editor));
    sky->hide();
    editor.close();
}

}  // namespace
}  // namespace Orvix
