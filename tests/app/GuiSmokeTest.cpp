// Smoke tests of the windows on Qt's offscreen platform: they open, show what the settings
// point at and answer the local socket.
#include "live/qt/ShowViewWidget.h"  // GLEW first

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocalSocket>
#include <QMessageBox>
#include <QMimeData>
#include <QDropEvent>
#include <QUrl>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/controllers/ChooserController.h"
#include "parts/PartKinds.h"
#include "app/qt/CQuibrelDlg.h"
#include "app/qt/ConfigPathServer.h"
#include "app/qt/MakeupChose.h"
#include "app/qt/ApplicationSetup.h"
#include "app/qt/WheelGuard.h"
#include "editor/qt/ParticleEmitterEditorDlg.h"
#include "editor/qt/ParticleSystemsEditorDlg.h"
#include "photo/tool/qt/CindralDlg.h"
#include "live/CShowView.h"
#include "media/CVideoDecoder.h"
#include "media/FrameRecorder.h"
#include "engine/StartupGlobals.h"
#include "shell/DataManager.h"
#include "shell/PrivateProfile.h"
#include "FileBytes.h"
#include "support/GuiTestApp.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

namespace fs = std::filesystem;
using Test::FileBytes;

QApplication* App() { return Test::GuiTestApplication("app_gui_test"); }

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) { return Test::WaitForEvents(done, timeoutMs); }

// Hands the next modal window to act (which closes it) once it is shown; polls so a slow
// start (GL view creation under the sanitizers) does not matter. Gives up after 10 s.
void OnNextModal(std::function<void(QWidget*)> act, int triesLeft = 500) {
    QTimer::singleShot(20, [act, triesLeft]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            act(modal);
        } else if (triesLeft > 0) {
            OnNextModal(act, triesLeft - 1);
        }
    });
}

std::vector<std::string> ComboTexts(const QComboBox* combo) {
    std::vector<std::string> texts;
    for (int i = 0; i < combo->count(); ++i) texts.push_back(combo->itemText(i).toStdString());
    return texts;
}

using Test::AnswerNextFileDialog;

// Drops a file on a widget as the file manager does.
void DropFile(QWidget* target, const std::string& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// A small clip of flat grey frames; false when it cannot be written.
bool WriteClip(const std::string& path, int frames) {
    const int w = 160, h = 120;
    FrameRecorder recorder;
    if (recorder.OpenOutput(path.c_str(), w, h) != 0 || recorder.OpenVideoEncoder(w, h) != 0 ||
        recorder.WriteHeader() != 0)
        return false;
    std::vector<uint8_t> frame(static_cast<size_t>(w * h * 4), 128);
    for (int k = 0; k < frames; ++k)
        if (recorder.RecordFrame(frame.data(), w, h, k * 0.04) != 1) return false;
    const bool ok = recorder.Finish() == 1;
    recorder.Release();
    return ok;
}

int DecodedFrames(const std::string& path) {
    CVideoDecoder decoder;
    if (decoder.Open(path.c_str()) != 0) return -1;
    int n = 0;
    while (decoder.ReadFrame() != nullptr) ++n;
    decoder.Close();
    return n;
}

// Turns the wheel by one notch down over the middle of a widget, as the window system does.
void WheelDown(QWidget* target) {
    const QPointF at(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

// A working directory of its own whose settings file lists the sample materials.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        mWorking.emplace("app_gui");
        mDir = mWorking->Path();
        DataManager::EnsureIniFile();
        PrivateProfile::WriteString(StartupGlobals::kDataManagerIniFile, StartupGlobals::kMakeupSection, "ConfigurationDirectory0",
                                    std::string(OV_SOURCE_ROOT) + "/samples/materials");
        PrivateProfile::WriteString(StartupGlobals::kDataManagerIniFile, StartupGlobals::kFilterSection, "ConfigurationDirectory0",
                                    std::string(OV_SOURCE_ROOT) + "/samples/materials/colour_filter/");
    }
    void TearDown() override { mWorking.reset(); }
    // The dialog's view once its GL view is created, or null.
    static ShowViewWidget* CreatedView(CQuibrelDlg& dialog) {
        auto* view = qobject_cast<ShowViewWidget*>(dialog.ViewWidget());
        return view && WaitFor([&]() { return view->isViewCreated(); }) ? view : nullptr;
    }
    QString ServerName() const {
        return QString::fromStdString("solvane-test-" + std::to_string(QCoreApplication::applicationPid()) + "-" +
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    std::optional<Orvix::Test::TestWorkingDirectory> mWorking;
    fs::path mDir;
};

TEST_F(GuiTest, ChooserListsFourToolsAndSwitchesLanguage) {
    MakeupChose chooser;
    chooser.show();
    ASSERT_TRUE(WaitFor([&]() { return chooser.isVisible(); }));
    const std::vector<std::string> chinese{"实时特效", "照片美妆", "粒子编辑器", "天空盒编辑器"};
    const std::vector<std::string> english{"Real-time effects", "Photo makeup", "Particle editor", "Sky-box editor"};
    std::vector<std::string> captions;
    for (ChooserTool tool : ChooserController::Tools()) {
        ASSERT_NE(chooser.ToolButton(tool), nullptr);
        EXPECT_TRUE(chooser.ToolButton(tool)->isVisible());
        captions.push_back(chooser.ToolButton(tool)->text().toStdString());
    }
    EXPECT_EQ(captions, chinese);
    chooser.findChild<QCheckBox*>("english")->click();
    EXPECT_TRUE(g_bEnglish);
    captions.clear();
    for (ChooserTool tool : ChooserController::Tools()) captions.push_back(chooser.ToolButton(tool)->text().toStdString());
    EXPECT_EQ(captions, english);
    chooser.findChild<QCheckBox*>("english")->click();
    EXPECT_FALSE(g_bEnglish);
}

TEST_F(GuiTest, TheStillImageToolOpensFromTheChooserInItsLanguage) {
    MakeupChose chooser;
    chooser.show();
    ASSERT_TRUE(WaitFor([&]() { return chooser.isVisible(); }));
    chooser.findChild<QCheckBox*>("english")->click();
    bool chooserHidden = false;
    std::string openCaption;
    OnNextModal([&](QWidget* modal) {
        chooserHidden = !chooser.isVisible();
        auto* dialog = qobject_cast<CindralDlg*>(modal);
        if (dialog) {
            openCaption = dialog->findChild<QPushButton*>("openPicture")->text().toStdString();
            const fs::path shot = fs::path(OV_TEST_OUTPUT_DIR) / "app_gui" / "still_image_dialog.png";
            dialog->grab().save(QString::fromStdString(shot.string()));
        }
        modal->close();
    });
    chooser.ToolButton(ChooserTool::StillImage)->click();
    EXPECT_TRUE(chooserHidden);
    EXPECT_EQ(openCaption, "Open Picture");
    EXPECT_NE(chooser.StillImageDialog(), nullptr);
    EXPECT_TRUE(chooser.isVisible());
    chooser.findChild<QCheckBox*>("english")->click();
}

TEST_F(GuiTest, TheParticleEditorOpensFromTheChooser) {
    MakeupChose chooser;
    chooser.show();
    ASSERT_TRUE(WaitFor([&]() { return chooser.isVisible(); }));
    bool opened = false;
    OnNextModal([&](QWidget* modal) {
        opened = qobject_cast<ParticleSystemsEditorDlg*>(modal) != nullptr;
        modal->close();
    });
    chooser.ToolButton(ChooserTool::ParticleEditor)->click();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(chooser.isVisible());
}

TEST_F(GuiTest, TheRealtimeToolReturnsToTheChooserAndIsReused) {
    Orvix::Test::LogCapture log;
    MakeupChose chooser;
    chooser.show();
    ASSERT_TRUE(WaitFor([&]() { return chooser.isVisible(); }));
    std::vector<CQuibrelDlg*> opened;
    for (int i = 0; i < 2; ++i) {
        OnNextModal([&](QWidget* modal) {
            opened.push_back(qobject_cast<CQuibrelDlg*>(modal));
            modal->close();
        });
        chooser.ToolButton(ChooserTool::Realtime)->click();
        EXPECT_TRUE(chooser.isVisible());
    }
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_NE(opened[0], nullptr);
    EXPECT_EQ(opened[0], opened[1]);
    EXPECT_EQ(opened[0], chooser.RealtimeDialog());
}

// Closing a tool's window or pressing Escape in it returns to the chooser, which keeps
// running until it is closed itself.
TEST_F(GuiTest, ClosingOrEscapingAToolReturnsToTheChooser) {
    Orvix::Test::LogCapture log;
    SetUpApplication(App());
    struct Case {
        ChooserTool tool;
        bool escape;
    };
    const Case cases[] = {
        {ChooserTool::ParticleEditor, false},
        {ChooserTool::ParticleEditor, true},
        {ChooserTool::StillImage, true},
        {ChooserTool::Realtime, false},
        {ChooserTool::Realtime, true},
    };
    // The start path the program takes: each tool is left from a turn of the chooser's own
    // event loop, so a loop that ended while a tool ran would end the run here.
    std::vector<bool> shownAfter;
    bool closedByTest = false;
    std::function<void(size_t)> runCase = [&](size_t index) {
        MakeupChose* chooser = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = dynamic_cast<MakeupChose*>(widget)) chooser = found;
        if (!chooser) return;
        if (index == std::size(cases)) {
            closedByTest = true;
            chooser->reject();
            return;
        }
        const Case& c = cases[index];
        OnNextModal([&c](QWidget* modal) {
            if (c.escape) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(modal, &escape);
            } else {
                modal->close();
            }
        });
        chooser->ToolButton(c.tool)->click();
        QTimer::singleShot(300, [&, index]() {
            MakeupChose* again = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* found = dynamic_cast<MakeupChose*>(widget)) again = found;
            shownAfter.push_back(again && again->isVisible());
            runCase(index + 1);
        });
    };
    QTimer::singleShot(0, [&]() { runCase(0); });
    RunStartDialog(StartDialog::Chooser);
    EXPECT_TRUE(closedByTest) << "the program ended with a tool";
    ASSERT_EQ(shownAfter.size(), std::size(cases));
    for (size_t i = 0; i < shownAfter.size(); ++i) EXPECT_TRUE(shownAfter[i]) << "case " << i;
}

// The real-time dialog started with "--solvane": its close box ends the program, Escape in
// it returns to the chooser.
TEST_F(GuiTest, EscapeInTheDirectlyStartedRealtimeDialogOpensTheChooser) {
    Orvix::Test::LogCapture log;
    SetUpApplication(App());
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "escape" : "close box");
        std::vector<std::string> seen;
        const std::function<void(QWidget*)> act = [&](QWidget* modal) {
            if (qobject_cast<CQuibrelDlg*>(modal)) {
                seen.push_back("realtime");
                if (escape) {
                    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(modal, &key);
                } else {
                    modal->close();
                }
                OnNextModal(act);  // the chooser, when one comes
            } else if (qobject_cast<MakeupChose*>(modal)) {
                seen.push_back("chooser");
                modal->close();
            }
        };
        OnNextModal(act);
        RunStartDialog(StartDialog::Realtime);
        const std::vector<std::string> expected =
            escape ? std::vector<std::string>{"realtime", "chooser"} : std::vector<std::string>{"realtime"};
        EXPECT_EQ(seen, expected);
        WaitFor([]() { return false; }, 100);
    }
}

TEST_F(GuiTest, RealtimeDialogShowsTheViewAndTheSampleMaterials) {
    Orvix::Test::LogCapture log;
    CQuibrelDlg dialog(nullptr, ServerName());
    dialog.show();
    ASSERT_TRUE(WaitFor([&]() { return dialog.isVisible(); }));
    ASSERT_NE(dialog.ViewWidget(), nullptr);
    EXPECT_TRUE(dialog.ViewWidget()->isVisible());
    EXPECT_GT(dialog.ViewWidget()->width(), 100);
    ShowViewWidget* view = CreatedView(dialog);
    ASSERT_NE(view, nullptr) << log.Dump();
    // Every ".plist" under the samples but those in a material's "res" folder (the set grows
    // with the samples), by full path, shown by its last three components.
    std::vector<std::string> samples;
    const fs::path root = fs::path(OV_SOURCE_ROOT) / "samples" / "materials";
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().extension() == ".plist" &&
            entry.path().string().find("/res/") == std::string::npos)
            samples.push_back(entry.path().string());
    }
    std::sort(samples.begin(), samples.end());
    std::vector<std::string> expected{"无"};  // the entry "Empty"
    for (const std::string& path : samples) {
        const fs::path p(path);
        expected.push_back((p.parent_path().parent_path().filename() / p.parent_path().filename() / p.filename()).string());
    }
    const std::vector<std::string> makeupTexts = ComboTexts(dialog.findChild<QComboBox*>("makeupCombo"));
    EXPECT_EQ(makeupTexts, expected);
    const auto sticker = std::find(makeupTexts.begin(), makeupTexts.end(), "materials/face_sticker/material.plist");
    ASSERT_NE(sticker, makeupTexts.end());
    EXPECT_EQ(ComboTexts(dialog.findChild<QComboBox*>("fabbyCombo")), std::vector<std::string>{"无"});
    EXPECT_EQ(ComboTexts(dialog.findChild<QComboBox*>("filterCombo")),
              (std::vector<std::string>{"无", "materials/colour_filter/material.plist"}));
    EXPECT_EQ(dialog.findChild<QComboBox*>("recordQuality")->currentText().toStdString(), "中");
    EXPECT_EQ(dialog.findChild<QComboBox*>("recordQuality")->currentData().toString().toStdString(), "Medium");

    const fs::path shot = fs::path(OV_TEST_OUTPUT_DIR) / "app_gui" / "realtime_dialog.png";
    EXPECT_TRUE(dialog.grab().save(QString::fromStdString(shot.string())));
    EXPECT_TRUE(fs::exists(shot));

    // Choosing an entry loads it into the view and starts the memory monitor.
    EXPECT_FALSE(dialog.Controller().Memory().Monitoring());
    dialog.findChild<QComboBox*>("makeupCombo")->setCurrentIndex(static_cast<int>(sticker - makeupTexts.begin()));
    EXPECT_EQ(dialog.Controller().CurrentConfig(ConfigLayer::Makeup),
              std::string(OV_SOURCE_ROOT) + "/samples/materials/face_sticker/material.plist");
    EXPECT_TRUE(dialog.Controller().Memory().Monitoring()) << log.Dump();
    EXPECT_FALSE(log.HasError({"face_sticker"})) << log.Dump();
    // Its part is listed, ticked; choosing the entry unticks it and hides the part.
    auto* parts = dialog.findChild<QListWidget*>("makeupParts");
    ASSERT_NE(parts, nullptr);
    ASSERT_EQ(parts->count(), 1);
    EXPECT_EQ(parts->item(0)->text().toStdString(), "静态: glasses.png, 叠加(0), 定位(0)");
    EXPECT_EQ(parts->item(0)->checkState(), Qt::Checked);
    parts->setCurrentRow(0);
    EXPECT_EQ(parts->item(0)->checkState(), Qt::Unchecked);
    ASSERT_EQ(view->LayerParts(ConfigKind::Makeup).size(), 1u);
    EXPECT_FALSE(view->LayerParts(ConfigKind::Makeup)[0]->IsVisible());
    // The memory timer then shows the effect's share.
    auto* memory = dialog.findChild<QLabel*>("memoryLabel");
    ASSERT_NE(memory, nullptr);
    EXPECT_TRUE(WaitFor([&]() { return memory->text().endsWith(" M") || memory->text() == "低于1M"; }))
        << memory->text().toStdString();
    dialog.reject();
}

TEST_F(GuiTest, JsonMaterialListFillsTheMakeupComboAndLoadsAMaterial) {
    Orvix::Test::LogCapture log;
    CQuibrelDlg dialog(nullptr, ServerName());
    dialog.show();
    ShowViewWidget* view = CreatedView(dialog);
    ASSERT_NE(view, nullptr) << log.Dump();
    auto* button = dialog.findChild<QPushButton*>("loadJson");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text().toStdString(), "载入美妆配置");

    const std::string list = std::string(OV_TEST_DATA_DIR) + "/catalogue/MakeUpMaterial/MaterialList/makeups.json";
    ASSERT_TRUE(dialog.LoadMaterialList(QString::fromStdString(list)));
    auto* message = dialog.findChild<QMessageBox*>("materialListMessage");
    ASSERT_NE(message, nullptr);
    // It names the list and how many makeups it holds.
    EXPECT_EQ(message->windowTitle().toStdString(), "载入成功");
    EXPECT_EQ(message->text().toStdString(), "已载入妆容列表：" + list + "（1 个妆容，请在上方列表中选择）");
    message->close();
    auto* combo = dialog.findChild<QComboBox*>("makeupCombo");
    EXPECT_EQ(ComboTexts(combo), std::vector<std::string>{"00042_玫瑰"});
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(DataManager::GetLastMakeupJson(), std::string(OV_TEST_DATA_DIR) + "/catalogue/MakeUpMaterial/MaterialList/");
    // Nothing is loaded until an entry is chosen; entry 0 is material 0, "0.json".
    EXPECT_TRUE(view->LayerParts(ConfigKind::Makeup).empty());
    dialog.Controller().OnConfigComboChange(ConfigLayer::Makeup, 0);
    EXPECT_EQ(dialog.Controller().CurrentConfig(ConfigLayer::Makeup), "0.json");
    EXPECT_EQ(view->LayerParts(ConfigKind::Makeup).size(), 6u) << log.Dump();
    EXPECT_EQ(dialog.Controller().PartList(ConfigLayer::Makeup).size(), 6u);

    // A file without materials: a warning naming it, the combo unchanged.
    EXPECT_FALSE(dialog.LoadMaterialList(QString::fromStdString((mDir / "absent.json").string())));
    const QList<QMessageBox*> boxes = dialog.findChildren<QMessageBox*>("materialListMessage");
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_NE(boxes.last()->text().toStdString().find("absent.json"), std::string::npos);
    boxes.last()->close();
    EXPECT_EQ(ComboTexts(combo), std::vector<std::string>{"00042_玫瑰"});

    // "重置视图" puts zoom and pan back.
    view->view()->MouseWheel(120);
    dialog.findChild<QPushButton*>("resetView")->click();
    EXPECT_FLOAT_EQ(view->view()->Zoom(), 1.0f);
    dialog.reject();
}

void SendOver(const QString& serverName, const QByteArray& message) {
    QLocalSocket socket;
    socket.connectToServer(serverName);
    ASSERT_TRUE(socket.waitForConnected(2000)) << serverName.toStdString();
    socket.write(message);
    socket.flush();
    WaitFor([&]() { return socket.bytesToWrite() == 0; }, 1000);
    socket.disconnectFromServer();
}

// Another process sends a path: a material loads and its folder goes to the settings; a path
// with another suffix is refused; a path that fails to load leaves the settings file as it was.
TEST_F(GuiTest, AnotherProcessSendsAConfigurationPath) {
    Orvix::Test::LogCapture log;
    CQuibrelDlg dialog(nullptr, ServerName());
    dialog.show();
    ASSERT_FALSE(dialog.ServerName().isEmpty());
    ShowViewWidget* view = CreatedView(dialog);
    ASSERT_NE(view, nullptr) << log.Dump();
    auto send = [&](const std::string& message) { SendOver(dialog.ServerName(), QByteArray::fromStdString(message)); };
    auto current = [&]() { return dialog.Controller().CurrentConfig(ConfigLayer::Makeup); };
    const std::string ini = (mDir / StartupGlobals::kDataManagerIniFile).string();

    const std::string sticker = std::string(OV_SOURCE_ROOT) + "/samples/materials/face_sticker/material.plist";
    send(sticker + '\0');
    ASSERT_TRUE(WaitFor([&]() { return current() == sticker; })) << log.Dump();
    EXPECT_EQ(view->LayerParts(ConfigKind::Makeup).size(), 1u) << log.Dump();
    EXPECT_EQ(DataManager::GetLastMakeupConfigDirectory(), std::string(OV_SOURCE_ROOT) + "/samples/materials/face_sticker/");
    const std::string settings = FileBytes(ini);

    // Another suffix: refused naming the path, nothing loaded, the settings untouched.
    const fs::path video = mDir / "sent" / "clip.mp4";
    fs::create_directories(video.parent_path());
    std::ofstream(video) << "not a material";
    send(video.string() + '\n');
    EXPECT_TRUE(WaitFor([&]() { return log.HasError({"message refused", video.string(), ".plist"}); })) << log.Dump();
    EXPECT_EQ(current(), sticker);
    EXPECT_EQ(view->LayerParts(ConfigKind::Makeup).size(), 1u);
    EXPECT_EQ(FileBytes(ini), settings);

    // The right suffix but no material there: the load fails, the view keeps the sticker (and
    // the dialog names it as current) and the settings stay as they were.
    const std::string missing = (mDir / "absent" / "material.plist").string();
    send(missing + '\n');
    EXPECT_TRUE(WaitFor([&]() { return log.HasError({"absent"}); })) << log.Dump();
    EXPECT_EQ(current(), sticker);
    EXPECT_EQ(FileBytes(ini), settings);
    EXPECT_EQ(DataManager::GetLastMakeupConfigDirectory(), std::string(OV_SOURCE_ROOT) + "/samples/materials/face_sticker/");

    const int refusedBefore = log.Count(LogLevel::Error, {"message refused"});
    send(std::string(5000, 'a'));  // too long
    send("\n");                    // empty
    EXPECT_TRUE(WaitFor([&]() { return log.Count(LogLevel::Error, {"message refused"}) >= refusedBefore + 2; }));
    EXPECT_EQ(current(), sticker);
    EXPECT_EQ(FileBytes(ini), settings);

    // A second dialog of the same user finds the name taken.
    CQuibrelDlg second(nullptr, ServerName());
    EXPECT_TRUE(second.ServerName().isEmpty());
    EXPECT_TRUE(log.HasError({"already listens"}));
    dialog.reject();
}

// A connection still open when the server goes away (another program's probe, a sender
// that has not finished) ends without a message: nothing reaches the receiver, which may be
// going away too (the dialog that owns the server).
TEST_F(GuiTest, AConnectionOpenWhenTheServerEndsDeliversNothing) {
    int received = 0;
    QLocalSocket client;
    {
        ConfigPathServer server;
        ASSERT_TRUE(server.Listen(ServerName()));
        QObject::connect(&server, &ConfigPathServer::messageReceived, [&received](const QByteArray&) { ++received; });
        client.connectToServer(server.FullServerName());
        ASSERT_TRUE(client.waitForConnected(2000));
        client.write("/not/finished/material.plist");  // no end of message
        client.flush();
        WaitFor([]() { return false; }, 300);  // the server takes the connection and the bytes
        EXPECT_EQ(received, 0);
    }
    EXPECT_EQ(received, 0);
}

// Without a name of its own the dialog listens in the user's runtime folder; with no private
// folder to use it has no server and says why.
TEST_F(GuiTest, TheDefaultSocketLivesInThePrivateRuntimeFolder) {
    Orvix::Test::LogCapture log;
    struct Environment {
        const char* name;
        std::string old;
        bool had;
        explicit Environment(const char* variable) : name(variable), had(std::getenv(variable) != nullptr) {
            if (had) old = std::getenv(variable);
        }
        ~Environment() {
            if (had) {
                setenv(name, old.c_str(), 1);
            } else {
                unsetenv(name);
            }
        }
    } runtimeDir("XDG_RUNTIME_DIR"), tempDir("TMPDIR");
    char pattern[] = "/tmp/ov-gui-socket-XXXXXX";  // short: a socket path has a size limit
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path base = pattern;
    fs::create_directories(base / "run");
    fs::permissions(base / "run", fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", (base / "run").c_str(), 1);
    {
        CQuibrelDlg dialog;
        const std::string socket = (base / "run" / "solvane-config").string();
        EXPECT_EQ(dialog.ServerName().toStdString(), socket);
        SendOver(dialog.ServerName(), QByteArray("/m/clip.mp4\n"));
        EXPECT_TRUE(WaitFor([&]() { return log.HasError({"message refused", "/m/clip.mp4"}); })) << log.Dump();
        dialog.reject();
    }

    // The runtime folder open to others and the temp subfolder too: no server.
    fs::permissions(base / "run", fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    const fs::path sub = base / ("solvane-" + std::to_string(geteuid()));
    fs::create_directories(sub);
    fs::permissions(sub, fs::perms::owner_all | fs::perms::group_all);
    setenv("TMPDIR", base.c_str(), 1);
    {
        CQuibrelDlg dialog;
        EXPECT_TRUE(dialog.ServerName().isEmpty());
        EXPECT_TRUE(log.HasError({(base / "run").string(), "mode 0777"})) << log.Dump();
        EXPECT_TRUE(log.HasError({sub.string(), "mode 0770", "the socket is off"})) << log.Dump();
        dialog.reject();
    }
    fs::remove_all(base);
}

// "录制" twice into one folder: the second recording gets a name of its own and both files play.
TEST_F(GuiTest, TwoRecordingsIntoOneFolderLeaveTwoPlayableFiles) {
    Orvix::Test::LogCapture log;
    const std::string clip = (mDir / "clip.mp4").string();
    ASSERT_TRUE(WriteClip(clip, 8));
    const fs::path out = mDir / "recordings";
    fs::create_directories(out);
    CQuibrelDlg dialog(nullptr, ServerName());
    dialog.show();
    ShowViewWidget* view = CreatedView(dialog);
    ASSERT_NE(view, nullptr) << log.Dump();
    DropFile(view, clip);  // opened like a video chosen with "打开视频"
    ASSERT_TRUE(dialog.Controller().FrameTimerRunning()) << log.Dump();
    ASSERT_EQ(view->view()->FrameWidth(), 160) << log.Dump();
    auto* record = dialog.findChild<QPushButton*>("recordButton");
    auto* status = dialog.findChild<QLabel*>("statusLine");
    ASSERT_NE(status, nullptr);
    for (const char* name : {"Record.mp4", "Record-2.mp4"}) {
        AnswerNextFileDialog(out.string());
        record->click();
        ASSERT_EQ(record->text().toStdString(), "结束") << log.Dump();
        EXPECT_NE(status->toolTip().toStdString().find((out / name).string()), std::string::npos)
            << status->toolTip().toStdString();
        for (int i = 0; i < 4; ++i) {
            view->Tick();
            view->repaint();
        }
        record->click();
        EXPECT_EQ(record->text().toStdString(), "录制");
        // The finished recording is announced with its file, on one line that fits.
        EXPECT_EQ(status->toolTip().toStdString(), "录制完成：" + (out / name).string());
        EXPECT_EQ(status->text().indexOf(QLatin1Char('\n')), -1);
        EXPECT_LE(status->fontMetrics().horizontalAdvance(status->text()), status->contentsRect().width());
    }
    // A narrow window: the path loses its middle, the line still starts and ends as it did.
    dialog.resize(700, dialog.height());
    QApplication::processEvents();
    const QString shown = status->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("录制完成：/"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Record-2.mp4"))) << shown.toStdString();
    EXPECT_NE(shown.indexOf(QChar(0x2026)), -1) << shown.toStdString();
    EXPECT_LE(status->fontMetrics().horizontalAdvance(shown), status->contentsRect().width());
    EXPECT_GT(DecodedFrames((out / "Record.mp4").string()), 0) << log.Dump();
    EXPECT_GT(DecodedFrames((out / "Record-2.mp4").string()), 0) << log.Dump();
    dialog.reject();
}

// No camera: the status line says so, the video button stays enabled and a video dropped on
// the view opens.
TEST_F(GuiTest, AFailedCameraOpenLeavesVideoOpening) {
    struct stat info {};
    if (stat("/dev/video0", &info) == 0) GTEST_SKIP() << "a camera is present";
    Orvix::Test::LogCapture log;
    CQuibrelDlg dialog(nullptr, ServerName());
    dialog.show();
    ShowViewWidget* view = CreatedView(dialog);
    ASSERT_NE(view, nullptr) << log.Dump();
    dialog.findChild<QPushButton*>("openCamera")->click();
    const std::string status = dialog.findChild<QLabel*>("statusLine")->text().toStdString();
    EXPECT_NE(status.find("无法打开摄像头"), std::string::npos) << status;
    EXPECT_NE(status.find("仍可打开视频"), std::string::npos) << status;
    auto* openVideo = dialog.findChild<QPushButton*>("openVideo");
    EXPECT_TRUE(openVideo->isEnabled());
    EXPECT_TRUE(view->acceptDrops());
    const std::string clip = (mDir / "clip.mp4").string();
    ASSERT_TRUE(WriteClip(clip, 4));
    DropFile(view, clip);
    EXPECT_TRUE(view->view()->FrameWidth() == 160) << log.Dump();
    EXPECT_NE(dialog.findChild<QLabel*>("statusLine")->text().toStdString().find("clip.mp4"), std::string::npos);
    dialog.reject();
}

// A material that fails is named on the status line with the reason; the makeup combo and part
// list name what the view shows (the previous material or none, "无").
TEST_F(GuiTest, FailedMaterialLoadsAreNamedAndTheListsFollowTheView) {
    Orvix::Test::LogCapture log;
    const fs::path sample = fs::path(OV_SOURCE_ROOT) / "samples" / "materials" / "face_sticker";
    const fs::path truncated = mDir / "truncated" / "material.plist";
    const fs::path noImage = mDir / "no_image" / "material.plist";
    fs::create_directories(truncated.parent_path());
    fs::create_directories(noImage.parent_path());
    const std::string text = FileBytes((sample / "material.plist").string());
    std::ofstream(truncated, std::ios::binary) << text.substr(0, text.size() / 2);
    std::ofstream(noImage, std::ios::binary) << text;  // its res/ folder is missing

    CQuibrelDlg dialog(nullptr, ServerName());
    dialog.show();
    ShowViewWidget* view = CreatedView(dialog);
    ASSERT_NE(view, nullptr) << log.Dump();
    auto* combo = dialog.findChild<QComboBox*>("makeupCombo");
    auto* parts = dialog.findChild<QListWidget*>("makeupParts");
    auto* status = dialog.findChild<QLabel*>("statusLine");
    const std::vector<std::string> texts = ComboTexts(combo);
    const auto sticker = std::find(texts.begin(), texts.end(), "materials/face_sticker/material.plist");
    ASSERT_NE(sticker, texts.end());
    // The common filter's helper lists are not offered as materials.
    for (const std::string& entry : texts) EXPECT_EQ(entry.find("/res/"), std::string::npos) << entry;
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "res/filters/pool.plist"), texts.end());
    combo->setCurrentIndex(static_cast<int>(sticker - texts.begin()));
    ASSERT_EQ(parts->count(), 1) << log.Dump();
    EXPECT_EQ(status->text().toStdString().find("无法"), std::string::npos);

    // A truncated plist: named, and the lists say what the view shows.
    DropFile(parts->viewport(), truncated.string());  // a file dropped on the part list loads like "读配置文件"
    // The line shows what fits; the full text, every path whole, is its tooltip.
    EXPECT_NE(status->toolTip().toStdString().find(truncated.string()), std::string::npos) << status->toolTip().toStdString();
    EXPECT_NE(status->text().toStdString().find("无法载入"), std::string::npos);
    const size_t shown = view->LayerParts(ConfigKind::Makeup).size();
    EXPECT_EQ(static_cast<size_t>(parts->count()), shown);
    EXPECT_EQ(combo->currentText().toStdString(), shown == 0 ? "无" : "materials/face_sticker/material.plist");

    // A missing picture: named (the picture's file), and the part draws nothing.
    DropFile(parts->viewport(), noImage.string());
    const std::string message = status->toolTip().toStdString();
    EXPECT_NE(message.find(noImage.string()), std::string::npos) << message;
    EXPECT_NE(message.find("glasses.png"), std::string::npos) << message;
    // In the dialog's language: the reason in words, no English sentence in the Chinese line.
    EXPECT_NE(message.find("glasses.png：文件不存在或无法打开"), std::string::npos) << message;
    EXPECT_EQ(message.find("cannot"), std::string::npos) << message;
    EXPECT_FALSE(log.HasError({"face_sticker/res"})) << log.Dump();
    dialog.reject();
}

// "读配置文件" starts where the user last was: before any file was opened, in the folder of
// the material chosen in the list; then in the folder a file was last opened from.
TEST_F(GuiTest, OpenFileStartsWhereTheUserLastWas) {
    Orvix::Test::LogCapture log;
    const fs::path sample = fs::path(OV_SOURCE_ROOT) / "samples" / "materials" / "face_sticker";
    const fs::path copy = mDir / "mine" / "sticker";
    fs::create_directories(copy.parent_path());
    fs::copy(sample, copy, fs::copy_options::recursive);
    CQuibrelDlg dialog(nullptr, ServerName());
    dialog.show();
    ASSERT_NE(CreatedView(dialog), nullptr) << log.Dump();
    auto* combo = dialog.findChild<QComboBox*>("makeupCombo");
    auto* open = dialog.findChild<QPushButton*>("makeupLoadFile");
    const std::vector<std::string> texts = ComboTexts(combo);
    const auto sticker = std::find(texts.begin(), texts.end(), "materials/face_sticker/material.plist");
    ASSERT_NE(sticker, texts.end());
    combo->setCurrentIndex(static_cast<int>(sticker - texts.begin()));
    std::string start;
    AnswerNextFileDialog((copy / "material.plist").string(), 500, &start);
    open->click();
    EXPECT_EQ(fs::path(start), sample) << "the chosen material's folder";
    EXPECT_EQ(dialog.Controller().CurrentConfig(ConfigLayer::Makeup), (copy / "material.plist").string());
    start.clear();
    AnswerNextFileDialog((sample / "material.plist").string(), 500, &start);
    open->click();
    EXPECT_EQ(fs::path(start), copy) << "the folder the last file came from";
    dialog.reject();
}

// Loading a material that reads the person mask ticks 实时抠图 and says so; the user can
// untick it.
TEST_F(GuiTest, LoadingFigureBackgroundTicksSegmentation) {
    Orvix::Test::LogCapture log;
    CQuibrelDlg dialog(nullptr, ServerName());
    dialog.show();
    ShowViewWidget* view = CreatedView(dialog);
    ASSERT_NE(view, nullptr) << log.Dump();
    auto* combo = dialog.findChild<QComboBox*>("makeupCombo");
    auto* options = dialog.findChild<QListWidget*>("optionList");
    auto* status = dialog.findChild<QLabel*>("statusLine");
    ASSERT_NE(options, nullptr);
    QListWidgetItem* segmentation = options->item(RealtimeDialogController::kSegmentationOption);
    ASSERT_EQ(segmentation->text().toStdString(), "实时抠图");
    EXPECT_EQ(segmentation->checkState(), Qt::Unchecked);
    const std::vector<std::string> texts = ComboTexts(combo);
    const auto figure = std::find(texts.begin(), texts.end(), "materials/figure_background/material.plist");
    ASSERT_NE(figure, texts.end());
    combo->setCurrentIndex(static_cast<int>(figure - texts.begin()));
    EXPECT_EQ(segmentation->checkState(), Qt::Checked);
    EXPECT_TRUE(dialog.Controller().Options()[RealtimeDialogController::kSegmentationOption]);
    EXPECT_NE(status->text().toStdString().find("实时抠图"), std::string::npos) << status->text().toStdString();
    segmentation->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(dialog.Controller().Options()[RealtimeDialogController::kSegmentationOption]);
    EXPECT_EQ(segmentation->checkState(), Qt::Unchecked);
    dialog.reject();
}

// The wheel over a combo box of the emitter form that has no focus scrolls the form and
// leaves the combo's value; once the combo has the focus the wheel changes it.
TEST_F(GuiTest, TheWheelOverAComboWithoutFocusScrollsTheForm) {
    WheelGuard::Install(App());
    ParticleEmitterEditorDlg form;
    form.resize(form.width(), 300);  // shorter than its page: the form scrolls
    form.show();
    ASSERT_TRUE(WaitFor([&]() { return form.isVisible(); }));
    auto* scroll = form.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QScrollBar* bar = scroll->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the form does not scroll at this height";
    QComboBox* combo = nullptr;
    for (QComboBox* candidate : form.findChildren<QComboBox*>())
        if (candidate->isVisible() && candidate->count() > 2 && candidate->visibleRegion().boundingRect().height() > 4) {
            combo = candidate;
            break;
        }
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(0);
    form.setFocus();
    ASSERT_FALSE(combo->hasFocus());
    EXPECT_EQ(combo->focusPolicy(), Qt::StrongFocus);
    const int before = bar->value();
    WheelDown(combo);
    EXPECT_EQ(combo->currentIndex(), 0) << "the combo changed under the wheel without focus";
    EXPECT_GT(bar->value(), before) << "the form did not scroll";

    form.activateWindow();
    combo->setFocus();
    if (!WaitFor([&]() { return combo->hasFocus(); })) GTEST_SKIP() << "the window gets no focus here";
    const int scrolled = bar->value();
    WheelDown(combo);
    EXPECT_EQ(combo->currentIndex(), 1) << "the focused combo follows the wheel";
    EXPECT_EQ(bar->value(), scrolled);
    form.hide();
}

TEST_F(GuiTest, ShowOriginalAndTimersFollowTheControls) {
    CQuibrelDlg dialog(nullptr, ServerName());
    dialog.show();
    auto* pause = dialog.findChild<QPushButton*>("pauseButton");
    pause->click();
    EXPECT_EQ(pause->text().toStdString(), "开始");
    pause->click();
    EXPECT_EQ(pause->text().toStdString(), "暂停");
    EXPECT_TRUE(dialog.Controller().FrameTimerRunning());
    auto* original = dialog.findChild<QCheckBox*>("showOriginal");
    EXPECT_EQ(original->text().toStdString(), "显示原图");
    EXPECT_FALSE(original->isChecked());
    auto* view = qobject_cast<ShowViewWidget*>(dialog.ViewWidget());
    ASSERT_NE(view, nullptr);
    original->click();
    EXPECT_TRUE(original->isChecked());
    EXPECT_TRUE(view->view()->ShowOriginal());
    original->click();
    EXPECT_FALSE(view->view()->ShowOriginal());
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace Orvix
