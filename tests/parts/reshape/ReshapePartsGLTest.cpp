// The suit's face-lift and face-control roads over a still frame with a synthetic face:
// read-back pixels against positions worked out from the face's dense points.
#include <gtest/gtest.h>

#include <cmath>

#include "parts/PartsGLTestUtil.h"
#include "parts/PartsTestUtil.h"
#include "engine/DoubleBufferTarget.h"
#include "engine/InterFacePointAdapter.h"
#include "face/FaceContour.h"
#include "parts/reshape/MakeupFaceControlPart.h"
#include "parts/reshape/MakeupFaceliftPart.h"
#include "parts/reshape/ReshapeRoads.h"
#include "support/LogCapture.h"
#include "support/TestTextures.h"

namespace Orvix::Test {
namespace {

constexpr int kW = 256, kH = 256;
constexpr float kFaceScale = 0.14f;

class ReshapePartsGLTest : public PartsGLTest {
protected:
    template <typename Part>
    std::unique_ptr<Part> MakePart(const PartKeys& keys) {
        PartDict dict(keys);
        auto part = std::make_unique<Part>();
        part->ReadConfig(dict.Dict());
        part->Prepare();
        return part;
    }
    static int Differing(const Pixels& a, const Pixels& b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
        return n;
    }
};

// A slim face (1104, strength 3): the frame around jaw point 93 (weight 0.94) is drawn
// (0.94 - 1) x 3 = 18 % closer to the nose point 48, so the pixel at the moved place shows the colour found at the
// landmark; the frame's corners stay as they were. A stored material whose numbers carry a
// fraction or an odd item ("1104.0", "3px") reshapes the same, and says what it left out.
TEST_F(ReshapePartsGLTest, FaceliftRoadSlimsTheFace) {
    const PartKeys materials[] = {{{"FacemeshType", "1104"}, {"FacemeshParameters", "3"}},
                                  {{"FacemeshType", "1104.0"}, {"FacemeshParameters", "3px"}}};
    for (const PartKeys& keys : materials) {
        SCOPED_TRACE(keys[0].second + ", " + keys[1].second);
        SuitScene scene(kW, kH);
        SyntheticFace face(kFaceScale, 50.0f, 20.0f, kW, kH);
        LogCapture log;
        auto part = MakePart<MakeupFaceliftPart>(keys);
        const int leftOver = keys[0].second == "1104" ? 0 : 1;
        EXPECT_EQ(log.Count(LogLevel::Warning, {"\"FacemeshType\"", "\"1104.0\" read as 1104"}), leftOver);
        EXPECT_EQ(log.Count(LogLevel::Warning, {"\"FacemeshParameters\"", "item 0 \"3px\" read as 3"}), leftOver);
        scene.Suit().SetParts({part.get()}, SuitFlags());
        const Pixels out = scene.Render({face.Get()}, 33.0f);
        ASSERT_NE(FaceLiftPreviewOf(scene.Suit()), nullptr);

        const FacePoint* L = face.Dense().Points().GetFacePoints(0);
        ASSERT_NE(L, nullptr);
        for (int dense : {93, 103}) {
            const FacePoint s = L[dense], c = L[48];
            const FacePoint t(c.x + (s.x - c.x) * 0.82f, c.y + (s.y - c.y) * 0.82f);
            const int px = static_cast<int>(std::floor(t.x)), py = static_cast<int>(std::floor(t.y));
            // Near the vertex the warp is a shift by (s - t): the pixel centre samples there.
            const float sx = px + 0.5f + (s.x - t.x), sy = py + 0.5f + (s.y - t.y);
            const Rgba got = PixelAt(out, kW, px, py);
            EXPECT_NEAR(got[0], (sx - 0.5f) * 255.0f / (kW - 1), 1.5f) << "L" << dense;
            EXPECT_NEAR(got[1], (sy - 0.5f) * 255.0f / (kH - 1), 1.5f) << "L" << dense;
            EXPECT_GT(std::fabs(s.x - t.x), 3.0f);
        }
        for (int x : {0, kW - 1})
            for (int y : {0, kH - 1}) EXPECT_EQ(PixelAt(out, kW, x, y), PixelAt(scene.Frame(), kW, x, y));
    }
}

// Two faces in one frame: the road reshapes each of them.
TEST_F(ReshapePartsGLTest, FaceliftRoadReshapesEveryFace) {
    SuitScene scene(kW, kH);
    SyntheticFace left(0.11f, 0.0f, 30.0f, kW, kH), right(0.11f, 125.0f, 30.0f, kW, kH);
    auto part = MakePart<MakeupFaceliftPart>({{"FacemeshType", "1104"}, {"FacemeshParameters", "3"}});
    scene.Suit().SetParts({part.get()}, SuitFlags());
    const Pixels out = scene.Render({left.Get(), right.Get()}, 33.0f);
    for (SyntheticFace* face : {&left, &right}) {
        const FacePoint* L = face->Dense().Points().GetFacePoints(0);
        const FacePoint s = L[93], c = L[48];
        const FacePoint t(c.x + (s.x - c.x) * 0.82f, c.y + (s.y - c.y) * 0.82f);
        const int px = static_cast<int>(std::floor(t.x)), py = static_cast<int>(std::floor(t.y));
        const float sx = px + 0.5f + (s.x - t.x), sy = py + 0.5f + (s.y - t.y);
        const Rgba got = PixelAt(out, kW, px, py);
        EXPECT_NEAR(got[0], (sx - 0.5f) * 255.0f / (kW - 1), 1.5f);
        EXPECT_NEAR(got[1], (sy - 0.5f) * 255.0f / (kH - 1), 1.5f);
        EXPECT_GT(std::fabs(s.x - t.x), 3.0f);
    }
}

// The road makes the renderer only for a face-lift part; a part without a reshape type
// leaves the frame alone; strength 0 is the identity.
TEST_F(ReshapePartsGLTest, RendererOnlyWhenAFaceliftPartIsPresent) {
    SuitScene scene(kW, kH);
    SyntheticFace face(kFaceScale, 50.0f, 20.0f, kW, kH);
    auto control = MakePart<MakeupFaceliftPart>({});  // no "FacemeshType"
    scene.Suit().SetParts({}, SuitFlags());
    EXPECT_EQ(scene.Render({face.Get()}, 33.0f), scene.Frame());
    EXPECT_EQ(FaceLiftPreviewOf(scene.Suit()), nullptr);

    scene.Suit().SetParts({control.get()}, SuitFlags());
    EXPECT_EQ(scene.Render({face.Get()}, 33.0f), scene.Frame());
    EXPECT_NE(FaceLiftPreviewOf(scene.Suit()), nullptr);

    auto zero = MakePart<MakeupFaceliftPart>({{"FacemeshType", "1104"}, {"FacemeshParameters", "0"}});
    scene.Suit().SetParts({zero.get()}, SuitFlags());
    const Pixels out = scene.Render({face.Get()}, 33.0f);
    int off = 0;
    for (size_t i = 0; i < out.size(); ++i) off += std::abs(int(out[i]) - int(scene.Frame()[i])) > 1;
    EXPECT_EQ(off, 0);
}

TEST_F(ReshapePartsGLTest, LiftControlChannelAndFaceIds) {
    SuitScene scene(kW, kH);
    SyntheticFace face(kFaceScale, 50.0f, 20.0f, kW, kH);  // tracker id 7
    auto lifted = MakePart<MakeupFaceliftPart>(
        {{"FacemeshType", "1104"}, {"FacemeshParameters", "0"}, {"LiftControlType", "6"}, {"ControlPosition", "0"}});
    scene.Suit().SetParts({lifted.get()}, SuitFlags());
    EXPECT_EQ(scene.Render({face.Get()}, 33.0f), scene.Frame()) << "channel 6 off";
    scene.Suit().SetFaceControl(6, true, 0.75f);
    EXPECT_GT(Differing(scene.Render({face.Get()}, 33.0f), scene.Frame()), 100) << "0.75 mapped";

    auto otherFace = MakePart<MakeupFaceliftPart>({{"FacemeshType", "1104"}, {"FacemeshParameters", "1"}, {"FaceIDs", "3"}});
    scene.Suit().SetParts({otherFace.get()}, SuitFlags());
    EXPECT_EQ(scene.Render({face.Get()}, 33.0f), scene.Frame()) << "face id 3 is not tracked";
    auto thisFace = MakePart<MakeupFaceliftPart>({{"FacemeshType", "1104"}, {"FacemeshParameters", "1"}, {"FaceIDs", "7"}});
    scene.Suit().SetParts({thisFace.get()}, SuitFlags());
    EXPECT_GT(Differing(scene.Render({face.Get()}, 33.0f), scene.Frame()), 100);
}

// Face control with a test shader that writes "degree" into blue inside a circle around
// control point 26 (dense 62); 60 control points give no points and leave the frame.
TEST_F(ReshapePartsGLTest, FaceControlRoadDrivesTheMaterialShader) {
    SuitScene scene(kW, kH);
    SyntheticFace face(kFaceScale, 50.0f, 20.0f, kW, kH);
    const std::string data = OV_RESHAPE_TEST_DATA;
    auto part = MakePart<MakeupFaceControlPart>(
        {{"VSPath", data + "/tint.vs"}, {"FSPath", data + "/tint.fs"}, {"Degree", "80"}});
    ASSERT_NE(part->GetControlFilter(), nullptr);
    ASSERT_NE(part->GetControlFilter()->Program(), nullptr);
    scene.Suit().SetParts({part.get()}, SuitFlags());
    const Pixels out = scene.Render({face.Get()}, 33.0f);
    const FacePoint* L = face.Dense().Points().GetFacePoints(0);
    const Rgba centre = PixelAt(out, kW, int(L[62].x), int(L[62].y));
    EXPECT_NEAR(centre[2], 0.8f * 255.0f, 1.0f);
    EXPECT_EQ(PixelAt(out, kW, 2, 2), PixelAt(scene.Frame(), kW, 2, 2));
    const float* points = part->GetControlFilter()->Points();
    ASSERT_NE(points, nullptr);
    EXPECT_FLOAT_EQ(points[2 * 26], L[62].x);
    EXPECT_FLOAT_EQ(points[2 * 54 + 1], L[110].y);
    EXPECT_FLOAT_EQ(part->GetControlFilter()->NormalizedPoints()[2 * 26], L[62].x / kH);

    LogCapture log;
    auto sixty = MakePart<MakeupFaceControlPart>(
        {{"VSPath", data + "/tint.vs"}, {"FSPath", data + "/tint.fs"}, {"PointCount", "60"}});
    scene.Suit().SetParts({sixty.get()}, SuitFlags());
    EXPECT_EQ(scene.Render({face.Get()}, 33.0f), scene.Frame());
    EXPECT_TRUE(log.HasError({"face control points is null"}));
}

// The copy pass runs for every face: after a drawn control pass both textures of the
// target hold the result; when the control pass draws nothing (no points for the count,
// no face points, no program) both hold the picture so far, and nothing that the back
// texture held before (here a stale magenta) reaches the picture.
TEST_F(ReshapePartsGLTest, FaceControlCopyPassRunsAlsoWhenTheControlPassDrawsNothing) {
    SyntheticFace face(kFaceScale, 50.0f, 20.0f, kW, kH);
    const std::string data = OV_RESHAPE_TEST_DATA;
    const Pixels frame = StillFrame(kW, kH);
    const GLuint input = MakeTexture(frame, kW, kH);
    const FacePoint* L = face.Dense().Points().GetFacePoints(0);
    struct Case {
        const char* what;
        PartKeys keys;
        bool faces;       // the dense faces handed in
        bool drawn;       // the control pass draws
        const char* log;  // the error it reports
    } cases[] = {
        {"55 points, drawn", {{"VSPath", data + "/tint.vs"}, {"FSPath", data + "/tint.fs"}, {"Degree", "80"}},
         true, true, nullptr},
        {"60 points: none",
         {{"VSPath", data + "/tint.vs"}, {"FSPath", data + "/tint.fs"}, {"PointCount", "60"}},
         true, false, "face control points is null"},
        {"no face points", {{"VSPath", data + "/tint.vs"}, {"FSPath", data + "/tint.fs"}}, false, false,
         "Face Control Part: face point count not match"},
        {"no program", {{"VSPath", data + "/missing.vs"}, {"FSPath", data + "/missing.fs"}}, true, false,
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        auto part = MakePart<MakeupFaceControlPart>(c.keys);
        DoubleBufferTarget target;
        target.InitFromSource(input, 0, kW, kH, false);
        // A back texture that does not hold this frame.
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.BackTexture(), 0);
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
        glDeleteFramebuffers(1, &fbo);

        part->RenderFaces(&target, c.faces ? &face.Dense().Points() : nullptr, 1, -1);
        EXPECT_EQ(part->GetControlFilter()->Drew(), c.drawn);
        if (c.log) {
            EXPECT_TRUE(log.HasError({c.log})) << log.Dump();
        }
        const Pixels front = ReadTexture(target.FrontTexture(), kW, kH);
        const Pixels back = ReadTexture(target.BackTexture(), kW, kH);
        EXPECT_EQ(Differing(front, back), 0);
        EXPECT_EQ(PixelAt(front, kW, 2, 2), PixelAt(frame, kW, 2, 2));
        if (c.drawn) {
            EXPECT_NEAR(PixelAt(front, kW, int(L[62].x), int(L[62].y))[2], 0.8f * 255.0f, 1.0f);
        } else {
            EXPECT_EQ(Differing(front, frame), 0);
        }
    }
    glDeleteTextures(1, &input);
}

// 106 control points: the extended face outline of the 77 landmarks, "point_38" carrying
// outline point 42.
TEST_F(ReshapePartsGLTest, FaceControlWithTheFaceOutline) {
    SuitScene scene(kW, kH);
    SyntheticFace face(kFaceScale, 50.0f, 20.0f, kW, kH);
    const std::string data = OV_RESHAPE_TEST_DATA;
    auto part = MakePart<MakeupFaceControlPart>({{"VSPath", data + "/tint.vs"}, {"FSPath", data + "/tint106.fs"},
                                                 {"Degree", "60"}, {"PointCount", "106"}});
    scene.Suit().SetParts({part.get()}, SuitFlags());
    const Pixels out = scene.Render({face.Get()}, 33.0f);
    float contour[2 * kFaceContourPointCount];
    BuildFaceContour(face.Landmarks().data(), contour);
    const float* points = part->GetControlFilter()->Points();
    ASSERT_NE(points, nullptr);
    for (int k = 0; k < 2 * kFaceContourPointCount; ++k) ASSERT_FLOAT_EQ(points[k], contour[k]) << k;
    EXPECT_FLOAT_EQ(part->GetControlFilter()->NormalizedPoints()[2 * 38], contour[2 * 42] / kH);
    EXPECT_FLOAT_EQ(part->GetControlFilter()->NormalizedPoints()[2 * 105 + 1], contour[2 * 70 + 1] / kH);
    const Rgba at42 = PixelAt(out, kW, int(contour[2 * 42]), int(contour[2 * 42 + 1]));
    EXPECT_NEAR(at42[2], 0.6f * 255.0f, 1.0f);
    EXPECT_EQ(PixelAt(out, kW, 2, 2), PixelAt(scene.Frame(), kW, 2, 2));
}

}  // namespace
}  // namespace Orvix::Test
