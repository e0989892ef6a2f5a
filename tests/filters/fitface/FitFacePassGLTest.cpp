// The fitted-face pass: the material's texel at a vertex's texture coordinates lands on
// the pixel where the fitted vertex projects; back faces are culled; the frame stays
// outside the mesh. FilterMixColor draws the same mesh depth-tested through a pass's own
// program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "../../face/ScriptedFitFace.h"
#include "filters/FilterTestUtil.h"
#include "filters/SVFilter3DFitFaceRealtime.h"
#include "filters/SVFilterPhotoshopBlender.h"
#include "nuvik/Matrix4.h"
#include "nuvik/MorphableModel.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

constexpr int kSize = 256;

class FitFacePassGLTest : public FilterGLTest {
protected:
    // Material: r = column, g = row, b = 200, opaque: the texel says where it is.
    GLuint Material() {
        Pixels m(size_t(kSize) * kSize * 4);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x) {
                uint8_t* p = &m[(size_t(y) * kSize + x) * 4];
                p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 200, p[3] = 255;
            }
        return Texture(m, kSize, kSize, true);
    }
    Pixels Frame() const {
        Pixels f(size_t(kSize) * kSize * 4);
        for (size_t i = 0; i < f.size(); i += 4) f[i] = 10, f[i + 1] = 20, f[i + 2] = 30, f[i + 3] = 255;
        return f;
    }
    // The fitted-face pass over the frame into a copy of it, with the fit's mesh and the
    // given matrix; the copy read back.
    Pixels DrawFit(const nuvik::Fit3DFaceModelVideo& fit, const float* matrix) {
        const Pixels frame = Frame();
        const GLuint target = Texture(frame, kSize, kSize);
        SVFilter3DFitFaceRealtime pass;
        pass.Initialize();
        pass.BindSource(Texture(frame, kSize, kSize), kSize, kSize, 0);
        pass.BindSource(Material(), kSize, kSize, 1);
        pass.SetTargetFrameBuffer(Framebuffer());
        pass.SetTargetTexture(target);
        const nuvik::MorphableModel& model = fit.GetModel();
        LogCapture log;
        EXPECT_EQ(pass.FilterToFBOFit(matrix, fit.GetVertices(), fit.GetFrameCoordinates(),
                                      model.GetTextureCoordinates(), model.GetTriangleIndex(),
                                      model.GetIndexCount()),
                  target);
        EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        return ReadTexture(target, kSize, kSize);
    }
};

// Where the material colour of texture coordinate (u, v) reads back (linear sampling of
// the 256 x 256 material: texel centres at (i + 0.5) / 256).
double Expected(double t) { return std::clamp(t * kSize - 0.5, 0.0, 255.0); }

TEST_F(FitFacePassGLTest, MaterialTexelLandsWhereTheVertexProjects) {
    // Inner vertices of the mesh: nose, brow middle, both cheeks.
    const std::vector<int> frontal = {1, 4, 5, 6, 151, 9, 50, 280, 205, 425, 101, 330};
    const std::vector<int> turned = {5, 6, 151, 9, 50, 280, 205, 425, 101, 330};
    for (const float yaw : {0.0f, 30.0f}) {
        const ScriptedFitFace face(kSize, 150.0f, yaw, 128.0f, 120.0f);
        nuvik::Fit3DFaceModelVideo fit;
        ASSERT_TRUE(fit.LoadModel("Bins/"));
        ASSERT_TRUE(fit.RunFirstFrame(face.contour.data(), kSize, kSize, 150, 200));
        const Pixels out = DrawFit(fit, fit.GetMatrix());
        const nuvik::MorphableModel& model = fit.GetModel();
        const float* m = fit.GetMatrix();
        for (const int i : yaw == 0.0f ? frontal : turned) {
            // The CPU projection of the fitted vertex.
            const float* v = fit.GetVertices() + 3 * i;
            const float x = m[0] * v[0] + m[1] * v[1] + m[2] * v[2] + m[3];
            const float y = m[4] * v[0] + m[5] * v[1] + m[6] * v[2] + m[7];
            const uint8_t* p = &out[(size_t(y) * kSize + size_t(x)) * 4];
            const float u = model.GetTextureCoordinates()[2 * i], t = model.GetTextureCoordinates()[2 * i + 1];
            EXPECT_NEAR(p[0], Expected(u), 4.0) << "yaw " << yaw << " vertex " << i;
            EXPECT_NEAR(p[1], Expected(t), 4.0) << "yaw " << yaw << " vertex " << i;
            EXPECT_EQ(p[2], 200) << "yaw " << yaw << " vertex " << i;
        }
        // Outside the face the frame is untouched.
        for (const auto& xy : {std::pair<int, int>{2, 2}, {250, 3}, {5, 250}, {252, 252}})
            EXPECT_EQ(out[(size_t(xy.second) * kSize + xy.first) * 4], 10);
    }
}

TEST_F(FitFacePassGLTest, BackFacesAreCulled) {
    const ScriptedFitFace face(kSize, 150.0f, 0.0f, 128.0f, 120.0f);
    nuvik::Fit3DFaceModelVideo fit;
    ASSERT_TRUE(fit.LoadModel("Bins/"));
    ASSERT_TRUE(fit.RunFirstFrame(face.contour.data(), kSize, kSize, 150, 200));
    // The same fit seen in a mirror (x -> 256 - x): every triangle turns its back.
    float mirrored[16];
    std::copy(fit.GetMatrix(), fit.GetMatrix() + 16, mirrored);
    for (int c = 0; c < 4; ++c) mirrored[c] = -mirrored[c];
    mirrored[3] += kSize;
    int changed[2] = {0, 0};
    const float* matrices[2] = {fit.GetMatrix(), mirrored};
    const Pixels frame = Frame();
    for (int k = 0; k < 2; ++k) {
        const Pixels out = DrawFit(fit, matrices[k]);
        for (size_t i = 0; i < out.size(); i += 4) changed[k] += out[i + 2] != frame[i + 2];
    }
    EXPECT_GT(changed[0], 150 * 150 / 2);  // the face is drawn
    EXPECT_LT(changed[1], changed[0] / 50);  // its back is not
}

TEST_F(FitFacePassGLTest, MixColorDrawsTheMeshThroughThePassProgram) {
    // Blend kind 25 (3D mesh, normal blend): the material times the colour over the frame.
    const ScriptedFitFace face(kSize, 150.0f, 0.0f, 128.0f, 120.0f);
    nuvik::Fit3DFaceModel still("Bins/");
    std::vector<float> landmarks(212);
    MapMeshToLandmarks(face.mesh.data(), MeshToLandmarks106, 106, landmarks.data());
    ASSERT_TRUE(still.Run(kSize, kSize, landmarks.data(), 150, 200, 0));
    auto pass = SVFilterPhotoshopBlender::Create(25, false);
    ASSERT_TRUE(pass);
    pass->Initialize();
    const Pixels frame = Frame();
    const GLuint target = Texture(frame, kSize, kSize);
    pass->BindSource(Texture(frame, kSize, kSize), kSize, kSize, 0);
    pass->SetExtraTexture(Material(), 0);
    pass->SetTargetFrameBuffer(Framebuffer());
    pass->SetTargetTexture(target);
    pass->SetColor(1.0f, 0.0f, 1.0f, 1.0f);
    pass->SetOpacity(1.0f);
    LogCapture log;
    ASSERT_EQ(pass->FilterMixColor(still.GetMvpMat(0), still.Get3DVertex(0), still.GetTextureCoordinates(),
                                   still.GetTriangleIndex(), still.GetIndexCount()),
              target);
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
    const Pixels out = ReadTexture(target, kSize, kSize);
    const float* mvp = still.GetMvpMat(0);
    for (const int i : {1, 4, 6, 151, 50, 280}) {
        const float* v = still.Get3DVertex(0) + 3 * i;
        const float x = (mvp[0] * v[0] + mvp[1] * v[1] + mvp[2] * v[2] + mvp[3] + 1.0f) * 0.5f * kSize;
        const float y = (mvp[4] * v[0] + mvp[5] * v[1] + mvp[6] * v[2] + mvp[7] + 1.0f) * 0.5f * kSize;
        const uint8_t* p = &out[(size_t(y) * kSize + size_t(x)) * 4];
        EXPECT_NEAR(p[0], Expected(still.GetTextureCoordinates()[2 * i]), 4.0) << "vertex " << i;
        EXPECT_EQ(p[1], 0) << "vertex " << i;  // green of the colour is 0
        EXPECT_NEAR(p[2], 200, 1) << "vertex " << i;
    }
    EXPECT_EQ(out[0], 10);  // outside the face
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

}  // namespace
}  // namespace Orvix::Test
