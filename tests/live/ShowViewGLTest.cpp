// The live view on the offscreen context: creation without models, the tick with a
// scripted face tracker, painting the sample sticker, the show-unprocessed flag, material
// loading, recording and teardown, and the timer path driven many times.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include <unistd.h>

#include "ClipTiming.h"
#include "LiveTestUtil.h"
#include "config/OVPathHelper.h"
#include "engine/GestureListener.h"
#include "engine/GlobalStateService.h"
#include "engine/InputManager.h"
#include "engine/MakeupSuit.h"
#include "face/Face.h"
#include "live/CShowView.h"
#include "media/CVideoDecoder.h"
#include "engine/PaintStrokeTarget.h"
#include "parts/generic/MakeupStaticPart.h"
#include "filters/CFabbyProcessing.h"
#include "segmentation/SegmentationState.h"
#include "parts/PartKinds.h"
#include "platform/GLContext.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"
#include "support/TestTextures.h"
#include "tracking/OVSegmentCPU.h"
#include "support/TimeBounds.h"

namespace Orvix::Test {
namespace {

constexpr int kW = 320;
constexpr int kH = 240;
constexpr int kFrames = 12;

Rgba Solid(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b, 255}; }

// The face of the sticker test: the reference face at 0.3 scale, its origin at (90, -60).
ScriptFace StickerFace(int id = 1) { return ScriptFace{id, 0.3f, 90.0f, -60.0f}; }

class ShowViewGLTest : public GLTest {
protected:
    static void SetUpTestSuite() {
        RegisterAllPartKinds();
        sDir = MakeTempDir("show_view");
        sVideo = sDir + "/clip.mp4";
        ASSERT_TRUE(MakeTestVideo(sVideo, kW, kH, kFrames));
    }

    void SetUp() override {
        GLTest::SetUp();
        mMusic = std::make_shared<FakeMusicService>();
        MMusicManagerService::SetInstance(mMusic);
        GlobalStateService::getInstance()->Reset();
        mEmpty = MakeTempDir("empty_root");
    }
    void TearDown() override {
        mView.reset();
        MMusicManagerService::SetInstance(nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
        GLTest::TearDown();
    }

    // A view with no models or resources; faces come from the script when one is given.
    CShowView& MakeView(const std::vector<std::vector<ScriptFace>>& script = {}) {
        LiveViewOptions options;
        options.modelRoot = mEmpty;
        options.resourceRoot = mEmpty;
        if (!script.empty()) {
            options.faceScript = mEmpty + "/faces.ovface";
            EXPECT_TRUE(WriteFaceScript(options.faceScript, script));
        }
        mView = std::make_unique<CShowView>(options);
        Orvix::Test::LogCapture quiet;
        EXPECT_TRUE(mView->Create(kGLTestWidth, kGLTestHeight));
        return *mView;
    }

    Pixels CurrentFrame() const { return FrameOf(*mView); }
    static Pixels FrameOf(const CShowView& view) {
        const uint8_t* p = view.CurrentFrame();
        return p ? Pixels(p, p + kW * kH * 4) : Pixels();
    }

    static std::string sDir;
    static std::string sVideo;
    std::shared_ptr<FakeMusicService> mMusic;
    std::unique_ptr<CShowView> mView;
    std::string mEmpty;
};

std::string ShowViewGLTest::sDir;
std::string ShowViewGLTest::sVideo;

TEST_F(ShowViewGLTest, CreationWithoutModelsLogsEachMissingFileAndStillRenders) {
    LogCapture log;
    LiveViewOptions options;
    options.modelRoot = mEmpty;
    options.resourceRoot = mEmpty;
    CShowView view(options);
    ASSERT_TRUE(view.Create(kGLTestWidth, kGLTestHeight));
    for (const char* file : {"face_detection_front_128x128.onnx", "selfie_segmentation.onnx",
                             "palm_detection_lite.onnx", "mask_00000.png"})
        EXPECT_TRUE(log.HasError({file})) << file << "\n" << log.Dump();
    EXPECT_TRUE(log.HasError({"fail to init track handle"}));
    EXPECT_FALSE(view.Tracker().IsLoaded());
    EXPECT_FALSE(view.SegmentationReady());
    EXPECT_FALSE(view.HandTrackerReady());
    EXPECT_EQ(view.DefaultMaskTexture(), 0u);

    // Nothing to paint before a source opens.
    view.Paint();
    view.FrameOnScreen();
    EXPECT_EQ(view.UpdateFrame(), 0);

    ASSERT_TRUE(view.OpenVideo(sVideo));
    EXPECT_EQ(view.FrameWidth(), kW);
    view.SetSegmentation(true);
    view.SetHandTracking(true);
    EXPECT_EQ(view.UpdateFrame(), 1);
    view.Paint();
    view.FrameOnScreen();
    EXPECT_EQ(view.FaceCount(), 0);
    // 320 x 240 in the 256 x 256 view: 256 x 192 with grey bars of 32 rows above and below.
    EXPECT_EQ(view.Display().width, 256);
    EXPECT_EQ(view.Display().height, 192);
    EXPECT_EQ(view.Display().y, 32);
    EXPECT_EQ(ReadPixel(128, 10), Solid(240, 240, 240));
    EXPECT_EQ(ReadPixel(128, 250), Solid(240, 240, 240));
    // The centre of the view shows the centre of the frame (bottom-up read-back).
    const Pixels frame = FrameOf(view);
    const Rgba centre = PixelAt(frame, kW, kW / 2, kH / 2);
    const Rgba shown = ReadPixel(128, 128);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(shown[c], centre[c], 4) << c;
    EXPECT_EQ(view.PublishedMaskWidth(), CShowView::kDefaultMaskWidth);
    EXPECT_EQ(view.PublishedMaskHeight(), CShowView::kDefaultMaskHeight);
    view.Destroy();
}

TEST_F(ShowViewGLTest, APictureOfTheViewsSizeIsShownTexelForTexelAndOnlyTheViewItLeavesIsGrey) {
    const std::string video = sDir + "/square.mp4";
    ASSERT_TRUE(MakeTestVideo(video, kGLTestWidth, kGLTestHeight, 4));
    CShowView& view = MakeView();
    ASSERT_TRUE(view.OpenVideo(video));
    ASSERT_EQ(view.UpdateFrame(), 1);
    view.Paint();
    view.FrameOnScreen();
    ASSERT_NE(view.CurrentFrame(), nullptr);
    const Pixels frame(view.CurrentFrame(), view.CurrentFrame() + kGLTestWidth * kGLTestHeight * 4);
    // Every view pixel is its frame pixel (the view's rows count from the bottom).
    const Pixels shown = ReadPixels(0, 0, kGLTestWidth, kGLTestHeight);
    int differing = 0;
    for (int y = 0; y < kGLTestHeight; ++y)
        for (int x = 0; x < kGLTestWidth; ++x)
            for (int c = 0; c < 3; ++c)
                differing += shown[(static_cast<size_t>(kGLTestHeight - 1 - y) * kGLTestWidth + x) * 4 + c] !=
                             frame[(static_cast<size_t>(y) * kGLTestWidth + x) * 4 + c];
    EXPECT_EQ(differing, 0);

    // Dragged 10 pixels to the right: the ten columns it leaves on the left are grey, not
    // the last picture.
    view.MouseDown(CShowView::MouseButton::Left, 100, 100);
    view.MouseUp(CShowView::MouseButton::Left, 110, 100);
    ASSERT_FLOAT_EQ(view.PanX(), 10);
    view.Paint();
    view.FrameOnScreen();
    for (int y : {0, 128, 255}) {
        EXPECT_EQ(ReadPixel(9, y), Solid(240, 240, 240)) << y;
        const Rgba moved = ReadPixel(10, y);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(moved[c], frame[(static_cast<size_t>(kGLTestHeight - 1 - y) * kGLTestWidth) * 4 + c]) << y;
    }
    // Zoomed out, round the smaller picture.
    view.ResetView();
    view.MouseWheel(-120);
    view.Paint();
    view.FrameOnScreen();
    EXPECT_EQ(ReadPixel(128, 3), Solid(240, 240, 240));
    EXPECT_EQ(ReadPixel(252, 128), Solid(240, 240, 240));
}

TEST_F(ShowViewGLTest, CreationReadsThePartListsAndTheDefaultMask) {
    const std::string root = MakeTempDir("resources");
    const std::string lists = root + "/MakeUpMaterial/SmallPartPlist/MakeUpPart/";
    ASSERT_EQ(std::system(("mkdir -p '" + lists + "EyeBrowColorPlist/sub' '" + lists + "BlusherColorPlist' '" + root +
                           "/BGSkyBox'").c_str()),
              0);
    std::ofstream(lists + "EyeBrowColorPlist/sub/brow.ovdata")
        << "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict>"
           "<key>DefaultAlpha</key><string>0.5</string><key>ORGBA</key><string>80, 255, 0, 0</string>"
           "</dict></array></plist>\n";
    std::ofstream(lists + "BlusherColorPlist/notes.txt") << "not a part file";
    // A mask whose alpha is 0 everywhere (colour white): its red channel becomes 0.
    const int mw = 8, mh = 6;
    Pixels mask(static_cast<size_t>(mw * mh * 4), 255);
    for (size_t i = 3; i < mask.size(); i += 4) mask[i] = 0;
    const std::string saved = SaveImage("live_mask_alpha0", mask, mw, mh);
    ASSERT_EQ(std::system(("cp '" + saved + "' '" + root + "/BGSkyBox/mask_00000.png'").c_str()), 0);

    LiveViewOptions options{mEmpty, root, ""};
    CShowView view(options);
    {
        LogCapture quiet;
        ASSERT_TRUE(view.Create(kGLTestWidth, kGLTestHeight));
    }
    ASSERT_EQ(view.PartConfigs(4).size(), 1u) << "eyebrow lists fill position 4";
    EXPECT_FLOAT_EQ(view.PartConfigs(4)[0].defaultAlpha, 0.5f);
    EXPECT_FLOAT_EQ(view.PartConfigs(4)[0].orgba[0], 80.0f);
    EXPECT_FLOAT_EQ(view.PartConfigs(4)[0].orgba[4], 1.0f) << "padded with 1.0";
    EXPECT_TRUE(view.PartConfigs(3).empty()) << "only .ovdata files are part files";
    ASSERT_NE(view.DefaultMaskTexture(), 0u);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, view.DefaultMaskTexture(), 0);
    Pixels read(static_cast<size_t>(mw * mh * 4));
    glReadPixels(0, 0, mw, mh, GL_RGBA, GL_UNSIGNED_BYTE, read.data());
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    glDeleteFramebuffers(1, &fbo);
    for (size_t i = 0; i < read.size(); i += 4) {
        EXPECT_EQ(read[i], 0) << "red = alpha";
        EXPECT_EQ(read[i + 1], 255);
    }
    view.Destroy();
}

TEST_F(ShowViewGLTest, OpeningAMissingVideoLeavesNoSource) {
    CShowView& view = MakeView();
    LogCapture log;
    EXPECT_FALSE(view.OpenVideo(mEmpty + "/none.mp4"));
    EXPECT_TRUE(log.HasError({"Could not open", "none.mp4"})) << log.Dump();
    EXPECT_EQ(view.FrameTexture(), 0u);
    EXPECT_EQ(view.UpdateFrame(), 0);
    view.Paint();
    view.FrameOnScreen();
}

// A video that does not open leaves the clip that was playing running where it was.
TEST_F(ShowViewGLTest, AVideoThatFailsToOpenLeavesTheClipPlaying) {
    CShowView& view = MakeView();
    ASSERT_TRUE(view.OpenVideo(sVideo));
    ASSERT_EQ(view.UpdateFrame(), 1);
    const int width = view.FrameWidth(), height = view.FrameHeight();
    const uint32_t texture = view.FrameTexture();
    const Pixels second = CurrentFrame();
    {
        LogCapture log;
        EXPECT_FALSE(view.OpenVideo(mEmpty + "/none.mp4"));
        EXPECT_TRUE(log.HasError({"none.mp4"})) << log.Dump();
    }
    EXPECT_EQ(view.FrameTexture(), texture);
    EXPECT_EQ(view.FrameWidth(), width);
    EXPECT_EQ(view.FrameHeight(), height);
    EXPECT_EQ(CurrentFrame(), second) << "the frame on show stays";
    ASSERT_EQ(view.UpdateFrame(), 1) << "the clip plays on";
    const Pixels third = CurrentFrame();
    ASSERT_EQ(third.size(), second.size());
    // Frame k of the test video adds 8 * k to blue: the next frame follows the second.
    EXPECT_NEAR(int(third[2]) - int(second[2]), 8, 3);
    view.Paint();
    view.FrameOnScreen();
}

TEST_F(ShowViewGLTest, VideoLoopsAfterItsLastFrame) {
    CShowView& view = MakeView();
    ASSERT_TRUE(view.OpenVideo(sVideo));  // runs the first update
    const Pixels first = CurrentFrame();
    for (int i = 1; i < kFrames; ++i) ASSERT_EQ(view.UpdateFrame(), 1) << i;
    view.Paint();
    view.FrameOnScreen();
    LogCapture log;
    EXPECT_EQ(view.UpdateFrame(), 0);
    EXPECT_EQ(log.Count(LogLevel::Notice, {"last frame"}), 1);
    const Rgba before = ReadPixel(128, 128);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    view.Paint();  // no new frame after the end: the last picture stays on show
    EXPECT_EQ(ReadPixel(128, 128), before);
    EXPECT_EQ(view.UpdateFrame(), 1);
    EXPECT_EQ(CurrentFrame(), first);
}

// A material of one static part shown by face condition 21 ("always"), reset when faces
// return.
std::string WriteTriggeredMaterial(const std::string& dir) {
    mkdir((dir + "/res").c_str(), 0755);
    std::ifstream src(std::string(OV_SOURCE_ROOT) + "/tests/data/materials/face_sticker/res/glasses.png",
                      std::ios::binary);
    std::ofstream(dir + "/res/glasses.png", std::ios::binary) << src.rdbuf();
    const std::string path = dir + "/triggered.plist";
    std::ofstream(path) << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><dict>
<key>FacePart</key><array><dict>
<key>Type</key><string>Static</string>
<key>Path</key><string>glasses.png</string>
<key>LocateMethod</key><string>0</string>
<key>Rectangle</key><string>270, 470, 460, 160</string>
<key>Trigger</key><string>1376256</string>
<key>IsEnabledResetTrigger</key><string>1</string>
<key>Layer</key><string>5</string>
</dict></array></dict></array></plist>
)";
    return path;
}

TEST_F(ShowViewGLTest, TickKeepsOneRecordPerFaceFiresTriggersPausesAndResets) {
    const ScriptFace a = StickerFace(1), b{2, 0.1f, 220.0f, 40.0f};
    CShowView& view = MakeView({{a}, {a}, {a, b}, {}, {}, {a}});
    ASSERT_TRUE(view.LoadMakeupConfig(WriteTriggeredMaterial(mEmpty)));
    ASSERT_EQ(view.Suit()->Parts().size(), 1u);
    MakeupPart* part = view.Suit()->Parts()[0];

    ASSERT_TRUE(view.OpenVideo(sVideo));  // frame 0: one face
    EXPECT_EQ(view.FaceCount(), 1);
    EXPECT_EQ(view.FaceRecordCount(), 1);
    EXPECT_FALSE(part->IsVisible()) << "hidden until its trigger";
    view.Paint();
    view.FrameOnScreen();
    EXPECT_TRUE(part->IsVisible()) << "face condition 21 fired on the first paint with the face";
    const size_t bindings = view.FaceRecord(0)->Bindings().size();
    EXPECT_GT(bindings, 0u);

    view.UpdateFrame();  // frame 1
    view.Paint();
    view.FrameOnScreen();
    view.UpdateFrame();  // frame 2: a second face
    EXPECT_EQ(view.FaceCount(), 2);
    ASSERT_EQ(view.FaceRecordCount(), 2);
    EXPECT_EQ(view.FaceRecord(1)->Bindings().size(), bindings) << "the new record is bound to the material";
    view.Paint();
    view.FrameOnScreen();
    EXPECT_EQ(view.FaceRecord(1)->TrackerId(), 2);

    EXPECT_EQ(mMusic->pauses.load(), 0);
    view.UpdateFrame();  // frame 3: no face
    view.Paint();
    view.FrameOnScreen();
    view.UpdateFrame();  // frame 4: no face
    view.Paint();
    view.FrameOnScreen();
    EXPECT_EQ(mMusic->pauses.load(), 1) << "the effect sound pauses once when the faces go";
    EXPECT_EQ(view.FaceRecordCount(), 2) << "records are kept";
    EXPECT_TRUE(part->IsVisible());

    view.UpdateFrame();  // frame 5: the face returns
    EXPECT_FALSE(part->IsVisible()) << "parts that ask for it start over when faces return";
    view.Paint();
    view.FrameOnScreen();
    EXPECT_TRUE(part->IsVisible());
    EXPECT_EQ(mMusic->pauses.load(), 1);
}

TEST_F(ShowViewGLTest, PaintingPutsTheStickerOnlyInItsRegion) {
    const ScriptFace face = StickerFace();
    CShowView& view = MakeView({{face}});
    LogCapture log;
    ASSERT_TRUE(view.LoadMakeupConfig(FlatMaterial("face_sticker")));
    ASSERT_TRUE(view.OpenVideo(sVideo));
    auto state = GlobalStateService::getInstance();
    const uint64_t counter = state->frameCounter;
    view.Paint();
    view.FrameOnScreen();
    EXPECT_EQ(state->frameCounter, counter + 1);
    EXPECT_FALSE(log.HasError({"glasses"})) << log.Dump();
    EXPECT_FALSE(log.HasError({"CShowView"})) << log.Dump();
    Pixels out;
    ASSERT_TRUE(view.ReadOutput(&out));
    const Pixels frame = CurrentFrame();
    // Rectangle 270, 470, 460, 160 of the reference face; the 115 x 40 image has an opaque
    // magenta frame (rows 0-9 and 30-39, columns 0-11 and 103-114) around a clear inside.
    const float x0 = face.X(270), x1 = face.X(730), y0 = face.Y(470), y1 = face.Y(630);
    auto inside = [&](int x, int y, Rgba* want) {
        const float u = (static_cast<float>(x) + 0.5f - x0) / (x1 - x0) * 115.0f;
        const float v = (static_cast<float>(y) + 0.5f - y0) / (y1 - y0) * 40.0f;
        for (float edge : {10.0f, 30.0f})
            if (std::fabs(v - edge) < 1.5f) return false;
        for (float edge : {12.0f, 103.0f})
            if (std::fabs(u - edge) < 1.5f) return false;
        const bool opaque = v < 10.0f || v >= 30.0f || u < 12.0f || u >= 103.0f;
        *want = opaque ? Solid(255, 0, 255) : PixelAt(frame, kW, x, y);
        return true;
    };
    std::string detail;
    EXPECT_EQ(CheckRegion(out, frame, kW, kH, x0, y0, x1, y1, 1.0f, inside, 1, &detail), 0) << detail;
    EXPECT_EQ(PixelAt(out, kW, static_cast<int>(x0) + 3, static_cast<int>((y0 + y1) / 2)), Solid(255, 0, 255));
    // The view shows the same picture: the sticker's left bar at its place in the window
    // (frame scaled by 0.8, 32 rows of bars, read-back bottom-up).
    const Rgba shown = ReadPixel(static_cast<int>((x0 + 3) * 0.8f), 255 - (32 + static_cast<int>((y0 + y1) / 2 * 0.8f)));
    EXPECT_EQ(shown, Solid(255, 0, 255));

    // Show-unprocessed: the bare frame, no frame count, no effect.
    view.SetShowOriginal(true);
    view.Paint();
    view.FrameOnScreen();
    EXPECT_EQ(state->frameCounter, counter + 1);
    ASSERT_TRUE(view.ReadOutput(&out));
    EXPECT_EQ(out, frame);
    view.SetShowOriginal(false);
    view.Paint();
    view.FrameOnScreen();
    ASSERT_TRUE(view.ReadOutput(&out));
    EXPECT_NE(out, frame);
}

TEST_F(ShowViewGLTest, FeaturePointsAreDrawnUnderTheMaterial) {
    const ScriptFace face = StickerFace();
    CShowView& view = MakeView({{face}});
    ASSERT_TRUE(view.OpenVideo(sVideo));
    view.SetFeaturePoints(true);
    view.Paint();  // the first paint places the picture in the window
    view.Paint();  // then marks are sized by it: 320 frame pixels on 256 window pixels, lines 2.5 wide
    Pixels out;
    ASSERT_TRUE(view.ReadOutput(&out));
    const Pixels frame = CurrentFrame();
    // The left side of the face rectangle (x = 90, crossing the whole frame) is a green
    // line; the landmarks are green and red points.
    const int x = static_cast<int>(face.X(0));
    for (int y : {20, 120, 200}) {
        EXPECT_EQ(PixelAt(out, kW, x - 1, y), Solid(0, 255, 0)) << y;
        EXPECT_EQ(PixelAt(out, kW, x, y), Solid(0, 255, 0)) << y;
        EXPECT_EQ(PixelAt(out, kW, x + 2, y), PixelAt(frame, kW, x + 2, y)) << y;
    }
    // Every mark keeps its colour, whatever order the target stores its channels in.
    int marked = 0, red = 0, other = 0;
    for (size_t i = 0; i < out.size(); i += 4) {
        if (std::equal(&out[i], &out[i] + 4, &frame[i])) continue;
        ++marked;
        const Rgba got{out[i], out[i + 1], out[i + 2], out[i + 3]};
        if (got == Solid(255, 0, 0)) ++red;
        else if (got != Solid(0, 255, 0)) ++other;
    }
    EXPECT_GT(marked, 200);
    EXPECT_GT(red, 19) << "the 19 pose landmarks are red";
    EXPECT_EQ(other, 0) << "marks are green or red";
}

TEST_F(ShowViewGLTest, MaterialLoadingSortsByLayerAndReplacesTheParts) {
    CShowView& view = MakeView();
    WriteTriggeredMaterial(mEmpty);
    const std::string layered = mEmpty + "/layered.plist";
    std::ofstream(layered) << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><dict>
<key>BGM</key><string>music.mp3</string>
<key>FacePart</key><array>
<dict><key>Type</key><string>Static</string><key>Path</key><string>glasses.png</string><key>Layer</key><string>30</string></dict>
<dict><key>Type</key><string>Static</string><key>Path</key><string>glasses.png</string><key>Layer</key><string>10</string></dict>
<dict><key>Type</key><string>Static</string><key>Path</key><string>glasses.png</string><key>Layer</key><string>20</string></dict>
</array></dict></array></plist>
)";
    ASSERT_TRUE(view.LoadMakeupConfig(layered));
    std::vector<MakeupPart*> first = view.Suit()->Parts();
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0]->Layer(), 10);
    EXPECT_EQ(first[1]->Layer(), 20);
    EXPECT_EQ(first[2]->Layer(), 30);
    EXPECT_EQ(view.CurrentMusic().kind, kMusicMakeup);
    ASSERT_FALSE(mMusic->Paths().empty());
    EXPECT_NE(mMusic->Paths().back().find("music.mp3"), std::string::npos);

    // A missing file changes nothing.
    LogCapture log;
    EXPECT_FALSE(view.LoadMakeupConfig(mEmpty + "/absent.plist"));
    EXPECT_TRUE(log.HasError({"absent.plist"}));
    EXPECT_EQ(view.Suit()->Parts(), first);

    // A Fabby material joins the makeup parts in layer order.
    ASSERT_TRUE(view.LoadFabbyConfig(FlatMaterial("face_sticker")));  // layer 10
    ASSERT_EQ(view.Suit()->Parts().size(), 4u);
    EXPECT_EQ(view.Suit()->Parts()[0], first[0]) << "equal layers: makeup before Fabby";
    EXPECT_EQ(view.Suit()->Parts()[1]->Layer(), 10);
    const MakeupPart* fabby = view.Suit()->Parts()[1];

    // A new makeup material replaces the previous makeup parts (layers 10, 20 and 30): the
    // triggered sticker of layer 5 and the Fabby part, which stays, are all that is left.
    // Parts are told apart by what they are, never by the addresses of freed parts.
    ASSERT_TRUE(view.LoadMakeupConfig(mEmpty + "/triggered.plist"));
    const std::vector<MakeupPart*> now = view.Suit()->Parts();
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0]->Layer(), 5);
    EXPECT_EQ(now[0]->Trigger(), 1376256u) << "the part of triggered.plist";
    EXPECT_EQ(now[1], fabby) << "the Fabby part is not replaced";
    EXPECT_EQ(view.CurrentMusic().kind, kMusicNone);

    view.ClearConfig();
    EXPECT_TRUE(view.Suit()->Parts().empty());
}

// Static parts kept by any of the three lists get the mipmap flag of their makeup type
// and operation before their clones load the material texture.
TEST_F(ShowViewGLTest, KeptStaticPartsFollowTheMipmapRule) {
    CShowView& view = MakeView();
    WriteTriggeredMaterial(mEmpty);  // res/glasses.png
    struct Case {
        int type, operation;
        bool mipmap;
    };
    const Case cases[] = {{2, 0, true}, {2, 2, false}, {3, 5, false}, {3, 9, true}};
    std::string parts;
    for (size_t i = 0; i < std::size(cases); ++i) {
        parts += "<dict><key>Type</key><string>Static</string><key>Path</key><string>glasses.png</string>"
                 "<key>MUType</key><string>" + std::to_string(cases[i].type) +
                 "</string><key>Operation</key><string>" + std::to_string(cases[i].operation) +
                 "</string><key>Layer</key><string>" + std::to_string(i) + "</string></dict>";
    }
    const std::string path = mEmpty + "/mipmaps.plist";
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><array><dict>"
                           "<key>FacePart</key><array>" + parts + "</array></dict></array></plist>";
    for (const char* list : {"makeup", "Fabby", "filter"}) {
        SCOPED_TRACE(list);
        view.ClearConfig();
        const std::string which = list;
        ASSERT_TRUE(which == "makeup" ? view.LoadMakeupConfig(path)
                                      : which == "Fabby" ? view.LoadFabbyConfig(path) : view.LoadFilterConfig(path));
        const std::vector<MakeupPart*> kept = view.Suit()->Parts();
        ASSERT_EQ(kept.size(), std::size(cases));
        for (size_t i = 0; i < kept.size(); ++i) {
            const auto* part = dynamic_cast<const MakeupStaticPart*>(kept[i]);
            ASSERT_NE(part, nullptr);
            ASSERT_EQ(part->MUType(), cases[i].type);
            ASSERT_NE(part->MaterialTexture(), 0u);
            EXPECT_EQ(part->Mipmap(), cases[i].mipmap) << "MUType " << cases[i].type << " Operation " << cases[i].operation;
            EXPECT_EQ(IsMipmapped(part->MaterialTexture()), cases[i].mipmap);
        }
    }
    view.ClearConfig();
}

TEST_F(ShowViewGLTest, LayerPartsAreListedAndAHiddenPartDrawsNothing) {
    const ScriptFace face = StickerFace();
    CShowView& view = MakeView({{face}});
    EXPECT_TRUE(view.LayerParts(ConfigKind::Makeup).empty());
    ASSERT_TRUE(view.LoadMakeupConfig(FlatMaterial("face_sticker")));
    ASSERT_TRUE(view.LoadFilterConfig(SampleMaterial("colour_filter")));
    const std::vector<const MakeupPart*> makeup = view.LayerParts(ConfigKind::Makeup);
    const std::vector<const MakeupPart*> filter = view.LayerParts(ConfigKind::Filter);
    ASSERT_EQ(makeup.size(), 1u);
    ASSERT_EQ(filter.size(), 1u);
    EXPECT_TRUE(view.LayerParts(ConfigKind::Fabby).empty());
    EXPECT_EQ(makeup[0]->TypeCode(), kPartTypeStatic);
    // The listed parts are the ones the suit runs.
    const std::vector<MakeupPart*> suitParts = view.Suit()->Parts();
    for (const MakeupPart* part : {makeup[0], filter[0]})
        EXPECT_EQ(std::count(suitParts.begin(), suitParts.end(), part), 1);

    ASSERT_TRUE(view.OpenVideo(sVideo));
    const Pixels frame = CurrentFrame();
    ASSERT_TRUE(view.SetLayerPartVisible(ConfigKind::Makeup, 0, false));
    ASSERT_TRUE(view.SetLayerPartVisible(ConfigKind::Filter, 0, false));
    EXPECT_FALSE(makeup[0]->IsVisible());
    view.Paint();
    view.FrameOnScreen();
    Pixels out;
    ASSERT_TRUE(view.ReadOutput(&out));
    EXPECT_EQ(out, frame) << "both parts hidden: the bare frame";

    // The sticker shown again: its opaque left bar is magenta, the colour mix stays off.
    ASSERT_TRUE(view.SetLayerPartVisible(ConfigKind::Makeup, 0, true));
    view.Paint();
    view.FrameOnScreen();
    ASSERT_TRUE(view.ReadOutput(&out));
    const int barX = static_cast<int>(face.X(270)) + 3, barY = static_cast<int>((face.Y(470) + face.Y(630)) / 2);
    EXPECT_EQ(PixelAt(out, kW, barX, barY), Solid(255, 0, 255));
    EXPECT_EQ(PixelAt(out, kW, 5, 5), PixelAt(frame, kW, 5, 5));

    EXPECT_FALSE(view.SetLayerPartVisible(ConfigKind::Makeup, 1, false));
    EXPECT_FALSE(view.SetLayerPartVisible(ConfigKind::Fabby, 0, false));
    EXPECT_FALSE(view.SetLayerPartVisible(ConfigKind::Makeup, -1, false));
}

// The test catalogue (tests/data/catalogue) and what its real-time material assembles to.
std::string CatalogueFile(const std::string& name) { return std::string(OV_SOURCE_ROOT) + "/tests/data/catalogue/" + name; }

TEST_F(ShowViewGLTest, JsonMaterialListLoadsAMaterialIntoTheMakeupList) {
    // A blusher colour variant among the part configurations: file "9.ovdata", so id 9, the
    // colour type of the catalogue's blusher.
    const std::string root = MakeTempDir("colour_root");
    const std::string lists = root + "/MakeUpMaterial/SmallPartPlist/MakeUpPart/BlusherColorPlist";
    ASSERT_EQ(std::system(("mkdir -p '" + lists + "'").c_str()), 0);
    std::ofstream(lists + "/9.ovdata") << "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict>"
                                          "<key>ORGBA</key><string>40, 10, 20, 30, 255</string>"
                                          "</dict></array></plist>\n";
    CShowView view(LiveViewOptions{mEmpty, root, ""});
    {
        LogCapture quiet;
        ASSERT_TRUE(view.Create(kGLTestWidth, kGLTestHeight));
    }
    const std::vector<MakingUpMaterialInfo> materials =
        view.LoadMaterialList(CatalogueFile("MakeUpMaterial/MaterialList/makeups.json"));
    ASSERT_EQ(materials.size(), 1u) << "only the real-time material";
    EXPECT_EQ(materials[0].name, "00042_\xE7\x8E\xAB\xE7\x91\xB0");

    // Foundation (beautify and tint), blusher (two images), mouth, eyebrow: one list.
    for (const std::string& path : {std::string("0.json"), mEmpty + "/no/such/folder/0.json"}) {
        LogCapture log;
        ASSERT_TRUE(view.LoadMakeupConfig(path)) << path << "\n" << log.Dump();
        const std::vector<const MakeupPart*> parts = view.LayerParts(ConfigKind::Makeup);
        std::vector<int> types;
        for (const MakeupPart* part : parts) types.push_back(part->TypeCode());
        EXPECT_EQ(types, (std::vector<int>{kPartTypeFaceBeautify, 0, 0, 0, 0, 0})) << path;
        EXPECT_EQ(view.Suit()->Parts().size(), 6u);
        // The blusher takes variant 9 at the material's strength (80 %); the eyebrow has no
        // variant among the configurations and gets none.
        for (size_t i : {2u, 3u}) {
            const auto* blush = dynamic_cast<const MakeupStaticPart*>(parts[i]);
            ASSERT_NE(blush, nullptr);
            EXPECT_NEAR(blush->Opacity(), 0.4f * 0.8f, 1e-6);
            EXPECT_NEAR(blush->Colour()[0], 10 / 255.0f, 1e-6);
            EXPECT_NEAR(blush->Colour()[2], 30 / 255.0f, 1e-6);
        }
        const auto* brow = dynamic_cast<const MakeupStaticPart*>(parts[5]);
        ASSERT_NE(brow, nullptr);
        EXPECT_EQ(brow->Opacity(), 0.0f);
    }

    // Outside the list, or no number: the list is emptied, the error names the path.
    for (const char* path : {"1.json", "rose.json", "-1.json"}) {
        LogCapture log;
        EXPECT_FALSE(view.LoadMakeupConfig(path)) << path;
        EXPECT_TRUE(log.HasError({path})) << log.Dump();
        EXPECT_TRUE(view.LayerParts(ConfigKind::Makeup).empty());
        EXPECT_TRUE(view.Suit()->Parts().empty());
    }
    // Only the makeup list takes material lists: the Fabby list refuses and keeps its parts.
    ASSERT_TRUE(view.LoadFabbyConfig(FlatMaterial("face_sticker")));
    {
        LogCapture log;
        EXPECT_FALSE(view.LoadFabbyConfig("0.json"));
        EXPECT_TRUE(log.HasError({"0.json"}));
    }
    EXPECT_EQ(view.LayerParts(ConfigKind::Fabby).size(), 1u);

    // A list that cannot be read leaves no materials to choose from.
    {
        LogCapture log;
        EXPECT_TRUE(view.LoadMaterialList(mEmpty + "/absent.json").empty());
        EXPECT_TRUE(log.HasError({"absent.json"}));
        EXPECT_FALSE(view.LoadMakeupConfig("0.json"));
    }
    view.Destroy();
}

TEST_F(ShowViewGLTest, OvdataMaterialListAssemblesItsFirstMaterial) {
    // The property-list catalogue names its part files relative to the catalogue root.
    const std::string list = mEmpty + "/catalogue.ovdata";
    {
        std::ifstream src(CatalogueFile("MakeUpMaterial/MaterialList/makeups.plist"), std::ios::binary);
        std::ofstream(list, std::ios::binary) << src.rdbuf();
    }
    CShowView& view = MakeView();
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir(CatalogueFile("").c_str()), 0);
    LogCapture log;
    const bool loaded = view.LoadMakeupConfig(list);
    const std::vector<const MakeupPart*> parts = view.LayerParts(ConfigKind::Makeup);
    // "1.json" now selects the second material of this list, which names no part file.
    const bool second = view.LoadMakeupConfig("1.json");
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_TRUE(loaded) << log.Dump();
    ASSERT_EQ(view.MaterialList().size(), 2u);
    EXPECT_EQ(view.MaterialList()[0].materialId, 101);
    // Blusher (two images) and mouth variant 2 (one image); the watermark file is missing.
    EXPECT_EQ(parts.size(), 3u) << log.Dump();
    EXPECT_TRUE(log.HasError({"1.ovdata"})) << log.Dump();
    EXPECT_FALSE(second);
    EXPECT_TRUE(view.LayerParts(ConfigKind::Makeup).empty());
}

TEST_F(ShowViewGLTest, RestartGoesBackToTheFirstFrame) {
    CShowView& view = MakeView();
    EXPECT_FALSE(view.RestartSource()) << "no source";
    ASSERT_TRUE(view.OpenVideo(sVideo));
    const Pixels first = CurrentFrame();
    for (int i = 0; i < 4; ++i) ASSERT_EQ(view.UpdateFrame(), 1);
    ASSERT_NE(CurrentFrame(), first);
    EXPECT_TRUE(view.RestartSource());
    ASSERT_EQ(view.UpdateFrame(), 1);
    EXPECT_EQ(CurrentFrame(), first);
}

TEST_F(ShowViewGLTest, ResetViewRestoresZoomPanAndTheDeviceRotation) {
    CShowView& view = MakeView();
    ASSERT_TRUE(view.OpenVideo(sVideo));
    view.Paint();
    view.FrameOnScreen();
    const Rgba centre = ReadPixel(128, 128);
    view.MouseWheel(120);
    view.MouseDown(CShowView::MouseButton::Left, 100, 100);
    view.MouseUp(CShowView::MouseButton::Left, 160, 130);
    view.SetGyroscopeMode(true);
    view.MouseDown(CShowView::MouseButton::Left, 128, 0);
    view.MouseUp(CShowView::MouseButton::Left, 128, kH);
    view.SetGyroscopeMode(false);
    ASSERT_NE(view.Zoom(), 1.0f);
    ASSERT_NEAR(std::fabs(view.Camera().Vector(1).z), 1.0f, 1e-5);

    // The device rotation alone leaves zoom and pan.
    view.ResetDeviceRotation();
    EXPECT_FLOAT_EQ(view.Camera().Vector(1).y, 1.0f);
    EXPECT_NEAR(view.Zoom(), 1.1f, 1e-6);

    view.SetGyroscopeMode(true);
    view.MouseDown(CShowView::MouseButton::Left, 128, 0);
    view.MouseUp(CShowView::MouseButton::Left, 128, kH);
    view.SetGyroscopeMode(false);
    view.ResetView();
    EXPECT_FLOAT_EQ(view.Zoom(), 1.0f);
    EXPECT_FLOAT_EQ(view.PanX(), 0.0f);
    EXPECT_FLOAT_EQ(view.PanY(), 0.0f);
    const DeviceCamera fresh;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(view.Camera().Vector(i).x, fresh.Vector(i).x) << i;
        EXPECT_FLOAT_EQ(view.Camera().Vector(i).y, fresh.Vector(i).y) << i;
        EXPECT_FLOAT_EQ(view.Camera().Vector(i).z, fresh.Vector(i).z) << i;
    }
    view.Paint();
    view.FrameOnScreen();
    EXPECT_EQ(ReadPixel(128, 128), centre) << "the picture is back where it started";
}

TEST_F(ShowViewGLTest, RecordingWritesEveryPaintedFrame) {
    CShowView& view = MakeView({{StickerFace()}});
    ASSERT_TRUE(view.LoadMakeupConfig(FlatMaterial("face_sticker")));
    ASSERT_TRUE(view.OpenVideo(sVideo));
    const std::string out = mEmpty + "/recorded.mp4";
    view.SetRecordPath(out);
    ASSERT_TRUE(view.StartRecording(true));
    constexpr int kPainted = 8;
    double afterFirst = 0.0;
    for (int i = 0; i < kPainted; ++i) {
        view.Paint();
        view.FrameOnScreen();
        if (i == 0) afterFirst = view.RecordingTimeSeconds();
        view.UpdateFrame();
    }
    EXPECT_NEAR(afterFirst, 0.04, 1e-3) << "the first frame stands for the clip's frame interval";
    EXPECT_NEAR(view.RecordingTimeSeconds(), kPainted * 0.04, 1e-3) << "time follows the source's frame interval";
    ASSERT_TRUE(view.StartRecording(false));
    EXPECT_FALSE(view.IsRecording());
    int w = 0, h = 0;
    EXPECT_EQ(CountVideoFrames(out, &w, &h), kPainted);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);

    // No source, no recording: refused with the file named.
    CShowView idle(LiveViewOptions{mEmpty, mEmpty, ""});
    {
        LogCapture quiet;
        ASSERT_TRUE(idle.Create(kGLTestWidth, kGLTestHeight));
    }
    LogCapture log;
    idle.SetRecordFolder(mEmpty);
    EXPECT_FALSE(idle.StartRecording(true));
    EXPECT_TRUE(log.HasError({"Record.mp4"})) << log.Dump();
    idle.Destroy();
}

// The effects' clock and the recording step by the clip's frame interval on every frame:
// the first, the first after each loop, and for clips whose stamps start late (MPEG-TS, an
// MP4 that keeps its stamps) as for one that starts at 0.
TEST_F(ShowViewGLTest, EffectsAndTheRecordingStepByTheFrameIntervalWhereverTheClipsStampsStart) {
    struct StampCase {
        const char* file;
        const char* options;
    } const cases[] = {
        {"zero.mp4", ""},
        {"late.ts", "-muxdelay 0 -muxpreload 0 -output_ts_offset 1.48"},
        {"kept.mp4", "-output_ts_offset 1.48"},
    };
    constexpr int kClipFrames = 8, kPainted = 2 * kClipFrames + 4;  // past two loops
    constexpr double kStep = 0.04;                                  // 25 frames a second
    CShowView& view = MakeView();
    ASSERT_TRUE(view.LoadMakeupConfig(FlatMaterial("face_sticker")));
    ASSERT_FALSE(view.Suit()->Parts().empty());
    const int32_t type = view.Suit()->Parts().front()->TypeCode();
    // The steps the effects are given, seen by the sticker's road (drawn the default way).
    std::vector<float> steps;
    SuitRenderRoad road;
    road.draw = [&steps](MakeupSuit& suit, MakeupPart& part, int count, SuitFace** faces, float, float dtMs) {
        steps.push_back(dtMs);
        suit.RenderPartDefault(&part, count, faces);
    };
    MakeupSuit::RegisterRenderRoad(type, road);
    struct DefaultRoad {
        int32_t type;
        ~DefaultRoad() { MakeupSuit::RegisterRenderRoad(type, SuitRenderRoad{}); }
    } restore{type};

    for (const StampCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string clip = mEmpty + "/" + c.file;
        ASSERT_TRUE(MakeFfmpegClip(clip, kW, kH, kClipFrames, 25, c.options));
        ASSERT_TRUE(view.OpenVideo(clip));
        const std::string out = clip + ".recorded.mp4";
        view.SetRecordPath(out);
        ASSERT_TRUE(view.StartRecording(true));
        steps.clear();
        for (int i = 0; i < kPainted; ++i) {
            view.Paint();
            if (view.UpdateFrame() == 0) view.UpdateFrame();
        }
        ASSERT_TRUE(view.StartRecording(false));
        ASSERT_EQ(steps.size(), static_cast<size_t>(kPainted));
        for (int i = 0; i < kPainted; ++i) EXPECT_NEAR(steps[i], kStep * 1000.0, 0.01) << "paint " << i;
        EXPECT_NEAR(view.RecordingTimeSeconds(), kPainted * kStep, 1e-4);

        const FrameTiming recorded = ReadFrameTiming(out);
        ASSERT_TRUE(recorded.opened) << out;
        ASSERT_EQ(recorded.times.size(), static_cast<size_t>(kPainted));
        for (int i = 0; i < kPainted; ++i) {
            EXPECT_NEAR(recorded.times[i], i * kStep, 1e-6) << "frame " << i;
            EXPECT_NEAR(recorded.durations[i], kStep, 1e-6) << "frame " << i;
        }
        EXPECT_NEAR(recorded.duration, kPainted * kStep, 1e-6);
    }
}

// A view whose clock follows its source runs the input manager's tasks on the source's
// time: a task 200 ms away runs on the fifth frame of a 25-frames-a-second clip, however
// long the paints take on the wall clock.
TEST_F(ShowViewGLTest, TasksFallDueOnTheSourcesTimeWhenTheClockFollowsIt) {
    CShowView& view = MakeView();
    view.SetClockFromSource(true);
    ASSERT_TRUE(view.LoadMakeupConfig(FlatMaterial("face_sticker")));
    ASSERT_TRUE(view.OpenVideo(sVideo));
    InputManager* input = view.Input();
    ASSERT_NE(input, nullptr);
    const int32_t start = input->TaskClockMs();
    int ranOnPaint = -1;
    int paint = 0;
    auto task = Task::Create([&] { ranOnPaint = paint; });
    input->ScheduleTask(task, 0.2f);
    for (paint = 1; paint <= 8; ++paint) {
        view.Paint();
        EXPECT_EQ(input->TaskClockMs() - start, paint * 40) << "paint " << paint;
        if (paint == 3) std::this_thread::sleep_for(std::chrono::milliseconds(250));  // a slow frame
        if (view.UpdateFrame() == 0) view.UpdateFrame();
    }
    EXPECT_EQ(ranOnPaint, 5);
    view.SetClockFromSource(false);
}

// A clip whose frames come at uneven times is recorded with each frame at its own time:
// it lasts until the next frame comes (the first one too), and the last one lasts its own
// interval from the frame before it.
TEST_F(ShowViewGLTest, EachRecordedFrameOfAVariableRateClipLastsItsOwnInterval) {
    struct VariableClip {
        const char* file;
        const char* stamps;  // setpts expression, in 40 ms steps of the frame number N
        std::vector<double> times;
    } const clips[] = {
        {"gaps.mp4", "(N+gte(N\\,2))*0.04/TB", {0.0, 0.04, 0.12, 0.16, 0.20, 0.24}},
        {"late_second.mp4", "(N+49*gte(N\\,1))*0.04/TB", {0.0, 2.0, 2.04, 2.08, 2.12}},
    };
    CShowView& view = MakeView();
    ASSERT_TRUE(view.LoadMakeupConfig(FlatMaterial("face_sticker")));
    for (const VariableClip& c : clips) {
        SCOPED_TRACE(c.file);
        const std::string clip = mEmpty + "/" + c.file;
        const int frames = static_cast<int>(c.times.size());
        ASSERT_TRUE(MakeFfmpegClip(clip, kW, kH, frames, 25,
                                   std::string("-vf \"setpts='") + c.stamps + "'\" -fps_mode passthrough"));
        const FrameTiming source = ReadFrameTiming(clip);
        ASSERT_EQ(source.times.size(), c.times.size());
        for (int i = 0; i < frames; ++i) ASSERT_NEAR(source.times[i], c.times[i], 1e-6) << "source frame " << i;

        ASSERT_TRUE(view.OpenVideo(clip));
        const std::string out = clip + ".recorded.mp4";
        view.SetRecordPath(out);
        ASSERT_TRUE(view.StartRecording(true));
        for (int i = 0; i < frames; ++i) {
            view.Paint();
            if (i + 1 < frames) {
                ASSERT_NE(view.UpdateFrame(), 0) << "frame " << i + 1;
            }
        }
        ASSERT_TRUE(view.StartRecording(false));

        const FrameTiming recorded = ReadFrameTiming(out);
        ASSERT_TRUE(recorded.opened) << out;
        ASSERT_EQ(recorded.times.size(), c.times.size());
        for (int i = 0; i < frames; ++i) {
            EXPECT_NEAR(recorded.times[i], c.times[i], 1e-6) << "frame " << i;
            const double own = i + 1 < frames ? c.times[i + 1] - c.times[i] : c.times[i] - c.times[i - 1];
            EXPECT_NEAR(recorded.durations[i], own, 1e-6) << "frame " << i;
        }
        const double end = c.times.back() + (c.times.back() - c.times[c.times.size() - 2]);
        EXPECT_NEAR(view.RecordingTimeSeconds(), end, 1e-6);
        EXPECT_NEAR(recorded.duration, end, 1e-6);
    }
}

// Recording reads each picture back a paint later and encodes it on another thread: the
// file still holds exactly the painted pictures, in order, the last one included.
TEST_F(ShowViewGLTest, RecordedFramesAreThePaintedPicturesInOrder) {
    CShowView& view = MakeView({{StickerFace()}});
    ASSERT_TRUE(view.LoadMakeupConfig(FlatMaterial("face_sticker")));
    ASSERT_TRUE(view.OpenVideo(sVideo));
    const std::string out = mEmpty + "/ordered.mp4";
    view.SetRecordPath(out);
    ASSERT_TRUE(view.StartRecording(true));
    auto meanBlue = [](const uint8_t* rgba, size_t pixels) {
        double sum = 0;
        for (size_t i = 0; i < pixels; ++i) sum += rgba[i * 4 + 2];
        return sum / static_cast<double>(pixels);
    };
    std::vector<double> painted;
    for (int i = 0; i < kFrames + 3; ++i) {  // past the loop of the clip
        view.Paint();
        view.FrameOnScreen();
        Pixels output;
        ASSERT_TRUE(view.ReadOutput(&output));
        painted.push_back(meanBlue(output.data(), static_cast<size_t>(kW * kH)));
        if (view.UpdateFrame() == 0) view.UpdateFrame();
    }
    ASSERT_TRUE(view.StartRecording(false));
    CVideoDecoder decoder;
    ASSERT_EQ(decoder.Open(out.c_str()), 0);
    std::vector<double> recorded;
    while (const uint8_t* rgba = decoder.ReadFrame()) recorded.push_back(meanBlue(rgba, static_cast<size_t>(kW * kH)));
    ASSERT_EQ(recorded.size(), painted.size());
    // Neighbouring frames of the clip differ by 8 levels of blue.
    for (size_t k = 0; k < painted.size(); ++k) EXPECT_NEAR(recorded[k], painted[k], 2.5) << k;
}

// With the person mask the analysis hands each frame back one tick late. Recording a
// counter clip in the dialog's loop (tick, paint): every paint records a frame, so the
// paint after the tick that fills the road records the first frame again; the tick that
// meets the end of the clip hands its last frame back, so a recording stopped there holds
// it, and after the loop the clip starts over the same way.
TEST_F(ShowViewGLTest, TheLastFrameOfAClipIsPaintedAndRecordedWithTheMask) {
    CShowView& view = MakeView();
    constexpr int kMask = 16;
    view.Analysis().ReplaceSegmenter(
        [](const uint8_t*, int, int, uint8_t* mask) {
            std::fill(mask, mask + kMask * kMask * 4, uint8_t{255});
            return true;
        },
        kMask, kMask);
    view.SetSegmentation(true);
    const std::string clip = mEmpty + "/counter.mp4";
    ASSERT_TRUE(MakeCounterVideo(clip, kW, kH, kFrames));
    ASSERT_TRUE(view.OpenVideo(clip));
    struct Pass {
        int ticks;
        std::vector<int> recorded;
    };
    std::vector<int> first = {1};
    for (int k = 1; k <= kFrames; ++k) first.push_back(k);
    const Pass passes[] = {{kFrames, first}, {2, {1, 1}}};
    for (size_t p = 0; p < std::size(passes); ++p) {
        const std::string out = mEmpty + "/pass" + std::to_string(p) + ".mp4";
        view.SetRecordPath(out);
        ASSERT_TRUE(view.StartRecording(true));
        if (p == 0) view.Paint();
        for (int tick = 0; tick < passes[p].ticks; ++tick) {
            view.UpdateFrame();
            view.Paint();
            view.FrameOnScreen();
        }
        if (p == 0) {
            Pixels shown;
            ASSERT_TRUE(view.ReadOutput(&shown));
            EXPECT_EQ(CounterFrameOf(shown.data(), kW, kH), kFrames) << "the end of the clip shows its last frame";
        }
        ASSERT_TRUE(view.StartRecording(false));
        EXPECT_EQ(CounterFramesOf(out), passes[p].recorded) << "pass " << p;
    }
}

// A paint of the frame the last paint drew (the tick that fills the mask's road hands no
// new frame back; a host may also paint without a tick) shows and records the picture
// again, but moves no face record on and counts no frame; the next new frame moves the
// records on from the frame before it.
TEST_F(ShowViewGLTest, APaintOfTheSameFrameAgainMovesNoFaceAndCountsNoFrame) {
    std::vector<std::vector<ScriptFace>> script;
    for (int i = 0; i < 6; ++i) script.push_back({ScriptFace{1, 0.1f, 20.0f + 10.0f * static_cast<float>(i), 30.0f}});
    auto state = GlobalStateService::getInstance();
    for (const bool masked : {true, false}) {
        CShowView& view = MakeView(script);
        if (masked) {
            view.Analysis().ReplaceSegmenter(
                [](const uint8_t*, int, int, uint8_t* mask) {
                    std::fill(mask, mask + 8 * 8 * 4, uint8_t{255});
                    return true;
                },
                8, 8);
            view.SetSegmentation(true);
        }
        ASSERT_TRUE(view.OpenVideo(sVideo));  // script frame 0
        const uint64_t counter = state->frameCounter;
        view.Paint();
        view.FrameOnScreen();
        EXPECT_EQ(state->frameCounter, counter + 1);
        ASSERT_EQ(view.FaceRecordCount(), 1);
        const Face& face = *view.FaceRecord(0);
        EXPECT_FLOAT_EQ(face.Rect().x, 20.0f);
        const nuvik::OvRectF previous = face.PreviousRect();
        const std::vector<float> landmarks(face.PreviousLandmarks(), face.PreviousLandmarks() + 154);
        // The repeated paint: the road fills (script frame 1 goes in), or no tick at all.
        if (masked) {
            ASSERT_EQ(view.UpdateFrame(), 1);
            EXPECT_FALSE(view.HasNewFrame());
        }
        view.Paint();
        view.FrameOnScreen();
        EXPECT_EQ(state->frameCounter, counter + 1) << (masked ? "masked" : "plain");
        EXPECT_FLOAT_EQ(face.Rect().x, 20.0f);
        EXPECT_FLOAT_EQ(face.PreviousRect().x, previous.x) << "the repeated paint moved the face on";
        EXPECT_EQ(std::vector<float>(face.PreviousLandmarks(), face.PreviousLandmarks() + 154), landmarks);
        // The next new frame: with the mask the frame of script frame 1, without it frame 1.
        ASSERT_EQ(view.UpdateFrame(), 1);
        EXPECT_TRUE(view.HasNewFrame());
        view.Paint();
        view.FrameOnScreen();
        EXPECT_FALSE(view.HasNewFrame());
        EXPECT_EQ(state->frameCounter, counter + 2);
        EXPECT_FLOAT_EQ(face.Rect().x, 30.0f);
        EXPECT_FLOAT_EQ(face.PreviousRect().x, 20.0f) << "the face moves on from the frame painted before";
        mView.reset();
    }
}

TEST_F(ShowViewGLTest, DestroyingWhileRecordingCompletesTheFile) {
    CShowView& view = MakeView();
    ASSERT_TRUE(view.OpenVideo(sVideo));
    view.SetRecordFolder(mEmpty);
    ASSERT_TRUE(view.StartRecording(true));
    for (int i = 0; i < 5; ++i) {
        view.Paint();
        view.FrameOnScreen();
        view.UpdateFrame();
    }
    view.Destroy();
    EXPECT_FALSE(view.IsCreated());
    EXPECT_EQ(CountVideoFrames(mEmpty + "/Record.mp4"), 5);
    // An inert view ignores everything.
    EXPECT_EQ(view.UpdateFrame(), 0);
    view.Paint();
    view.FrameOnScreen();
    EXPECT_FALSE(view.OpenVideo(sVideo));
}

TEST_F(ShowViewGLTest, OpeningAVideoWhileRecordingStartsANewRecording) {
    CShowView& view = MakeView();
    const std::string small = mEmpty + "/small.mp4";
    ASSERT_TRUE(MakeTestVideo(small, 160, 120, 4));
    ASSERT_TRUE(view.OpenVideo(sVideo));
    view.SetRecordPath(mEmpty + "/first.mp4");
    ASSERT_TRUE(view.StartRecording(true));
    for (int i = 0; i < 3; ++i) view.Paint();
    std::remove("./Record.mp4");
    ASSERT_TRUE(view.OpenVideo(small));
    EXPECT_TRUE(view.IsRecording());
    EXPECT_EQ(view.RecordPath(), "./Record.mp4");
    EXPECT_EQ(CountVideoFrames(mEmpty + "/first.mp4"), 3) << "the first recording is complete";
    view.Paint();
    view.FrameOnScreen();
    view.UpdateFrame();
    view.Paint();
    view.FrameOnScreen();
    view.StartRecording(false);
    int w = 0, h = 0;
    EXPECT_EQ(CountVideoFrames("./Record.mp4", &w, &h), 2);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    std::remove("./Record.mp4");
}

TEST_F(ShowViewGLTest, InputPansZoomsAndTurnsTheCamera) {
    CShowView& view = MakeView();
    ASSERT_TRUE(view.OpenVideo(sVideo));
    view.Paint();
    view.FrameOnScreen();
    view.MouseWheel(-120);
    view.MouseWheel(-120);
    EXPECT_NEAR(view.Zoom(), 0.8f, 1e-6);
    view.MouseDown(CShowView::MouseButton::Left, 100, 100);
    view.MouseMove(110, 95);
    view.MouseUp(CShowView::MouseButton::Left, 120, 90);
    EXPECT_FLOAT_EQ(view.PanX(), 20);
    EXPECT_FLOAT_EQ(view.PanY(), -10);
    view.Paint();
    view.FrameOnScreen();
    // Reopening resets zoom and pan.
    ASSERT_TRUE(view.OpenVideo(sVideo));
    EXPECT_FLOAT_EQ(view.Zoom(), 1.0f);
    EXPECT_FLOAT_EQ(view.PanX(), 0.0f);
    // Gyroscope mode: a drag over the whole frame height turns the camera by 90 degrees.
    view.SetGyroscopeMode(true);
    view.MouseDown(CShowView::MouseButton::Left, 128, 0);
    view.MouseUp(CShowView::MouseButton::Left, 128, kH);
    EXPECT_NEAR(std::fabs(view.Camera().Vector(1).z), 1.0f, 1e-5);
    view.MouseWheel(120);
    EXPECT_FLOAT_EQ(view.Zoom(), 1.0f) << "the wheel does not zoom in gyroscope mode";
    view.Paint();
    view.FrameOnScreen();
    // The paint hands the turned camera to the global state (column order).
    const auto& published = GlobalStateService::getInstance()->RotationMatrix();
    const float* turned = view.Camera().Rotation().getTranspose();
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(published[static_cast<size_t>(i)], turned[i]) << i;
}

TEST_F(ShowViewGLTest, MissingCameraIsReported) {
    struct stat info {};
    if (stat("/dev/video0", &info) == 0) GTEST_SKIP() << "a camera is present";
    CShowView& view = MakeView();
    ASSERT_TRUE(view.OpenVideo(sVideo));
    const uint32_t texture = view.FrameTexture();
    LogCapture log;
    EXPECT_FALSE(view.OpenCamera());
    EXPECT_TRUE(log.HasError({"Could not open camera"})) << log.Dump();
    EXPECT_EQ(view.FrameTexture(), texture) << "the previous frame texture stays";
    EXPECT_EQ(view.UpdateFrame(), 1) << "the video keeps playing";
    view.Paint();
    view.FrameOnScreen();
}

// Without the network the default mask feeds the segmentation chain, so background parts
// always find a usable mask while the view lives, and none after it is destroyed.
TEST_F(ShowViewGLTest, PublishedMaskFeedsTheInstalledSegmentationChain) {
    const std::string root = MakeTempDir("seg_resources");
    ASSERT_EQ(std::system(("mkdir -p '" + root + "/BGSkyBox'").c_str()), 0);
    const int mw = 16, mh = 16;
    Pixels mask(static_cast<size_t>(mw * mh * 4), 255);
    const std::string saved = SaveImage("live_seg_mask", mask, mw, mh);
    ASSERT_EQ(std::system(("cp '" + saved + "' '" + root + "/BGSkyBox/mask_00000.png'").c_str()), 0);

    LiveViewOptions options{mEmpty, root, ""};
    auto view = std::make_unique<CShowView>(options);
    {
        LogCapture quiet;
        ASSERT_TRUE(view->Create(kGLTestWidth, kGLTestHeight));
    }
    ASSERT_NE(view->DefaultMaskTexture(), 0u);
    ASSERT_NE(SegmentationState::Installed(), nullptr);
    ASSERT_TRUE(view->OpenVideo(sVideo));
    ASSERT_EQ(view->UpdateFrame(), 1);
    GlobalStateService::getInstance()->needsMask = true;
    view->Paint();
    SegmentationState* state = SegmentationState::Installed();
    ASSERT_NE(state, nullptr);
    ASSERT_NE(state->Processing(), nullptr);
    EXPECT_EQ(state->Processing()->InputTexture(), view->DefaultMaskTexture());
    EXPECT_TRUE(state->IsUsable());
    // The default mask never changes: the chain ran once and its results stay in use.
    const GLuint smooth = state->Processing()->MaskTexture();
    const Pixels before = ReadTexture(smooth, CFabbyProcessing::kWorkSize, CFabbyProcessing::kWorkSize);
    for (int i = 0; i < 3; ++i) {
        view->UpdateFrame();
        view->Paint();
    }
    EXPECT_EQ(state->ProcessCount(), 1u);
    EXPECT_EQ(state->Processing()->MaskTexture(), smooth);
    EXPECT_TRUE(state->IsUsable());
    EXPECT_EQ(ReadTexture(smooth, CFabbyProcessing::kWorkSize, CFabbyProcessing::kWorkSize), before);
    view->Destroy();
    EXPECT_EQ(SegmentationState::Installed(), nullptr);
}

TEST_F(ShowViewGLTest, SegmentationMaskGoesToTheGlobalStateWhenTheNetworkIsThere) {
    LiveViewOptions options = LiveViewOptions::Defaults();
    if (!OVPathHelper::Opens(options.modelRoot + "/selfie_segmentation.onnx"))
        GTEST_SKIP() << "run scripts/fetch for the segmentation network";
    options.resourceRoot = mEmpty;
    options.faceScript = mEmpty + "/faces.ovface";
    ASSERT_TRUE(WriteFaceScript(options.faceScript, {{}}));
    mView = std::make_unique<CShowView>(options);
    {
        LogCapture quiet;
        ASSERT_TRUE(mView->Create(kGLTestWidth, kGLTestHeight));
    }
    ASSERT_TRUE(mView->SegmentationReady());
    ASSERT_TRUE(mView->OpenVideo(sVideo));
    mView->SetSegmentation(true);
    ASSERT_EQ(mView->UpdateFrame(), 1);
    EXPECT_NE(mView->MaskTexture(), 0u);
    // The mask drawn with the frame on show is the network's mask of that very frame.
    // (The view's networks: the landscape one for this 4:3 frame when it is fetched.)
    const auto expectMaskOfShownFrame = [&]() {
        OVSegmentCPU direct;
        ASSERT_TRUE(direct.Init((options.modelRoot + "/selfie_segmentation.onnx").c_str(), nullptr));
        {
            LogCapture quiet;
            direct.InitLandscape((options.modelRoot + "/selfie_segmentation_landscape.onnx").c_str());
        }
        const int mw = direct.OutputWidthFor(kW, kH), mh = direct.OutputHeightFor(kW, kH);
        std::vector<uint8_t> expected(static_cast<size_t>(mw) * mh * 4);
        const Pixels frame = CurrentFrame();
        ASSERT_TRUE(direct.Forward(frame.data(), kW, kH, expected.data()));
        EXPECT_TRUE(ReadTexture(mView->MaskTexture(), mw, mh) == expected);
    };
    // The mask is computed beside the face tracking.
    ASSERT_NO_FATAL_FAILURE(expectMaskOfShownFrame());
    mView->Paint();
    EXPECT_EQ(mView->PublishedMaskTexture(), mView->MaskTexture());
    EXPECT_EQ(mView->PublishedMaskWidth(), 256);
    // Each frame's mask goes into the same texture, and each new mask is processed.
    GlobalStateService::getInstance()->needsMask = true;
    const uint32_t maskTexture = mView->MaskTexture();
    SegmentationState* state = SegmentationState::Installed();
    ASSERT_NE(state, nullptr);
    mView->Paint();
    const uint64_t runs = state->ProcessCount();
    mView->Paint();
    EXPECT_EQ(state->ProcessCount(), runs) << "the same mask painted again";
    // The analysis is one frame deep now: this tick fills its road (no new frame, the
    // last one is painted again with its mask), the next hands back the frame after it
    // with that frame's own mask.
    const Pixels first = CurrentFrame();
    ASSERT_EQ(mView->UpdateFrame(), 1);
    EXPECT_EQ(CurrentFrame(), first);
    mView->Paint();
    EXPECT_EQ(state->ProcessCount(), runs) << "no new mask without a new frame";
    ASSERT_EQ(mView->UpdateFrame(), 1);
    EXPECT_NE(CurrentFrame(), first);
    EXPECT_EQ(mView->MaskTexture(), maskTexture);
    ASSERT_NO_FATAL_FAILURE(expectMaskOfShownFrame());
    mView->Paint();
    EXPECT_EQ(state->ProcessCount(), runs + 1);
    mView->SetSegmentation(false);
    mView->Paint();
    EXPECT_EQ(mView->PublishedMaskWidth(), CShowView::kDefaultMaskWidth) << "without segmentation: the default mask";
}

// Segmentation beside the road: every painted frame is drawn with its own mask. The mask
// comes from a segmenter put in place of the network that reads the frame's number from
// its pixels (test frame k: blue 96 + 8k) and calls the whole frame person on even frames,
// background on odd ones; the flat "Figure" material then shows the frame itself on even
// frames and its stripes on odd ones. A mask one frame early or late swaps the two.
TEST_F(ShowViewGLTest, EachFrameIsDrawnWithItsOwnMask) {
    CShowView& view = MakeView();
    constexpr int kMask = 16;
    // Frames are told by the pictures the clip decodes to (the view hands them on
    // untouched), so a frame shown twice cannot pass for its successor.
    const std::vector<Pixels> pictures = VideoPictures(sVideo);
    ASSERT_EQ(pictures.size(), static_cast<size_t>(kFrames));
    for (int a = 0; a < kFrames; ++a)
        for (int b = a + 1; b < kFrames; ++b)
            ASSERT_NE(pictures[static_cast<size_t>(a)], pictures[static_cast<size_t>(b)])
                << "frames " << a << " and " << b << " decode alike";
    auto frameNumber = [&pictures](const uint8_t* rgba) { return PictureIndex(pictures, rgba, kW, kH); };
    std::atomic<int> masks{0};
    view.Analysis().ReplaceSegmenter(
        [&](const uint8_t* rgba, int w, int h, uint8_t* mask) {
            const uint8_t value = frameNumber(rgba) % 2 == 0 ? 255 : 0;
            std::fill(mask, mask + kMask * kMask * 4, value);
            ++masks;
            // A network takes its time: the road must not wait for this frame's mask.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return w == kW && h == kH;
        },
        kMask, kMask);
    ASSERT_TRUE(view.SegmentationReady());
    view.SetSegmentation(true);
    ASSERT_TRUE(view.LoadMakeupConfig(FlatMaterial("figure_background")));
    ASSERT_TRUE(view.OpenVideo(sVideo));
    int even = 0, odd = 0;
    uint64_t lastSequence = 0;
    for (int tick = 0; tick < 10; ++tick) {
        if (tick > 0) {
            ASSERT_EQ(view.UpdateFrame(), 1);
        }
        view.Paint();
        view.FrameOnScreen();
        const Pixels frame = CurrentFrame();
        ASSERT_FALSE(frame.empty());
        Pixels out;
        ASSERT_TRUE(view.ReadOutput(&out));
        ASSERT_EQ(out.size(), frame.size());
        int differ = 0;
        for (size_t i = 0; i < out.size(); i += 4)
            differ += std::abs(out[i] - frame[i]) + std::abs(out[i + 1] - frame[i + 1]) +
                          std::abs(out[i + 2] - frame[i + 2]) > 60;
        const int k = frameNumber(frame.data());
        ASSERT_GE(k, 0) << "tick " << tick << " shows no picture of the clip";
        const int pixels = kW * kH;
        if (k % 2 == 0) {
            EXPECT_LT(differ, pixels / 100) << "frame " << k << " (person) was drawn with another frame's mask";
            ++even;
        } else {
            EXPECT_GT(differ, pixels / 2) << "frame " << k << " (background) was drawn with another frame's mask";
            ++odd;
        }
        EXPECT_GE(view.FrameSequence(), lastSequence);
        lastSequence = view.FrameSequence();
        // The picture came from the worker's smoothed mask of the frame, not a chain run
        // on the render thread, and the parts were handed its texels as they stand in the
        // texture.
        ASSERT_NE(view.SmoothMaskTexture(), 0u);
        const SegmentationState* segmentation = SegmentationState::Installed();
        ASSERT_NE(segmentation, nullptr);
        EXPECT_EQ(segmentation->UsableMask(), view.SmoothMaskTexture());
        const int side = CFabbyProcessing::kWorkSize;
        const std::vector<uint8_t> texels = ReadTexture(view.SmoothMaskTexture(), side, side);
        ASSERT_NE(segmentation->UsableMaskPixels(), nullptr);
        EXPECT_TRUE(std::equal(texels.begin(), texels.end(), segmentation->UsableMaskPixels()));
    }
    EXPECT_GE(even, 3);
    EXPECT_GE(odd, 3);
    // Segmentation switched off with a frame in the road: that frame is painted next, and
    // from the tick after it each frame shows as it is read: none lost, none left late.
    const int lastShown = frameNumber(CurrentFrame().data());
    ASSERT_EQ(view.Analysis().FramesInFlight(), 1);
    view.SetSegmentation(false);
    for (int tick = 1; tick <= 2; ++tick) {
        ASSERT_EQ(view.UpdateFrame(), 1);
        view.Paint();
        view.FrameOnScreen();
        EXPECT_EQ(frameNumber(CurrentFrame().data()), lastShown + tick) << "a frame lost or shown twice";
        EXPECT_EQ(view.FrameSequence(), lastSequence + static_cast<uint64_t>(tick));
        EXPECT_EQ(view.Analysis().FramesInFlight(), 0) << "the road runs a frame late";
    }
    view.SetSegmentation(true);
    // The last frame's mask is still on the worker: it is waited for before counting.
    view.Analysis().Reset();
    EXPECT_GE(masks.load(), 10);
}

// The fetched talking-head clip through the real face tracker (skipped when the clip or
// the networks have not been fetched): the face is found and the sticker drawn on it.
TEST_F(ShowViewGLTest, RealTrackerFindsTheFaceInTheFetchedClip) {
    const std::string clip = std::string(OV_SOURCE_ROOT) + "/media/examples/media/cap13_edit2.mp4";
    LiveViewOptions options = LiveViewOptions::Defaults();
    if (!OVPathHelper::Opens(clip) || !OVPathHelper::Opens(options.modelRoot + "/face_landmark.onnx") ||
        !OVPathHelper::Opens(options.modelRoot + "/face_detection_front_128x128.onnx"))
        GTEST_SKIP() << "run scripts/fetch for the clip and the face networks";
    options.resourceRoot = mEmpty;
    mView = std::make_unique<CShowView>(options);
    {
        LogCapture quiet;
        ASSERT_TRUE(mView->Create(kGLTestWidth, kGLTestHeight));
    }
    ASSERT_TRUE(mView->Tracker().IsLoaded());
    ASSERT_TRUE(mView->LoadMakeupConfig(FlatMaterial("face_sticker")));
    ASSERT_TRUE(mView->OpenVideo(clip));
    int withFace = 0;
    for (int i = 0; i < 6; ++i) {
        if (i > 0) mView->UpdateFrame();
        mView->Paint();
        withFace += mView->FaceCount() == 1;
    }
    EXPECT_EQ(withFace, 6);
    const Face* face = mView->FaceRecord(0);
    ASSERT_NE(face, nullptr);
    EXPECT_GT(face->Rect().width, 60.0f);
    EXPECT_LT(face->Rect().width, 300.0f);
    // Magenta from the sticker's bars appears on the picture, and only around the face.
    Pixels out;
    ASSERT_TRUE(mView->ReadOutput(&out));
    int magenta = 0, outside = 0;
    const nuvik::OvRectF r = face->Rect();
    for (int y = 0; y < mView->FrameHeight(); ++y)
        for (int x = 0; x < mView->FrameWidth(); ++x) {
            const Rgba p = PixelAt(out, mView->FrameWidth(), x, y);
            if (p[0] != 255 || p[1] != 0 || p[2] != 255) continue;
            ++magenta;
            if (x < r.x || x > r.x + r.width || y < r.y || y > r.y + r.height) ++outside;
        }
    EXPECT_GT(magenta, 100);
    EXPECT_EQ(outside, 0);
}

TEST_F(ShowViewGLTest, TouchModeTapsInFramePixelsWhateverZoomAndPan) {
    CShowView& view = MakeView();
    ASSERT_TRUE(view.OpenVideo(sVideo));
    view.Paint();
    view.FrameOnScreen();
    view.MouseWheel(-1);  // zoom 0.9
    view.MouseDown(CShowView::MouseButton::Left, 10, 10);
    view.MouseUp(CShowView::MouseButton::Left, 40, 30);  // pan (30, 20)
    view.Paint();
    view.FrameOnScreen();
    std::vector<std::pair<float, float>> taps;
    GestureListener listener;
    listener.OnTap = [&](float x, float y, int32_t) { taps.emplace_back(x, y); };
    view.Input()->AddGestureListener(&listener);
    view.SetTouchMode(true);
    const DisplayRect d = view.Display();
    view.MouseDown(CShowView::MouseButton::Left, static_cast<float>(d.x), static_cast<float>(d.y));
    view.MouseUp(CShowView::MouseButton::Left, static_cast<float>(d.x), static_cast<float>(d.y));
    view.Input()->Update();
    view.MouseDown(CShowView::MouseButton::Left, d.x + d.width / 2.0f, d.y + d.height / 4.0f);
    view.MouseUp(CShowView::MouseButton::Left, d.x + d.width / 2.0f, d.y + d.height / 4.0f);
    view.Input()->Update();
    view.Input()->RemoveGestureListener(&listener);
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_EQ(taps[0], std::make_pair(0.0f, 0.0f)) << "the display's top-left corner is frame point (0, 0)";
    EXPECT_EQ(taps[1], std::make_pair(160.0f, 60.0f));
    EXPECT_FLOAT_EQ(view.PanX(), 30.0f) << "touches do not pan";
}

// A 3D-paint part as the view sees it: it records the frame points of the strokes.
class PaintRecorderPart : public MakeupPart, public PaintStrokeTarget {
public:
    PaintRecorderPart() { SetTypeCode(kPartType3DPaint); }
    void PaintPress(float x, float y) override { strokes.push_back({0, x, y}); }
    void PaintMove(float x, float y) override { strokes.push_back({1, x, y}); }
    void PaintRelease(float x, float y) override { strokes.push_back({2, x, y}); }
    void SetEraseMode(int mode) override { eraseModes.push_back(mode); }
    struct Stroke {
        int phase;
        float x, y;
    };
    std::vector<Stroke> strokes;
    std::vector<int> eraseModes;
};

TEST_F(ShowViewGLTest, EraserSwitchReachesThePaintPart) {
    CShowView& view = MakeView();
    view.SetEraser(true);  // no paint part yet: only kept
    EXPECT_TRUE(view.Eraser());
    PaintRecorderPart paint;
    view.Suit()->SetParts({&paint}, SuitFlags());
    view.SetEraser(false);
    view.SetEraser(true);
    EXPECT_EQ(paint.eraseModes, (std::vector<int>{0, 1}));
    view.Suit()->SetParts({}, SuitFlags());
}

TEST_F(ShowViewGLTest, RightButtonPaintsOnThePaintPartInFramePoints) {
    CShowView& view = MakeView();
    ASSERT_TRUE(view.OpenVideo(sVideo));
    view.MouseDown(CShowView::MouseButton::Right, 10, 50);  // no paint part: nothing happens
    view.MouseUp(CShowView::MouseButton::Right, 10, 50);
    view.Paint();
    view.FrameOnScreen();
    PaintRecorderPart paint;
    view.Suit()->SetParts({&paint}, SuitFlags());
    // The 320 x 240 frame fills 256 x 192 of the 256 x 256 view from row 32.
    view.MouseDown(CShowView::MouseButton::Right, 128, 32 + 96);
    view.MouseMove(0, 32);
    view.MouseMove(300, 300);  // outside the view: ignored
    view.MouseUp(CShowView::MouseButton::Right, 256, 224);
    ASSERT_EQ(paint.strokes.size(), 3u);
    EXPECT_EQ(paint.strokes[0].phase, 0);
    EXPECT_FLOAT_EQ(paint.strokes[0].x, 160);
    EXPECT_FLOAT_EQ(paint.strokes[0].y, 240 - (96 + 5) * 1.25f);  // rows counted from the bottom
    EXPECT_FLOAT_EQ(paint.strokes[1].x, 0);
    EXPECT_EQ(paint.strokes[2].phase, 2);
    EXPECT_FLOAT_EQ(paint.strokes[2].x, 320);
    view.Suit()->SetParts({}, SuitFlags());
}

TEST_F(ShowViewGLTest, TimerPathRunsManyTimesWithoutDeadlock) {
    CShowView& view = MakeView({{StickerFace()}, {}, {StickerFace(), ScriptFace{2, 0.1f, 220, 40}}});
    ASSERT_TRUE(view.OpenVideo(sVideo));
    std::atomic<bool> done{false};
    // Touches are posted from another thread while the timer path runs on the GL thread.
    std::thread poster([&] {
        while (!done) {
            view.Input()->PostTouchBegin(10, 10);
            view.Input()->PostTouchEnd(10, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    view.SetTouchMode(true);
    for (int i = 0; i < 60; ++i) {
        view.UpdateFrame();
        view.Paint();
        view.FrameOnScreen();
        if (i % 15 == 5) view.LoadMakeupConfig(FlatMaterial("face_sticker"));
        if (i % 15 == 10) view.ClearMakeupConfig();
        if (i == 30) view.SetFeaturePoints(true);
        view.MouseDown(CShowView::MouseButton::Left, 50, 60);
        view.MouseUp(CShowView::MouseButton::Left, 50, 60);
    }
    done = true;
    poster.join();
    if (kTimeBoundsChecked) {
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    }
}

}  // namespace
}  // namespace Orvix::Test
