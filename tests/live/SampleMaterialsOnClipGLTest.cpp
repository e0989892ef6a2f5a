// Every sample material on the sample clip, through the live view's frame road with the
// real tracking networks and the switches its README row names: each must change the
// frame where the row says (its region) and, when it is a local effect, leave the frame
// alone well away from there. A sample that changes nothing fails.
//
// Needs the sample clip and the networks of scripts/fetch; skipped without them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "LiveTestUtil.h"
#include "engine/GlobalStateService.h"
#include "engine/MMusicManagerService.h"
#include "face/Face.h"
#include "live/CShowView.h"
#include "parts/PartKinds.h"
#include "platform/GLContext.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

// Where a sample changes the frame (the words of the README's "where" column).
enum class Where {
    Eyes,          // the eyes and brows of the tracked face
    Mouth,         // the lips
    Face,          // the face rectangle
    FaceAndAbove,  // the face and the head above it
    AboveHead,     // above the face rectangle, over the head
    BottomRight,   // the bottom-right corner of the frame
    TopLeft,       // the top-left corner
    TopCentre,     // the top middle
    Background,    // the left quarter of the clip: wall, map and lamp, no person
    Whole,         // anywhere in the frame
};

struct Box {
    float x0, y0, x1, y1;
    bool Contains(int x, int y, float margin) const {
        return x + 0.5f >= x0 - margin && x + 0.5f < x1 + margin && y + 0.5f >= y0 - margin && y + 0.5f < y1 + margin;
    }
};

struct Case {
    std::string sample;
    std::vector<std::string> switches;  // "segmentation", "hands"
    Where where;
    int frames;
    float minChanged;      // share of the region's pixels that must change
    bool local;            // nothing changes farther than the margin from the region
    bool knownBroken = false;  // shows nothing on video yet: expected to fail until mended
};

constexpr int kChangedLevel = 16;  // a channel moved by more than this counts as changed
constexpr float kOutsideShare = 0.01f;

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

Box Bounds(const float* landmarks, std::initializer_list<std::pair<int, int>> ranges) {
    Box b{1e9f, 1e9f, -1e9f, -1e9f};
    for (const auto& [first, last] : ranges)
        for (int i = first; i <= last; ++i) {
            b.x0 = std::min(b.x0, landmarks[2 * i]);
            b.x1 = std::max(b.x1, landmarks[2 * i]);
            b.y0 = std::min(b.y0, landmarks[2 * i + 1]);
            b.y1 = std::max(b.y1, landmarks[2 * i + 1]);
        }
    return b;
}

// The region of a case on a frame of w x h pixels with the tracked face (null: none).
Box RegionOf(Where where, const Face* face, int w, int h) {
    const float W = float(w), H = float(h);
    if (face != nullptr) {
        const nuvik::OvRectF& r = face->Rect();
        const float* p = face->Landmarks();
        switch (where) {
            case Where::Eyes: return Bounds(p, {{0, 17}, {53, 60}});
            case Where::Mouth: return Bounds(p, {{22, 25}, {33, 44}, {61, 68}});
            case Where::Face: return {r.x, r.y, r.x + r.width, r.y + r.height};
            case Where::FaceAndAbove: return {r.x, r.y - r.height * 0.8f, r.x + r.width, r.y + r.height};
            case Where::AboveHead:
                return {r.x - r.width * 0.4f, r.y - r.height * 1.2f, r.x + r.width * 1.4f, r.y + r.height * 0.2f};
            default: break;
        }
    }
    switch (where) {
        case Where::BottomRight: return {W * 0.6f, H * 0.6f, W, H};
        case Where::TopLeft: return {0.0f, 0.0f, W * 0.4f, H * 0.4f};
        case Where::TopCentre: return {W * 0.25f, 0.0f, W * 0.75f, H * 0.45f};
        case Where::Background: return {0.0f, 0.0f, W * 0.25f, H};
        default: return {0.0f, 0.0f, W, H};
    }
}

// Every part kind registered, a silent music service and fresh global state.
class SampleOnClipGLTest : public GLTest {
protected:
    static void SetUpTestSuite() { RegisterAllPartKinds(); }
    void SetUp() override {
        GLTest::SetUp();
        MMusicManagerService::SetInstance(std::make_shared<FakeMusicService>());
        GlobalStateService::getInstance()->Reset();
    }
    void TearDown() override {
        MMusicManagerService::SetInstance(nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
        GLTest::TearDown();
    }
};

class SampleMaterialsOnClipGLTest : public SampleOnClipGLTest, public ::testing::WithParamInterface<Case> {};

class CatFaceOnClipGLTest : public SampleOnClipGLTest {};

TEST_P(SampleMaterialsOnClipGLTest, ChangesTheFrameWhereItsRowSays) {
    const Case& c = GetParam();
    const LiveViewOptions options = LiveViewOptions::Defaults();
    const std::string clip = std::string(OV_SOURCE_ROOT) + "/media/examples/media/cap13_edit2.mp4";
    for (const std::string& needed : {clip, options.modelRoot + "/face_detection_short_range.onnx",
                                      options.modelRoot + "/face_landmark.onnx",
                                      options.modelRoot + "/selfie_segmentation.onnx"})
        if (!Exists(needed)) GTEST_SKIP() << needed << " is missing (scripts/fetch)";

    CShowView view(options);
    {
        LogCapture quiet;
        ASSERT_TRUE(view.Create(kGLTestWidth, kGLTestHeight));
    }
    const auto has = [&](const char* name) {
        return std::find(c.switches.begin(), c.switches.end(), name) != c.switches.end();
    };
    view.SetSegmentation(has("segmentation"));
    view.SetHandTracking(has("hands"));
    ASSERT_TRUE(view.OpenVideo(clip));
    ASSERT_TRUE(view.LoadMakeupConfig(SampleMaterial(c.sample))) << c.sample;
    for (int i = 0; i < c.frames; ++i) {
        if (i > 0) view.UpdateFrame();
        view.Paint();
        view.FrameOnScreen();
    }
    Pixels out;
    ASSERT_TRUE(view.ReadOutput(&out));
    const int w = view.FrameWidth(), h = view.FrameHeight();
    ASSERT_EQ(out.size(), size_t(w) * size_t(h) * 4);
    const Pixels frame(view.CurrentFrame(), view.CurrentFrame() + out.size());
    const Face* face = view.FaceCount() > 0 ? view.FaceRecord(0) : nullptr;
    const Box region = RegionOf(c.where, face, w, h);
    const float margin = 0.1f * float(std::min(w, h));

    int inside = 0, changedInside = 0, outside = 0, changedOutside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t o = (size_t(y) * size_t(w) + size_t(x)) * 4;
            int moved = 0;
            for (int k = 0; k < 3; ++k) moved = std::max(moved, std::abs(int(out[o + k]) - int(frame[o + k])));
            const bool changed = moved > kChangedLevel;
            if (region.Contains(x, y, 0.0f)) {
                ++inside;
                changedInside += changed;
            } else if (!region.Contains(x, y, margin)) {
                ++outside;
                changedOutside += changed;
            }
        }
    const bool changesInside = inside > 0 && float(changedInside) >= c.minChanged * float(inside);
    const bool quietOutside = !c.local || float(changedOutside) <= kOutsideShare * float(outside);
    std::ostringstream detail;
    detail << c.sample << ": " << changedInside << " of " << inside << " pixels changed in its region ("
           << region.x0 << ", " << region.y0 << ") - (" << region.x1 << ", " << region.y1 << "), " << changedOutside
           << " of " << outside << " away from it; " << view.FaceCount() << " face(s)";
    if (c.knownBroken) {
        EXPECT_FALSE(changesInside && quietOutside) << detail.str() << "\nthe sample works now: drop its mark";
        return;
    }
    if (!(changesInside && quietOutside))
        SaveImage("sample_" + c.sample, out, w, h);  // rows top first: the picture is upside down
    EXPECT_TRUE(face != nullptr || c.where == Where::Whole || c.where == Where::Background ||
                c.where == Where::BottomRight || c.where == Where::TopLeft || c.where == Where::TopCentre)
        << c.sample << ": no face tracked on the clip";
    EXPECT_TRUE(changesInside) << detail.str();
    EXPECT_TRUE(quietOutside) << detail.str();
}

// Keep in step with the table of samples/materials/README.md.
const Case kCases[] = {
    {"face_sticker", {}, Where::Eyes, 10, 0.25f, true},
    {"cat_face", {}, Where::FaceAndAbove, 10, 0.08f, true},
    {"screen_frame_animation", {}, Where::BottomRight, 10, 0.04f, true},
    {"colour_filter", {}, Where::Whole, 3, 0.5f, false},
    {"look_filter", {}, Where::Whole, 3, 0.25f, false},
    {"common_filter", {}, Where::Whole, 10, 0.3f, false},
    {"trigger_chain", {}, Where::TopLeft, 10, 0.03f, true},
    {"random_effect", {}, Where::TopCentre, 10, 0.02f, true},
    {"lipstick", {}, Where::Mouth, 10, 0.1f, true},
    {"face_paint", {}, Where::Face, 10, 0.1f, true},
    {"face_fuse", {}, Where::Whole, 10, 0.5f, false},
    {"face_lift", {}, Where::Face, 10, 0.08f, true},
    {"face_puzzle", {}, Where::Face, 10, 0.1f, false},
    {"face_dance", {}, Where::Whole, 30, 0.02f, false},
    {"model3d", {}, Where::AboveHead, 10, 0.1f, true},
    {"model3d_chain", {}, Where::AboveHead, 10, 0.06f, true},
    {"background_blur", {"segmentation"}, Where::Background, 10, 0.03f, false},
    {"figure_background", {"segmentation"}, Where::Background, 10, 0.5f, false},
    {"stroke", {"segmentation"}, Where::Whole, 10, 0.08f, false},
    {"particles", {}, Where::Whole, 60, 0.01f, false},
};

INSTANTIATE_TEST_SUITE_P(Samples, SampleMaterialsOnClipGLTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.sample; });

// The cat's nose sits on the nose tip: the sample's own nose part (its picture and its
// rectangle, taken from the sample's plist) drawn alone on the clip; the centre of the
// pixels it changes lies within a tenth of the eye distance of the tracked nose tip
// (landmark 21; eye centres 8 and 17).
TEST_F(CatFaceOnClipGLTest, TheNoseSitsOnTheTrackedNoseTip) {
    const LiveViewOptions options = LiveViewOptions::Defaults();
    const std::string clip = std::string(OV_SOURCE_ROOT) + "/media/examples/media/cap13_edit2.mp4";
    for (const std::string& needed : {clip, options.modelRoot + "/face_detection_short_range.onnx",
                                      options.modelRoot + "/face_landmark.onnx"})
        if (!Exists(needed)) GTEST_SKIP() << needed << " is missing (scripts/fetch)";

    // A material of the sample's nose part alone.
    const std::string sample = SampleMaterial("cat_face");
    std::ifstream in(sample);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find("<string>nose.png</string>");
    ASSERT_NE(at, std::string::npos) << sample << " has no nose part";
    const size_t open = text.rfind("\t\t<dict>", at), close = text.find("\t\t</dict>", at);
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos);
    const std::string dir = MakeTempDir("cat_nose");
    namespace fs = std::filesystem;
    fs::create_directories(dir + "/res");
    fs::copy_file(fs::path(sample).parent_path() / "res" / "nose.png", dir + "/res/nose.png");
    std::ofstream(dir + "/material.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n<dict>\n"
        << "\t<key>FacePart</key>\n\t<array>\n"
        << text.substr(open, close + 9 - open) << "\n\t</array>\n</dict>\n</array>\n</plist>\n";

    CShowView view(options);
    {
        LogCapture quiet;
        ASSERT_TRUE(view.Create(kGLTestWidth, kGLTestHeight));
    }
    view.SetSegmentation(false);
    view.SetHandTracking(false);
    ASSERT_TRUE(view.OpenVideo(clip));
    ASSERT_TRUE(view.LoadMakeupConfig(dir + "/material.plist"));
    // Several moments of the clip: the head moves and turns a little.
    int checked = 0;
    for (int i = 0; i < 120; ++i) {
        if (i > 0) view.UpdateFrame();
        view.Paint();
        view.FrameOnScreen();
        if (i % 30 != 9) continue;
        Pixels out;
        ASSERT_TRUE(view.ReadOutput(&out));
        const int w = view.FrameWidth(), h = view.FrameHeight();
        ASSERT_EQ(out.size(), size_t(w) * size_t(h) * 4);
        ASSERT_GT(view.FaceCount(), 0) << "frame " << i << ": no face tracked on the clip";
        const float* p = view.FaceRecord(0)->Landmarks();
        const Pixels frame(view.CurrentFrame(), view.CurrentFrame() + out.size());
        double sx = 0.0, sy = 0.0;
        long count = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t o = (size_t(y) * size_t(w) + size_t(x)) * 4;
                int moved = 0;
                for (int k = 0; k < 3; ++k) moved = std::max(moved, std::abs(int(out[o + k]) - int(frame[o + k])));
                if (moved <= kChangedLevel) continue;
                sx += x + 0.5;
                sy += y + 0.5;
                ++count;
            }
        ASSERT_GT(count, 20) << "frame " << i << ": the nose changes no pixels";
        const double cx = sx / double(count), cy = sy / double(count);
        const double eyes = std::hypot(p[2 * 17] - p[2 * 8], p[2 * 17 + 1] - p[2 * 8 + 1]);
        const double off = std::hypot(cx - p[2 * 21], cy - p[2 * 21 + 1]);
        EXPECT_LE(off, 0.1 * eyes) << "frame " << i << ": nose picture centred at (" << cx << ", " << cy
                                   << "), tracked nose tip (" << p[2 * 21] << ", " << p[2 * 21 + 1]
                                   << "), eye distance " << eyes;
        ++checked;
    }
    EXPECT_EQ(checked, 4);
}

// Width of a baseline or progressive JPEG from its frame header; 0 when there is none.
int JpegWidth(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t i = 2; i + 9 < d.size();) {
        if (uint8_t(d[i]) != 0xFF) return 0;
        const int marker = uint8_t(d[i + 1]);
        const size_t length = (size_t(uint8_t(d[i + 2])) << 8) | uint8_t(d[i + 3]);
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) return (uint8_t(d[i + 7]) << 8) | uint8_t(d[i + 8]);
        i += 2 + length;
    }
    return 0;
}

// Every sample has a row here, a row in the samples' README (which scripts/gallery reads
// for its switches) and a picture in docs/gallery for the main README, 640 pixels wide so
// a reader can see the effect (the still-image looks too).
TEST(SampleMaterialsOnClip, EverySampleHasARowAndAPicture) {
    const std::string root = std::string(OV_SOURCE_ROOT) + "/samples/materials";
    DIR* dir = opendir(root.c_str());
    ASSERT_NE(dir, nullptr) << root;
    std::vector<std::string> folders;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && Exists(root + "/" + name + "/material.plist")) folders.push_back(name);
    }
    closedir(dir);
    EXPECT_GE(folders.size(), 20u);
    std::ifstream readme(root + "/README.md");
    const std::string rows((std::istreambuf_iterator<char>(readme)), std::istreambuf_iterator<char>());
    for (const std::string& name : folders) {
        EXPECT_TRUE(std::any_of(std::begin(kCases), std::end(kCases), [&](const Case& c) { return c.sample == name; }))
            << name << " has no row in the table";
        EXPECT_NE(rows.find("| `" + name + "` |"), std::string::npos) << name << " has no row in " << root << "/README.md";
        const std::string picture = std::string(OV_SOURCE_ROOT) + "/docs/gallery/" + name + ".jpg";
        EXPECT_TRUE(Exists(picture)) << name << " has no picture in docs/gallery (scripts/run --all --docs)";
        EXPECT_EQ(JpegWidth(picture), 640) << picture << " (scripts/run --all --docs)";
    }
    for (const char* look : {"look_1", "look_2", "look_3"}) {
        const std::string picture = std::string(OV_SOURCE_ROOT) + "/docs/gallery/" + look + ".jpg";
        EXPECT_EQ(JpegWidth(picture), 640) << picture << " (scripts/run --all --docs)";
    }
}

}  // namespace
}  // namespace Orvix::Test
