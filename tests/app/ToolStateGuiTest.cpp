// The tools keep the user's work: the particle editor keeps drawing after moving between
// the tools of the chooser, switching the language keeps each tool's state, and the real-time
// dialog's makeup combo names what is loaded.
#include "editor/qt/ParticleSystemsEditorDlg.h"  // GLEW first
#include "live/qt/ShowViewWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QScreen>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/qt/CQuibrelDlg.h"
#include "app/qt/MakeupChose.h"
#include "editor/qt/ParticleEmitterEditorDlg.h"
#include "editor/qt/SkyBoxEditorDlg.h"
#include "parts/scene/Makeup3DScenePart.h"
#include "editor/EditorTypes.h"
#include "editor/SceneConfigFile.h"
#include "engine/StartupGlobals.h"
#include "photo/tool/qt/CindralDlg.h"
#include "shell/qt/UiQt.h"
#include "shell/DataManager.h"
#include "shell/PrivateProfile.h"
#include "support/GuiTestApp.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

namespace fs = std::filesystem;

QApplication* App() { return Test::GuiTestApplication("app_gui_test"); }
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) { return Test::WaitForEvents(done, timeoutMs); }

// Runs act on the next modal window of the given kind once it is shown (act closes it).
template <typename Window>
void OnNext(std::function<void(Window*)> act, int triesLeft = 1000) {
    QTimer::singleShot(20, [act, triesLeft]() {
        auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
        if (window && window->isVisible())
            act(window);
        else if (triesLeft > 0)
            OnNext<Window>(act, triesLeft - 1);
    });
}

using Test::AnswerNextFileDialog;
using Test::ParticlePixels;


// Sets an environment variable for a scope, taking it away after.
struct ScopedEnv {
    ScopedEnv(const char* name, const std::string& value) : name(name) { setenv(name, value.c_str(), 1); }
    ~ScopedEnv() { unsetenv(name); }
    const char* name;
};

const std::string kClip = std::string(OV_SOURCE_ROOT) + "/media/examples/media/cap13_edit2.mp4";

class ToolStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        mWorking.emplace("app_gui");
        mDir = mWorking->Path();
        fs::create_directories(mDir / "BGSkyBox" / "Default");
        DataManager::EnsureIniFile();
        QImage face(64, 64, QImage::Format_RGB32);
        face.fill(QColor(0, 0, 255));
        for (const char* name : {"right", "left", "top", "bottom", "front", "back"})
            ASSERT_TRUE(face.save(QString("BGSkyBox/Default/%1.jpg").arg(name), "JPG", 100));
    }
    void TearDown() override { mWorking.reset(); }
    std::optional<Orvix::Test::TestWorkingDirectory> mWorking;
    fs::path mDir;
};

TEST_F(ToolStateTest, TheEditorDrawsAfterMovingBetweenTools) {
    Orvix::Test::LogCapture log;
    // The real-time dialog plays the clip with a material, as scripts/run --gui starts it.
    const ScopedEnv video("OV_START_VIDEO", kClip);
    const ScopedEnv material("OV_START_MATERIAL", std::string(OV_SOURCE_ROOT) + "/samples/materials/particles/material.plist");
    MakeupChose chooser;
    chooser.show();
    ASSERT_TRUE(WaitFor([&] { return chooser.isVisible(); }));
    for (int round = 0; round < 3; ++round) {
        OnNext<CQuibrelDlg>([](CQuibrelDlg* d) { QTimer::singleShot(1500, d, [d] { d->close(); }); });
        chooser.ToolButton(ChooserTool::Realtime)->click();
        OnNext<ParticleSystemsEditorDlg>([](ParticleSystemsEditorDlg* d) {
            QTimer::singleShot(300, d, [d] { d->SkyBoxEditor()->hide(); d->close(); });
        });
        chooser.ToolButton(ChooserTool::SkyBoxEditor)->click();
        OnNext<ParticleSystemsEditorDlg>([](ParticleSystemsEditorDlg* d) { QTimer::singleShot(300, d, [d] { d->close(); }); });
        chooser.ToolButton(ChooserTool::ParticleEditor)->click();
    }
    int nonSky = -1;
    int imported = -1;
    SceneExport scene;
    scene.skyBoxes.push_back(DefaultSkyBox());
    scene.emitters.push_back({"flakes", NewEmitterInfo({})});
    SceneExportReport report;
    fs::create_directories(mDir / "scene");
    ASSERT_TRUE(ExportSceneConfig((mDir / "scene" / "scene.plist").string(), scene, &report)) << report.error;
    OnNext<ParticleSystemsEditorDlg>([&](ParticleSystemsEditorDlg* d) {
        AnswerNextFileDialog(report.file);
        d->findChild<QPushButton*>("import")->click();
        WaitFor([] { return false; }, 500);
        imported = ParticlePixels(d->PreviewWidget()->grabFramebuffer());
        d->PreviewWidget()->grabFramebuffer().save("imported.png");
        d->findChild<QPushButton*>("addEmitter")->click();
        d->EmitterForm()->Button(EmitterFormController::kIdConfirm)->click();
        WaitFor([] { return false; }, 500);
        nonSky = ParticlePixels(d->PreviewWidget()->grabFramebuffer());
        d->PreviewWidget()->grabFramebuffer().save("after.png");
        d->EmitterForm()->hide();
        d->close();
    });
    chooser.ToolButton(ChooserTool::ParticleEditor)->click();
    EXPECT_GT(nonSky, 0);
    EXPECT_GT(imported, 0);
    EXPECT_FALSE(log.HasError()) << log.Dump();
}

// The designer's round trip: the sample scene imported into the particle editor with an
// emitter added, exported with the defaults (the sky box and the background ticked) and
// opened again in the editor to look at it; then opened with "读配置文件" in the real-time
// dialog over the clip. The editor still holds its pictures of the same files on its own GL
// context: the real-time view draws the flakes from its own, light over the blue sky box as
// the preview drew them, never dark squares.
int DarkPixels(const QImage& shown) {
    int n = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) n += shown.pixelColor(x, y).blue() < 150 ? 1 : 0;
    return n;
}

TEST_F(ToolStateTest, AnExportedSceneDrawsInTheRealtimeDialogAsInThePreview) {
    Orvix::Test::LogCapture log;
    const std::string sample = std::string(OV_SOURCE_ROOT) + "/samples/materials/particles/material.plist";
    const std::string exported = (mDir / "emitter.plist").string();
    MakeupChose chooser;
    chooser.show();
    ASSERT_TRUE(WaitFor([&] { return chooser.isVisible(); }));
    int previewParticles = -1, previewDark = -1;
    OnNext<ParticleSystemsEditorDlg>([&](ParticleSystemsEditorDlg* d) {
        AnswerNextFileDialog(sample);
        d->findChild<QPushButton*>("import")->click();
        d->findChild<QPushButton*>("addEmitter")->click();
        d->EmitterForm()->hide();
        AnswerNextFileDialog(exported);
        Orvix::Test::AnswerNextMessageBox(QMessageBox::Ok);  // where it was written
        d->findChild<QPushButton*>("export")->click();
        AnswerNextFileDialog(exported);
        d->findChild<QPushButton*>("import")->click();
        WaitFor([] { return false; }, 1000);
        const QImage preview = d->PreviewWidget()->grabFramebuffer();
        preview.save("preview.png");
        d->grab().save("editor.png");
        // The picture's middle fifth (its sides show the window's grey).
        previewParticles = ParticlePixels(preview);
        previewDark = DarkPixels(preview.copy(preview.width() * 2 / 5, 0, preview.width() / 5, preview.height()));
        d->close();
    });
    chooser.ToolButton(ChooserTool::ParticleEditor)->click();
    ASSERT_TRUE(fs::exists(exported));
    EXPECT_GT(previewParticles, 0);
    EXPECT_EQ(previewDark, 0);
    QImage live;
    {
        const ScopedEnv video("OV_START_VIDEO", kClip);
        OnNext<CQuibrelDlg>([&](CQuibrelDlg* d) {
            auto* view = qobject_cast<ShowViewWidget*>(d->ViewWidget());
            WaitFor([&] { return view && view->isViewCreated(); });
            AnswerNextFileDialog(exported);
            d->findChild<QPushButton*>("makeupLoadFile")->click();
            WaitFor([] { return false; }, 1500);
            live = view->grabFramebuffer();
            live.save("live.png");
            d->screen()->grabWindow(0).save("live_screen.png");
            d->close();
        });
        chooser.ToolButton(ChooserTool::Realtime)->click();
    }
    ASSERT_FALSE(live.isNull());
    // The view shows the picture fitted, the window's grey above and below it: its rows.
    QImage picture = live;
    int top = 0, bottom = live.height() - 1;
    while (top < bottom && live.pixelColor(live.width() / 2, top).blue() < 200) ++top;
    while (bottom > top && live.pixelColor(live.width() / 2, bottom).blue() < 200) --bottom;
    picture = live.copy(0, top + 2, live.width(), bottom - top - 4);
    EXPECT_GT(ParticlePixels(picture), 0) << "the flakes draw";
    EXPECT_EQ(DarkPixels(picture), 0) << "no dark squares over the sky box";
    EXPECT_FALSE(log.HasError()) << log.Dump();
}

// Quitting the program (the chooser's close box or Escape) with a particle scene changed
// since its last export or import asks first; No keeps the program running.
TEST_F(ToolStateTest, QuittingWithAChangedParticleSceneAsks) {
    MakeupChose chooser;
    chooser.show();
    ASSERT_TRUE(WaitFor([&] { return chooser.isVisible(); }));
    chooser.reject();
    EXPECT_FALSE(chooser.isVisible()) << "nothing changed: no question";
    chooser.show();
    ASSERT_TRUE(WaitFor([&] { return chooser.isVisible(); }));
    OnNext<ParticleSystemsEditorDlg>([](ParticleSystemsEditorDlg* d) {
        d->findChild<QPushButton*>("addEmitter")->click();
        d->EmitterForm()->hide();
        d->close();
    });
    chooser.ToolButton(ChooserTool::ParticleEditor)->click();
    QString asked;
    Orvix::Test::AnswerNextMessageBox(QMessageBox::No, &asked);
    chooser.reject();
    EXPECT_EQ(asked.toStdString(), "粒子编辑器的场景上次导出或导入后有修改（1 个发射器），退出后会丢失。退出吗？");
    EXPECT_TRUE(chooser.isVisible());
    Orvix::Test::AnswerNextMessageBox(QMessageBox::Yes);
    chooser.reject();
    EXPECT_FALSE(chooser.isVisible());
}

// Switching the language in the chooser keeps what the user left in the tools: the editor's
// scene (its emitters drawn, their entries, checks and the preview's resolution) and the
// real-time dialog's clip and effect; the windows then speak the new language.
TEST_F(ToolStateTest, SwitchingTheLanguageKeepsEachToolsWork) {
    Orvix::Test::LogCapture log;
    struct Restore {
        ~Restore() { ApplyUiLanguage(UiLanguage::Chinese); }
    } restore;
    const std::string sticker = std::string(OV_SOURCE_ROOT) + "/samples/materials/face_sticker/material.plist";
    MakeupChose chooser;
    chooser.show();
    ASSERT_TRUE(WaitFor([&] { return chooser.isVisible(); }));
    {
        // The real-time dialog with the clip and the sunglasses (only this first start asks for them).
        const ScopedEnv video("OV_START_VIDEO", kClip);
        const ScopedEnv material("OV_START_MATERIAL", sticker);
        OnNext<CQuibrelDlg>([&](CQuibrelDlg* d) {
            ASSERT_TRUE(WaitFor([&] { return d->Controller().CurrentConfig(ConfigLayer::Makeup) == sticker; }));
            d->close();
        });
        chooser.ToolButton(ChooserTool::Realtime)->click();
    }
    // Two emitters in the editor, the second unticked, the preview at 1280x720.
    OnNext<ParticleSystemsEditorDlg>([&](ParticleSystemsEditorDlg* d) {
        for (int i = 0; i < 2; ++i) {
            d->findChild<QPushButton*>("addEmitter")->click();
            d->EmitterForm()->hide();
        }
        d->EntryList()->setCurrentRow(2);
        d->WithContext([d] { d->Controller().OnListSelChange(2); });
        d->findChild<QComboBox*>("resolution")->setCurrentIndex(4);
        d->WithContext([d] { d->Controller().OnResolutionChange(4); });
        d->close();
    });
    chooser.ToolButton(ChooserTool::ParticleEditor)->click();
    const ParticleSystemsEditorDlg* oldEditor = chooser.ParticleEditor();

    chooser.findChild<QCheckBox*>("english")->click();
    ASSERT_TRUE(UiEnglish());

    std::string title, config, source;
    size_t parts = 0;
    OnNext<CQuibrelDlg>([&](CQuibrelDlg* d) {
        WaitFor([&] { return d->Controller().CurrentConfig(ConfigLayer::Makeup) == sticker; });
        title = d->windowTitle().toStdString();
        config = d->Controller().CurrentConfig(ConfigLayer::Makeup);
        source = d->Controller().Session().video;
        if (auto* view = qobject_cast<ShowViewWidget*>(d->ViewWidget())) parts = view->LayerParts(ConfigKind::Makeup).size();
        d->grab().save("realtime_en.png");
        d->close();
    });
    chooser.ToolButton(ChooserTool::Realtime)->click();
    EXPECT_EQ(title, "Solvane real-time effects 1.0");
    EXPECT_EQ(config, sticker) << log.Dump();
    EXPECT_EQ(source, kClip);
    EXPECT_EQ(parts, 1u);

    std::vector<std::string> names;
    std::vector<bool> checks;
    int particles = -1;
    size_t emitters = 0;
    std::string resolution;
    OnNext<ParticleSystemsEditorDlg>([&](ParticleSystemsEditorDlg* d) {
        title = d->windowTitle().toStdString();
        WaitFor([&] { return d->EntryList()->count() == 3; });
        for (int i = 0; i < d->EntryList()->count(); ++i) {
            names.push_back(d->EntryList()->item(i)->text().toStdString());
            checks.push_back(d->EntryList()->item(i)->checkState() == Qt::Checked);
        }
        const int scene = d->Controller().ScenePartIndex();
        if (scene >= 0)
            emitters = static_cast<Makeup3DScenePart*>(d->Controller().PreviewParts()[static_cast<size_t>(scene)].get())->EmitterCount();
        resolution = d->findChild<QComboBox*>("resolution")->currentText().toStdString();
        WaitFor([&] { return ParticlePixels(d->PreviewWidget()->grabFramebuffer()) > 0; }, 3000);
        particles = ParticlePixels(d->PreviewWidget()->grabFramebuffer());
        d->grab().save("editor_en.png");
        d->close();
    });
    chooser.ToolButton(ChooserTool::ParticleEditor)->click();
    EXPECT_NE(chooser.ParticleEditor(), oldEditor) << "made again in English";
    EXPECT_EQ(title, "Particle editor");
    EXPECT_EQ(names, (std::vector<std::string>{"Sky box", "Particle emitter", "Particle emitter"}));
    EXPECT_EQ(checks, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(emitters, 2u);
    EXPECT_EQ(resolution, "1280x720");
    EXPECT_GT(particles, 0) << "the emitters draw";
    chooser.findChild<QCheckBox*>("english")->click();
}

// The still-image tool is made again after the language switch: the makeup list loaded with
// "Json载入" before it is there again, its looks named in the new language.
TEST_F(ToolStateTest, SwitchingTheLanguageKeepsThePhotoToolsList) {
    Orvix::Test::LogCapture log;
    struct Restore {
        ~Restore() { ApplyUiLanguage(UiLanguage::Chinese); }
    } restore;
    const std::string list = std::string(OV_SOURCE_ROOT) + "/samples/MakeUpMaterial/MakingUpPlist/makeup.json";
    MakeupChose chooser;
    chooser.show();
    ASSERT_TRUE(WaitFor([&] { return chooser.isVisible(); }));
    auto looksOf = [](CindralDlg* d) {
        std::vector<std::string> names;
        auto* combo = d->findChild<QComboBox*>("lookCombo");
        for (int i = 0; i < combo->count(); ++i) names.push_back(combo->itemText(i).toStdString());
        return names;
    };
    std::vector<std::string> before, after;
    OnNext<CindralDlg>([&](CindralDlg* d) {
        d->LoadJsonFile(QString::fromStdString(list));
        before = looksOf(d);
        for (QMessageBox* box : d->findChildren<QMessageBox*>("cindralMessage")) box->close();
        d->close();
    });
    chooser.ToolButton(ChooserTool::StillImage)->click();
    const CindralDlg* chinese = chooser.StillImageDialog();
    EXPECT_EQ(before, (std::vector<std::string>{"无", "00001_清新", "00002_晚宴", "00003_秋日"})) << log.Dump();

    chooser.findChild<QCheckBox*>("english")->click();
    ASSERT_TRUE(UiEnglish());
    int messages = -1;
    OnNext<CindralDlg>([&](CindralDlg* d) {
        after = looksOf(d);
        messages = static_cast<int>(d->findChildren<QMessageBox*>("cindralMessage").size());
        d->close();
    });
    chooser.ToolButton(ChooserTool::StillImage)->click();
    EXPECT_NE(chooser.StillImageDialog(), chinese) << "made again in English";
    EXPECT_EQ(after, (std::vector<std::string>{"None", "00001_Fresh", "00002_Evening", "00003_Autumn"})) << log.Dump();
    EXPECT_EQ(messages, 0);
    chooser.findChild<QCheckBox*>("english")->click();
}

// A material loaded with "读配置文件" from outside the listed folders is named by the makeup
// combo, and choosing "None" then takes it off the view.
TEST_F(ToolStateTest, TheMakeupComboNamesALoadedFileAndNoneRemovesIt) {
    Orvix::Test::LogCapture log;
    PrivateProfile::WriteString(StartupGlobals::kDataManagerIniFile, StartupGlobals::kMakeupSection,
                                "ConfigurationDirectory0", std::string(OV_SOURCE_ROOT) + "/samples/materials");
    fs::create_directories(mDir / "mine" / "sunglasses");
    fs::copy(fs::path(OV_SOURCE_ROOT) / "samples/materials/face_sticker", mDir / "mine" / "sunglasses",
             fs::copy_options::recursive);
    const std::string mine = (mDir / "mine" / "sunglasses" / "material.plist").string();
    CQuibrelDlg dialog(nullptr, QString::fromStdString("solvane-test-state-" + std::to_string(QCoreApplication::applicationPid())));
    dialog.show();
    auto* view = qobject_cast<ShowViewWidget*>(dialog.ViewWidget());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitFor([&] { return view->isViewCreated(); }));
    auto* combo = dialog.findChild<QComboBox*>("makeupCombo");
    ASSERT_NE(combo, nullptr);
    // A listed sample first: the combo names it.
    const int sample = combo->findText("materials/lipstick/material.plist");
    ASSERT_GT(sample, 0);
    combo->setCurrentIndex(sample);
    ASSERT_EQ(view->LayerParts(ConfigKind::Makeup).size(), 1u);

    AnswerNextFileDialog(mine);
    dialog.findChild<QPushButton*>("makeupLoadFile")->click();
    ASSERT_EQ(dialog.Controller().CurrentConfig(ConfigLayer::Makeup), mine) << log.Dump();
    EXPECT_EQ(combo->currentText().toStdString(), "mine/sunglasses/material.plist");
    EXPECT_EQ(combo->count(), static_cast<int>(dialog.Controller().ConfigPaths(ConfigLayer::Makeup).size()));
    ASSERT_EQ(view->LayerParts(ConfigKind::Makeup).size(), 1u);

    // "None" chosen from the keyboard, as a user does.
    combo->setFocus();
    QKeyEvent home(QEvent::KeyPress, Qt::Key_Home, Qt::NoModifier);
    QApplication::sendEvent(combo, &home);
    EXPECT_EQ(combo->currentText().toStdString(), "无");
    EXPECT_EQ(dialog.Controller().CurrentConfig(ConfigLayer::Makeup), "Empty");
    EXPECT_TRUE(view->LayerParts(ConfigKind::Makeup).empty());
    dialog.reject();
}

}  // namespace
}  // namespace Orvix
