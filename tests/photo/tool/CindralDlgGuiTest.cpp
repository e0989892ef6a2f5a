// The still-image tool's dialog under a virtual X server: it opens with its view, shows the
// captions of its language, opens a photo with a face, renders it and is screenshotted.
#include "photo/tool/qt/CindralDlg.h"  // GLEW first
#include "photo/tool/PointEditState.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include <opencv2/imgcodecs.hpp>

#include "face/FaceReferenceData.h"
#include "parts/PartKinds.h"
#include "support/GuiTestApp.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

namespace fs = std::filesystem;

QApplication* App() { return Test::GuiTestApplication("photo_tool_gui_test"); }

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) { return Test::WaitForEvents(done, timeoutMs); }

// The reference face on a 240 x 360 photo.
std::vector<StillFace> ReferenceFace(const uint8_t*, int, int) {
    std::vector<StillFace> faces(1);
    for (int i = 0; i < kLandmarkCount106; ++i) {
        faces[0].landmarks[2 * i] = RefLandmarks106[i][0] * 240.0f;
        faces[0].landmarks[2 * i + 1] = RefLandmarks106[i][1] * 360.0f;
    }
    faces[0].box[0] = 36, faces[0].box[1] = 72, faces[0].box[2] = 168, faces[0].box[3] = 168;
    faces[0].firstRadius = faces[0].secondRadius = 7.0f;
    return faces;
}

// Shows the dialog and waits for its view; resources from root, faces from ReferenceFace.
void ShowWithReferenceFace(CindralDlg& dialog, const std::string& root, const Test::LogCapture& log) {
    dialog.show();
    CindralViewWidget* view = dialog.ViewWidget();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitFor([&] { return view->isViewCreated(); })) << log.Dump();
    view->view()->SetResourceRoot(root);
    view->view()->SetFaceSource(ReferenceFace);
}

// The view's picture rendered again.
std::vector<uint8_t> RenderedPixels(CindralViewWidget* view) {
    std::vector<uint8_t> pixels;
    view->RunWithContext([&] {
        view->view()->Render();
        pixels = view->view()->ResultPixels();
    });
    return pixels;
}

TEST(CindralDlgGui, CaptionsFollowTheLanguage) {
    App();
    CindralDlg chinese(false), english(true);
    EXPECT_EQ(chinese.findChild<QPushButton*>("openPicture")->text().toStdString(), "打开图片");
    EXPECT_EQ(english.findChild<QPushButton*>("openPicture")->text().toStdString(), "Open Picture");
    EXPECT_EQ(english.findChild<QCheckBox*>("showOriginal")->text().toStdString(), "Original Image");
    EXPECT_EQ(english.findChild<QPushButton*>("loadJson")->text().toStdString(), "Load Json");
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
    ASSERT_NO_FATAL_FAILURE(ShowWithReferenceFace(dialog, dir.string(), log));
    ASSERT_TRUE(WaitFor([&] { return dialog.isVisible(); }));
    CindralViewWidget* view = dialog.ViewWidget();
    ASSERT_TRUE(dialog.OpenPicture(QString::fromStdString(photo))) << log.Dump();
    auto* faces = dialog.findChild<QComboBox*>("faceCombo");
    ASSERT_EQ(faces->count(), 1);
    EXPECT_EQ(faces->itemText(0).toStdString(), "Face 1");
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

// Keys on the beauty slider change the rendered photo at once; a json that is not a makeup
// list, a missing one and a save into a missing folder each say what failed, naming the file.
TEST(CindralDlgGui, SliderKeysRenderAndFailuresNameTheFile) {
    App();
    Orvix::Test::LogCapture log;
    const fs::path dir = fs::path(OV_TEST_OUTPUT_DIR) / "photo_tool_gui_keys";
    fs::remove_all(dir);
    fs::create_directories(dir);
    struct Cwd {
        fs::path old = fs::current_path();
        ~Cwd() { fs::current_path(old); }
    } cwd;
    fs::current_path(dir);
    // A noisy skin-coloured photo, so the retouch has something to smooth.
    const std::string photo = (dir / "noisy.png").string();
    cv::Mat bgr(360, 240, CV_8UC3);
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0.0f, 8.0f);
    for (int y = 0; y < bgr.rows; ++y)
        for (int x = 0; x < bgr.cols; ++x)
            bgr.at<cv::Vec3b>(y, x) = cv::Vec3b(cv::saturate_cast<uint8_t>(130 + noise(random)),
                                                cv::saturate_cast<uint8_t>(150 + noise(random)),
                                                cv::saturate_cast<uint8_t>(200 + noise(random)));
    cv::imwrite(photo, bgr);

    CindralDlg dialog(true);
    ASSERT_NO_FATAL_FAILURE(ShowWithReferenceFace(dialog, std::string(OV_SOURCE_ROOT) + "/resources", log));
    CindralViewWidget* view = dialog.ViewWidget();
    ASSERT_TRUE(dialog.OpenPicture(QString::fromStdString(photo))) << log.Dump();
    const auto rendered = [&] { return RenderedPixels(view); };
    auto* slider = dialog.findChild<QSlider*>("beautySlider");
    ASSERT_NE(slider, nullptr);
    {
        const QSignalBlocker block(slider);
        slider->setValue(100);
    }
    view->RunWithContext([&] {
        view->view()->SetBeautyAlpha(100);
        view->view()->ApplyBeautyAlpha();
    });
    const std::vector<uint8_t> full = rendered();
    slider->setFocus();
    for (int i = 0; i < 10; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(slider, &press);
    }
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(view->view()->BeautyAlpha(), 0);
    EXPECT_EQ(dialog.findChild<QLabel*>("beautyAlphaLabel")->text().toStdString(), "Beauty Alpha:0");
    const std::vector<uint8_t> none = rendered();
    ASSERT_EQ(full.size(), none.size());
    size_t changed = 0;
    for (size_t i = 0; i < full.size(); i += 4) changed += std::abs(full[i] - none[i]) > 2;
    EXPECT_GT(changed, full.size() / 4 / 20) << "the keys changed the rendered photo";

    // "Daub Hair Color" switches hair painting; its check box makes it erase.
    auto* daub = dialog.findChild<QPushButton*>("daubHairColor");
    auto* daubMode = dialog.findChild<QCheckBox*>("daubModeCheck");
    ASSERT_NE(daub, nullptr);
    ASSERT_NE(daubMode, nullptr);
    EXPECT_EQ(daub->text().toStdString(), "Daub Hair Color");
    EXPECT_EQ(daubMode->text().toStdString(), "Daub Hair Color");
    daub->click();
    EXPECT_TRUE(view->view()->HairDaubMode());
    EXPECT_TRUE(daub->isChecked());
    daubMode->click();
    EXPECT_EQ(view->view()->DaubMode(), 2);
    daub->click();
    EXPECT_FALSE(view->view()->HairDaubMode());
    EXPECT_FALSE(daub->isChecked());

    const auto lastMessage = [&] {
        const QList<QMessageBox*> boxes = dialog.findChildren<QMessageBox*>("cindralMessage");
        return boxes.isEmpty() ? std::string() : boxes.back()->text().toStdString();
    };
    const std::string bad = (dir / "broken.json").string();
    std::ofstream(bad) << "{ not json";
    dialog.LoadJsonFile(QString::fromStdString(bad));
    std::string text = lastMessage();
    EXPECT_NE(text.find("broken.json"), std::string::npos) << text;
    EXPECT_EQ(text.find("载入成功"), std::string::npos) << text;
    EXPECT_NE(text.find("Load failed"), std::string::npos) << text;
    EXPECT_NE(text.find("JSON syntax error at line 1, column 3"), std::string::npos) << text;
    const std::string absent = (dir / "absent.json").string();
    dialog.LoadJsonFile(QString::fromStdString(absent));
    text = lastMessage();
    EXPECT_NE(text.find("absent.json"), std::string::npos) << text;
    EXPECT_NE(text.find("does not exist"), std::string::npos) << text;

    const std::string nowhere = (dir / "missing-folder" / "out.jpg").string();
    EXPECT_FALSE(dialog.SavePicture(QString::fromStdString(nowhere)));
    text = lastMessage();
    EXPECT_NE(text.find(nowhere), std::string::npos) << text;
    EXPECT_NE(text.find("folder does not exist"), std::string::npos) << text;
    const std::string saved = (dir / "out.png").string();
    EXPECT_TRUE(dialog.SavePicture(QString::fromStdString(saved)));
    EXPECT_EQ(lastMessage(), "Saved to " + saved);
    dialog.reject();
}

std::string LastMessage(const QWidget& dialog) {
    const QList<QMessageBox*> boxes = dialog.findChildren<QMessageBox*>("cindralMessage");
    return boxes.isEmpty() ? std::string() : boxes.back()->text().toStdString();
}

void CloseMessages(const QWidget& dialog) {
    for (QMessageBox* box : dialog.findChildren<QMessageBox*>("cindralMessage")) box->close();
    QApplication::processEvents();
}

struct TestFolder {
    explicit TestFolder(const char* name) : dir(fs::path(OV_TEST_OUTPUT_DIR) / name) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);  // the settings file of the dialog goes here
    }
    ~TestFolder() { fs::current_path(old); }
    fs::path old = fs::current_path();
    fs::path dir;
};

std::string WriteFacePhoto(const fs::path& dir, const char* name) {
    const std::string photo = (dir / name).string();
    cv::imwrite(photo, cv::Mat(360, 240, CV_8UC3, cv::Scalar(140, 150, 190)));
    return photo;
}

// A photo picked before the view has its GL context opens once it has: no "无效的文件" for
// it, the face combo fills then; a file that is refused is named at that time.
TEST(CindralDlgGui, PhotoPickedBeforeTheViewExistsOpensLater) {
    App();
    Orvix::Test::LogCapture log;
    TestFolder folder("photo_tool_gui_early");
    const std::string photo = WriteFacePhoto(folder.dir, "early.png");
    {
        CindralDlg dialog(false);
        CindralViewWidget* view = dialog.ViewWidget();
        view->view()->SetFaceSource(ReferenceFace);
        ASSERT_FALSE(view->isViewCreated());
        // The path lives only as long as this call: the kept call holds its own copy.
        EXPECT_TRUE(dialog.OpenPicture(QString::fromStdString(photo)));
        EXPECT_EQ(LastMessage(dialog), "");
        dialog.show();
        ASSERT_TRUE(WaitFor([&] { return dialog.Controller().HasPicture(); })) << log.Dump();
        auto* faces = dialog.findChild<QComboBox*>("faceCombo");
        ASSERT_TRUE(WaitFor([&] { return faces->count() == 1; }));
        EXPECT_EQ(faces->itemText(0).toStdString(), "人脸 1");
        EXPECT_EQ(LastMessage(dialog), "");
        EXPECT_EQ(view->view()->PhotoPath(), photo);
        dialog.reject();
    }
    {
        const std::string text = (folder.dir / "text.png").string();
        std::ofstream(text) << "not a picture";
        CindralDlg dialog(false);
        EXPECT_TRUE(dialog.OpenPicture(QString::fromStdString(text)));
        EXPECT_EQ(LastMessage(dialog), "");
        dialog.show();
        ASSERT_TRUE(WaitFor([&] { return !LastMessage(dialog).empty(); })) << log.Dump();
        EXPECT_EQ(LastMessage(dialog), "无效的文件:" + text);
        EXPECT_FALSE(dialog.Controller().HasPicture());
        CloseMessages(dialog);
        dialog.reject();
    }
}

// A look whose blusher picture is missing: one message box names the picture, the rest of
// the look is applied and the face is not drawn black or grey where the blusher would be.
TEST(CindralDlgGui, LookWithAMissingPictureNamesItAndKeepsTheFace) {
    App();
    Orvix::Test::LogCapture log;
    TestFolder folder("photo_tool_gui_missing_picture");
    fs::copy(fs::path(OV_SOURCE_ROOT) / "samples/MakeUpMaterial", folder.dir / "MakeUpMaterial",
             fs::copy_options::recursive);
    const fs::path blush = folder.dir / "MakeUpMaterial/Art/blush.png";
    ASSERT_TRUE(fs::remove(blush));
    const std::string photo = WriteFacePhoto(folder.dir, "face.png");

    CindralDlg dialog(false);
    ASSERT_NO_FATAL_FAILURE(ShowWithReferenceFace(dialog, std::string(OV_SOURCE_ROOT) + "/resources", log));
    CindralViewWidget* view = dialog.ViewWidget();
    dialog.LoadMakeupJson(QString::fromStdString((folder.dir / "MakeUpMaterial/MakingUpPlist/makeup.json").string()));
    ASSERT_EQ(LastMessage(dialog), "");
    ASSERT_TRUE(dialog.OpenPicture(QString::fromStdString(photo))) << log.Dump();
    CloseMessages(dialog);
    const auto rendered = [&] { return RenderedPixels(view); };
    const std::vector<uint8_t> bare = rendered();
    auto* looks = dialog.findChild<QComboBox*>("lookCombo");
    ASSERT_GE(looks->count(), 2);
    looks->setCurrentIndex(1);  // 清新: lipstick, blusher, brows, ...
    const QList<QMessageBox*> boxes = dialog.findChildren<QMessageBox*>("cindralMessage");
    ASSERT_EQ(boxes.size(), 1);
    // A warning that says which part was left out and why, in the dialog's language.
    const std::string text = boxes.back()->text().toStdString();
    EXPECT_EQ(text, "妆容已应用，但以下部分未能应用：\n腮红：图片 " + blush.string() + " 不存在") << text;
    EXPECT_EQ(boxes.back()->windowTitle().toStdString(), "警告");
    EXPECT_EQ(boxes.back()->icon(), QMessageBox::Warning);
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(boxes.back()->grab().save(QString::fromStdString((folder.dir / "missing_picture_message.png").string())));
    const fs::path shot = folder.dir / "missing_picture.png";
    EXPECT_TRUE(dialog.grab().save(QString::fromStdString(shot.string())));
    CloseMessages(dialog);

    const std::vector<uint8_t> made = rendered();
    ASSERT_EQ(made.size(), bare.size());
    EXPECT_NE(made, bare) << "the other parts of the look are applied";
    // The cheeks (between the jaw and the nose wing) keep the bare picture's colours.
    for (const auto& [jaw, wing] : {std::pair<int, int>{5, 78}, std::pair<int, int>{27, 79}}) {
        const int x = static_cast<int>((RefLandmarks106[jaw][0] + RefLandmarks106[wing][0]) / 2 * 240.0f);
        const int y = static_cast<int>(RefLandmarks106[wing][1] * 360.0f);
        for (int c = 0; c < 3; ++c) {
            const size_t i = (static_cast<size_t>(y) * 240 + x) * 4 + c;
            EXPECT_GT(made[i], 100) << "no dark face at " << x << ", " << y;
            EXPECT_NEAR(made[i], bare[i], 6) << x << ", " << y;
        }
    }
    dialog.reject();
}

// Opening problems are said in the window: the face networks missing under the model root,
// and a model figure whose face-points file is refused (named with the reason).
TEST(CindralDlgGui, OpeningProblemsAreNamedInTheWindow) {
    App();
    Orvix::Test::LogCapture log;
    TestFolder folder("photo_tool_gui_open_problems");
    const std::string photo = WriteFacePhoto(folder.dir, "model.png");
    CindralDlg dialog(true);
    dialog.show();
    CindralViewWidget* view = dialog.ViewWidget();
    ASSERT_TRUE(WaitFor([&] { return view->isViewCreated(); })) << log.Dump();
    view->view()->SetResourceRoot(folder.dir.string());
    const std::string models = (folder.dir / "models").string();
    view->view()->SetModelRoot(models);
    ASSERT_TRUE(dialog.OpenPicture(QString::fromStdString(photo)));
    std::string text = LastMessage(dialog);
    EXPECT_NE(text.find("The face detection network " + models + "/face_detection_front_128x128.onnx is missing"),
              std::string::npos)
        << text;
    EXPECT_EQ(dialog.findChildren<QMessageBox*>("cindralMessage").back()->icon(), QMessageBox::Critical);
    CloseMessages(dialog);

    view->view()->SetFaceSource(ReferenceFace);
    const std::string points = (folder.dir / "model").string();
    ASSERT_TRUE(dialog.OpenModelFigure(QString::fromStdString(photo)));
    text = LastMessage(dialog);
    EXPECT_NE(text.find("The face-points file " + points + " cannot be used: the face-points file does not exist"),
              std::string::npos)
        << text;
    CloseMessages(dialog);
    std::ofstream(points) << "<plist><array><dict><key>FacePoints</key><string>1, 2, x</string></dict></array></plist>";
    ASSERT_TRUE(dialog.OpenModelFigure(QString::fromStdString(photo)));
    text = LastMessage(dialog);
    EXPECT_NE(text.find(points + " cannot be used: \"FacePoints\" holds a value that is not a number"), std::string::npos)
        << text;
    CloseMessages(dialog);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Solvane photo makeup");
    dialog.reject();

    // In Chinese the reason is Chinese too, the file named.
    CindralDlg chinese(false);
    chinese.show();
    EXPECT_EQ(chinese.windowTitle().toStdString(), "Solvane 照片美妆");
    ASSERT_TRUE(WaitFor([&] { return chinese.ViewWidget()->isViewCreated(); })) << log.Dump();
    chinese.ViewWidget()->view()->SetResourceRoot(folder.dir.string());
    chinese.ViewWidget()->view()->SetModelRoot(models);
    chinese.ViewWidget()->view()->SetFaceSource(ReferenceFace);
    ASSERT_TRUE(chinese.OpenPicture(QString::fromStdString(photo)));
    CloseMessages(chinese);
    ASSERT_TRUE(chinese.OpenModelFigure(QString::fromStdString(photo)));
    text = LastMessage(chinese);
    EXPECT_NE(text.find("无法使用特征点文件 " + points + "：“FacePoints”或“EyeInfo”中有无效的数值"), std::string::npos)
        << text;
    EXPECT_EQ(text.find("holds"), std::string::npos) << text;
    CloseMessages(chinese);
    chinese.reject();
}

}  // namespace
}  // namespace Orvix

namespace Orvix {
namespace {

// "Makeup Alpha" moves only when the user moves it or chooses what it stands for: it starts
// at the strength the controller holds (70, every part at its own), keeps it when the list
// and the photo open, shows a look's strength when the look is chosen, and a part's own when
// the part is chosen, and comes back to what the user set.
TEST(CindralDlgGui, TheMakeupSliderMovesOnlyWithTheUsersChoices) {
    App();
    Orvix::Test::LogCapture log;
    TestFolder folder("photo_tool_gui_slider");
    const std::string photo = WriteFacePhoto(folder.dir, "face.png");
    CindralDlg dialog(false);
    ASSERT_NO_FATAL_FAILURE(ShowWithReferenceFace(dialog, std::string(OV_SOURCE_ROOT) + "/resources", log));
    auto* slider = dialog.findChild<QSlider*>("makeupSlider");
    auto* looks = dialog.findChild<QComboBox*>("lookCombo");
    auto* parts = dialog.findChild<QComboBox*>("partCombo");
    const auto settle = [] {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 200) QApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    std::vector<std::pair<std::string, int>> seen;
    const auto note = [&](const char* step) {
        settle();
        seen.emplace_back(step, slider->value());
    };
    note("start");
    dialog.LoadMakeupJson(QString::fromStdString(std::string(OV_SOURCE_ROOT) + "/samples/MakeUpMaterial/MakingUpPlist/makeup.json"));
    CloseMessages(dialog);
    note("list");
    ASSERT_TRUE(dialog.OpenPicture(QString::fromStdString(photo)));
    CloseMessages(dialog);
    note("photo");
    looks->setCurrentIndex(2);  // 晚宴: "filter" 80
    CloseMessages(dialog);
    note("look");
    slider->setValue(40);
    note("moved");
    parts->setCurrentIndex(0);  // the lipstick: its own strength
    note("lipstick");
    parts->setCurrentIndex(-1);  // no part: the whole look's strength the user set
    note("whole");
    looks->setCurrentIndex(1);  // 清新: "filter" 80
    CloseMessages(dialog);
    note("other look");
    const std::vector<std::pair<std::string, int>> expected{
        {"start", 70}, {"list", 70},     {"photo", 70}, {"look", 80},
        {"moved", 40}, {"lipstick", 70}, {"whole", 40}, {"other look", 80}};
    EXPECT_EQ(seen, expected);
    dialog.reject();
}

// A list that loads ("Json载入", "目录载入") is named in the box that says so, with the number
// of its looks, in the dialog's language.
TEST(CindralDlgGui, ALoadedListIsNamedWithItsLooks) {
    App();
    Orvix::Test::LogCapture log;
    TestFolder folder("photo_tool_gui_list_named");
    const std::string materials = std::string(OV_SOURCE_ROOT) + "/samples/MakeUpMaterial";
    const std::string list = materials + "/MakingUpPlist/makeup.json";
    const struct {
        bool english;
        bool byFolder;
        std::string title, text;
    } cases[] = {
        {false, false, "载入成功", "已载入妆容列表 " + list + "（3 个妆容）"},
        {true, false, "Loaded", "Loaded the makeup list " + list + " (3 looks)"},
        {false, true, "载入成功", "已载入妆容列表 " + list + "（3 个妆容）"},
        {true, true, "Loaded", "Loaded the makeup list " + list + " (3 looks)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.english ? "English" : "Chinese") + (c.byFolder ? ", folder" : ", json"));
        CindralDlg dialog(c.english);
        if (c.byFolder)
            dialog.LoadMaterialFolder(QString::fromStdString(materials));
        else
            dialog.LoadJsonFile(QString::fromStdString(list));
        const QList<QMessageBox*> boxes = dialog.findChildren<QMessageBox*>("cindralMessage");
        ASSERT_EQ(boxes.size(), 1) << log.Dump();
        EXPECT_EQ(boxes.back()->windowTitle().toStdString(), c.title);
        EXPECT_EQ(boxes.back()->text().toStdString(), c.text);
        EXPECT_EQ(dialog.findChild<QComboBox*>("lookCombo")->count(), 4);
        CloseMessages(dialog);
    }
}

std::vector<std::string> LookNames(const CindralDlg& dialog) {
    std::vector<std::string> names;
    const auto* looks = dialog.findChild<QComboBox*>("lookCombo");
    for (int i = 0; i < looks->count(); ++i) names.push_back(looks->itemText(i).toStdString());
    return names;
}

// A list of one look, "00007_Sweet" ("00007_甜美").
void WriteOneLookList(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path.string()) << R"([{"makeups": [{"material_id": 7, "title_zh": "甜美", "title_en": "Sweet",
                                      "filter": 80, "materials": []}]}])";
}

// The tool is made again when it opens after a language switch: it shows the looks of the
// list the user loaded last ("Json载入" or "目录载入", whichever came last), in the new
// language, without a message (as on any opening).
TEST(CindralDlgGui, TheListLoadedLastComesBackInTheOtherLanguage) {
    App();
    Orvix::Test::LogCapture log;
    TestFolder folder("photo_tool_gui_list_again");
    // Outside the working directory, so no default list is found there.
    const fs::path materials = folder.dir / "lists" / "MakeUpMaterial";
    fs::create_directories(materials.parent_path());
    fs::copy(fs::path(OV_SOURCE_ROOT) / "samples/MakeUpMaterial", materials, fs::copy_options::recursive);
    const fs::path sample = fs::path(OV_SOURCE_ROOT) / "samples/MakeUpMaterial/MakingUpPlist/makeup.json";
    const fs::path one = folder.dir / "lists" / "one.json";
    WriteOneLookList(one);
    enum Step { Sample, OneLook, Folder };
    const std::vector<std::string> english{"None", "00001_Fresh", "00002_Evening", "00003_Autumn"};
    const std::vector<std::string> chinese{"无", "00001_清新", "00002_晚宴", "00003_秋日"};
    const struct {
        const char* name;
        std::vector<Step> steps;
        bool englishFirst;
        std::vector<std::string> looks;  // after the switch
    } cases[] = {
        {"the sample list by Json", {Sample}, false, english},
        {"the sample list by Json, back to Chinese", {Sample}, true, chinese},
        {"a folder, then a list by Json", {Folder, OneLook}, false, {"None", "00007_Sweet"}},
        {"a list by Json, then a folder", {OneLook, Folder}, true, chinese},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(folder.dir / "SolvaneDataManager.ini");
        {
            CindralDlg before(c.englishFirst);
            for (Step step : c.steps) {
                if (step == Sample) before.LoadJsonFile(QString::fromStdString(sample.string()));
                if (step == OneLook) before.LoadJsonFile(QString::fromStdString(one.string()));
                if (step == Folder) before.LoadMaterialFolder(QString::fromStdString(materials.string()));
                CloseMessages(before);
            }
        }
        CindralDlg after(!c.englishFirst);
        EXPECT_EQ(LookNames(after), c.looks) << log.Dump();
        EXPECT_EQ(after.findChildren<QMessageBox*>("cindralMessage").size(), 0);
        EXPECT_EQ(after.findChild<QComboBox*>("lookCombo")->currentIndex(), 0);
        CloseMessages(after);
    }
}

// A list loaded last that is gone or broken by the next opening is named with the reason in
// the window, in its language; the default list of the working directory, when there is
// one, is offered instead.
TEST(CindralDlgGui, AListLoadedLastThatIsGoneOrBrokenIsNamed) {
    App();
    Orvix::Test::LogCapture log;
    TestFolder folder("photo_tool_gui_list_gone");
    const fs::path one = folder.dir / "lists" / "one.json";
    const std::string path = one.string();
    const struct {
        const char* name;
        bool english, broken, defaultThere;
        std::string title, text;
        std::vector<std::string> looks;
    } cases[] = {
        {"deleted", true, false, false, "Warning",
         "The makeup list loaded last could not be loaded again: " + path + ": the file does not exist", {}},
        {"deleted, with a default list", false, false, true, "警告",
         "上次载入的妆容列表无法再次载入: " + path + ": 文件不存在", {"无", "00001_清新", "00002_晚宴", "00003_秋日"}},
        {"broken", true, true, false, "Warning",
         "The makeup list loaded last could not be loaded again: " + path + ": JSON syntax error at line 1, column 3",
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(folder.dir / "SolvaneDataManager.ini");
        fs::remove_all(folder.dir / "MakeUpMaterial");
        if (c.defaultThere)
            fs::copy(fs::path(OV_SOURCE_ROOT) / "samples/MakeUpMaterial", folder.dir / "MakeUpMaterial",
                     fs::copy_options::recursive);
        WriteOneLookList(one);
        {
            CindralDlg before(!c.english);
            before.LoadJsonFile(QString::fromStdString(path));
            ASSERT_EQ(LookNames(before).size(), 2u) << log.Dump();
            CloseMessages(before);
        }
        if (c.broken)
            std::ofstream(path) << "{ not json";
        else
            fs::remove(one);
        CindralDlg after(c.english);
        const QList<QMessageBox*> boxes = after.findChildren<QMessageBox*>("cindralMessage");
        ASSERT_EQ(boxes.size(), 1) << log.Dump();
        EXPECT_EQ(boxes[0]->windowTitle().toStdString(), c.title);
        EXPECT_EQ(boxes[0]->text().toStdString(), c.text);
        EXPECT_EQ(boxes[0]->icon(), QMessageBox::Warning);
        EXPECT_EQ(LookNames(after), c.looks);
        CloseMessages(after);
    }
}

void DragWithTheMouse(CindralViewWidget* view, QPointF from, QPointF to) {
    QMouseEvent press(QEvent::MouseButtonPress, from, view->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    for (int k = 1; k <= 4; ++k) {
        const QPointF at = from + (to - from) * (k / 4.0);
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
    }
    QMouseEvent release(QEvent::MouseButtonRelease, to, view->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &release);
}

// Lipstick down the path of a lip point dropped `drop` photo pixels from (x0, y0): of the
// pixels between the old and the new place (5 wide), how many differ from the bare photo
// before (made) and after (edited) the drag.
struct LipstickAlongTheDrop {
    int was = 0, now = 0, count = 0;
};
LipstickAlongTheDrop LipstickCovering(const std::vector<uint8_t>& bare, const std::vector<uint8_t>& made,
                                      const std::vector<uint8_t>& edited, int width, float x0, float y0, float drop) {
    const auto coloured = [&](const std::vector<uint8_t>& p, int x, int y) {
        const size_t i = (static_cast<size_t>(y) * width + x) * 4;
        int most = 0;
        for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(p[i + c] - bare[i + c]));
        return most > 20;
    };
    LipstickAlongTheDrop r;
    for (int y = static_cast<int>(y0) + 4; y <= static_cast<int>(y0 + drop) - 4; ++y)
        for (int x = static_cast<int>(x0) - 2; x <= static_cast<int>(x0) + 2; ++x) {
            ++r.count;
            if (!made.empty()) r.was += coloured(made, x, y);
            r.now += coloured(edited, x, y);
        }
    return r;
}

// "Edit points" in the window: a lip point dragged with the mouse takes the lipstick with it.
TEST(CindralDlgGui, DraggingALipPointWithTheMouseMovesTheLipstick) {
    App();
    Orvix::Test::LogCapture log;
    TestFolder folder("photo_tool_gui_lip_drag");
    const std::string photo = WriteFacePhoto(folder.dir, "face.png");
    CindralDlg dialog(false);
    ASSERT_NO_FATAL_FAILURE(ShowWithReferenceFace(dialog, std::string(OV_SOURCE_ROOT) + "/resources", log));
    CindralViewWidget* view = dialog.ViewWidget();
    dialog.LoadMakeupJson(QString::fromStdString(std::string(OV_SOURCE_ROOT) + "/samples/MakeUpMaterial/MakingUpPlist/makeup.json"));
    CloseMessages(dialog);
    ASSERT_TRUE(dialog.OpenPicture(QString::fromStdString(photo)));
    CloseMessages(dialog);
    const std::vector<uint8_t> bare = RenderedPixels(view);
    dialog.findChild<QComboBox*>("lookCombo")->setCurrentIndex(2);
    CloseMessages(dialog);
    const std::vector<uint8_t> made = RenderedPixels(view);
    dialog.findChild<QPushButton*>("editPoint")->click();
    view->repaint();  // the display rectangle is known once painted
    StillImageView* still = view->view();
    const float* lm = still->DenseFace()->Block(0)->landmarks;
    int lowest = -1;
    for (int i = 16; i < 32; ++i) {
        const int m = kEditableLandmarks[i];
        if (lowest < 0 || lm[2 * m + 1] > lm[2 * lowest + 1]) lowest = m;
    }
    const float px = lm[2 * lowest], py = lm[2 * lowest + 1];
    const auto& box = still->DisplayRect();
    const float toView = static_cast<float>(box.width) / still->Width();
    const QPointF from((view->width() - box.width) / 2.0f + px * toView, (view->height() - box.height) / 2.0f + py * toView);
    const float drop = 14.0f;
    const QPointF to = from + QPointF(0, drop * toView);
    DragWithTheMouse(view, from, to);
    EXPECT_NEAR(still->DenseFace()->Block(0)->landmarks[2 * lowest + 1], py + drop, 1.5f);
    dialog.findChild<QPushButton*>("editPoint")->click();
    const LipstickAlongTheDrop l = LipstickCovering(bare, made, RenderedPixels(view), still->Width(), px, py, drop);
    ASSERT_GT(l.count, 0);
    EXPECT_LT(l.was, l.count / 4);
    EXPECT_GT(l.now, l.count * 3 / 4) << "the lipstick follows the dragged point";
    dialog.reject();
}


// The lowest point of the lower lip where the window shows it in "Edit points" (the lowest
// cyan mark on screen, found in the widget's pixels, not worked out from the view's zoom
// and pan).
QPointF LowestLipMarkOnScreen(CindralViewWidget* view) {
    view->repaint();
    const QImage shot = view->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    int lowest = -1;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb c = shot.pixel(x, y);
            if (qRed(c) < 60 && qGreen(c) > 200 && qBlue(c) > 200) lowest = y;
        }
    if (lowest < 0) return QPointF(-1, -1);
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = std::max(0, lowest - 4); y <= lowest; ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb c = shot.pixel(x, y);
            if (qRed(c) < 60 && qGreen(c) > 200 && qBlue(c) > 200) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    return QPointF(sx / n + 0.5, sy / n + 0.5);
}


// The lip point dragged where the window shows it, whatever the zoom, the pan, the window's
// size or the makeup alpha, right after the look is chosen or twice: the landmark lands where
// the mouse let go, and the lipstick reaches down to it.
TEST(CindralDlgGui, ALipPointDraggedAtAnyZoomPanOrSizeMovesTheLipstick) {
    App();
    Orvix::Test::LogCapture log;
    TestFolder folder("photo_tool_gui_lip_drag_views");
    const std::string photo = WriteFacePhoto(folder.dir, "face.png");
    const struct {
        const char* name;
        int notches;           // mouse-wheel notches up (0.1 of zoom each)
        QPoint pan;            // a drag on the picture away from every point
        QSize window;          // resized to, when not empty
        int makeupAlpha;       // the slider moved to, when not negative
        bool renderedFirst;    // the look drawn before "Edit points"
        int drags;             // the drop split into this many drags
    } cases[] = {
        {"as opened", 0, QPoint(), QSize(), -1, true, 1},
        {"zoomed 1.5 times", 5, QPoint(), QSize(), -1, true, 1},
        {"zoomed and panned", 5, QPoint(-60, -90), QSize(), -1, true, 1},
        {"zoomed out and panned", -3, QPoint(50, 20), QSize(), -1, true, 1},
        {"window enlarged", 0, QPoint(), QSize(1500, 960), -1, true, 1},
        {"makeup alpha moved", 0, QPoint(), QSize(), 60, true, 1},
        {"right after the look", 0, QPoint(), QSize(), -1, false, 1},
        {"dragged twice", 3, QPoint(), QSize(), -1, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CindralDlg dialog(false);
        ASSERT_NO_FATAL_FAILURE(ShowWithReferenceFace(dialog, std::string(OV_SOURCE_ROOT) + "/resources", log));
        if (!c.window.isEmpty()) {
            dialog.resize(c.window);
            QApplication::processEvents();
        }
        CindralViewWidget* view = dialog.ViewWidget();
        dialog.LoadMakeupJson(QString::fromStdString(std::string(OV_SOURCE_ROOT) + "/samples/MakeUpMaterial/MakingUpPlist/makeup.json"));
        CloseMessages(dialog);
        ASSERT_TRUE(dialog.OpenPicture(QString::fromStdString(photo)));
        CloseMessages(dialog);
        const std::vector<uint8_t> bare = RenderedPixels(view);
        dialog.findChild<QComboBox*>("lookCombo")->setCurrentIndex(2);
        CloseMessages(dialog);
        if (c.makeupAlpha >= 0) dialog.findChild<QSlider*>("makeupSlider")->setValue(c.makeupAlpha);
        std::vector<uint8_t> made;
        if (c.renderedFirst) made = RenderedPixels(view);
        StillImageView* still = view->view();
        const int lowest = 95;  // the middle of the lower lip's edge, the lowest mouth point
        const float x0 = still->DenseFace()->Block(0)->landmarks[2 * lowest];
        const float y0 = still->DenseFace()->Block(0)->landmarks[2 * lowest + 1];
        dialog.findChild<QPushButton*>("editPoint")->click();
        for (int k = 0; k < std::abs(c.notches); ++k) {
            const QPointF at(10, 10);
            QWheelEvent wheel(at, view->mapToGlobal(at), QPoint(), QPoint(0, c.notches > 0 ? 120 : -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view, &wheel);
        }
        if (!c.pan.isNull()) DragWithTheMouse(view, QPointF(8, 8), QPointF(8, 8) + c.pan);
        EXPECT_NEAR(still->Zoom(), 1.0f + 0.1f * c.notches, 1e-4f);
        EXPECT_EQ(QPointF(still->PanX(), still->PanY()), QPointF(c.pan));
        const float drop = 14.0f;
        for (int d = 0; d < c.drags; ++d) {
            const QPointF from = LowestLipMarkOnScreen(view);
            ASSERT_GE(from.x(), 0.0) << "the lip points are on screen";
            // Window pixels per photo pixel: the letter-boxed picture at the zoom.
            const float perPixel = static_cast<float>(still->DisplayRect().width) / still->Width() * still->Zoom();
            DragWithTheMouse(view, from, from + QPointF(0, drop / c.drags * perPixel));
        }
        const float* lm = still->DenseFace()->Block(0)->landmarks;
        EXPECT_NEAR(lm[2 * lowest], x0, 1.5f);
        EXPECT_NEAR(lm[2 * lowest + 1], y0 + drop, 1.5f) << "the point lands where the mouse let go";
        dialog.findChild<QPushButton*>("editPoint")->click();
        const LipstickAlongTheDrop l = LipstickCovering(bare, made, RenderedPixels(view), still->Width(), x0, y0, drop);
        ASSERT_GT(l.count, 0);
        EXPECT_LT(l.was, l.count / 4);
        EXPECT_GT(l.now, l.count * 3 / 4) << "the lipstick follows the dragged point";
        dialog.reject();
    }
}

}  // namespace
}  // namespace Orvix
