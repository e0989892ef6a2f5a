// The editor's windows under a virtual X server: the editor opens with its preview
// showing the default sky box, an emitter is added and confirmed from the form, the
// sky-box dialog opens on the sky-box entry, and a screenshot is saved; the emitter form
// and the sky-box dialog open beside the editor and the preview keeps drawing and moving
// while they are open and edited.
#include "editor/qt/ParticleSystemsEditorDlg.h"  // GLEW first

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/EditorTypes.h"
#include "editor/SceneConfigFile.h"
#include "editor/qt/ParticleEmitterEditorDlg.h"
#include "editor/qt/SkyBoxEditorDlg.h"
#include "parts/PartKinds.h"
#include "parts/scene/Makeup3DScenePart.h"
#include "shell/qt/UiQt.h"

#include "support/LogCapture.h"

#include "support/GuiTestApp.h"

namespace Orvix {
namespace {

namespace fs = std::filesystem;
using Test::ParticlePixels;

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
    for (QPushButton* b : editor.findChildren<QPushButton*>()) {
        if (b->window() != &editor) continue;  // the forms' own buttons
        EXPECT_FALSE(b->autoDefault() || b->isDefault()) << "Enter would press " << b->objectName().toStdString();
    }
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


// A new emitter draws as soon as it is added, before anything is applied in its form.
TEST_F(EditorGuiTest, ANewEmitterDrawsAtOnce) {
    Orvix::Test::LogCapture log;
    ParticleSystemsEditorDlg editor;
    editor.show();
    ASSERT_TRUE(WaitFor([&] { return editor.PreviewWidget()->isPreviewCreated() && editor.EntryList()->count() == 1; }));
    Pump(200);
    EXPECT_EQ(ParticlePixels(editor.PreviewWidget()->grabFramebuffer()), 0) << "the sky box alone";
    editor.findChild<QPushButton*>("addEmitter")->click();
    ASSERT_TRUE(WaitFor([&] { return editor.EmitterForm()->isVisible(); }));
    EXPECT_TRUE(WaitFor([&] { return ParticlePixels(editor.PreviewWidget()->grabFramebuffer()) > 0; }, 3000))
        << "the new emitter's particles are drawn without 确认修改";
    EXPECT_TRUE(editor.StatusLine()->isHidden());
    EXPECT_TRUE(editor.EmitterForm()->DrawGapsLabel()->isHidden());
    EXPECT_FALSE(log.HasError()) << log.Dump();
    editor.EmitterForm()->hide();
    editor.close();
}

// Import and Export start in the folder the user last imported from or exported to, also in
// an editor opened later; the first time, in the working folder.
TEST_F(EditorGuiTest, ImportAndExportStartWhereTheUserLastWas) {
    const fs::path a = mDir / "scenes" / "a", b = mDir / "scenes" / "b";
    fs::create_directories(a);
    fs::create_directories(b);
    std::string start;
    {
        ParticleSystemsEditorDlg editor;
        editor.show();
        ASSERT_TRUE(WaitFor([&] { return editor.PreviewWidget()->isPreviewCreated() && editor.EntryList()->count() == 1; }));
        editor.findChild<QPushButton*>("addEmitter")->click();
        ASSERT_TRUE(WaitFor([&] { return editor.EmitterForm()->isVisible(); }));
        editor.EmitterForm()->hide();
        Orvix::Test::AnswerNextFileDialog((a / "scene.plist").string(), 500, &start);
        Orvix::Test::AnswerNextMessageBox(QMessageBox::Ok);  // where it was written
        editor.findChild<QPushButton*>("export")->click();
        ASSERT_TRUE(fs::exists(a / "scene.plist"));
        EXPECT_EQ(fs::path(start), mDir) << "the first time: the working folder";
        fs::copy_file(a / "scene.plist", b / "scene.plist");
        start.clear();
        Orvix::Test::AnswerNextFileDialog((b / "scene.plist").string(), 500, &start);
        editor.findChild<QPushButton*>("import")->click();
        EXPECT_EQ(fs::path(start), a) << "where the scene was exported";
        editor.close();
    }
    ParticleSystemsEditorDlg editor;
    editor.show();
    ASSERT_TRUE(WaitFor([&] { return editor.PreviewWidget()->isPreviewCreated(); }));
    start.clear();
    Orvix::Test::AnswerNextFileDialog((b / "again.plist").string(), 500, &start);
    Orvix::Test::AnswerNextMessageBox(QMessageBox::Ok);
    editor.findChild<QPushButton*>("export")->click();
    EXPECT_EQ(fs::path(start), b) << "where the scene was imported from";
    editor.close();
}

// "刷新配置" drops the emitters only when the user says so; once they are exported it asks nothing.
TEST_F(EditorGuiTest, RefreshAsksBeforeDroppingEmitters) {
    ParticleSystemsEditorDlg editor;
    editor.show();
    ASSERT_TRUE(WaitFor([&] { return editor.PreviewWidget()->isPreviewCreated() && editor.EntryList()->count() == 1; }));
    editor.findChild<QPushButton*>("addEmitter")->click();
    ASSERT_TRUE(WaitFor([&] { return editor.EmitterForm()->isVisible(); }));
    editor.EmitterForm()->hide();  // no form open: the refresh would go ahead at once
    QPushButton* refresh = editor.findChild<QPushButton*>("refresh");
    QString asked;
    Orvix::Test::AnswerNextMessageBox(QMessageBox::No, &asked);
    refresh->click();
    EXPECT_EQ(asked.toStdString(), "刷新配置会删除场景中的 1 个发射器（上次导出或导入后有修改）。删除吗？");
    EXPECT_EQ(editor.EntryList()->count(), 2) << "No keeps the emitter";
    EXPECT_EQ(editor.Controller().Emitters().size(), 1u);
    asked.clear();
    Orvix::Test::AnswerNextMessageBox(QMessageBox::Yes, &asked);
    refresh->click();
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_EQ(editor.EntryList()->count(), 1);
    EXPECT_TRUE(editor.Controller().Emitters().empty());

    // Exported, the emitters go without a question.
    editor.findChild<QPushButton*>("addEmitter")->click();
    ASSERT_TRUE(WaitFor([&] { return editor.EmitterForm()->isVisible(); }));
    editor.EmitterForm()->hide();
    Orvix::Test::AnswerNextFileDialog((mDir / "exported.plist").string());
    Orvix::Test::AnswerNextMessageBox(QMessageBox::Ok);  // where it was written
    editor.findChild<QPushButton*>("export")->click();
    ASSERT_TRUE(fs::exists(mDir / "exported.plist"));
    refresh->click();
    EXPECT_EQ(editor.EntryList()->count(), 1);
    editor.close();
}

// The editor builds its parts with the preview's context current even when the call comes
// while another context, or none, is current (a message box or file dialog in between); what
// keeps the preview from drawing goes on the red line under it, naming the file.
TEST_F(EditorGuiTest, PartsAreBuiltOnThePreviewsContextAndFailuresShowInTheRedLine) {
    Orvix::Test::LogCapture log;
    ParticleSystemsEditorDlg editor;
    editor.show();
    ASSERT_TRUE(WaitFor([&] { return editor.PreviewWidget()->isPreviewCreated() && editor.EntryList()->count() == 1; }));
    EXPECT_TRUE(editor.StatusLine()->isHidden());
    // Another widget's context current, then none.
    QOpenGLWidget other;
    other.resize(64, 64);
    other.show();
    ASSERT_TRUE(WaitFor([&] { return other.context() != nullptr; }));
    other.makeCurrent();
    editor.Controller().OnAddEmitter();
    other.doneCurrent();
    editor.Controller().OnListSelChange(1);
    editor.Controller().OnListSelChange(1);
    editor.Controller().RebuildScene();
    EXPECT_FALSE(log.HasError()) << log.Dump();
    EXPECT_TRUE(WaitFor([&] { return ParticlePixels(editor.PreviewWidget()->grabFramebuffer()) > 0; }, 3000));
    EXPECT_TRUE(editor.StatusLine()->isHidden()) << editor.StatusLine()->text().toStdString();
    editor.EmitterForm()->hide();

    // A scene whose sky box lost a face, imported through the button: the red line says which.
    SceneExport scene;
    SkyBoxSettings sky = DefaultSkyBox();
    scene.skyBoxes.push_back(sky);
    fs::create_directories(mDir / "scene");
    SceneExportReport report;
    ASSERT_TRUE(ExportSceneConfig((mDir / "scene" / "scene.plist").string(), scene, &report)) << report.error;
    std::string lost;
    for (const auto& entry : fs::recursive_directory_iterator(mDir / "scene"))
        if (entry.path().filename() == "top.jpg") lost = entry.path().string();
    ASSERT_FALSE(lost.empty());
    fs::remove(lost);
    Orvix::Test::AnswerNextFileDialog(report.file);
    Orvix::Test::AnswerNextMessageBox(QMessageBox::Yes);  // the changed emitter may go
    editor.findChild<QPushButton*>("import")->click();
    ASSERT_TRUE(WaitFor([&] { return editor.StatusLine()->isVisible(); }));
    EXPECT_NE(editor.StatusLine()->text().indexOf(QString::fromStdString(lost)), -1)
        << editor.StatusLine()->text().toStdString();
    EXPECT_TRUE(editor.StatusLine()->styleSheet().contains("rgb(200, 0, 0)"));
    editor.close();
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
// 560 form; the dialogs are 560 high with their preview 10 pixels in from the top and the
// panel of buttons and entries right of the preview, 10 pixels from the dialog's right edge.
TEST(EditorFormPlacement, BesideTheDialogElseCoveringThePreviewRatherThanThePanel) {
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
        // Neither side has room: the screen's right edge would cover the panel (columns 1020
        // to 1289), the left edge covers 130 columns of the preview only.
        {"centred", {300, 220, 1000, 560}, 10, 700, {0, 220}},
        // The right edge covers the panel and the preview, the left edge 440 columns of the
        // preview only; a dialog low on the screen lifts the form onto it.
        {"wide preview", {-100, 700, 1800, 560}, 10, 1500, {0, 440}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect preview(c.dialog.left() + c.previewLeft, c.dialog.top() + 10, c.previewWidth, 540);
        const QRect panel(QPoint(preview.right() + 11, c.dialog.top() + 10),
                          QPoint(c.dialog.right() - 10, c.dialog.bottom() - 10));
        const QPoint at = ParticleSystemsEditorDlg::FormPosition(c.dialog, preview, panel, form, screen);
        EXPECT_EQ(at, c.expected) << at.x() << ", " << at.y();
        EXPECT_TRUE(screen.contains(QRect(at, form)));
        EXPECT_FALSE(QRect(at, form).intersects(panel)) << "the panel stays in sight";
    }
}

// How far the dialog moves so that a 440-wide form fits beside it on a 1600-wide screen.
TEST(EditorFormPlacement, TheDialogMovesOverToMakeRoom) {
    const QRect screen(0, 0, 1600, 1000);
    const QSize form(440, 560);
    struct Case {
        const char* name;
        QRect dialog;
        int shift;
    };
    const Case cases[] = {
        {"room on the right", {0, 100, 1000, 560}, 0},
        {"room on the left", {500, 100, 1000, 560}, 0},
        // 300 free on each side, 448 needed: moving left by 148 frees the right.
        {"centred", {300, 220, 1000, 560}, -148},
        // 350 free on the left, 250 on the right: moving right by 98 is shorter.
        {"nearer the right edge", {350, 220, 1000, 560}, 98},
        // 1200 + 448 do not fit into 1600: the dialog stays.
        {"too wide for both", {200, 100, 1200, 560}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int shift = ParticleSystemsEditorDlg::RoomShift(c.dialog, form, screen);
        EXPECT_EQ(shift, c.shift);
        const QRect moved = c.dialog.translated(shift, 0);
        EXPECT_TRUE(screen.contains(moved) || shift == 0);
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
    EXPECT_FALSE(form->frameGeometry().intersects(editor.PanelRect())) << "and the panel";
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

// What the screen shows of the preview (not a fresh paint, as grabbing the widget would be).
QImage PreviewOnScreen(ParticleSystemsEditorDlg& editor) {
    QWidget* preview = editor.PreviewWidget();
    const QPoint at = preview->mapToGlobal(QPoint(0, 0));
    return editor.screen()->grabWindow(0, at.x(), at.y(), preview->width(), preview->height()).toImage();
}

// The screen's picture of the preview changes within a few timer frames.
bool MovesOnScreen(ParticleSystemsEditorDlg& editor) {
    const QImage first = PreviewOnScreen(editor);
    return WaitFor([&] { return PreviewOnScreen(editor) != first; });
}

// A tool opened again (Escape, then the particle editor or the sky-box editor of the chooser,
// which shows the same dialog again) shows its scene running: the emitters drawn and moving.
TEST_F(EditorGuiTest, TheEditorOpenedAgainShowsThePreviewRunning) {
    ParticleSystemsEditorDlg editor;
    editor.move(0, 0);
    editor.show();
    ASSERT_TRUE(WaitFor([&] { return editor.PreviewWidget()->isPreviewCreated() && editor.EntryList()->count() == 1; }));
    editor.findChild<QPushButton*>("addEmitter")->click();
    ParticleEmitterEditorDlg* form = editor.EmitterForm();
    ASSERT_TRUE(WaitFor([&] { return form->isVisible(); }));
    ParticleEmitterInfo flakes = form->Controller().Loaded().info;
    flakes.VelocityVariance = {{300.0f, 300.0f, 300.0f}};
    flakes.Path = (mDir / "sprite.png").string();
    form->Controller().SetEmitterInfo(flakes);
    form->Button(EmitterFormController::kIdConfirm)->click();
    form->hide();
    ASSERT_TRUE(MovesOnScreen(editor)) << "the preview runs before it is closed";

    struct Reopen {
        const char* name;
        bool skyBoxEditor;
    };
    for (const Reopen& reopen : {Reopen{"particle editor", false}, Reopen{"sky-box editor", true}}) {
        SCOPED_TRACE(reopen.name);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&editor, &escape);
        ASSERT_TRUE(WaitFor([&] { return !editor.isVisible(); }));
        Pump(1500);  // the chooser's time
        if (reopen.skyBoxEditor) editor.OpenSkyBoxFormWhenShown();
        editor.show();
        ASSERT_TRUE(WaitFor([&] { return editor.isVisible(); }));
        if (reopen.skyBoxEditor) {
            ASSERT_TRUE(WaitFor([&] { return editor.SkyBoxEditor()->isVisible(); }));
        }
        Pump(300);
        EXPECT_GT(NonSkyPixels(PreviewOnScreen(editor)), 0) << "the emitter draws";
        EXPECT_TRUE(MovesOnScreen(editor)) << "and moves";
        editor.SkyBoxEditor()->hide();
    }
    editor.close();
}

// Edits typed into a form are never dropped without a question: its close box and Escape ask
// (apply, discard, cancel), a declined import keeps the form and its text, Escape in the
// editor closes its forms with it (asking the same).
TEST_F(EditorGuiTest, EditsInAFormAreNeverDroppedWithoutAQuestion) {
    ParticleSystemsEditorDlg editor;
    editor.move(0, 0);
    editor.show();
    ASSERT_TRUE(WaitFor([&] { return editor.PreviewWidget()->isPreviewCreated() && editor.EntryList()->count() == 1; }));
    editor.findChild<QPushButton*>("addEmitter")->click();
    ParticleEmitterEditorDlg* form = editor.EmitterForm();
    ASSERT_TRUE(WaitFor([&] { return form->isVisible(); }));
    QLineEdit* title = form->Edit(EmitterFormController::kIdTitle);
    form->Button(1284)->click();  // the title's row unlocked
    title->selectAll();
    Type(title, "snow");
    ASSERT_EQ(title->text().toStdString(), "snow");

    const auto escape = [](QWidget* window) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(window, &key);
    };
    QString asked;
    // Escape in the form, then its close box: Cancel keeps it open with the text.
    Orvix::Test::AnswerNextMessageBox(QMessageBox::Cancel, &asked);
    escape(form);
    EXPECT_EQ(asked.toStdString(), "发射器“粒子发射器”的表单中有未确认的修改。确认修改、放弃修改，还是取消？");
    EXPECT_TRUE(form->isVisible());
    asked.clear();
    Orvix::Test::AnswerNextMessageBox(QMessageBox::Cancel, &asked);
    form->close();
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(title->text().toStdString(), "snow");

    // A declined import keeps the form and what is typed in it.
    SceneExport scene;
    scene.skyBoxes.push_back(DefaultSkyBox());
    fs::create_directories(mDir / "scene");
    SceneExportReport report;
    ASSERT_TRUE(ExportSceneConfig((mDir / "scene" / "scene.plist").string(), scene, &report)) << report.error;
    Orvix::Test::AnswerNextFileDialog(report.file);
    asked.clear();
    Orvix::Test::AnswerNextMessageBox(QMessageBox::No, &asked);
    editor.findChild<QPushButton*>("import")->click();
    EXPECT_NE(asked.indexOf(QString::fromUtf8("表单中未确认的修改")), -1) << asked.toStdString();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(title->text().toStdString(), "snow");
    EXPECT_EQ(editor.EntryList()->count(), 2);

    // Escape in the editor: the form asks; Apply applies it and both close.
    asked.clear();
    Orvix::Test::AnswerNextMessageBox(QMessageBox::Apply, &asked);
    escape(&editor);
    EXPECT_FALSE(asked.isEmpty());
    EXPECT_TRUE(WaitFor([&] { return !editor.isVisible(); }));
    EXPECT_FALSE(form->isVisible()) << "the form closes with the editor";
    EXPECT_EQ(editor.EntryList()->item(1)->text().toStdString(), "snow");
    EXPECT_EQ(editor.Controller().Emitters()[0].name, "snow");

    // Opened again, a form without edits closes with the editor without a question; the
    // sky-box form too.
    editor.show();
    ASSERT_TRUE(WaitFor([&] { return editor.isVisible(); }));
    editor.EntryList()->setCurrentRow(0);
    editor.WithContext([&] { editor.Controller().OnListDblClk(0); });
    ASSERT_TRUE(WaitFor([&] { return editor.SkyBoxEditor()->isVisible(); }));
    escape(&editor);
    EXPECT_TRUE(WaitFor([&] { return !editor.isVisible(); }));
    EXPECT_FALSE(editor.SkyBoxEditor()->isVisible());
}

// A row's button says what a click does, in either language as in Chinese: "修改"/"Edit"
// while the box is locked, "锁定"/"Lock" while it can be typed into; the same in both forms.
TEST_F(EditorGuiTest, ARowsButtonSaysWhatAClickDoes) {
    struct Restore {
        ~Restore() { ApplyUiLanguage(UiLanguage::Chinese); }
    } restore;
    struct Case {
        UiLanguage language;
        const char* edit;
        const char* lock;
    };
    for (const Case& c : {Case{UiLanguage::Chinese, "修改", "锁定"}, Case{UiLanguage::English, "Edit", "Lock"}}) {
        SCOPED_TRACE(c.edit);
        ApplyUiLanguage(c.language);
        ParticleEmitterEditorDlg form;
        SkyBoxEditorDlg sky;
        form.show();
        sky.show();
        ASSERT_TRUE(WaitFor([&] { return form.isVisible() && sky.isVisible(); }));
        QPushButton* skyLock = sky.findChild<QPushButton*>("fovYLock");
        ASSERT_NE(skyLock, nullptr);
        for (int round = 0; round < 2; ++round) {
            EXPECT_TRUE(form.Edit(1287)->isReadOnly());
            EXPECT_EQ(form.Button(1288)->text().toStdString(), c.edit);
            EXPECT_TRUE(sky.findChild<QLineEdit*>("fovY")->isReadOnly());
            EXPECT_EQ(skyLock->text().toStdString(), c.edit);
            form.Button(1288)->click();
            skyLock->click();
            EXPECT_FALSE(form.Edit(1287)->isReadOnly());
            EXPECT_EQ(form.Button(1288)->text().toStdString(), c.lock);
            EXPECT_FALSE(sky.findChild<QLineEdit*>("fovY")->isReadOnly());
            EXPECT_EQ(skyLock->text().toStdString(), c.lock);
            form.Button(1288)->click();
            skyLock->click();
        }
        form.hide();
        sky.hide();
    }
}

// Without a GL context for the preview (a window never shown has none) the scene is still
// the editor's: it is carried to an editor made anew, and Export writes it.
TEST_F(EditorGuiTest, WithoutAContextTheSceneIsCarriedAndExported) {
    ParticleSystemsEditorDlg shown;
    shown.show();
    ASSERT_TRUE(WaitFor([&] { return shown.PreviewWidget()->isPreviewCreated() && shown.EntryList()->count() == 1; }));
    for (int i = 0; i < 2; ++i) {
        shown.findChild<QPushButton*>("addEmitter")->click();
        shown.EmitterForm()->hide();
    }
    const ParticleSystemsEditorDlg::SceneState state = shown.State();
    shown.close();

    ParticleSystemsEditorDlg hidden;  // never shown: no context
    ASSERT_FALSE(hidden.PreviewWidget()->isPreviewCreated());
    hidden.Restore(state);
    EXPECT_EQ(hidden.Controller().Emitters().size(), 2u);
    EXPECT_EQ(hidden.EntryList()->count(), 3);
    EXPECT_EQ(hidden.State().editor.emitters.size(), 2u) << "carried on to the next editor";
    const std::string file = (mDir / "nocontext" / "scene.plist").string();
    fs::create_directories(mDir / "nocontext");
    Orvix::Test::AnswerNextFileDialog(file);
    QString told;
    Orvix::Test::AnswerNextMessageBox(QMessageBox::Ok, &told);
    hidden.findChild<QPushButton*>("export")->click();
    ASSERT_TRUE(fs::exists(file)) << told.toStdString();
    ImportedScene scene;
    ASSERT_TRUE(ImportSceneConfig(file, &scene));
    EXPECT_EQ(scene.emitters.size(), 2u);
}

// A dialog in the middle of the screen leaves no room on either side for the emitter form:
// it moves over, and the form covers neither the preview nor the panel.
TEST_F(EditorGuiTest, ADialogInTheMiddleMovesOverForTheForm) {
    ParticleSystemsEditorDlg editor;
    editor.show();
    ASSERT_TRUE(WaitFor([&] { return editor.PreviewWidget()->isPreviewCreated() && editor.EntryList()->count() == 1; }));
    const QRect screen = editor.screen()->availableGeometry();
    const int need = editor.EmitterForm()->width() + ParticleSystemsEditorDlg::kFormGap;
    ASSERT_GE(screen.width(), editor.frameGeometry().width() + need) << "the test screen is 1600 wide";
    ASSERT_LT(screen.width(), editor.frameGeometry().width() + 2 * need) << "no room on either side when centred";
    editor.move(screen.left() + (screen.width() - editor.frameGeometry().width()) / 2, screen.top());
    ASSERT_TRUE(WaitFor([&] { return editor.frameGeometry().right() + need > screen.right(); }));
    editor.findChild<QPushButton*>("addEmitter")->click();
    ParticleEmitterEditorDlg* form = editor.EmitterForm();
    ASSERT_TRUE(WaitFor([&] { return form->isVisible(); }));
    QApplication::processEvents();
    const QRect preview(editor.PreviewWidget()->mapToGlobal(QPoint(0, 0)), editor.PreviewWidget()->size());
    EXPECT_FALSE(form->frameGeometry().intersects(preview));
    EXPECT_FALSE(form->frameGeometry().intersects(editor.PanelRect()));
    EXPECT_TRUE(screen.contains(editor.frameGeometry()));
    EXPECT_TRUE(screen.contains(form->frameGeometry()));
    const QString shot = QString::fromStdString((mDir / "form_beside_the_editor.png").string());
    EXPECT_TRUE(editor.screen()->grabWindow(0).save(shot));
    form->hide();
    editor.close();
}

// Texts that do not fit their label, button or check box, "window: text".
std::vector<std::string> CutTexts(QWidget* window, const char* name) {
    std::vector<std::string> cut;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(window)) continue;
        QString text;
        bool fits = true;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            text = l->text();
            fits = !l->pixmap().isNull() || l->wordWrap() ||
                   l->fontMetrics().horizontalAdvance(text) <= l->contentsRect().width();
        } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
            text = c->text();
            fits = c->sizeHint().width() <= c->width();
        } else if (auto* b = qobject_cast<QPushButton*>(w)) {
            text = b->text();
            fits = b->fontMetrics().horizontalAdvance(text) + 4 <= b->width();
        }
        if (!fits) cut.push_back(std::string(name) + ": " + text.toStdString());
    }
    return cut;
}

// In either language every label, button and check box of the two forms shows its text whole.
TEST_F(EditorGuiTest, EveryTextOfTheFormsShowsWhole) {
    struct Restore {
        ~Restore() { ApplyUiLanguage(UiLanguage::Chinese); }
    } restore;
    for (UiLanguage language : {UiLanguage::Chinese, UiLanguage::English}) {
        SCOPED_TRACE(language == UiLanguage::English ? "English" : "Chinese");
        ApplyUiLanguage(language);
        ParticleEmitterEditorDlg form;
        SkyBoxEditorDlg sky;
        form.show();
        sky.show();
        ASSERT_TRUE(WaitFor([&] { return form.isVisible() && sky.isVisible(); }));
        std::vector<std::string> cut = CutTexts(&form, "emitter form");
        for (const std::string& text : CutTexts(&sky, "sky-box form")) cut.push_back(text);
        std::string all;
        for (const std::string& text : cut) all += "\n  " + text;
        EXPECT_TRUE(cut.empty()) << cut.size() << " texts cut off:" << all;
        const std::string lang = language == UiLanguage::English ? "en" : "zh";
        EXPECT_TRUE(form.grab().save(QString::fromStdString((mDir / ("emitter_form_" + lang + ".png")).string())));
        form.hide();
        sky.hide();
    }
}

}  // namespace
}  // namespace Orvix
