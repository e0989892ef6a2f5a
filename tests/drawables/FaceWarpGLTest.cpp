// The face warp of face-anchored drawables: the material's face region (given by its
// face-point file) is carried onto a synthetic tracked face built from the reference
// face, wherever that face moves, turns or scales; the mask and the mesh alpha weigh
// it. Expected pixels come from the reference tables and the dense face directly: at
// the centroid of each triangle of the face-fuse mesh's inner table (the face's 171
// points less the mouth opening), the frame mixed with the material colour at the same
// triangle's centroid in the material.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "DrawableGLFixture.h"
#include "drawables/FaceAnimatedDrawable.h"
#include "face/DenseFace.h"
#include "face/Face.h"
#include "face/FaceFixtures.h"
#include "face/FaceFuseMesh.h"
#include "face/FaceReferenceData.h"
#include "face/InterFacePoint.h"
#include "filters/SVFilterFaceFuse.h"
#include "render/DoubleBuffer.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

constexpr int kW = 400;  // the reference frame (1000 x 1500) at 0.4
constexpr int kH = 600;
constexpr float kScale = 0.4f;
constexpr Rgba kFrame = {40, 60, 80, 255};
constexpr Rgba kTop = {230, 20, 20, 255};     // material picture, upper half
constexpr Rgba kBottom = {20, 200, 40, 255};  // lower half
constexpr float kMeshAlpha = 0.5f;

struct P {
    double x, y;
};

double Area(const P& a, const P& b, const P& c) {
    return std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2.0;
}

class FaceWarpGLTest : public DrawableGLTest {
protected:
    // 171 points of the reference face in the unit square, one frame, little-endian.
    std::string WriteFacePoints() {
        const std::string path = Scratch() + "/face.bin";
        std::ofstream out(path, std::ios::binary);
        const uint32_t header[4] = {1, uint32_t(kFacePointCount), 0, 1};
        out.write(reinterpret_cast<const char*>(header), sizeof(header));
        const char record[16] = {};
        out.write(record, sizeof(record));
        for (int j = 0; j < kFacePointCount; ++j) {
            const float xy[2] = {RefDenseFace77[j][0], RefDenseFace77[j][1]};
            out.write(reinterpret_cast<const char*>(xy), sizeof(xy));
        }
        return path;
    }
    // The drawable over the whole frame: the two-colour picture, the face points, a mask.
    void MakeDrawable(FaceAnimatedDrawable& drawable, const std::string& mask) {
        drawable.SetImagePath(WriteImage("material.png", 40, 60, [](int, int y) { return y < 30 ? kTop : kBottom; }));
        drawable.SetFacePointPath(WriteFacePoints());
        drawable.SetMaskPath(mask);
        drawable.SetMeshAlpha(kMeshAlpha);
        DrawablePlacement fill;
        fill.anchor[0] = fill.anchor[1] = 0.5f;
        fill.position[0] = fill.position[1] = 0.5f;
        drawable.SetPlacement(Drawable2D::kPortrait, fill);
        drawable.SetPlacement(Drawable2D::kLandscape, fill);
        drawable.Prepare();
        drawable.SetViewport(kW, kH, 0, 0, kW, kH);
    }
    // One frame: the drawable drawn into the front texture of a fresh buffer over the
    // plain frame, then warped onto the face; returns the back texture's pixels.
    Pixels Warp(FaceAnimatedDrawable& drawable, const Face& face) {
        DoubleBuffer buffer;
        buffer.Init(SolidTexture(kW, kH, kFrame), kW, kH);
        if (mFramebuffer == 0) glGenFramebuffers(1, &mFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, buffer.FrontTexture(), 0);
        drawable.Render(TextureProgram());
        drawable.RenderToFBO(face, buffer, TextureProgram());
        return ReadTexture(buffer.BackTexture(), kW, kH);
    }
};

TEST_F(FaceWarpGLTest, MaterialFaceFollowsTheTrackedFace) {
    struct MaskCase {
        const char* name;
        bool leftOnly;  // mask white on the material's left half, black on the right
    };
    for (const MaskCase& maskCase : {MaskCase{"no mask", false}, MaskCase{"left-half mask", true}}) {
        SCOPED_TRACE(maskCase.name);
        const std::string mask =
            maskCase.leftOnly
                ? WriteImage("mask.png", kW, kH, [](int x, int) { return x < kW / 2 ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 255}; })
                : std::string();
        FaceAnimatedDrawable drawable(kDrawableFaceImage);
        MakeDrawable(drawable, mask);
        const std::vector<float> canonical = FaceFixture::CanonicalLandmarks(kLandmarkCount77);
        std::vector<FaceFixture::PlaneTransform> moves = {{"still", 0, 0, 1, 0}};
        for (const auto& t : FaceFixture::Transforms()) moves.push_back(t);
        for (const auto& move : moves) {
            SCOPED_TRACE(move.name);
            std::vector<float> landmarks = FaceFixture::Transformed(canonical, move);
            for (float& v : landmarks) v *= kScale;
            CInterFacePoint dense;
            ASSERT_TRUE(dense.UpdateFace(landmarks.data(), 0, kW, kH, kModel77, -1, -1, -1, -1));
            Face face;
            face.SetIndex(0);
            face.SetImageSize(kW, kH);
            face.SetDenseFace(&dense);
            const Pixels out = Warp(drawable, face);
            const FacePoint* user = dense.GetFacePoints(0);
            int checked = 0, top = 0, bottom = 0, kept = 0;
            const CFaceFuseMesh mesh(false);
            for (int t = 0; t < mesh.IndexCount() / 3; ++t) {
                const uint16_t* tri = mesh.Indices() + 3 * t;
                P u[3], m[3];
                for (int k = 0; k < 3; ++k) {
                    u[k] = {user[tri[k]].x, user[tri[k]].y};
                    m[k] = {RefDenseFace77[tri[k]][0] * kW, RefDenseFace77[tri[k]][1] * kH};
                }
                if (Area(u[0], u[1], u[2]) < 20.0 || Area(m[0], m[1], m[2]) < 20.0) continue;
                const P cu = {(u[0].x + u[1].x + u[2].x) / 3, (u[0].y + u[1].y + u[2].y) / 3};
                const P cm = {(m[0].x + m[1].x + m[2].x) / 3, (m[0].y + m[1].y + m[2].y) / 3};
                if (cu.x < 1 || cu.y < 1 || cu.x > kW - 2 || cu.y > kH - 2) continue;  // off the frame
                if (std::fabs(cm.y - kH / 2.0) < 5.0) continue;             // the picture's colour edge
                if (maskCase.leftOnly && std::fabs(cm.x - kW / 2.0) < 5.0) continue;  // the mask's edge
                const Rgba material = cm.y < kH / 2.0 ? kTop : kBottom;
                const double k = maskCase.leftOnly && cm.x > kW / 2.0 ? 0.0 : kMeshAlpha;
                Rgba expected{};
                for (size_t c = 0; c < 3; ++c) expected[c] = uint8_t(std::lround(kFrame[c] + (material[c] - kFrame[c]) * k));
                expected[3] = 255;
                const Rgba got = At(out, kW, int(cu.x), int(cu.y));
                EXPECT_LE(Difference(got, expected), 5) << "triangle " << t << " at " << cu.x << ", " << cu.y;
                ++checked;
                (k == 0.0 ? kept : (cm.y < kH / 2.0 ? top : bottom))++;
            }
            EXPECT_GT(checked, 30);
            EXPECT_GT(top, 5);  // both colours of the material reach the face
            EXPECT_GT(bottom, 5);
            if (maskCase.leftOnly) {
                EXPECT_GT(kept, 5);
            }
            // Far from the face the frame is untouched (the drawable itself is not kept).
            EXPECT_EQ(At(out, kW, 2, 2), kFrame);
            EXPECT_EQ(At(out, kW, kW - 3, kH - 3), kFrame);
        }
    }
}

TEST_F(FaceWarpGLTest, NoFaceMarkerLeavesTheFrame) {
    FaceAnimatedDrawable drawable(kDrawableFaceImage);
    MakeDrawable(drawable, std::string());
    std::vector<float> landmarks = FaceFixture::CanonicalLandmarks(kLandmarkCount77);
    for (float& v : landmarks) v *= kScale;
    CInterFacePoint dense;
    ASSERT_TRUE(dense.UpdateFace(landmarks.data(), 0, kW, kH, kModel77, -1, -1, -1, -1));
    Face face;
    face.SetIndex(0);
    face.SetImageSize(kW, kH);
    face.SetDenseFace(&dense);
    face.SetNoFace(true);
    const Pixels out = Warp(drawable, face);
    const FacePoint nose = dense.GetFacePoints(0)[45];
    EXPECT_EQ(At(out, kW, int(nose.x), int(nose.y)), kFrame);
}

TEST_F(FaceWarpGLTest, FusePassRefusesMissingInputs) {
    SVFilterFaceFuse fuse;
    fuse.Initialize();
    EXPECT_FLOAT_EQ(fuse.AlphaBlend(), 0.2f);
    const GLuint a = SolidTexture(8, 8, kTop), b = SolidTexture(8, 8, kBottom);
    const float positions[6] = {-1, -1, 1, -1, -1, 1};
    const GLushort indices[3] = {0, 1, 2};
    {
        Orvix::Test::LogCapture log;
        fuse.BindSource(a, 8, 8, 0);
        fuse.BindSource(b, 8, 8, 1);
        EXPECT_EQ(fuse.FilterFuse(positions, positions, positions, positions, indices, 3), 0u);
        EXPECT_TRUE(log.HasError({"SVFilterFaceFuse::FilterFuse: RefSourceID error !", "MaskID = 0"})) << log.Dump();
    }
    fuse.BindSource(SolidTexture(8, 8, {255, 255, 255, 255}), 8, 8, 2);
    for (int count : {0, 3}) {
        Orvix::Test::LogCapture log;
        const GLushort* list = count == 0 ? indices : nullptr;
        EXPECT_EQ(fuse.FilterFuse(positions, positions, positions, positions, list, count), 0u);
        EXPECT_TRUE(log.HasError({"SVFilterFaceFuse::FilterFuse: parameters is nullptr !"}));
    }
    // The background copy, then a full-frame fuse at alpha 1 into a borrowed target.
    const GLuint target = SolidTexture(8, 8, kFrame);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    fuse.SetTargetFrameBuffer(framebuffer);
    fuse.SetTargetTexture(target);
    EXPECT_EQ(fuse.DrawBackGround(), target);
    EXPECT_EQ(At(ReadTexture(target, 8, 8), 8, 4, 4), kTop);
    fuse.SetAlphaBlend(1.0f);
    const float quad[12] = {-1, -1, 1, -1, -1, 1, 1, -1, 1, 1, -1, 1};
    const float uv[12] = {0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 1};
    const GLushort two[6] = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(fuse.FilterFuse(quad, uv, uv, uv, two, 6), target);
    EXPECT_EQ(At(ReadTexture(target, 8, 8), 8, 4, 4), kBottom);
    glDeleteFramebuffers(1, &framebuffer);
}

}  // namespace
}  // namespace Orvix::Test
