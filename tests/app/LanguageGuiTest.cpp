// One language at a time, tried as a user does: with English chosen in the chooser, every
// window the program opens (the chooser, the real-time dialog, the still-image tool, the
// particle editor with its emitter form and sky-box form, the sky-box editor), the message
// boxes and file dialogs they open and the status line show no CJK character in any widget
// text (labels, buttons, check boxes, combo items, list items, tooltips, window titles, group
// boxes, table headers, line edits). With Chinese (the default) the chooser and the windows
// are Chinese, and so are the buttons of Qt's message boxes.
#include "live/qt/ShowViewWidget.h"  // GLEW first

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/controllers/ChooserController.h"
#include "app/qt/CQuibrelDlg.h"
#include "app/qt/MakeupChose.h"
#include "editor/qt/ParticleEmitterEditorDlg.h"
#include "editor/qt/ParticleSystemsEditorDlg.h"
#include "editor/qt/SkyBoxEditorDlg.h"
#include "engine/StartupGlobals.h"
#include "parts/PartKinds.h"
#include "photo/tool/qt/CindralDlg.h"
#include "shell/DataManager.h"
#include "shell/PrivateProfile.h"
#include "shell/UiText.h"
#include "shell/qt/UiQt.h"
#include "support/GuiTestApp.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

namespace fs = std::filesystem;

QApplication* App() { return Test::GuiTestApplication("app_language_gui_test"); }

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) { return Test::WaitForEvents(done, timeoutMs); }

// The depth of running event loops of this thread: a modal window run by exec() (Qt's static
// message boxes and file dialogs, the tools opened from the chooser) adds one while its loop runs.
int LoopLevel() { return QThread::currentThread()->loopLevel(); }

// Polls every kPollMs, at most kPollTries times (20 s), before a step is reported as failed.
constexpr int kPollMs = 20;
constexpr int kPollTries = 1000;

// Names the visible top-level windows, for the report of a step that gave up.
std::string VisibleWindows() {
    std::string names;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible()) names += std::string(" ") + widget->metaObject()->className();
    return names.empty() ? " none" : names;
}

// Closes a dialog the way its own buttons do, queued to the dialog so it runs in the dialog's
// event loop. The close is repeated until the dialog is gone (bounded; a dialog that stays open
// is reported). A dialog run by exec() (execLevel: the loop depth it was found at) that got
// hidden while its loop still runs, which happens when the close came before that loop started,
// is shown again and closed again, so its loop ends instead of waiting for ever.
void Dismiss(QDialog* dialog, int execLevel = -1, int triesLeft = kPollTries / 10) {
    if (!dialog) return;
    QPointer<QDialog> guard(dialog);
    // A message box is answered with one of its buttons (its escape button, else its default
    // one, else any): a rejected box without an escape button stays open. Any other dialog is
    // rejected.
    QAbstractButton* button = nullptr;
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        button = box->escapeButton();
        if (!button) button = box->defaultButton();
        if (!button && !box->buttons().isEmpty()) button = box->buttons().last();
        if (!button) button = box->findChild<QPushButton*>();
    }
    if (button) {
        QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
    } else {
        QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
    }
    QTimer::singleShot(10 * kPollMs, [guard, execLevel, triesLeft] {
        if (!guard) return;
        const bool stuck = !guard->isVisible() && execLevel >= 0 && LoopLevel() >= execLevel;
        if (!guard->isVisible() && !stuck) return;
        if (triesLeft > 0) {
            if (stuck) guard->show();
            Dismiss(guard, execLevel, triesLeft - 1);
        } else {
            ADD_FAILURE() << guard->metaObject()->className() << " \"" << guard->windowTitle().toStdString()
                          << "\" stays open; visible:" << VisibleWindows();
        }
    });
}

void Dismiss(QWidget* window) { Dismiss(qobject_cast<QDialog*>(window)); }

// Last resort of a step that gave up: every visible dialog is dismissed, so no loop waits for
// ever and the test goes on to report.
void DismissAll() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) Dismiss(dialog);
}

// Runs a call when it goes out of scope: a step that stops early (a failed ASSERT) still closes
// the window it was handed.
class OnExit {
public:
    explicit OnExit(std::function<void()> call) : mCall(std::move(call)) {}
    ~OnExit() { mCall(); }
    OnExit(const OnExit&) = delete;
    OnExit& operator=(const OnExit&) = delete;

private:
    std::function<void()> mCall;
};

// Every text a user can read in the window and its children, each with where it was found.
struct Finding {
    std::string where;
    std::string text;
};

void Add(std::vector<Finding>* out, const QObject* owner, const char* what, const QString& text) {
    if (text.isEmpty()) return;
    const QString name = owner->objectName().isEmpty() ? QString::fromLatin1(owner->metaObject()->className())
                                                       : owner->objectName();
    out->push_back({name.toStdString() + " " + what, text.toStdString()});
}

void WalkModel(std::vector<Finding>* out, const QAbstractItemView* view) {
    const QAbstractItemModel* model = view->model();
    if (!model) return;
    const QModelIndex root = view->rootIndex();
    for (int c = 0; c < model->columnCount(root) && c < 16; ++c)
        Add(out, view, "header", model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    for (int r = 0; r < model->rowCount(root) && r < 200; ++r) {
        for (int c = 0; c < model->columnCount(root) && c < 16; ++c) {
            const QModelIndex index = model->index(r, c, root);
            Add(out, view, "item", model->data(index, Qt::DisplayRole).toString());
            Add(out, view, "item tooltip", model->data(index, Qt::ToolTipRole).toString());
        }
    }
}

std::vector<Finding> Texts(QWidget* window) {
    std::vector<Finding> out;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        Add(&out, w, "title", w->windowTitle());
        Add(&out, w, "tooltip", w->toolTip());
        Add(&out, w, "status tip", w->statusTip());
        Add(&out, w, "what's this", w->whatsThis());
        if (auto* label = qobject_cast<QLabel*>(w)) Add(&out, w, "label", label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w)) Add(&out, w, "button", button->text());
        if (auto* group = qobject_cast<QGroupBox*>(w)) Add(&out, w, "group", group->title());
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            Add(&out, w, "edit", edit->text());
            Add(&out, w, "placeholder", edit->placeholderText());
        }
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < combo->count(); ++i) Add(&out, w, "combo item", combo->itemText(i));
        }
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            Add(&out, w, "message", box->text());
            Add(&out, w, "informative", box->informativeText());
        }
        if (auto* view = qobject_cast<QAbstractItemView*>(w)) WalkModel(&out, view);
    }
    return out;
}

// A window handed to a step once is not handed again (it may still be closing).
std::vector<QPointer<QWidget>>& HandledWindows() {
    static std::vector<QPointer<QWidget>> sHandled;
    return sHandled;
}

bool Handled(QWidget* widget) {
    for (const QPointer<QWidget>& old : HandledWindows())
        if (old == widget) return true;
    return false;
}

// Calls act with the next visible top-level window of type T, once the window's own event loop
// runs: a window run by exec() that is closed before its loop starts (while it is still being
// shown) leaves that loop waiting for ever. The loop runs when a timer armed at the caller's loop
// depth fires at a deeper one. Polls every kPollMs; after kPollTries the step fails with the
// windows then visible, and those are dismissed instead of hanging.
template <typename T>
void OnNextWindow(std::function<void(T*)> act, int armedLevel, int triesLeft) {
    QTimer::singleShot(kPollMs, [act, armedLevel, triesLeft]() {
        if (LoopLevel() > armedLevel) {
            // The innermost modal window first: it is the one whose loop runs now.
            QList<QWidget*> candidates = QApplication::topLevelWidgets();
            if (QWidget* modal = QApplication::activeModalWidget()) candidates.prepend(modal);
            for (QWidget* widget : candidates) {
                auto* window = qobject_cast<T*>(widget);
                if (!window || !window->isVisible() || Handled(widget)) continue;
                HandledWindows().push_back(widget);
                act(window);
                return;
            }
        }
        if (triesLeft > 0) {
            OnNextWindow<T>(act, armedLevel, triesLeft - 1);
            return;
        }
        ADD_FAILURE() << "no " << T::staticMetaObject.className() << " with a running event loop came within "
                      << kPollMs * kPollTries / 1000 << " s; visible:" << VisibleWindows();
        DismissAll();
    });
}

template <typename T>
void OnNextWindow(std::function<void(T*)> act) {
    OnNextWindow<T>(std::move(act), LoopLevel(), kPollTries);
}

// Calls act with the next modal window run by exec() once its event loop runs; act is meant to
// close it (with Dismiss). The same bounds as OnNextWindow.
void OnNextModal(std::function<void(QWidget*)> act, int armedLevel, int triesLeft) {
    QTimer::singleShot(kPollMs, [act, armedLevel, triesLeft]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (LoopLevel() > armedLevel && modal && modal->isVisible()) {
            act(modal);
        } else if (triesLeft > 0) {
            OnNextModal(act, armedLevel, triesLeft - 1);
        } else {
            ADD_FAILURE() << "no modal window with a running event loop came within " << kPollMs * kPollTries / 1000
                          << " s; visible:" << VisibleWindows();
            DismissAll();
        }
    });
}

void OnNextModal(std::function<void(QWidget*)> act) { OnNextModal(std::move(act), LoopLevel(), kPollTries); }

// The texts of the window that hold a CJK character, as "where: text" lines.
std::vector<std::string> CjkTexts(QWidget* window) {
    std::vector<std::string> found;
    for (const Finding& f : Texts(window))
        if (ContainsCjk(f.text)) found.push_back(f.where + ": " + f.text);
    return found;
}

size_t TextCount(QWidget* window) { return Texts(window).size(); }

// The first visible top-level widget of type T, or null.
template <typename T>
T* VisibleTopLevel() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* candidate = qobject_cast<T*>(widget); candidate && candidate->isVisible()) return candidate;
    return nullptr;
}

class LanguageGuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        mOldDir = fs::current_path();
        mDir = fs::path(OV_TEST_OUTPUT_DIR) / "app_language" /
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(mDir);
        fs::create_directories(mDir);
        fs::current_path(mDir);
        DataManager::EnsureIniFile();
        PrivateProfile::WriteString(StartupGlobals::kDataManagerIniFile, StartupGlobals::kMakeupSection,
                                    "ConfigurationDirectory0", std::string(OV_SOURCE_ROOT) + "/samples/materials");
        ApplyUiLanguage(UiLanguage::Chinese);
    }
    void TearDown() override {
        ApplyUiLanguage(UiLanguage::Chinese);
        fs::current_path(mOldDir);
    }
    // Records what a window shows: its CJK texts under its name, and that it had texts at all.
    void Check(const std::string& name, QWidget* window) {
        std::fprintf(stderr, "walking %s\n", name.c_str());
        ASSERT_NE(window, nullptr) << name;
        mWalked.push_back(name);
        EXPECT_GT(TextCount(window), 0u) << name;
        for (const std::string& text : CjkTexts(window)) mCjk.push_back(name + ": " + text);
    }
    // Opens the next file dialog the action brings up, walks it and cancels it.
    void CheckNextFileDialog(const std::string& name, const std::function<void()>& action) {
        bool seen = false;
        OnNextWindow<QFileDialog>([&, name](QFileDialog* dialog) {
            OnExit close([dialog, level = LoopLevel()] { Dismiss(dialog, level); });
            seen = true;
            WaitFor([] { return false; }, 200);  // the folder's entries are read
            Check(name, dialog);
        });
        action();
        EXPECT_TRUE(seen) << name;
    }
    // Walks and closes the next modal message box the action brings up (Qt's static functions).
    void CheckNextMessageBox(const std::string& name, const std::function<void()>& action) {
        bool seen = false;
        OnNextWindow<QMessageBox>([&, name](QMessageBox* box) {
            OnExit close([box, level = LoopLevel()] { Dismiss(box, level); });
            seen = true;
            Check(name, box);
        });
        action();
        EXPECT_TRUE(seen) << name;
    }
    // Walks and closes a message box the window opened without waiting for it (open()): the
    // visible one of that name not walked before.
    void CheckOpenMessageBox(const std::string& name, QWidget* window, const char* objectName) {
        QMessageBox* box = nullptr;
        WaitFor([&] {
            for (QMessageBox* candidate : window->findChildren<QMessageBox*>(QString::fromLatin1(objectName)))
                if (candidate->isVisible() && !Handled(candidate)) box = candidate;
            return box != nullptr;
        });
        Check(name, box);
        if (!box) return;
        HandledWindows().push_back(box);
        QPointer<QMessageBox> guard(box);
        Dismiss(box);
        EXPECT_TRUE(WaitFor([&] { return !guard || !guard->isVisible(); })) << name << " stays open";
    }

    fs::path mOldDir;
    fs::path mDir;
    std::vector<std::string> mWalked;
    std::vector<std::string> mCjk;
};

TEST_F(LanguageGuiTest, WithEnglishChosenNoWindowShowsACjkCharacter) {
    Orvix::Test::LogCapture log;
    MakeupChose chooser;
    chooser.show();
    ASSERT_TRUE(WaitFor([&] { return chooser.isVisible(); }));
    chooser.findChild<QCheckBox*>("english")->click();
    ASSERT_TRUE(UiEnglish());
    Check("chooser", &chooser);

    // The real-time dialog: its controls, a loaded material's part list, the status line of a
    // failed load, the file dialogs, the material-list and memory message boxes.
    OnNextModal([&](QWidget* modal) {
        OnExit close([modal] { Dismiss(modal); });
        auto* dialog = qobject_cast<CQuibrelDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        auto* view = qobject_cast<ShowViewWidget*>(dialog->ViewWidget());
        ASSERT_TRUE(view && WaitFor([&] { return view->isViewCreated(); }));
        auto* combo = dialog->findChild<QComboBox*>("makeupCombo");
        const int sticker = combo->findText(QStringLiteral("materials/face_sticker/material.plist"));
        ASSERT_GE(sticker, 0);
        combo->setCurrentIndex(sticker);
        ASSERT_EQ(dialog->findChild<QListWidget*>("makeupParts")->count(), 1);
        EXPECT_EQ(dialog->findChild<QListWidget*>("makeupParts")->item(0)->text().toStdString(),
                  "Static: glasses.png, blend (0), locate (0)");
        Check("real-time dialog", dialog);
        // A configuration that does not load, chosen with "读配置文件": the status line says why.
        std::ofstream(mDir / "broken.plist") << "not a property list";
        OnNextWindow<QFileDialog>([&](QFileDialog* files) {
            // Typed into the file name box: QFileDialog::selectFile leaves the box alone while it
            // has the focus, and the dialog then stays open.
            if (auto* name = files->findChild<QLineEdit*>("fileNameEdit"))
                name->setText(QString::fromStdString((mDir / "broken.plist").string()));
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
        });
        dialog->findChild<QPushButton*>("makeupLoadFile")->click();
        const std::string status = dialog->findChild<QLabel*>("statusLine")->text().toStdString();
        EXPECT_EQ(status.rfind("Cannot load the configuration file", 0), 0u) << status;
        Check("real-time dialog after a failed load", dialog);
        CheckNextFileDialog("open video", [&] { dialog->findChild<QPushButton*>("openVideo")->click(); });
        CheckNextFileDialog("load configuration", [&] { dialog->findChild<QPushButton*>("makeupLoadFile")->click(); });
        CheckNextFileDialog("record folder", [&] { dialog->findChild<QPushButton*>("recordButton")->click(); });
        dialog->LoadMaterialList(QString::fromStdString((mDir / "none.json").string()));
        CheckOpenMessageBox("material list message", dialog, "materialListMessage");
        dialog->ShowMemoryWarning();
        QMessageBox* warning = nullptr;
        WaitFor([&] {
            for (QMessageBox* box : dialog->findChildren<QMessageBox*>())
                if (box->isVisible() && box->objectName().isEmpty()) warning = box;
            return warning != nullptr;
        });
        Check("memory warning", warning);
        if (warning) {
            // It names what it measures, and its two buttons say what each does.
            EXPECT_EQ(warning->text().toStdString(), "The loaded effects together use more than 100 MB");
            auto* keep = warning->findChild<QPushButton*>("memoryKeep");
            auto* remove = warning->findChild<QPushButton*>("memoryRemoveLast");
            EXPECT_TRUE(keep && keep->text() == "Keep the effects");
            EXPECT_TRUE(remove && remove->text() == "Remove the last loaded effect");
            HandledWindows().push_back(warning);
        }
        Dismiss(warning);
    });
    chooser.ToolButton(ChooserTool::Realtime)->click();

    // The still-image tool: its controls, its message boxes and file dialogs.
    OnNextModal([&](QWidget* modal) {
        OnExit close([modal] { Dismiss(modal); });
        auto* dialog = qobject_cast<CindralDlg*>(modal);
        ASSERT_NE(dialog, nullptr);
        Check("still-image tool", dialog);
        // The sample looks, by their English titles.
        dialog->LoadMakeupJson(QString::fromStdString(std::string(OV_SOURCE_ROOT) +
                                                      "/samples/MakeUpMaterial/MakingUpPlist/makeup.json"));
        auto* looks = dialog->findChild<QComboBox*>("lookCombo");
        ASSERT_GT(looks->count(), 1);
        EXPECT_EQ(looks->itemText(1).toStdString(), "00001_Fresh");
        Check("still-image tool with the sample looks", dialog);
        dialog->LoadMaterialFolder(QStringLiteral("/tmp/makeupmaterial"));
        CheckOpenMessageBox("still-image folder message", dialog, "cindralMessage");
        CheckNextFileDialog("still-image open picture", [&] { dialog->findChild<QPushButton*>("openPicture")->click(); });
        CheckNextFileDialog("still-image load json", [&] { dialog->findChild<QPushButton*>("loadJson")->click(); });
        CheckNextFileDialog("still-image load folder", [&] { dialog->findChild<QPushButton*>("loadFolder")->click(); });
        // Saving before a picture is open: Qt's static message box says so.
        CheckNextMessageBox("still-image save without picture",
                            [&] { dialog->findChild<QPushButton*>("savePicture")->click(); });
        // (The message for a file that is no picture is the folder message's box, walked above.)
    });
    chooser.ToolButton(ChooserTool::StillImage)->click();

    // The particle editor, its emitter form and sky-box form, their messages and file dialogs.
    OnNextModal([&](QWidget* modal) {
        OnExit close([modal] { Dismiss(modal); });
        auto* editor = qobject_cast<ParticleSystemsEditorDlg*>(modal);
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(WaitFor([&] { return editor->EntryList()->count() == 1; }));
        editor->findChild<QPushButton*>("addEmitter")->click();
        ASSERT_TRUE(WaitFor([&] { return editor->EmitterForm()->isVisible(); }));
        Check("particle editor", editor);
        Check("emitter form", editor->EmitterForm());
        CheckNextMessageBox("emitter form message", [&] {
            editor->EmitterForm()->Edit(EmitterFormController::kIdTitle)->clear();
            editor->EmitterForm()->Controller().OnEditChanged(1287, "");
            editor->EmitterForm()->Controller().OnFieldButton(EmitterFormController::kIdConfirm);
        });
        CheckNextFileDialog("emitter picture", [&] {
            editor->EmitterForm()->Controller().OnFieldButton(EmitterFormController::kIdBrowse);
        });
        editor->EmitterForm()->hide();
        editor->WithContext([&] { editor->Controller().OnListDblClk(0); });
        ASSERT_TRUE(WaitFor([&] { return editor->SkyBoxEditor()->isVisible(); }));
        Check("sky-box form", editor->SkyBoxEditor());
        CheckNextMessageBox("sky-box form message", [&] {
            editor->SkyBoxEditor()->Controller().SetText(SkyBoxEditorController::kTitle, "");
            editor->SkyBoxEditor()->Controller().OnApply();
        });
        editor->SkyBoxEditor()->hide();
        CheckNextMessageBox("particle editor message", [&] {
            editor->WithContext([&] { editor->Controller().OnDeleteEmitter(0); });
        });
        CheckNextFileDialog("export", [&] { editor->findChild<QPushButton*>("export")->click(); });
        CheckNextFileDialog("import", [&] { editor->findChild<QPushButton*>("import")->click(); });
    });
    chooser.ToolButton(ChooserTool::ParticleEditor)->click();

    // The sky-box editor: the particle editor made again in English, its sky-box form open.
    bool skyBoxShown = false;
    OnNextModal([&](QWidget* modal) {
        OnExit close([modal] { Dismiss(modal); });
        auto* editor = qobject_cast<ParticleSystemsEditorDlg*>(modal);
        ASSERT_NE(editor, nullptr);
        skyBoxShown = WaitFor([&] { return editor->SkyBoxEditor()->isVisible(); });
        Check("sky-box editor", editor->SkyBoxEditor());
        Check("sky-box editor's particle editor", editor);
    });
    chooser.ToolButton(ChooserTool::SkyBoxEditor)->click();
    EXPECT_TRUE(skyBoxShown);

    EXPECT_EQ(mWalked.size(), 26u);
    std::string all;
    for (const std::string& line : mCjk) all += line + "\n";
    EXPECT_TRUE(mCjk.empty()) << mCjk.size() << " texts with CJK characters:\n" << all;
    chooser.findChild<QCheckBox*>("english")->click();
    EXPECT_FALSE(UiEnglish());
}

// With Chinese (the default) the chooser's tools and title are Chinese, a tool's window too,
// and Qt's message-box buttons follow; switching to English and back shows Chinese again.
TEST_F(LanguageGuiTest, WithChineseTheChooserAndTheWindowsAreChinese) {
    MakeupChose chooser;
    chooser.show();
    ASSERT_TRUE(WaitFor([&] { return chooser.isVisible(); }));
    ASSERT_FALSE(UiEnglish());
    auto chineseTools = [&] {
        bool all = ContainsCjk(chooser.windowTitle().toStdString());
        for (ChooserTool tool : ChooserController::Tools())
            all = all && ContainsCjk(chooser.ToolButton(tool)->text().toStdString());
        return all;
    };
    EXPECT_TRUE(chineseTools());
    chooser.findChild<QCheckBox*>("english")->click();
    EXPECT_FALSE(chineseTools());
    chooser.findChild<QCheckBox*>("english")->click();
    EXPECT_TRUE(chineseTools());

    std::string title, okButton;
    OnNextModal([&](QWidget* modal) {
        OnExit close([modal] { Dismiss(modal); });
        auto* editor = qobject_cast<ParticleSystemsEditorDlg*>(modal);
        ASSERT_NE(editor, nullptr);
        title = editor->windowTitle().toStdString();
        OnNextWindow<QMessageBox>([&](QMessageBox* message) {
            if (!message->buttons().isEmpty()) okButton = message->buttons().first()->text().toStdString();
            Dismiss(message, LoopLevel());
        });
        editor->WithContext([&] { editor->Controller().OnDeleteEmitter(0); });  // "天空盒不可删除！"
    });
    chooser.ToolButton(ChooserTool::ParticleEditor)->click();
    EXPECT_EQ(title, "粒子编辑器");
    EXPECT_EQ(okButton, "确定");
}

// The file dialogs are Qt's own and carry the chosen language in their labels and buttons.
TEST_F(LanguageGuiTest, FileDialogsFollowTheLanguage) {
    for (UiLanguage language : {UiLanguage::English, UiLanguage::Chinese}) {
        ApplyUiLanguage(language);
        std::string accept, fileName;
        OnNextWindow<QFileDialog>([&](QFileDialog* dialog) {
            accept = dialog->labelText(QFileDialog::Accept).toStdString();
            fileName = dialog->labelText(QFileDialog::FileName).toStdString();
            Dismiss(dialog, LoopLevel());
        });
        QFileDialog::getOpenFileName(nullptr, QStringLiteral("x"), QString::fromStdString(mDir.string()));
        EXPECT_EQ(accept, language == UiLanguage::English ? "Open" : "打开");
        EXPECT_EQ(fileName, language == UiLanguage::English ? "File name:" : "文件名：");
    }
}

}  // namespace
}  // namespace Orvix
