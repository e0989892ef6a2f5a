// The painting mesh: paint lands in the paint texture where the brush ray passes within
// the radius of the surface (texel by texel against a CPU ray test), the eraser removes
// it, a second load starts clean, the draw pass shows paint over the source, and a mesh
// without a model refuses to paint and drops its points.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "platform/GLContext.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "scene3d/MGLPaintingMesh.h"
#include "scene3d/Scene3DTestUtil.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

constexpr int kW = 200;
constexpr int kH = 160;
constexpr float kHalf = 100.0f;   // the square spans -100..100 in x and y, z = 0
constexpr float kDepth = 600.0f;  // placed 600 units in front of the camera

// A square facing the camera, texture coordinates (x + 100) / 200, (y + 100) / 200.
std::string WriteSquare() {
    const std::string path = ScratchDir() + "/paint_square.obj";
    std::ofstream f(path);
    f << "v -100 -100 0\nv 100 -100 0\nv 100 100 0\nv -100 100 0\n"
         "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
         "f 1/1 2/2 3/3\nf 1/1 3/3 4/4\n";
    return path;
}

std::vector<uint8_t> ReadTexture(GLuint texture, int w, int h) {
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<uint8_t> out(size_t(w) * h * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    glDeleteFramebuffers(1, &fbo);
    return out;
}

struct Matrices {
    glm::mat4 model, view{1.0f}, projection;
};

// The head-pose camera's projection (f = 2 max(W, H), depth range 1..2100) and the square
// moved 600 units down the view axis.
Matrices SquareMatrices() {
    Matrices m;
    m.model = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -kDepth));
    const float f = 2.0f * std::max(kW, kH), n = 1.0f, fa = kDepth + 1500.0f;
    m.projection = glm::mat4(0.0f);
    m.projection[0][0] = f / kW;
    m.projection[1][1] = f / kH;
    m.projection[2][2] = -(fa + n) / (fa - n);
    m.projection[3][2] = -2.0f * fa * n / (fa - n);
    m.projection[2][3] = -1.0f;
    return m;
}

// The eye-space direction of the ray through frame point (x, y from the bottom): window
// pixel (x, H - y), focal length max(W, H).
glm::dvec3 RayThrough(double x, double yUp) {
    const double f = std::max(kW, kH);
    return glm::normalize(glm::dvec3((x - kW / 2.0) / f, ((kH - yUp) - kH / 2.0) / f, -1.0));
}

double DistanceToRays(const glm::dvec3& p, const std::vector<glm::dvec3>& rays) {
    double best = 1e9;
    for (const glm::dvec3& d : rays) best = std::min(best, glm::length(glm::cross(p, d)));
    return best;
}

// Counts texels of the paint texture whose alpha disagrees with the ray test: surface
// points within radius - margin must be painted (255), beyond radius + margin unpainted.
int CheckPaintTexture(const std::vector<uint8_t>& tex, const std::vector<glm::dvec3>& rays, double radius,
                      int* painted) {
    const int n = MGLPaintingMesh::kPaintSize;
    int bad = 0;
    *painted = 0;
    for (int row = 0; row < n; ++row)
        for (int col = 0; col < n; ++col) {
            const double u = (col + 0.5) / n, v = 1.0 - (row + 0.5) / n;  // texture rows are flipped on load
            const glm::dvec3 p(u * 2 * kHalf - kHalf, v * 2 * kHalf - kHalf, -kDepth);
            const double d = DistanceToRays(p, rays);
            const uint8_t a = tex[(size_t(row) * n + col) * 4 + 3];
            if (a == 255) ++*painted;
            if (d < radius - 0.3 && a != 255) ++bad;
            if (d > radius + 0.3 && a != 0) ++bad;
        }
    return bad;
}

class PaintingMeshGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        CGLProgramPool::SetProgramPool(&mPool);
        std::vector<uint8_t> pixels(size_t(kW) * kH * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = 20;
            pixels[i + 1] = 120;
            pixels[i + 2] = 60;
            pixels[i + 3] = 255;
        }
        mSource = CreateTextureEx(pixels.data(), kW, kH, GL_RGBA, false, false);
    }
    void TearDown() override {
        glDeleteTextures(1, &mSource);
        CGLProgramPool::SetProgramPool(nullptr);
        mPool.Clear();
        GLTest::TearDown();
    }
    GLuint Render(MGLPaintingMesh& mesh) {
        const Matrices m = SquareMatrices();
        mesh.BindSource(mSource, kW, kH, 0);
        return mesh.Render(glm::value_ptr(m.model), glm::value_ptr(m.view), glm::value_ptr(m.projection));
    }
    CGLProgramPool mPool;
    GLuint mSource = 0;
};

TEST_F(PaintingMeshGLTest, LoadStartsCleanWithTheDefaultBrush) {
    MGLPaintingMesh mesh;
    mesh.Initialize();
    LogCapture log;
    ASSERT_TRUE(mesh.LoadModel(WriteSquare())) << log.Dump();
    EXPECT_FLOAT_EQ(mesh.BrushRadius(), 5.0f);
    EXPECT_EQ(mesh.PaintColor()[0], 1.0f);
    EXPECT_EQ(mesh.PaintColor()[1], 0.0f);
    EXPECT_EQ(mesh.PaintColor()[2], 1.0f);
    EXPECT_EQ(mesh.EraseMode(), 0);
    ASSERT_NE(mesh.Interpolator(), nullptr);
    EXPECT_EQ(mesh.Interpolator()->Mode(), 2);
    EXPECT_FLOAT_EQ(mesh.Interpolator()->Spacing(), 10.0f);
    // Strokes queue points; a frame paints them and empties the queue.
    mesh.Interpolator()->Begin({100, 80});
    mesh.Interpolator()->Move({100, 80.05f});
    EXPECT_EQ(mesh.Interpolator()->Count(), 1);
    Render(mesh);
    EXPECT_EQ(mesh.Interpolator()->Count(), 0);
    int painted = 0;
    const std::vector<uint8_t> tex = ReadTexture(mesh.PaintTexture(), 800, 800);
    EXPECT_EQ(CheckPaintTexture(tex, {RayThrough(100, 80)}, 5.0, &painted), 0);
    EXPECT_GT(painted, 1000);
    // A second load keeps the objects, clears the paint and the queue.
    const GLuint texture = mesh.PaintTexture(), fbo = mesh.PaintFrameBuffer();
    MGLInterPaintingPoints* interpolator = mesh.Interpolator();
    interpolator->Begin({10, 10});
    ASSERT_TRUE(mesh.LoadModel(WriteSquare()));
    EXPECT_EQ(mesh.PaintTexture(), texture);
    EXPECT_EQ(mesh.PaintFrameBuffer(), fbo);
    EXPECT_EQ(mesh.Interpolator(), interpolator);
    EXPECT_EQ(interpolator->Count(), 0);
    const std::vector<uint8_t> clean = ReadTexture(mesh.PaintTexture(), 800, 800);
    EXPECT_EQ(CheckPaintTexture(clean, {}, 5.0, &painted), 0);
    EXPECT_EQ(painted, 0);
    EXPECT_FALSE(log.HasError()) << log.Dump();
}

TEST_F(PaintingMeshGLTest, StrokePaintsAlongItsPointsAndTheEraserRemovesIt) {
    MGLPaintingMesh mesh;
    mesh.Initialize();
    ASSERT_TRUE(mesh.LoadModel(WriteSquare()));
    mesh.SetBrushRadius(12.0f);
    MGLInterPaintingPoints& s = *mesh.Interpolator();
    // Curve mode: the first move of 60 fills the line to its midpoint, n = 3 points.
    s.Begin({60, 60});
    s.Move({120, 60});
    s.End({120, 60});
    ASSERT_EQ(s.Count(), 4);
    Render(mesh);
    std::vector<glm::dvec3> rays;
    for (double x : {60.0, 70.0, 80.0, 90.0}) rays.push_back(RayThrough(x, 60));
    int painted = 0;
    EXPECT_EQ(CheckPaintTexture(ReadTexture(mesh.PaintTexture(), 800, 800), rays, 12.0, &painted), 0);
    EXPECT_GT(painted, 10000);

    // The eraser on the stroke's start: that disc goes, the far end stays.
    mesh.SetEraseMode(1);
    s.Begin({60, 60});
    Render(mesh);
    const std::vector<uint8_t> tex = ReadTexture(mesh.PaintTexture(), 800, 800);
    int bad = 0;
    for (int row = 0; row < 800; ++row)
        for (int col = 0; col < 800; ++col) {
            const double u = (col + 0.5) / 800, v = 1.0 - (row + 0.5) / 800;
            const glm::dvec3 p(u * 200 - 100, v * 200 - 100, -kDepth);
            const double dStart = DistanceToRays(p, {rays[0]});
            const double dAll = DistanceToRays(p, rays);
            const uint8_t a = tex[(size_t(row) * 800 + col) * 4 + 3];
            const bool mustBeClear = dStart < 12.3 || dAll > 12.3;
            const bool mustBePainted = dStart > 11.7 && dAll < 11.7;
            if (mustBeClear && a != 0) ++bad;
            if (mustBePainted && a != 255) ++bad;
        }
    EXPECT_EQ(bad, 0);
    // Erasing where nothing is painted leaves it unpainted.
    s.Begin({150, 120});
    Render(mesh);
    EXPECT_EQ(ReadTexture(mesh.PaintTexture(), 800, 800), tex);
}

TEST_F(PaintingMeshGLTest, DrawPassShowsPaintOverTheSource) {
    MGLPaintingMesh mesh;
    mesh.Initialize();
    ASSERT_TRUE(mesh.LoadModel(WriteSquare()));
    mesh.SetBrushRadius(15.0f);
    mesh.SetPaintColor(0.0f, 0.0f, 1.0f);
    mesh.Interpolator()->Begin({90, 100});
    // The draw pass alone keeps the target: the source copied into it first.
    GLuint target = CreateTexture(kW, kH);
    GLuint targetFbo = 0;
    glGenFramebuffers(1, &targetFbo);
    {
        SVFilterBase copy;
        copy.Initialize();
        copy.BindSource(mSource, kW, kH, 0);
        copy.SetTargetFrameBuffer(targetFbo);
        copy.SetTargetTexture(target);
        copy.FilterToFBO();
    }
    mesh.SetTargetFrameBuffer(targetFbo);
    mesh.SetTargetTexture(target);
    EXPECT_EQ(Render(mesh), target);
    const std::vector<uint8_t> out = ReadTexture(target, kW, kH);
    const glm::dvec3 ray = RayThrough(90, 100);
    int bad = 0, painted = 0;
    for (int row = 0; row < kH; ++row)
        for (int col = 0; col < kW; ++col) {
            // The square point seen at the pixel centre, its distance to the brush ray.
            const double f = std::max(kW, kH);
            const glm::dvec3 d((col + 0.5 - kW / 2.0) / f, (row + 0.5 - kH / 2.0) / f, -1.0);
            const glm::dvec3 p = d * double(kDepth);
            const double edge = std::max(std::fabs(p.x), std::fabs(p.y));  // the square ends at 100
            if (std::fabs(edge - kHalf) < 2.0) continue;
            const double dist = edge > kHalf ? 1e9 : glm::length(glm::cross(p, ray));
            const uint8_t* q = &out[(size_t(row) * kW + col) * 4];
            const bool blue = q[0] == 0 && q[1] == 0 && q[2] == 255;
            const bool source = q[0] == 20 && q[1] == 120 && q[2] == 60;
            if (blue) ++painted;
            if ((dist < 15.0 - 1.0 && !blue) || (dist > 15.0 + 1.0 && !source)) ++bad;
        }
    EXPECT_EQ(bad, 0);
    EXPECT_GT(painted, 60);  // a disc of radius 5 pixels
    glDeleteTextures(1, &target);
    glDeleteFramebuffers(1, &targetFbo);
}

TEST_F(PaintingMeshGLTest, MeshWithoutModelDropsItsPoints) {
    MGLPaintingMesh mesh;
    mesh.Initialize();
    LogCapture log;
    EXPECT_FALSE(mesh.LoadModel(ScratchDir() + "/no_such_model.obj"));
    EXPECT_TRUE(log.HasError({"Error parsing", "no_such_model.obj"})) << log.Dump();
    EXPECT_FALSE(mesh.Ready());
    ASSERT_NE(mesh.Interpolator(), nullptr);
    mesh.Interpolator()->Begin({10, 10});
    Render(mesh);
    EXPECT_TRUE(log.HasError({"MGLPaintingMesh are not ready !"}));
    EXPECT_EQ(mesh.Interpolator()->Count(), 0);
}

}  // namespace
}  // namespace Orvix::Test
