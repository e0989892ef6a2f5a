// The still-image tool's dialog under a virtual X server: it opens with its view, shows the
// captions of its language, opens a photo with a face, renders it and is screenshotted.
#include "photo/tool/qt/CindralDlg.h"  // GLEW first

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <opencv2/imgcodecs.hpp>

#include "face/FaceReferenceData.h"
#include "parts/PartKinds.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

namespace fs = std::filesystem;

QApplication* App() {
    static int argc = 1;
    static char name[] = "photo_tool_gui_test";
    static char* argv[] = {name, nullptr};
    static QApplication* sApp = new QApplication(argc, argv);
    static const bool sKinds = RegisterAllPartKinds();
    (void)sKinds;
    return sApp;
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(CindralDlgGui, CaptionsFollowTheLanguage) {
    App();
    CindralDlg chinese(false), english(true);
    EXPECT_EQ(chinese.findChild<QPushButton*>("openPicture")->text().toStdString(), "打开图片");
    EXPECT_EQ(english.findChild<QPushButton*>("openPicture")->text().toStdString(), "Open Picture");
    EXPECT_EQ(english.findChild<QCheckBox*>("showOriginal")->text().toStdString(), "Original Image");
    EXPECT_EQ(english.findChild<QPushButton*>("loadJson")->text().toStdString(), "Json载入");
    // A folder not named "MakeUpMaterial" is refused in a message box.
    chinese.LoadMaterialFolder(QStringLiteral("/tmp/makeupmaterial"));
    auto* box = chinese.findChild<QMessageBox*>("cindralMessage");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().toStdString(), "请选择MakeUpMaterial文件夹");
    EXPECT_EQ(box->windowTitle().toStdString(), "文件夹名错误");
    box->close();
}

TEST(CindralDlgGui, OpensAPhotoRendersItAndIsScreenshotted) {
    App();
    Orvix::Test::LogCapture log;
    const fs::path dir = fs::path(OV_TEST_OUTPUT_DIR) / "photo_tool_gui";
    fs::create_directories(dir);
    const std::string photo = (dir / "face.png").string();
    cv::Mat bgr(360, 240, CV_8UC3, cv::Scalar(140, 150, 190));
    cv::imwrite(photo, bgr);
    // The dialog keeps the photo's folder in the settings file of the working directory.
    struct Cwd {
        fs::path old = fs::current_path();
        ~Cwd() { fs::current_path(old); }
    } cwd;
    fs::current_path(dir);

    CindralDlg dialog(true);
    dialog.show();
    ASSERT_TRUE(WaitFor([&] { return dialog.isVisible(); }));
    CindralViewWidget* view = dialog.ViewWidget();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitFor([&] { return view->isViewCreated(); })) << log.Dump();
    view->view()->SetResourceRoot(dir.string());
    view->view()->SetFaceSource([](const uint8_t*, int, int) {
        std::vector<StillFace> faces(1);
        for (int i = 0; i < kLandmarkCount106; ++i) {
            faces[0].landmarks[2 * i] = RefLandmarks106[i][0] * 240.0f;
            faces[0].landmarks[2 * i + 1] = RefLandmarks106[i][1] * 360.0f;
        }
        faces[0].box[0] = 36, faces[0].box[1] = 72, faces[0].box[2] = 168, faces[0].box[3] = 168;
        return faces;
    });
    ASSERT_TRUE(dialog.OpenPicture(QString::fromStdString(photo))) << log.Dump();
    auto* faces = dialog.findChild<QComboBox*>("faceCombo");
    ASSERT_EQ(faces->count(), 1);
    EXPECT_EQ(faces->itemText(0).toStdString(), "FaceIndex:0");
    EXPECT_TRUE(dialog.Controller().HasPicture());
    view->update();
    QApplication::processEvents(QEventLoop::AllEvents, 50);

    const fs::path shot = dir / "cindral_dialog.png";
    EXPECT_TRUE(dialog.grab().save(QString::fromStdString(shot.string())));
    EXPECT_TRUE(fs::exists(shot));
    const fs::path saved = dir / "result.jpg";
    EXPECT_TRUE(dialog.SavePicture(QString::fromStdString(saved.string())));
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_TRUE(fs::exists(dir / "SolvaneDataManager.ini"));
    dialog.reject();
}

}  // namespace
}  // namespace Orvix
