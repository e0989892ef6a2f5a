#pragma once
// For tests that drive the real Qt windows (run under Xvfb): one application per test
// program, with every part kind registered, and a wait that keeps the event loop turning.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "parts/PartKinds.h"

namespace Orvix::Test {

// Pixels of the middle fifth of an editor preview's picture (inside the picture, whose
// sides show the window's grey) that are not the sky box's blue: the particles.
inline int ParticlePixels(const QImage& shown) {
    int n = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = shown.width() * 2 / 5; x < shown.width() * 3 / 5; ++x) {
            const QColor c = shown.pixelColor(x, y);
            if (c.red() > 100 && c.green() > 100) ++n;
        }
    return n;
}

// A runtime folder of this test program's own (XDG_RUNTIME_DIR), taken away at its end: a
// real-time dialog opened without a socket name listens there, so two test programs that
// run at once never answer each other's messages in the user's folder.
struct PrivateRuntimeFolder {
    PrivateRuntimeFolder() {
        char pattern[] = "/tmp/ov-gui-run-XXXXXX";  // short: a socket path has a size limit
        if (mkdtemp(pattern) == nullptr) return;   // mode 0700
        path = pattern;
        setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    }
    ~PrivateRuntimeFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// The running test's own working directory, OV_TEST_OUTPUT_DIR/<group>/<test name>: made
// empty and current for the scope, the one before current again after it.
class TestWorkingDirectory {
public:
    explicit TestWorkingDirectory(const std::string& group)
        : mOld(std::filesystem::current_path()),
          mDir(std::filesystem::path(OV_TEST_OUTPUT_DIR) / group /
               ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
        std::filesystem::remove_all(mDir);
        std::filesystem::create_directories(mDir);
        std::filesystem::current_path(mDir);
    }
    ~TestWorkingDirectory() { std::filesystem::current_path(mOld); }
    TestWorkingDirectory(const TestWorkingDirectory&) = delete;
    TestWorkingDirectory& operator=(const TestWorkingDirectory&) = delete;
    const std::filesystem::path& Path() const { return mDir; }

private:
    std::filesystem::path mOld, mDir;
};

inline QApplication* GuiTestApplication(const char* programName) {
    static PrivateRuntimeFolder sRuntime;
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(programName), nullptr};
    static QApplication* sApp = new QApplication(argc, argv);
    static const bool sKinds = RegisterAllPartKinds();
    (void)sKinds;
    return sApp;
}

// Turns the event loop until done() holds or timeoutMs pass; whether done() holds.
inline bool WaitForEvents(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Answers the next file dialog with path (a file to open or save, or a folder to choose),
// typing it into the dialog's file name box as a user does; *startFolder (when given) gets
// the folder the dialog showed when it opened.
inline void AnswerNextFileDialog(const std::string& path, int triesLeft = 500, std::string* startFolder = nullptr) {
    QTimer::singleShot(20, [path, triesLeft, startFolder]() {
        QFileDialog* dialog = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* candidate = qobject_cast<QFileDialog*>(widget); candidate && candidate->isVisible()) dialog = candidate;
        if (!dialog) {
            if (triesLeft > 0) AnswerNextFileDialog(path, triesLeft - 1, startFolder);
            return;
        }
        if (startFolder) *startFolder = dialog->directory().absolutePath().toStdString();
        const QString answer = QString::fromStdString(path);
        if (dialog->fileMode() == QFileDialog::Directory) {
            dialog->setDirectory(answer);
        } else {
            dialog->selectFile(answer);
            // selectFile leaves the file name box alone while it has the focus.
            if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) name->setText(answer);
        }
        static_cast<QDialog*>(dialog)->accept();  // QFileDialog's own accept() is protected
        // The dialog may not take the answer yet (its folder still being read): ask again.
        if (dialog->isVisible() && triesLeft > 0) AnswerNextFileDialog(path, triesLeft - 1);
    });
}

// Answers the next message box with the button (Yes, No, Ok ...); the box's text goes to
// *text when given.
inline void AnswerNextMessageBox(QMessageBox::StandardButton button, QString* text = nullptr, int triesLeft = 500) {
    QTimer::singleShot(20, [button, text, triesLeft]() {
        QMessageBox* box = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* candidate = qobject_cast<QMessageBox*>(widget); candidate && candidate->isVisible()) box = candidate;
        if (!box || !box->button(button)) {
            if (triesLeft > 0) AnswerNextMessageBox(button, text, triesLeft - 1);
            return;
        }
        if (text) *text = box->text();
        box->button(button)->click();
    });
}

}  // namespace Orvix::Test
