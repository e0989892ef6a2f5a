// The still-image view on synthetic photos with reference faces (and on the fetched
// portrait when present): fitting, faces kept, makeup on the lips only, saving, the
// face-points file of a model photo, refused files.
#include "catalogue/PositionConfig.h"
#include "config/OVPathHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "config/OVPugiPlist.h"
#include "face/FaceReferenceData.h"
#include "parts/PartKinds.h"
#include "parts/generic/MakeupStaticPart.h"
#include "photo/algorithms/FaceBeautyMakeupV3_1.h"
#include "photo/algorithms/HairClassifier.h"
#include "photo/algorithms/StillImageFaceDetector.h"
#include "photo/render/MultiFaceMakeupRenderer.h"
#include "photo/tool/CindralDialogController.h"
#include "photo/tool/FacePointsFile.h"
#include "photo/tool/StillImageView.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"

namespace Orvix {
namespace {

namespace fs = std::filesystem;

constexpr int kFaceWidth = 240;

fs::path OutDir() {
    const fs::path dir = fs::path(OV_TEST_OUTPUT_DIR) / "photo_tool";
    fs::create_directories(dir);
    return dir;
}

// A photo of `count` faces side by side: a soft gradient, face f at x offset f x kFaceWidth.
std::string WritePhoto(const std::string& name, int count) {
    const int w = count * kFaceWidth, h = kFaceWidth * 3 / 2;
    cv::Mat bgr(h, w, CV_8UC3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bgr.at<cv::Vec3b>(y, x) = cv::Vec3b(140, static_cast<uint8_t>(120 + y * 60 / h),
                                                static_cast<uint8_t>(170 + (x % kFaceWidth) * 40 / kFaceWidth));
    const std::string path = (OutDir() / name).string();
    cv::imwrite(path, bgr);
    return path;
}

StillFaceSource ReferenceFaces(int count) {
    return [count](const uint8_t*, int, int) {
        std::vector<StillFace> faces(count);
        const float sx = kFaceWidth, sy = kFaceWidth * 1.5f;
        for (int f = 0; f < count; ++f) {
            for (int i = 0; i < kLandmarkCount106; ++i) {
                faces[f].landmarks[2 * i] = RefLandmarks106[i][0] * sx + f * sx;
                faces[f].landmarks[2 * i + 1] = RefLandmarks106[i][1] * sy;
            }
            faces[f].box[0] = f * sx + 0.15f * sx;
            faces[f].box[1] = 0.2f * sy;
            faces[f].box[2] = 0.7f * sx;
            faces[f].box[3] = 0.7f * sx;
            faces[f].firstRadius = faces[f].secondRadius = 0.03f * sx;
        }
        return faces;
    };
}

// A lipstick record: one static part colouring the lips blue.
MakeupPositionRecord Lipstick() {
    static const std::string material = [] {
        const std::string p = (OutDir() / "white.png").string();
        cv::imwrite(p, cv::Mat(16, 16, CV_8UC4, cv::Scalar(255, 255, 255, 255)));
        return p;
    }();
    const std::string xml = "<plist><array><dict><key>FilterType</key><string>1</string><key>Path</key><string>" +
                            material +
                            "</string><key>ORGBA</key><string>100, 0, 0, 255, 255</string>"
                            "<key>Rectangle</key><string>0, 0, 1000, 1500</string>"
                            "<key>LocateMethod</key><string>2</string><key>MUType</key><string>1</string>"
                            "<key>Operation</key><string>1</string></dict></array></plist>";
    OVPugiPlist plist;
    plist.LoadString(xml.c_str());
    auto part = std::make_unique<MakeupStaticPart>();
    part->ReadConfig(*plist.GetRoot()->At(0));
    MakeupPositionRecord record;
    record.defaultAlpha = 100;
    record.parts.push_back(std::move(part));
    return record;
}

bool InsidePolygon(const std::vector<FacePoint>& poly, float x, float y) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const FacePoint &a = poly[i], &b = poly[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

class StillImageViewGLTest : public Test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        mView.SetResourceRoot(OutDir().string());
        ASSERT_TRUE(mView.Create());
    }
    void TearDown() override {
        mView.Destroy();
        GLTest::TearDown();
    }
    // The fetched portrait opened through the detector, with the shipped resources (for
    // "resources") or the fixture's empty folder; false when the portrait or a network (the
    // segmentation one with `segmentation`) is not fetched.
    bool PortraitFetched(bool segmentation = false) const {
        for (const char* file : {"media/facedetect/grace_hopper_512x512.jpg", "models/face_detection_front_128x128.onnx",
                                 "models/face_landmark.onnx", "models/selfie_segmentation.onnx"}) {
            if (!segmentation && std::string(file).find("selfie") != std::string::npos) continue;
            if (!fs::exists(fs::path(OV_SOURCE_ROOT) / file)) return false;
        }
        return true;
    }
    void OpenPortrait(bool resources) {
        const fs::path root(OV_SOURCE_ROOT);
        mView.SetModelRoot(root.string());
        if (resources) mView.SetResourceRoot((root / "resources").string());
        ASSERT_TRUE(mView.OpenImage((root / "media/facedetect/grace_hopper_512x512.jpg").string()));
        ASSERT_EQ(mView.FaceCount(), 1);
    }
    StillImageView mView;
};

// The view looks for its networks where the live program does: $OV_MODEL_ROOT, else the
// program's own models folder.
TEST(StillImageViewModels, NetworksAreLookedForWhereTheLiveProgramLooks) {
    const char* old = std::getenv("OV_MODEL_ROOT");
    const std::string saved = old ? old : "";
    unsetenv("OV_MODEL_ROOT");
    EXPECT_EQ(StillImageView().ModelRoot(), std::string(OV_SOURCE_ROOT) + "/models");
    setenv("OV_MODEL_ROOT", "/opt/nets", 1);
    EXPECT_EQ(StillImageView().ModelRoot(), "/opt/nets");
    EXPECT_EQ(StillImageFaceDetector::MissingNetworks("/opt/nets"),
              (std::vector<std::string>{"/opt/nets/models/face_detection_front_128x128.onnx",
                                        "/opt/nets/models/face_landmark.onnx"}));
    if (old) {
        setenv("OV_MODEL_ROOT", saved.c_str(), 1);
    } else {
        unsetenv("OV_MODEL_ROOT");
    }
    // A root naming the networks' folder itself, and one holding "models/".
    const std::string models = std::string(OV_SOURCE_ROOT) + "/models";
    for (const std::string& root : {models, std::string(OV_SOURCE_ROOT)}) {
        if (!fs::exists(models + "/face_landmark.onnx")) GTEST_SKIP() << "networks not fetched (scripts/fetch)";
        EXPECT_TRUE(StillImageFaceDetector::MissingNetworks(root).empty()) << root;
    }
}

TEST(StillImageViewFit, PhotosAreFittedInto1000By1500) {
    struct Case {
        int w0, h0, w, h;
    };
    for (const Case& c : {Case{3000, 2000, 1000, 666}, Case{800, 2400, 500, 1500}, Case{640, 480, 640, 480},
                          Case{1000, 1500, 1000, 1500}, Case{4000, 8000, 750, 1500}}) {
        int w = 0, h = 0;
        StillImageView::FitSize(c.w0, c.h0, &w, &h);
        EXPECT_EQ(w, c.w) << c.w0 << "x" << c.h0;
        EXPECT_EQ(h, c.h) << c.w0 << "x" << c.h0;
    }
}

TEST_F(StillImageViewGLTest, KeepsTheFirstFiveFaces) {
    Orvix::Test::LogCapture log;
    mView.SetFaceSource(ReferenceFaces(7));
    ASSERT_TRUE(mView.OpenImage(WritePhoto("seven.png", 7)));
    EXPECT_EQ(mView.DetectedFaceCount(), 7);
    EXPECT_EQ(mView.FaceCount(), 5);
    EXPECT_EQ(mView.FaceIndex(), 0);
    EXPECT_EQ(mView.Width(), 1000);  // 1680 wide, fitted
    EXPECT_EQ(mView.Height(), 214);
    EXPECT_TRUE(mView.Render());
}

TEST_F(StillImageViewGLTest, PhotoWithoutFacesHasNoCurrentFace) {
    mView.SetFaceSource(ReferenceFaces(0));
    ASSERT_TRUE(mView.OpenImage(WritePhoto("none.png", 1)));
    EXPECT_EQ(mView.FaceIndex(), -1);
    EXPECT_EQ(mView.FaceCount(), 0);
    mView.SetMakingUpPart(Lipstick(), mView.FaceIndex(), kPositionLipstick);
    EXPECT_TRUE(mView.Render());
    EXPECT_TRUE(mView.Renderer()->Record(0, kPositionLipstick).parts.empty());
}

// Lipstick from a position record changes the saved picture on and around the lips only.
TEST_F(StillImageViewGLTest, LipstickChangesOnlyTheLipsOfTheSavedPicture) {
    mView.SetFaceSource(ReferenceFaces(1));
    ASSERT_TRUE(mView.OpenImage(WritePhoto("one.png", 1)));
    ASSERT_TRUE(mView.Render());
    const std::vector<uint8_t> before = mView.ResultPixels();
    mView.SetMakingUpPart(Lipstick(), 0, kPositionLipstick);
    ASSERT_TRUE(mView.Dirty());
    ASSERT_TRUE(mView.Render());
    const std::string saved = (OutDir() / "lipstick.jpg").string();
    ASSERT_TRUE(mView.SavePicture(saved));
    const cv::Mat jpeg = cv::imread(saved, cv::IMREAD_COLOR);
    ASSERT_EQ(jpeg.cols, mView.Width());
    ASSERT_EQ(jpeg.rows, mView.Height());

    const FacePoint* d = mView.DenseFace()->GetFacePoints(0);
    std::vector<FacePoint> lips;
    for (int i : {50, 51, 52, 53, 54, 55, 56, 57, 58, 79, 78, 77, 76, 75, 74, 73}) lips.push_back(d[i]);
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const FacePoint& p : lips) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    const float margin = 0.25f * (bottom - top) + 8.0f;  // soft edge, lower-lip margin, JPEG blocks
    int changedOutside = 0, blueInside = 0, inside = 0;
    for (int y = 0; y < jpeg.rows; ++y)
        for (int x = 0; x < jpeg.cols; ++x) {
            const cv::Vec3b bgr = jpeg.at<cv::Vec3b>(y, x);
            const uint8_t* ref = &before[(static_cast<size_t>(y) * jpeg.cols + x) * 4];
            const int diff = std::max({std::abs(bgr[2] - ref[0]), std::abs(bgr[1] - ref[1]), std::abs(bgr[0] - ref[2])});
            const bool nearLips = x > left - margin && x < right + margin && y > top - margin && y < bottom + margin;
            if (!nearLips && diff > 10) ++changedOutside;
            if (InsidePolygon(lips, x + 0.5f, y + 0.5f)) {
                ++inside;
                if (bgr[0] > ref[2] + 40 && bgr[2] + 40 < ref[0]) ++blueInside;
            }
        }
    EXPECT_EQ(changedOutside, 0);
    ASSERT_GT(inside, 50);
    EXPECT_GT(blueInside, inside / 2);
}

TEST_F(StillImageViewGLTest, RefusedFileKeepsTheOpenPhoto) {
    mView.SetFaceSource(ReferenceFaces(1));
    ASSERT_TRUE(mView.OpenImage(WritePhoto("kept.png", 1)));
    const std::string bad = (OutDir() / "broken.jpg").string();
    { std::ofstream(bad) << "not a picture"; }
    Orvix::Test::LogCapture log;
    EXPECT_FALSE(mView.OpenImage(bad));
    EXPECT_TRUE(log.HasError({"broken.jpg"})) << log.Dump();
    EXPECT_TRUE(mView.HasPhoto());
    EXPECT_NE(mView.PhotoPath().find("kept.png"), std::string::npos);
    EXPECT_EQ(mView.FaceCount(), 1);
    EXPECT_TRUE(mView.Render());
    // Saving without a photo is refused by a fresh view.
    StillImageView empty;
    EXPECT_FALSE(empty.SavePicture((OutDir() / "nothing.jpg").string()));
}

// A model photo brings its face-points file (the photo path without extension) into face 0.
TEST_F(StillImageViewGLTest, ModelFigureTakesItsFacePoints) {
    mView.SetFaceSource(ReferenceFaces(1));
    const std::string photo = WritePhoto("model.png", 1);
    FacePointsData data;
    data.faceCount = 1;
    float lm[212];
    const auto faces = ReferenceFaces(1)(nullptr, 0, 0);
    std::copy(faces[0].landmarks, faces[0].landmarks + 212, lm);
    for (int k = 0; k < kFacePointsMax; ++k) {
        data.points.push_back(lm[2 * kFacePointsToLandmark[k]] + 3.0f);
        data.points.push_back(lm[2 * kFacePointsToLandmark[k] + 1] - 2.0f);
    }
    ASSERT_TRUE(WriteFacePointsFile((OutDir() / "model").string(), data));
    ASSERT_TRUE(mView.OpenModelFigure(photo));
    const float* got = mView.DenseFace()->Block(0)->landmarks;
    EXPECT_NEAR(got[2 * 16], lm[2 * 16] + 3.0f, 1e-3f);
    EXPECT_NEAR(got[2 * 88 + 1], lm[2 * 88 + 1] - 2.0f, 1e-3f);
    EXPECT_NEAR(got[2 * 86], lm[2 * 86], 1e-3f);  // mouth corner: not in the map either
    EXPECT_NEAR(got[2 * 3], lm[2 * 3], 1e-3f);  // not in the file's map
    EXPECT_TRUE(mView.Render());

    // Editing face 0 then starts from the file's points.
    ASSERT_NE(mView.PointEdit(), nullptr);
    ASSERT_TRUE(mView.PointEdit()->Pick(got[2 * 16], got[2 * 16 + 1]));
    mView.PointEdit()->Drag(got[2 * 16] + 4.0f, got[2 * 16 + 1]);
    ASSERT_TRUE(mView.CommitPointEdit());
    EXPECT_NEAR(mView.DenseFace()->Block(0)->landmarks[2 * 16], lm[2 * 16] + 7.0f, 1e-3f);
}

TEST_F(StillImageViewGLTest, PortraitFromTheDetector) {
    if (!PortraitFetched()) GTEST_SKIP() << "portrait or networks not fetched";
    ASSERT_NO_FATAL_FAILURE(OpenPortrait(false));
    mView.SetMakingUpPart(Lipstick(), 0, kPositionLipstick);
    ASSERT_TRUE(mView.Render());
    EXPECT_TRUE(mView.SavePicture((OutDir() / "portrait_lipstick.jpg").string()));
}

}  // namespace
}  // namespace Orvix

namespace Orvix {
namespace {

// A material tree: a mouth file with one lip variant, a blusher file, a blusher colour and
// a list with one whole look naming them.
class StillImageLooksGLTest : public StillImageViewGLTest {
protected:
    void SetUp() override {
        StillImageViewGLTest::SetUp();
        static const bool kinds = RegisterAllPartKinds();
        ASSERT_TRUE(kinds);
        mRoot = (OutDir() / "looks").string();
        fs::remove_all(mRoot);
        const std::string part = "<dict><key>Type</key><string>Static</string><key>FilterType</key><string>1</string>"
                                 "<key>Path</key><string>white.png</string><key>ORGBA</key><string>100, 0, 0, 255, 255</string>"
                                 "<key>Rectangle</key><string>0, 0, 1000, 1500</string><key>LocateMethod</key>"
                                 "<string>2</string><key>MUType</key><string>1</string><key>Operation</key>"
                                 "<string>1</string></dict>";
        Write("white.png", "");
        cv::imwrite(mRoot + "/white.png", cv::Mat(16, 16, CV_8UC4, cv::Scalar(255, 255, 255, 255)));
        mMouth = Write("MakeUpMaterial/SmallPartPlist/MakeUpPart/MouthPlist/3.ovdata",
                       Dict("<key>DefaultAlpha</key><string>90</string><key>MouthTypes</key><array><dict>"
                            "<key>FacePart</key><array>" + part + "</array></dict></array>"));
        Write("MakeUpMaterial/SmallPartPlist/MakeUpPart/BlusherPlist/7.ovdata",
              Dict("<key>FacePart</key><array>" + part + "</array>"));
        Write("MakeUpMaterial/SmallPartPlist/MakeUpPart/BlusherColorPlist/9.ovdata",
              Dict("<key>ID</key><string>9</string><key>DefaultAlpha</key><string>60</string>"
                   "<key>ORGBA</key><string>80, 255, 0, 51, 255</string>"));
        mList = Write("MakeUpMaterial/MakingUpPlist/makeup.json",
                      R"([{"makeups":[{"material_id":42,"title_zh":"Rose","filter":80,"materials":[
                          {"position":1,"material_id":3,"filter":60},
                          {"position":2,"material_id":7,"filter":50},
                          {"position":11,"material_id":9}]}]}])");
        mView.Catalogue().SetRoot(mRoot);
        ASSERT_TRUE(mView.Catalogue().LoadPartList(mList));
        mView.SetFaceSource(ReferenceFaces(1));
        ASSERT_TRUE(mView.OpenImage(WritePhoto("looks.png", 1)));
    }
    static std::string Dict(const std::string& body) {
        return "<?xml version=\"1.0\"?><plist><array><dict>" + body + "</dict></array></plist>";
    }
    std::string Write(const std::string& relative, const std::string& text) {
        const fs::path path = fs::path(mRoot) / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
        return path.string();
    }
    std::string mRoot, mMouth, mList;
};

TEST_F(StillImageLooksGLTest, WholeLookFillsPositionsSelectionsAndAlphas) {
    int selections[36], alphas[18] = {};
    std::fill(selections, selections + 36, -1);
    mView.ApplyWholeLook(0, 1, selections, alphas);
    EXPECT_EQ(alphas[0], 80);
    EXPECT_EQ(alphas[kPositionLipstick], 60);
    EXPECT_EQ(alphas[kPositionBlushes], 50);
    EXPECT_EQ(selections[kPositionLipstick], 0);
    EXPECT_EQ(selections[kPositionBlushes], 0);
    EXPECT_EQ(selections[18 + kPositionLipstick], 0);
    EXPECT_EQ(selections[18 + kPositionBlushes], 0);
    EXPECT_EQ(selections[kPositionBrows], -1);
    const MultiFaceMakeupRenderer* r = mView.Renderer();
    EXPECT_EQ(r->Record(0, kPositionLipstick).parts.size(), 1u);
    EXPECT_EQ(r->Record(0, kPositionLipstick).defaultAlpha, 60);
    EXPECT_EQ(r->Record(0, kPositionBlushes).parts.size(), 1u);
    EXPECT_TRUE(mView.Render());

    // Look 0 ("none") clears every position of the face.
    mView.ApplyWholeLook(0, 0, selections, alphas);
    EXPECT_TRUE(r->Record(0, kPositionLipstick).parts.empty());
    EXPECT_TRUE(r->Record(0, kPositionBlushes).parts.empty());
}

TEST_F(StillImageLooksGLTest, LocalMakeupAndLipTypes) {
    mView.ApplyLocalMakeup(0, kPositionLipstick, 0);
    const MultiFaceMakeupRenderer* r = mView.Renderer();
    ASSERT_EQ(r->Record(0, kPositionLipstick).parts.size(), 1u);
    EXPECT_EQ(r->Record(0, kPositionLipstick).defaultAlpha, 90);
    mView.ApplyColour(kPositionLipstick, 0, 2);  // lip type 2 falls back to the only variant
    EXPECT_EQ(r->Record(0, kPositionLipstick).parts.size(), 1u);
    mView.ApplyLocalMakeup(0, kPositionLipstick, 5);  // beyond the list: nothing changes
    EXPECT_EQ(r->Record(0, kPositionLipstick).parts.size(), 1u);
    mView.ApplyLocalMakeup(0, kPositionLipstick, -1);
    EXPECT_TRUE(r->Record(0, kPositionLipstick).parts.empty());
    mView.ApplyLocalMakeup(-1, kPositionLipstick, 0);  // no face
    EXPECT_TRUE(r->Record(0, kPositionLipstick).parts.empty());
}

}  // namespace
}  // namespace Orvix

namespace Orvix {
namespace {

// The photo is letter-boxed in the view on the grey background, its centre in the middle.
TEST_F(StillImageViewGLTest, PaintsTheLetterBoxedPicture) {
    mView.SetFaceSource(ReferenceFaces(1));
    ASSERT_TRUE(mView.OpenImage(WritePhoto("paint.png", 1)));  // 240 x 360
    mView.Paint(Orvix::Test::kGLTestWidth, Orvix::Test::kGLTestHeight);
    const StillImageView::Rect r = mView.DisplayRect();
    EXPECT_EQ(r.width, 170);
    EXPECT_EQ(r.height, 256);
    EXPECT_EQ(r.x, 43);
    const auto side = ReadPixel(10, 128);
    EXPECT_EQ(side[0], 240);
    EXPECT_EQ(side[2], 240);
    const auto centre = ReadPixel(128, 128);
    const uint8_t* expect = &mView.ResultPixels()[(static_cast<size_t>(180) * 240 + 120) * 4];
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(centre[c], expect[c], 6) << c;
    // Three notches out and a drag move the picture; the zoom stays positive.
    for (int i = 0; i < 30; ++i) mView.MouseWheel(-120);
    EXPECT_NEAR(mView.Zoom(), 0.1f, 1e-5f);
    mView.MouseDown(100, 100);
    mView.MouseUp(130, 90);
    EXPECT_FLOAT_EQ(mView.PanX(), 30.0f);
    EXPECT_FLOAT_EQ(mView.PanY(), -10.0f);
}

}  // namespace
}  // namespace Orvix

namespace Orvix {
namespace {

// ".png" writes the picture losslessly in its own format.
TEST_F(StillImageViewGLTest, SavingAsPngKeepsThePixels) {
    mView.SetFaceSource(ReferenceFaces(1));
    ASSERT_TRUE(mView.OpenImage(WritePhoto("png.png", 1)));
    ASSERT_TRUE(mView.Render());
    const std::string path = (OutDir() / "result.png").string();
    ASSERT_TRUE(mView.SavePicture(path));
    const cv::Mat back = cv::imread(path, cv::IMREAD_COLOR);
    ASSERT_EQ(back.cols, mView.Width());
    int differ = 0;
    for (int y = 0; y < back.rows; ++y)
        for (int x = 0; x < back.cols; ++x) {
            const cv::Vec3b bgr = back.at<cv::Vec3b>(y, x);
            const uint8_t* ref = &mView.ResultPixels()[(static_cast<size_t>(y) * back.cols + x) * 4];
            if (bgr[2] != ref[0] || bgr[1] != ref[1] || bgr[0] != ref[2]) ++differ;
        }
    EXPECT_EQ(differ, 0);
}

// The dialog's whole-look slider rescales the alphas of the look's positions in the records.
TEST_F(StillImageLooksGLTest, WholeLookSliderRescalesTheRecords) {
    CindralDialogController dialog(true);
    dialog.SetView(&mView, [](const std::function<void()>& call) { call(); });
    ASSERT_TRUE(dialog.OnWholeLookChanged(1, 0));
    EXPECT_EQ(dialog.PositionAlpha(0), 80);
    EXPECT_EQ(dialog.SelectedMaterial(kPositionLipstick), 0);
    dialog.OnMakeupAlpha(100, true, 0, -1);
    EXPECT_EQ(mView.Renderer()->Record(0, kPositionLipstick).defaultAlpha, 78);  // 60 + 30 %
    EXPECT_EQ(mView.Renderer()->Record(0, kPositionBlushes).defaultAlpha, 65);
    dialog.OnMakeupAlpha(70, true, 0, -1);
    EXPECT_EQ(mView.Renderer()->Record(0, kPositionLipstick).defaultAlpha, 60);
}

}  // namespace
}  // namespace Orvix

namespace Orvix {
namespace {

std::array<uint8_t, 4> TexturePixel(GLuint texture, int x, int y) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::array<uint8_t, 4> px{};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    return px;
}

// In point-edit mode the editable landmarks are marked in their group's colour.
// Dragging a lip point with "Edit points" moves the lipstick with it: the lips are drawn
// again from the edited points, so the colour reaches down to where the point now is.
TEST_F(StillImageViewGLTest, DraggingALipPointMovesTheLipstick) {
  // A lip part drawn by the makeup routine, and the sample's lipstick part (its satin type).
  const std::string sample = std::string(OV_SOURCE_ROOT) + "/samples/MakeUpMaterial/SmallPartPlist/MakeUpPart/MouthPlist/3.ovdata";
  static const bool kinds = RegisterAllPartKinds();
  ASSERT_TRUE(kinds);
  // And the sample's evening look on the fetched portrait, as the dialog applies it.
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind == 0 ? "makeup lip part" : kind == 1 ? "sample lipstick" : "evening look on the portrait");
    CindralDialogController dialog(false);
    if (kind < 2) {
        mView.SetFaceSource(ReferenceFaces(1));
        ASSERT_TRUE(mView.OpenImage(WritePhoto("lip_edit.png", 1)));
    } else {
        if (!PortraitFetched()) continue;
        ASSERT_NO_FATAL_FAILURE(OpenPortrait(true));
        dialog.SetView(&mView, [](const std::function<void()>& call) { call(); });
        std::string error;
        dialog.LoadMakeupJson(std::string(OV_SOURCE_ROOT) + "/samples/MakeUpMaterial/MakingUpPlist/makeup.json", &error);
        ASSERT_EQ(error, "");
    }
    ASSERT_TRUE(mView.Render());
    const std::vector<uint8_t> bare = mView.ResultPixels();
    if (kind < 2) {
        MakeupPositionRecord record;
        if (kind == 0)
            record = Lipstick();
        else
            ReadPositionConfig(OVPathHelper(sample), &record, nullptr, 0, kPositionLipstick);
        ASSERT_FALSE(record.parts.empty());
        mView.SetMakingUpPart(std::move(record), 0, kPositionLipstick);
    } else {
        ASSERT_TRUE(dialog.OnWholeLookChanged(2, 0));
    }
    ASSERT_TRUE(mView.Render());
    const std::vector<uint8_t> before = mView.ResultPixels();
    // The lowest editable mouth point: the middle of the lower lip's edge.
    const float* lm = mView.DenseFace()->Block(0)->landmarks;
    int lowest = -1;
    for (int i = 16; i < 32; ++i) {
        const int m = kEditableLandmarks[i];
        if (lowest < 0 || lm[2 * m + 1] > lm[2 * lowest + 1]) lowest = m;
    }
    const float x = lm[2 * lowest], y = lm[2 * lowest + 1];
    const float drop = 14.0f;
    mView.SetPointEditMode(true);
    ASSERT_NE(mView.PointEdit(), nullptr);
    ASSERT_TRUE(mView.PointEdit()->Pick(x, y));
    ASSERT_EQ(kEditableLandmarks[mView.PointEdit()->Held()], lowest);
    mView.PointEdit()->Drag(x, y + drop);
    ASSERT_TRUE(mView.CommitPointEdit());
    EXPECT_NEAR(mView.DenseFace()->Block(0)->landmarks[2 * lowest + 1], y + drop, 0.01f);
    mView.SetPointEditMode(false);
    ASSERT_TRUE(mView.Render());
    const std::vector<uint8_t> after = mView.ResultPixels();
    // Below the old lip edge, above the new one: skin before, lipstick (blue) after.
    // Coloured by the lipstick: changed from the bare photo.
    const auto blue = [&](const std::vector<uint8_t>& p, int px, int py) {
        const size_t i = (static_cast<size_t>(py) * mView.Width() + px) * 4;
        int most = 0;
        for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(p[i + c] - bare[i + c]));
        return most > 20;
    };
    int wasBlue = 0, nowBlue = 0, count = 0;
    for (int py = static_cast<int>(y) + 4; py <= static_cast<int>(y + drop) - 4; ++py)
        for (int px = static_cast<int>(x) - 2; px <= static_cast<int>(x) + 2; ++px) {
            ++count;
            wasBlue += blue(before, px, py);
            nowBlue += blue(after, px, py);
        }
    ASSERT_GT(count, 0);
    EXPECT_LT(wasBlue, count / 4) << "the band below the lip was skin";
    EXPECT_GT(nowBlue, count * 3 / 4) << "the lipstick follows the moved point";
  }
}

// A mouth corner dragged outwards takes the lipstick with it: the lower lip line is
// interpolated through the hidden points beside the corners (97, 93), which go with the
// corner, so the colour reaches past the old corner by at least half the drag (it tapers to
// the new corner as it did to the old one). Without them the lip line stayed at the old
// corner and the colour reached a quarter of the way.
TEST_F(StillImageViewGLTest, DraggingAMouthCornerOutwardsTakesTheLipstickWithIt) {
    const std::string sample = std::string(OV_SOURCE_ROOT) + "/samples/MakeUpMaterial/SmallPartPlist/MakeUpPart/MouthPlist/3.ovdata";
    static const bool kinds = RegisterAllPartKinds();
    ASSERT_TRUE(kinds);
    const struct {
        bool portrait;  // the evening look on the fetched portrait, else the sample lipstick on the reference face
        int corner;
    } cases[] = {{false, 86}, {false, 92}, {true, 86}, {true, 92}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.portrait ? "evening look on the portrait" : "sample lipstick") + ", corner " +
                     std::to_string(c.corner));
        CindralDialogController dialog(false);
        if (c.portrait) {
            if (!PortraitFetched()) continue;
            ASSERT_NO_FATAL_FAILURE(OpenPortrait(true));
            dialog.SetView(&mView, [](const std::function<void()>& call) { call(); });
            std::string error;
            dialog.LoadMakeupJson(std::string(OV_SOURCE_ROOT) + "/samples/MakeUpMaterial/MakingUpPlist/makeup.json", &error);
            ASSERT_EQ(error, "");
        } else {
            mView.SetFaceSource(ReferenceFaces(1));
            ASSERT_TRUE(mView.OpenImage(WritePhoto("lip_corner.png", 1)));
        }
        ASSERT_TRUE(mView.Render());
        const std::vector<uint8_t> bare = mView.ResultPixels();
        if (c.portrait) {
            ASSERT_TRUE(dialog.OnWholeLookChanged(2, 0));
        } else {
            MakeupPositionRecord record;
            ReadPositionConfig(OVPathHelper(sample), &record, nullptr, 0, kPositionLipstick);
            ASSERT_FALSE(record.parts.empty());
            mView.SetMakingUpPart(std::move(record), 0, kPositionLipstick);
        }
        ASSERT_TRUE(mView.Render());
        const std::vector<uint8_t> before = mView.ResultPixels();
        const float* lm = mView.DenseFace()->Block(0)->landmarks;
        const float x = lm[2 * c.corner], y = lm[2 * c.corner + 1];
        const float outwards = c.corner == 86 ? -1.0f : 1.0f, drag = 12.0f;
        mView.SetPointEditMode(true);
        ASSERT_TRUE(mView.PointEdit()->Pick(x, y));
        ASSERT_EQ(kEditableLandmarks[mView.PointEdit()->Held()], c.corner);
        mView.PointEdit()->Drag(x + outwards * drag, y);
        ASSERT_TRUE(mView.CommitPointEdit());
        EXPECT_NEAR(mView.DenseFace()->Block(0)->landmarks[2 * c.corner], x + outwards * drag, 0.01f);
        mView.SetPointEditMode(false);
        ASSERT_TRUE(mView.Render());
        const std::vector<uint8_t> after = mView.ResultPixels();
        // How far past the old corner (outwards, photo pixels) the picture is coloured, on the
        // rows beside the corner; coloured: changed from the bare photo.
        const auto reach = [&](const std::vector<uint8_t>& p) {
            int farthest = -100;
            for (int py = static_cast<int>(y) - 2; py <= static_cast<int>(y) + 2; ++py)
                for (int k = -10; k <= 30; ++k) {
                    const int px = static_cast<int>(std::lround(x + outwards * k));
                    const size_t i = (static_cast<size_t>(py) * mView.Width() + px) * 4;
                    int most = 0;
                    for (int ch = 0; ch < 3; ++ch) most = std::max(most, std::abs(p[i + ch] - bare[i + ch]));
                    if (most > 20) farthest = std::max(farthest, k);
                }
            return farthest;
        };
        EXPECT_LE(reach(before), 1) << "the colour ended at the corner";
        EXPECT_GE(reach(after), drag / 2) << "the lipstick follows the dragged corner";
        EXPECT_LE(reach(after), drag + 1) << "and ends at it";
    }
}

TEST_F(StillImageViewGLTest, EditPointsAreMarkedByGroup) {
    mView.SetFaceSource(ReferenceFaces(1));
    ASSERT_TRUE(mView.OpenImage(WritePhoto("points.png", 1)));
    ASSERT_TRUE(mView.Render());
    const GLuint marked = mView.DrawEditPoints(mView.Renderer()->PictureTexture());
    ASSERT_NE(marked, 0u);
    const float* lm = mView.DenseFace()->Block(0)->landmarks;
    struct Case {
        int landmark;
        std::array<uint8_t, 3> colour;
    };
    for (const Case& c : {Case{51, {0, 255, 0}}, Case{33, {255, 255, 0}}, Case{86, {0, 255, 255}},
                          Case{8, {255, 255, 255}}}) {
        const auto px = TexturePixel(marked, static_cast<int>(lm[2 * c.landmark]), static_cast<int>(lm[2 * c.landmark + 1]));
        EXPECT_EQ((std::array<uint8_t, 3>{px[0], px[1], px[2]}), c.colour) << c.landmark;
    }
}

}  // namespace
}  // namespace Orvix

namespace Orvix {
namespace {

// The first hair colour of a photo asks for the hair mask once (no segmentation network
// under this view's model root: one logged error naming it, and one problem naming the
// photo and the network), later ones and the render do not ask again.
TEST_F(StillImageLooksGLTest, HairIsClassifiedOncePerPhoto) {
    Write("MakeUpMaterial/SmallPartPlist/MakeUpPart/HairPlist/h.ovdata",
          Dict("<key>FacePart</key><array><dict><key>Type</key><string>Static</string><key>FilterType</key>"
               "<string>20</string><key>Path</key><string>white.png</string><key>MUType</key><string>6</string>"
               "<key>Operation</key><string>2</string></dict></array>"));
    ASSERT_TRUE(mView.Catalogue().LoadPartList(mList));
    ASSERT_EQ(mView.Catalogue().Items(kPositionHairColor).size(), 1u);
    mView.SetModelRoot(mRoot);  // no networks there
    Orvix::Test::LogCapture log;
    mView.ApplyLocalMakeup(0, kPositionHairColor, 0);
    mView.ApplyLocalMakeup(0, kPositionHairColor, 0);
    EXPECT_TRUE(mView.Render());
    EXPECT_EQ(log.Count(LogLevel::Error, {"selfie_segmentation.onnx"}), 2) << log.Dump();  // classifier and view
    const std::vector<std::string> problems = mView.TakeProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("looks.png"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find(mRoot + "/models/selfie_segmentation.onnx"), std::string::npos) << problems[0];
    EXPECT_EQ(mView.Renderer()->HairMaskWidth(), 0);
}

// A part whose picture is missing is left out with a problem naming the picture (every
// missing picture of the look in one list), never drawn as an opaque face: the look's other
// parts still apply and the face keeps its colours.
TEST_F(StillImageLooksGLTest, PartWithAMissingPictureIsSkippedAndNamed) {
    const std::string missing = "<dict><key>Type</key><string>Static</string><key>FilterType</key><string>1</string>"
                                "<key>Path</key><string>gone.png</string><key>ORGBA</key><string>100, 255, 255, 255, 255</string>"
                                "<key>Rectangle</key><string>0, 0, 1000, 1500</string><key>LocateMethod</key>"
                                "<string>2</string><key>MUType</key><string>1</string><key>Operation</key>"
                                "<string>1</string></dict>";
    Write("MakeUpMaterial/SmallPartPlist/MakeUpPart/BlusherPlist/7.ovdata",
          Dict("<key>FacePart</key><array>" + missing + "</array>"));
    ASSERT_TRUE(mView.Render());
    const std::vector<uint8_t> bare = mView.ResultPixels();
    int selections[36], alphas[18] = {};
    std::fill(selections, selections + 36, -1);
    mView.ApplyWholeLook(0, 1, selections, alphas);
    const std::vector<std::string> problems = mView.TakeProblems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("gone.png: the picture does not exist"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("BlusherPlist/7.ovdata"), std::string::npos) << problems[0];
    const MultiFaceMakeupRenderer* r = mView.Renderer();
    EXPECT_TRUE(r->Record(0, kPositionBlushes).parts.empty());
    EXPECT_EQ(r->Record(0, kPositionLipstick).parts.size(), 1u);
    ASSERT_TRUE(mView.Render());
    // Outside the lips (the lipstick) the face is the bare picture: no black or grey face.
    const float* lm = mView.DenseFace()->Block(0)->landmarks;
    const int w = mView.Width();
    for (int landmark : {5, 27, 46, 74}) {
        const size_t i = (static_cast<size_t>(lm[2 * landmark + 1]) * w + static_cast<size_t>(lm[2 * landmark])) * 4;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(mView.ResultPixels()[i + c], bare[i + c], 2) << landmark;
    }
}

}  // namespace
}  // namespace Orvix

namespace Orvix {
namespace {

// Mean local variance of the luma (5 x 5 windows) over a polygon of landmarks shrunk by a
// quarter toward its centre.
double CheekVariance(const std::vector<uint8_t>& rgba, int w, int h, const float* lm, std::initializer_list<int> ids) {
    std::vector<FacePoint> poly;
    float cx = 0, cy = 0;
    for (int i : ids) {
        poly.push_back({lm[2 * i], lm[2 * i + 1]});
        cx += lm[2 * i] / ids.size();
        cy += lm[2 * i + 1] / ids.size();
    }
    for (FacePoint& p : poly) p = {cx + 0.75f * (p.x - cx), cy + 0.75f * (p.y - cy)};
    const auto luma = [&](int x, int y) {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
        return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
    };
    double sum = 0;
    int count = 0;
    for (int y = 2; y < h - 2; ++y)
        for (int x = 2; x < w - 2; ++x) {
            if (!InsidePolygon(poly, x + 0.5f, y + 0.5f)) continue;
            double s = 0, s2 = 0;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const double v = luma(x + dx, y + dy);
                    s += v;
                    s2 += v * v;
                }
            sum += s2 / 25 - (s / 25) * (s / 25);
            ++count;
        }
    return count > 0 ? sum / count : -1.0;
}

// The beauty slider on a portrait: 0 shows the photo after the pre-process pipeline alone,
// higher values a smoother skin (lower local variance in both cheeks), and the shipped
// tables let the smoothing run.
TEST_F(StillImageViewGLTest, BeautySliderSmoothsThePortraitSkinAsItRises) {
    if (!PortraitFetched()) GTEST_SKIP() << "portrait or networks not fetched";
    Orvix::Test::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(OpenPortrait(true));
    EXPECT_FALSE(log.HasError({"file miss"})) << log.Dump();
    EXPECT_GT(mView.BeautyAlpha(), 0);
    const int w = mView.Width(), h = mView.Height();
    const float* lm = mView.DenseFace()->Block(0)->landmarks;
    std::vector<double> left, right;
    for (int beauty : {0, 50, 100}) {
        mView.SetBeautyAlpha(beauty);
        mView.ApplyBeautyAlpha();
        ASSERT_TRUE(mView.Render());
        const std::vector<uint8_t>& shown = mView.ResultPixels();
        left.push_back(CheekVariance(shown, w, h, lm, {3, 58, 76, 78, 6}));
        right.push_back(CheekVariance(shown, w, h, lm, {29, 66, 84, 82, 26}));
        if (beauty == 0) {
            const uint8_t* pipeline = mView.Beautifier()->preProcessed;
            ASSERT_NE(pipeline, nullptr);
            int differ = 0;
            for (size_t i = 0; i < shown.size(); i += 4)
                for (int c = 0; c < 3; ++c) differ += std::abs(shown[i + c] - pipeline[i + c]) > 2;
            EXPECT_LT(differ, static_cast<int>(shown.size() / 4 / 1000)) << "0 shows the pipeline-only photo";
        }
    }
    for (const std::vector<double>* cheek : {&left, &right}) {
        const std::vector<double>& v = *cheek;
        ASSERT_GT(v[0], 0.0);
        EXPECT_LT(v[1], v[0]) << "50 smoother than 0";
        EXPECT_LT(v[2], v[1]) << "100 smoother than 50";
        EXPECT_LT(v[2], 0.8 * v[0]);
    }
}

}  // namespace
}  // namespace Orvix

namespace Orvix {
namespace {

// Hair painting reads the painted mask back and uploads the tinted picture with its own
// pixel-store alignment, then gives the context back the values it had.
TEST_F(StillImageViewGLTest, HairPaintingGivesBackThePixelStore) {
    mView.SetFaceSource(ReferenceFaces(1));
    ASSERT_TRUE(mView.OpenImage(WritePhoto("daub_store.png", 1)));
    mView.Paint(Orvix::Test::kGLTestWidth, Orvix::Test::kGLTestHeight);
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    mView.SetHairDaubMode(true);
    ASSERT_TRUE(mView.HairDaubMode());
    const StillImageView::Rect& r = mView.DisplayRect();
    mView.MouseDown(r.x + r.width * 0.3f, r.y + 10.0f);
    mView.MouseMove(r.x + r.width * 0.7f, r.y + 10.0f);
    mView.MouseUp(r.x + r.width * 0.7f, r.y + 10.0f);
    mView.SetHairDaubMode(false);
    ASSERT_GT(mView.Renderer()->HairMaskWidth(), 0) << "the painted mask was read back";
    EXPECT_TRUE(mView.Render());
    GLint pack = 0, unpack = 0;
    glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    EXPECT_EQ(pack, 8);
    EXPECT_EQ(unpack, 2);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// Hair painting: a stroke paints the hair mask along its path with the soft brush, the
// erase mode clears part of it again, and switching painting off hands the mask to the
// renderer; the mouse does not pan meanwhile.
TEST_F(StillImageViewGLTest, HairPaintingPaintsAndErasesTheHairMask) {
    mView.SetFaceSource(ReferenceFaces(1));
    ASSERT_TRUE(mView.OpenImage(WritePhoto("daub.png", 1)));  // 240 x 360, shown 170 x 256 at x 43
    mView.Paint(Orvix::Test::kGLTestWidth, Orvix::Test::kGLTestHeight);
    const auto window = [&](float px, float py) {
        const StillImageView::Rect& r = mView.DisplayRect();
        return std::array<float, 2>{r.x + px * r.width / 240.0f, r.y + py * r.height / 360.0f};
    };
    const auto stroke = [&](float x0, float x1, float y) {
        auto p = window(x0, y);
        mView.MouseDown(p[0], p[1]);
        for (int i = 1; i <= 16; ++i) {
            p = window(x0 + (x1 - x0) * i / 16.0f, y);
            mView.MouseMove(p[0], p[1]);
        }
        mView.MouseUp(p[0], p[1]);
    };
    const auto maskAt = [&](int x, int y) {
        const MultiFaceMakeupRenderer* r = mView.Renderer();
        const int mx = x * r->HairMaskWidth() / 240, my = y * r->HairMaskHeight() / 360;
        return static_cast<int>(r->HairMask()[static_cast<size_t>(my) * r->HairMaskWidth() + mx]);
    };

    mView.SetHairDaubMode(true);
    ASSERT_TRUE(mView.HairDaubMode());
    stroke(30, 210, 40);
    mView.Paint(Orvix::Test::kGLTestWidth, Orvix::Test::kGLTestHeight);
    EXPECT_FLOAT_EQ(mView.PanX(), 0.0f);
    mView.SetHairDaubMode(false);
    EXPECT_FALSE(mView.HairDaubMode());
    ASSERT_GT(mView.Renderer()->HairMaskWidth(), 0);
    for (int x : {60, 120, 170}) EXPECT_GT(maskAt(x, 40), 128) << x;
    for (int y : {150, 300}) EXPECT_EQ(maskAt(120, y), 0) << y;

    mView.SetDaubMode(2);
    mView.SetHairDaubMode(true);
    stroke(100, 140, 40);
    mView.SetHairDaubMode(false);
    EXPECT_LT(maskAt(120, 40), 64);
    EXPECT_GT(maskAt(50, 40), 128);
    EXPECT_TRUE(mView.Render());
}

}  // namespace
}  // namespace Orvix

namespace Orvix {
namespace {

// The bundled catalogue (samples/MakeUpMaterial): every whole look applies to the portrait
// without an error line, fills the positions it names and changes the lips, the cheeks
// and the eyes; a hair colour then dyes a painted hair mask.
TEST_F(StillImageViewGLTest, EverySampleLookAppliesToThePortrait) {
    if (!PortraitFetched()) GTEST_SKIP() << "portrait or networks not fetched";
    static const bool kinds = RegisterAllPartKinds();
    ASSERT_TRUE(kinds);
    ASSERT_NO_FATAL_FAILURE(OpenPortrait(true));
    const fs::path root(OV_SOURCE_ROOT);
    CindralDialogController dialog(true);
    dialog.SetView(&mView, [](const std::function<void()>& call) { call(); });
    std::string error;
    const std::vector<std::string> looks =
        dialog.LoadMakeupJson((root / "samples/MakeUpMaterial/MakingUpPlist/makeup.json").string(), &error);
    EXPECT_EQ(error, "");
    ASSERT_EQ(looks.size(), 4u);
    ASSERT_TRUE(mView.Render());
    const std::vector<uint8_t> bare = mView.ResultPixels();
    const int w = mView.Width();
    const float* lm = mView.DenseFace()->Block(0)->landmarks;
    const auto changed = [&](int landmark, int dx, int dy) {
        const int x = static_cast<int>(lm[2 * landmark]) + dx, y = static_cast<int>(lm[2 * landmark + 1]) + dy;
        const uint8_t* a = &bare[(static_cast<size_t>(y) * w + x) * 4];
        const uint8_t* b = &mView.ResultPixels()[(static_cast<size_t>(y) * w + x) * 4];
        return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
    };
    for (int look = 1; look < static_cast<int>(looks.size()); ++look) {
        Orvix::Test::LogCapture log;
        ASSERT_TRUE(dialog.OnWholeLookChanged(look, 0));
        ASSERT_TRUE(mView.Render());
        EXPECT_TRUE(mView.SavePicture((OutDir() / ("sample_look_" + std::to_string(look) + ".png")).string()));
        EXPECT_EQ(log.ErrorCount(), 0) << looks[look] << "\n" << log.Dump();
        EXPECT_TRUE(dialog.TakeProblems().empty()) << looks[look];
        for (int p : {kPositionLipstick, kPositionBlushes, kPositionBrows}) {
            EXPECT_FALSE(mView.Renderer()->Record(0, p).parts.empty()) << looks[look] << " position " << p;
            EXPECT_GE(dialog.SelectedMaterial(p), 0) << looks[look] << " position " << p;
        }
        EXPECT_GT(changed(98, 0, 0) + changed(102, 0, 0), 12) << looks[look] << ": lips";
        // Cheekbone: half way between the jaw line and the nose wing, from the nose wing's
        // height up toward the outer eye corner (52); the blusher shows somewhere on it.
        const int cx = static_cast<int>((lm[2 * 5] + lm[2 * 78]) / 2 - lm[2 * 78]);
        const int rise = static_cast<int>(0.6f * (lm[2 * 78 + 1] - lm[2 * 52 + 1]));
        int cheek = 0;
        for (int dy = 0; dy <= rise; ++dy) cheek = std::max(cheek, changed(78, cx, -dy));
        EXPECT_GT(cheek, 10) << looks[look] << ": cheekbone";
    }
    dialog.OnWholeLookChanged(0, 0);
    ASSERT_TRUE(mView.Render());
    EXPECT_EQ(mView.ResultPixels(), bare) << "\"none\" takes every look off again";
}

}  // namespace
}  // namespace Orvix

namespace Orvix {
namespace {

// Mean colour shift inside the view's hair mask and inside the face polygon between two
// pictures of the view (shift(before, after) on RGBA pixels); counts of pixels in each.
struct HairFaceShift {
    double hair = 0, face = 0;
    int hairCount = 0, faceCount = 0;
};
template <typename Shift>
HairFaceShift MeasureHairFaceShift(StillImageView& view, const std::vector<uint8_t>& before,
                                   const std::vector<uint8_t>& after, Shift shift) {
    const MultiFaceMakeupRenderer* r = view.Renderer();
    const int w = view.Width(), h = view.Height();
    const std::vector<float> poly = HairFacePolygon(view.DenseFace()->Block(0)->landmarks);
    std::vector<FacePoint> face;
    for (size_t i = 0; i + 1 < poly.size(); i += 2) face.push_back({poly[i], poly[i + 1]});
    HairFaceShift m;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = static_cast<size_t>(y) * w + x;
            if (r->HairMask()[i] >= 200) {
                m.hair += shift(&before[4 * i], &after[4 * i]);
                ++m.hairCount;
            } else if (InsidePolygon(face, x + 0.5f, y + 0.5f)) {
                m.face += shift(&before[4 * i], &after[4 * i]);
                ++m.faceCount;
            }
        }
    if (m.hairCount > 0) m.hair /= m.hairCount;
    if (m.faceCount > 0) m.face /= m.faceCount;
    return m;
}

// A hair colour chosen for one face of a group photo dyes that face's hair and no
// neighbour's. Measured in a box over each head, made here from the landmarks: between the
// jaw's two ends, from 0.8 to 0.2 face heights (brows to chin) above the brows; the
// red-over-blue shift of the dye, averaged over the box.
TEST_F(StillImageViewGLTest, HairColourOfAGroupPhotoDyesTheChosenFaceOnly) {
    const fs::path root(OV_SOURCE_ROOT);
    const fs::path photo = root / "media/faces/2008_002506.jpg";
    if (!PortraitFetched(true) || !fs::exists(photo)) GTEST_SKIP() << "group photo or networks not fetched";
    static const bool kinds = RegisterAllPartKinds();
    ASSERT_TRUE(kinds);
    mView.SetModelRoot(root.string());
    mView.SetResourceRoot((root / "resources").string());
    mView.Catalogue().SetRoot((root / "samples").string());
    ASSERT_TRUE(mView.Catalogue().LoadPartList((root / "samples/MakeUpMaterial/MakingUpPlist/makeup.json").string()));
    for (int chosen = 0; chosen < 3; ++chosen) {
        SCOPED_TRACE("face " + std::to_string(chosen));
        ASSERT_TRUE(mView.OpenImage(photo.string()));
        ASSERT_EQ(mView.FaceCount(), 3);
        for (int f = 0; f < 3; ++f) mView.ClearPosition(f, kPositionHairColor);  // none kept from before
        ASSERT_TRUE(mView.Render());
        const std::vector<uint8_t> bare = mView.ResultPixels();
        mView.SetFaceIndex(chosen);
        mView.ApplyLocalMakeup(chosen, kPositionHairColor, 0);
        ASSERT_TRUE(mView.Render());
        EXPECT_TRUE(mView.SavePicture((OutDir() / ("group_hair_face" + std::to_string(chosen) + ".png")).string()));
        const std::vector<uint8_t> dyed = mView.ResultPixels();
        const int w = mView.Width();
        for (int f = 0; f < 3; ++f) {
            const float* lm = mView.DenseFace()->Block(f)->landmarks;
            float browY = 0;
            for (int i = 33; i <= 50; ++i) browY += lm[2 * i + 1] / 18.0f;
            const float height = std::max(1.0f, lm[2 * 16 + 1] - browY);
            const int x0 = std::max(0, static_cast<int>(lm[0])), x1 = std::min(w, static_cast<int>(lm[64]));
            const int y0 = std::max(0, static_cast<int>(browY - 0.8f * height));
            const int y1 = std::max(0, static_cast<int>(browY - 0.2f * height));
            double shift = 0;
            int n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const size_t i = 4 * (static_cast<size_t>(y) * w + x);
                    shift += (dyed[i] - dyed[i + 2]) - (bare[i] - bare[i + 2]);
                    ++n;
                }
            ASSERT_GT(n, 0);
            shift /= n;
            std::printf("chosen %d, head %d: box %d..%d x %d..%d, shift %.2f\n", chosen, f, x0, x1, y0, y1, shift);
            if (f == chosen)
                EXPECT_GT(shift, 1.0) << "the chosen face's hair is dyed";
            else
                EXPECT_LT(std::abs(shift), 0.2) << "face " << f << "'s hair is left alone";
        }
    }
}

// The first hair colour on the portrait classifies the hair: the dye changes the colour
// where the mask holds hair and leaves the face polygon alone.
TEST_F(StillImageViewGLTest, HairColourDyesTheClassifiedHairOnly) {
    if (!PortraitFetched(true)) GTEST_SKIP() << "portrait or networks not fetched";
    static const bool kinds = RegisterAllPartKinds();
    ASSERT_TRUE(kinds);
    ASSERT_NO_FATAL_FAILURE(OpenPortrait(true));
    const fs::path root(OV_SOURCE_ROOT);
    mView.Catalogue().SetRoot((root / "samples").string());
    ASSERT_TRUE(mView.Catalogue().LoadPartList((root / "samples/MakeUpMaterial/MakingUpPlist/makeup.json").string()));
    ASSERT_EQ(mView.Catalogue().Items(kPositionHairColor).size(), 2u);
    ASSERT_TRUE(mView.Render());
    const std::vector<uint8_t> bare = mView.ResultPixels();
    Orvix::Test::LogCapture log;
    mView.ApplyLocalMakeup(0, kPositionHairColor, 0);
    ASSERT_TRUE(mView.Render());
    EXPECT_TRUE(mView.SavePicture((OutDir() / "portrait_hair_colour.png").string()));
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
    const MultiFaceMakeupRenderer* r = mView.Renderer();
    ASSERT_EQ(r->HairMaskWidth(), mView.Width());
    // Auburn: red up against blue (signed in the hair, any change in the face).
    const auto redOverBlue = [](const uint8_t* a, const uint8_t* b) { return double((b[0] - b[2]) - (a[0] - a[2])); };
    const HairFaceShift hair = MeasureHairFaceShift(mView, bare, mView.ResultPixels(), redOverBlue);
    const HairFaceShift face = MeasureHairFaceShift(
        mView, bare, mView.ResultPixels(), [&](const uint8_t* a, const uint8_t* b) { return std::abs(redOverBlue(a, b)); });
    ASSERT_GT(hair.hairCount, 1000);
    ASSERT_GT(face.faceCount, 1000);
    // The dye keeps the lightness, so the dark hat of the portrait moves less than the
    // light hair: on average the red rises against the blue by a few levels.
    EXPECT_GT(hair.hair, 3.0) << "the hair turns auburn";
    EXPECT_LT(face.face, 1.0) << "the face keeps its colour";
    EXPECT_GT(hair.hair, 4.0 * face.face);
}

}  // namespace
}  // namespace Orvix

namespace Orvix {
namespace {

// A whole look with a hair colour on a freshly opened portrait dyes that portrait's hair:
// the mask is classified for the new photo (not kept from the previous one), the hair
// shifts toward the dye and the face polygon keeps the colour the look gives it without the
// hair colour. A hair colour kept from the previous photo gets the new photo's mask too.
TEST_F(StillImageViewGLTest, HairColourLookDyesTheHairOfAFreshlyOpenedPortrait) {
    if (!PortraitFetched(true)) GTEST_SKIP() << "portrait or networks not fetched";
    const fs::path root(OV_SOURCE_ROOT);
    const std::string other = (root / "media/faces/2008_002506.jpg").string();
    if (!fs::exists(other)) GTEST_SKIP() << other << " not fetched";
    static const bool kinds = RegisterAllPartKinds();
    ASSERT_TRUE(kinds);
    mView.SetModelRoot(root.string());
    mView.SetResourceRoot((root / "resources").string());
    CindralDialogController dialog(true);
    dialog.SetView(&mView, [](const std::function<void()>& call) { call(); });
    std::string error;
    dialog.LoadMakeupJson((root / "samples/MakeUpMaterial/MakingUpPlist/makeup.json").string(), &error);
    ASSERT_EQ(error, "");
    int hairLook = -1;
    for (int look = 1; look <= mView.Catalogue().WholeLookCount() && hairLook < 0; ++look)
        if (mView.Catalogue().WholeLook(look)->parts[kPositionHairColor].present) hairLook = look;
    ASSERT_GT(hairLook, 0);

    // The previous photo with the hair look: its own mask.
    ASSERT_TRUE(mView.OpenImage(other));
    ASSERT_GT(mView.FaceCount(), 0);
    ASSERT_TRUE(dialog.OnWholeLookChanged(hairLook, 0));
    ASSERT_TRUE(mView.Render());
    const int otherWidth = mView.Width();

    const auto check = [&](const char* how) {
        const MultiFaceMakeupRenderer* r = mView.Renderer();
        ASSERT_EQ(r->HairMaskWidth(), mView.Width()) << how;
        ASSERT_EQ(r->HairMaskHeight(), mView.Height()) << how;
        const std::vector<uint8_t> dyed = mView.ResultPixels();
        // The same picture without the hair colour.
        std::vector<uint8_t> plain;
        {
            MakeupPositionRecord hair;
            const MakeupPositionRecord& kept = r->Record(0, kPositionHairColor);
            for (const auto& part : kept.parts) hair.parts.push_back(part->Clone());
            hair.defaultAlpha = kept.defaultAlpha;
            mView.ClearPosition(0, kPositionHairColor);
            ASSERT_TRUE(mView.Render());
            plain = mView.ResultPixels();
            mView.SetMakingUpPart(hair, 0, kPositionHairColor);
        }
        const HairFaceShift m = MeasureHairFaceShift(mView, plain, dyed, [](const uint8_t* a, const uint8_t* b) {
            return std::abs((b[0] - b[2]) - (a[0] - a[2])) + double(std::abs((b[1] - b[2]) - (a[1] - a[2])));
        });
        ASSERT_GT(m.hairCount, 1000) << how;
        ASSERT_GT(m.faceCount, 1000) << how;
        // The feathered edge of the mask reaches a little into the face polygon.
        EXPECT_GT(m.hair, 3.0) << how << ": the hair takes the dye";
        EXPECT_LT(m.face, 1.0) << how << ": the face keeps its colours";
        EXPECT_GT(m.hair, 8.0 * m.face) << how;
    };

    // A freshly opened portrait, then the look as the dialog applies it after opening.
    ASSERT_NO_FATAL_FAILURE(OpenPortrait(true));
    ASSERT_NE(mView.Width(), otherWidth);
    ASSERT_TRUE(dialog.OnWholeLookChanged(hairLook, 0));
    ASSERT_TRUE(mView.Render());
    EXPECT_TRUE(mView.SavePicture((OutDir() / "fresh_portrait_hair_look.png").string()));
    EXPECT_TRUE(mView.TakeProblems().empty());
    ASSERT_NO_FATAL_FAILURE(check("whole look"));

    // The hair colour kept from the previous photo, nothing applied again.
    ASSERT_TRUE(mView.OpenImage(other));
    ASSERT_TRUE(mView.Render());
    ASSERT_NO_FATAL_FAILURE(OpenPortrait(true));
    ASSERT_FALSE(mView.Renderer()->Record(0, kPositionHairColor).parts.empty());
    ASSERT_TRUE(mView.Render());
    ASSERT_NO_FATAL_FAILURE(check("kept hair colour"));
}

// Hair painting switched off and saved at once: the file holds the picture dyed through the
// painted mask (the view renders before saving), not the picture read back before the dye.
TEST_F(StillImageViewGLTest, SaveRightAfterHairPaintingWritesTheDyedPicture) {
    if (!PortraitFetched()) GTEST_SKIP() << "portrait or networks not fetched";
    static const bool kinds = RegisterAllPartKinds();
    ASSERT_TRUE(kinds);
    ASSERT_NO_FATAL_FAILURE(OpenPortrait(true));
    const fs::path root(OV_SOURCE_ROOT);
    mView.SetModelRoot((OutDir() / "no-networks").string());  // no classified mask: only the painted one
    mView.Catalogue().SetRoot((root / "samples").string());
    ASSERT_TRUE(mView.Catalogue().LoadPartList((root / "samples/MakeUpMaterial/MakingUpPlist/makeup.json").string()));
    CindralDialogController dialog(true);
    dialog.SetView(&mView, [](const std::function<void()>& call) { call(); });
    ASSERT_TRUE(mView.Render());
    const std::vector<uint8_t> bare = mView.ResultPixels();
    mView.ApplyLocalMakeup(0, kPositionHairColor, 0);
    (void)mView.TakeProblems();  // no hair mask without the network
    ASSERT_TRUE(mView.Render());
    EXPECT_EQ(mView.ResultPixels(), bare) << "without a mask the hair colour dyes nothing";

    mView.Paint(Orvix::Test::kGLTestWidth, Orvix::Test::kGLTestHeight);
    const StillImageView::Rect& r = mView.DisplayRect();
    const int w = mView.Width();
    const auto window = [&](float px, float py) {
        return std::array<float, 2>{r.x + px * r.width / w, r.y + py * r.height / mView.Height()};
    };
    // A stroke across the hair of the portrait (above the forehead).
    const float* lm = mView.DenseFace()->Block(0)->landmarks;
    const float y = std::max(10.0f, lm[2 * 35 + 1] - 0.5f * (lm[2 * 16 + 1] - lm[2 * 35 + 1]));
    const float x0 = lm[0], x1 = lm[64];
    mView.SetHairDaubMode(true);
    ASSERT_TRUE(mView.HairDaubMode());
    auto p = window(x0, y);
    mView.MouseDown(p[0], p[1]);
    for (int i = 1; i <= 24; ++i) {
        p = window(x0 + (x1 - x0) * i / 24.0f, y);
        mView.MouseMove(p[0], p[1]);
    }
    mView.MouseUp(p[0], p[1]);
    mView.SetHairDaubMode(false);
    const std::string saved = (OutDir() / "saved_after_painting.png").string();
    std::string error;
    ASSERT_TRUE(dialog.SavePicture(saved, &error)) << error;
    const cv::Mat file = cv::imread(saved, cv::IMREAD_COLOR);
    ASSERT_EQ(file.cols, w);
    long changed = 0;
    for (int x = static_cast<int>(x0) + 10; x < static_cast<int>(x1) - 10; ++x) {
        const cv::Vec3b got = file.at<cv::Vec3b>(static_cast<int>(y), x);
        const uint8_t* was = &bare[(static_cast<size_t>(y) * w + x) * 4];
        changed += std::abs(got[2] - was[0]) + std::abs(got[1] - was[1]) + std::abs(got[0] - was[2]) > 6;
    }
    EXPECT_GT(changed, (x1 - x0 - 20) / 2) << "the painted hair is dyed in the saved file";
}

// A dark photo is toned before the beautification: the pipeline-only photo shows the face
// brighter than the untouched photo, which "show original" still shows.
TEST_F(StillImageViewGLTest, DarkPhotoIsToneCorrectedBeforeTheBeautification) {
    const std::string path = (OutDir() / "dark.png").string();
    cv::Mat bgr(360, 240, CV_8UC3);
    for (int y = 0; y < bgr.rows; ++y)
        for (int x = 0; x < bgr.cols; ++x)
            bgr.at<cv::Vec3b>(y, x) = cv::Vec3b(40, static_cast<uint8_t>(50 + y / 12), static_cast<uint8_t>(70 + x / 8));
    cv::imwrite(path, bgr);
    mView.SetFaceSource(ReferenceFaces(1));
    ASSERT_TRUE(mView.OpenImage(path));
    const auto faceLuma = [&](const uint8_t* rgba) {
        double sum = 0;
        int n = 0;
        for (int y = 120; y < 240; ++y)
            for (int x = 60; x < 180; ++x, ++n) {
                const uint8_t* p = &rgba[(static_cast<size_t>(y) * 240 + x) * 4];
                sum += 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
            }
        return sum / n;
    };
    ASSERT_NE(mView.Beautifier()->preProcessed, nullptr);
    EXPECT_GT(faceLuma(mView.Beautifier()->preProcessed), faceLuma(mView.OriginalPixels().data()) + 15.0);
    mView.SetShowOriginal(true);
    EXPECT_EQ(mView.DisplayPixels(), mView.OriginalPixels().data());
}

}  // namespace
}  // namespace Orvix
