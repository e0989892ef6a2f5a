// The renderer on the GL context: models load (own .obj, the glTF box with its embedded
// texture, the skinned .X), invalid files fail with an error naming them, and a cube in a
// known pose covers exactly the pixels a CPU pinhole projection predicts, with the depth
// test on, single-sampled and through the multisample target; skinning programs hold the
// model's bone count.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "parts/scene3d/HeadPoseCamera.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "scene3d/MGLSkinnedMesh.h"
#include "scene3d/MSAAFramebuffer.h"
#include "scene3d/Scene3DTestUtil.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"
#include "support/RenderbufferStorageSpy.h"

namespace Orvix {
namespace {

using Test::LogCapture;

// W is the larger side, so Project uses a focal length of 128 pixels on both axes.
constexpr int W = 128;
constexpr int H = 96;
// The red channel alone tells the three colours apart: 40 for the frame, 255 for kRed and 0 for
// kGreen. The count of mixed edge pixels relies on this.
constexpr uint8_t kFrame[4] = {40, 50, 60, 255};
constexpr uint8_t kRed[4] = {255, 0, 0, 255};
constexpr uint8_t kGreen[4] = {0, 255, 0, 255};

// The direction of the rotation vector is the axis and its length is the angle. The model is
// rotated about its own origin first and then translated.
struct Pose {
    glm::vec3 rotation;     // rotation vector, radians
    glm::vec3 translation;  // model units
};

// Independent pinhole projection: camera x right, y down (image rows), focal max(W, H).
glm::vec2 Project(const Pose& pose, const glm::vec3& p) {
    const float angle = glm::length(pose.rotation);
    glm::mat4 R(1.0f);
    // A zero rotation has no axis, and dividing by its zero length would give NaN, so R stays the
    // identity.
    if (angle > 0.0f) R = glm::rotate(glm::mat4(1.0f), angle, pose.rotation / angle);
    const glm::vec3 c = glm::vec3(R * glm::vec4(p, 1.0f)) + pose.translation;
    const float f = float(std::max(W, H));
    // The point must lie in front of the camera (c.z > 0), as nothing is clipped here. Camera
    // point (10, -5, 300) lands at 64 + 128 * 10 / 300 = 68.3 and 48 - 128 * 5 / 300 = 45.9.
    return {W / 2.0f + f * c.x / c.z, H / 2.0f + f * c.y / c.z};
}

// Convex hull by the monotone chain: points sorted by x, then y, are swept once forward and once
// backward. A point that makes no strict left turn is popped, so collinear and repeated points
// drop out and the result has the counter-clockwise order that Inside expects.
std::vector<glm::vec2> Hull(std::vector<glm::vec2> pts) {
    std::sort(pts.begin(), pts.end(), [](auto a, auto b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](glm::vec2 o, glm::vec2 a, glm::vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<glm::vec2> h(2 * pts.size());
    size_t k = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
        h[k++] = pts[i];
    }
    // The backward sweep starts at the last point but one, since the last already ends the first
    // chain. The bound t = k + 1 stops the popping from eating into that chain.
    for (size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(h[k - 2], h[k - 1], pts[i]) <= 0) --k;
        h[k++] = pts[i];
    }
    // The backward sweep ends on the starting point again, so the last entry is a repeat and is
    // cut off. Left in, it would give Inside an edge of zero length to normalize.
    h.resize(k - 1);
    return h;
}

// Signed distance of p to the convex polygon (counter-clockwise): positive inside.
float Inside(const std::vector<glm::vec2>& hull, glm::vec2 p) {
    // The smallest distance over the edges decides. Outside, it measures to the edge's endless
    // line, so near a corner it can understate the true distance; a result below -1 still means
    // more than 1 px outside.
    float d = 1e9f;
    for (size_t i = 0; i < hull.size(); ++i) {
        const glm::vec2 a = hull[i], b = hull[(i + 1) % hull.size()];
        const glm::vec2 e = glm::normalize(b - a);
        d = std::min(d, e.x * (p.y - a.y) - e.y * (p.x - a.x));
    }
    return d;
}

// A cube is given as centre x, y, z and half size, as in WriteCubes. The hull of its eight
// projected corners is the cube's whole silhouette as long as every corner is in front of the
// camera.
std::vector<glm::vec2> CubeHull(const Pose& pose, const float cube[4]) {
    std::vector<glm::vec2> pts;
    for (int i = 0; i < 8; ++i)
        pts.push_back(Project(pose, {cube[0] + ((i & 1) ? cube[3] : -cube[3]), cube[1] + ((i & 2) ? cube[3] : -cube[3]),
                                     cube[2] + ((i & 4) ? cube[3] : -cube[3])}));
    return Hull(pts);
}

// Shared set-up of the GL tests. mFrame is the source picture handed to the mesh and mTarget the
// texture drawn into; both start as the same flat colour, so a target pixel that no model covers
// still equals kFrame. Tests load a mesh, call Draw, then judge the bytes from ReadTarget against
// hulls computed on the CPU.
class SkinnedMeshGLTest : public Test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // The pool is registered before a test creates a mesh, so programs fetched during a draw
        // land in mPool, where a test can look them up and count them.
        CGLProgramPool::SetProgramPool(&mPool);
        std::vector<uint8_t> frame(size_t(W) * H * 4);
        for (size_t i = 0; i < frame.size(); i += 4) std::copy(kFrame, kFrame + 4, frame.begin() + long(i));
        mFrame = CreateTextureEx(frame.data(), W, H, GL_RGBA, false, false);
        mTarget = CreateTextureEx(frame.data(), W, H, GL_RGBA, false, false);
        // Only the name is made here; the fixture attaches nothing to it. Draw passes it to the
        // mesh along with mTarget.
        glGenFramebuffers(1, &mFbo);
    }
    void TearDown() override {
        glDeleteFramebuffers(1, &mFbo);
        glDeleteTextures(1, &mFrame);
        glDeleteTextures(1, &mTarget);
        // The global pointer is taken back before the pool is emptied, and both happen before the
        // base class tears down, so nothing can reach mPool through the global pointer afterwards.
        CGLProgramPool::SetProgramPool(nullptr);
        mPool.Clear();
        GLTest::TearDown();
    }

    // Builds the matrices with ComputeHeadPoseMatrices, while the expected pixels come from
    // Project, so an error in either one shows up as a mismatch. Source, frame buffer and target
    // are set again on every call. The result of Render is passed on, but the tests here read
    // mTarget instead.
    GLuint Draw(MGLSkinnedMesh& mesh, const Pose& pose, GLuint fbo) {
        const float r[3] = {pose.rotation.x, pose.rotation.y, pose.rotation.z};
        const float t[3] = {pose.translation.x, pose.translation.y, pose.translation.z};
        const HeadPoseMatrices m = ComputeHeadPoseMatrices(r, t, W, H);
        mesh.BindSource(mFrame, W, H, 0);
        mesh.SetTargetFrameBuffer(fbo);
        mesh.SetTargetTexture(mTarget);
        return mesh.Render(glm::value_ptr(m.mvp), glm::value_ptr(m.modelView), glm::value_ptr(m.normal));
    }

    // Reads through a temporary frame buffer of its own, so the result doesn't depend on what the
    // renderer left attached to mFbo. The view frame buffer is bound again before the temporary
    // one is deleted.
    std::vector<uint8_t> ReadTarget() {
        GLuint fbo = 0;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mTarget, 0);
        std::vector<uint8_t> px = ReadPixels(0, 0, W, H);
        glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
        glDeleteFramebuffers(1, &fbo);
        return px;
    }

    // Exact comparison of red, green and blue; alpha is ignored. Coordinates must lie within W x
    // H, as there is no bounds check.
    static bool Is(const std::vector<uint8_t>& px, int x, int y, const uint8_t c[4]) {
        const uint8_t* p = &px[(size_t(y) * W + x) * 4];
        return p[0] == c[0] && p[1] == c[1] && p[2] == c[2];
    }

    // Every pixel centre more than 1 px inside the hull has `colour`, every one more than
    // 1 px outside keeps the frame. Returns mismatches.
    int CheckFootprint(const std::vector<uint8_t>& px, const std::vector<glm::vec2>& hull, const uint8_t colour[4],
                       const char* name) {
        // Pixels within 1 px of the outline are left uncounted, because rasterization and
        // multisampling may decide them either way. Row y is compared directly with Project's
        // downward y, with no flip.
        int bad = 0, inside = 0;
        for (int y = 0; y < H; ++y) {
            for (int x = 0; x < W; ++x) {
                const float d = Inside(hull, {x + 0.5f, y + 0.5f});
                if (d > 1.0f) {
                    ++inside;
                    if (!Is(px, x, y, colour)) ++bad;
                } else if (d < -1.0f && !Is(px, x, y, kFrame)) {
                    ++bad;
                }
            }
        }
        // Without this, a hull that is tiny or off the picture could pass with no mismatches. A
        // cube of half size 30 at depth 300 spans roughly 128 * 60 / 300 = 25.6 px, several
        // hundred pixels in area.
        EXPECT_GT(inside, 50) << name;
        if (bad) SaveImage(name, px, W, H);
        return bad;
    }

    CGLProgramPool mPool;
    GLuint mFrame = 0, mTarget = 0, mFbo = 0;
};

TEST_F(SkinnedMeshGLTest, CubeCoversTheProjectedFootprint) {
    const float cube[1][4] = {{0, 0, 0, 30}};
    const std::string path = Orvix::Test::WriteCubes("cube.obj", cube, 1);
    struct Case {
        Pose pose;
        bool msaa;
        const char* name;
    };
    // The multisampled case repeats the first pose, so both render paths are held to the same
    // predicted outline.
    const Case cases[] = {
        {{{0.3f, -0.4f, 0.2f}, {10, -5, 300}}, false, "cube_single"},
        {{{-0.2f, 0.7f, -0.1f}, {-20, 15, 360}}, false, "cube_turned"},
        {{{0.3f, -0.4f, 0.2f}, {10, -5, 300}}, true, "cube_msaa"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        MGLSkinnedMesh mesh;
        mesh.Initialize();
        mesh.SetMsaa(c.msaa);
        ASSERT_TRUE(mesh.LoadModel(path)) << log.Dump();
        EXPECT_EQ(mesh.Model().Entries().size(), 1u);
        // The cube file has no material, and a mesh without a colour texture is skipped, so this
        // colour is what gets it drawn at all.
        mesh.SetMeshTextureRGBA(0, kRed);
        Draw(mesh, c.pose, mFbo);
        EXPECT_EQ(mesh.LastDrawnMeshes(), 1) << c.name;
        const std::vector<uint8_t> px = ReadTarget();
        const std::vector<glm::vec2> hull = CubeHull(c.pose, cube[0]);
        EXPECT_EQ(CheckFootprint(px, hull, kRed, c.name), 0) << c.name;
        // The projected centre is covered.
        const glm::vec2 centre = Project(c.pose, {0, 0, 0});
        EXPECT_TRUE(Is(px, int(centre.x), int(centre.y), kRed)) << c.name;
        if (c.msaa) {
            // Edge pixels mix the model and the frame.
            int mixed = 0;
            // A resolved edge pixel has a red value strictly between the frame's 40 and the
            // model's 255. Hard-edged output would contain only those two values and give a count
            // of 0.
            for (size_t i = 0; i < px.size(); i += 4)
                if (px[i] != kRed[0] && px[i] != kFrame[0]) ++mixed;
            EXPECT_GT(mixed, 10);
        }
        EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        // Next case starts from the frame again.
        std::vector<uint8_t> frame(size_t(W) * H * 4);
        for (size_t i = 0; i < frame.size(); i += 4) std::copy(kFrame, kFrame + 4, frame.begin() + long(i));
        // The model is drawn over whatever the target holds, so the previous case's cube would
        // otherwise show up as mismatches outside the new outline.
        UpdateTexture(mTarget, frame.data(), W, H);
    }
}

TEST_F(SkinnedMeshGLTest, DepthTestKeepsTheNearerCube) {
    // Near cube (mesh 0) drawn first, the larger far cube (mesh 1) behind it.
    const float cubes[2][4] = {{0, 0, -50, 15}, {0, 0, 50, 40}};
    const std::string path = Orvix::Test::WriteCubes("depth.obj", cubes, 2);
    MGLSkinnedMesh mesh;
    mesh.Initialize();
    ASSERT_TRUE(mesh.LoadModel(path));
    ASSERT_EQ(mesh.Model().Entries().size(), 2u);
    mesh.SetMeshTextureRGBA(0, kRed);
    mesh.SetMeshTextureRGBA(1, kGreen);
    // The front face of the near cube is at depth 300 - 50 - 15 = 235 and reaches 128 * 15 / 235 =
    // 8.2 px from the centre. That of the far cube is at 310 and reaches 16.5 px, so a green ring
    // about 8 px wide stays visible around the red.
    const Pose pose{{0, 0, 0}, {0, 0, 300}};
    Draw(mesh, pose, mFbo);
    const std::vector<uint8_t> px = ReadTarget();
    const std::vector<glm::vec2> nearHull = CubeHull(pose, cubes[0]);
    const std::vector<glm::vec2> farHull = CubeHull(pose, cubes[1]);
    int bad = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const glm::vec2 p{x + 0.5f, y + 0.5f};
            // Three regions are judged: inside the near outline, between the two outlines, and
            // outside the far one. Pixels within 1 px of either outline match no branch and are
            // not counted.
            if (Inside(nearHull, p) > 1.0f) bad += !Is(px, x, y, kRed);
            else if (Inside(nearHull, p) < -1.0f && Inside(farHull, p) > 1.0f) bad += !Is(px, x, y, kGreen);
            else if (Inside(farHull, p) < -1.0f) bad += !Is(px, x, y, kFrame);
        }
    }
    if (bad) SaveImage("depth", px, W, H);
    EXPECT_EQ(bad, 0);
    // Mesh 1 limited to depth-tested only: still hidden behind mesh 0.
    EXPECT_TRUE(Is(px, W / 2, H / 2, kRed));
}

TEST_F(SkinnedMeshGLTest, MeshWithoutColourTextureIsNotDrawn) {
    const float cube[1][4] = {{0, 0, 0, 30}};
    const std::string path = Orvix::Test::WriteCubes("bare.obj", cube, 1);
    MGLSkinnedMesh mesh;
    mesh.Initialize();
    ASSERT_TRUE(mesh.LoadModel(path));
    Draw(mesh, {{0, 0, 0}, {0, 0, 300}}, mFbo);
    // Loading succeeds, but neither the file nor the caller supplies a colour, so the mesh is
    // skipped and the target keeps the frame's pixels.
    EXPECT_EQ(mesh.LastDrawnMeshes(), 0);
    EXPECT_TRUE(Is(ReadTarget(), W / 2, H / 2, kFrame));
}

TEST_F(SkinnedMeshGLTest, MaterialTextureIsFoundBesideTheModelByFileName) {
    const std::string path = Orvix::Test::WriteTexturedCube("textured.obj", "skin.ppm", 10, 200, 30);
    LogCapture log;
    MGLSkinnedMesh mesh;
    mesh.Initialize();
    ASSERT_TRUE(mesh.LoadModel(path)) << log.Dump();
    ASSERT_EQ(mesh.Model().Textures().size(), 1u);
    // The key is the full path beside the model, without the "dir" folder that the material file
    // puts before the name.
    EXPECT_EQ(mesh.Model().Textures().begin()->first, Orvix::Test::ScratchDir() + "/skin.ppm");
    Draw(mesh, {{0.2f, 0.1f, 0}, {0, 0, 20}}, mFbo);
    // All four texels have this colour, so texture coordinates and filtering can't change the
    // sampled value and an exact comparison works.
    const uint8_t skin[4] = {10, 200, 30, 255};
    EXPECT_TRUE(Is(ReadTarget(), W / 2, H / 2, skin));
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
}

TEST_F(SkinnedMeshGLTest, MaterialTextureNamedInAnotherLetterCaseIsFound) {
    const std::string dir = Orvix::Test::ScratchDir();
    // This also writes cased.obj.mtl with the mixed-case name. Opening that file again for output
    // truncates it, so the loader only sees the capitalized one.
    const std::string path = Orvix::Test::WriteTexturedCube("cased.obj", "Cased_Skin.ppm", 200, 20, 30);
    // The material names the texture in capitals; the file has mixed case.
    std::ofstream(dir + "/cased.obj.mtl") << "newmtl skin\nKd 1 1 1\nmap_Kd C:\\art\\CASED_SKIN.PPM\n";
    LogCapture log;
    MGLSkinnedMesh mesh;
    mesh.Initialize();
    ASSERT_TRUE(mesh.LoadModel(path)) << log.Dump();
    ASSERT_EQ(mesh.Model().Textures().size(), 1u);
    // The key must carry the file's name as it is on disk, not the capitals from the material.
    EXPECT_EQ(mesh.Model().Textures().begin()->first, dir + "/Cased_Skin.ppm");
    EXPECT_TRUE(mesh.Model().Textures().begin()->second->IsValid());
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
}

TEST_F(SkinnedMeshGLTest, GltfBoxLoadsWithItsEmbeddedTexture) {
    LogCapture log;
    MGLSkinnedMesh mesh;
    mesh.Initialize();
    ASSERT_TRUE(mesh.LoadModel(Orvix::Test::AssimpModel("glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"))) << log.Dump();
    ASSERT_EQ(mesh.Model().Entries().size(), 1u);
    const MeshEntry& e = mesh.Model().Entries()[0];
    // The index comes from the model file, so it is checked before it is used to reach into
    // Materials().
    ASSERT_LT(e.materialIndex, mesh.Model().Materials().size());
    const MGLTexture* diffuse = mesh.Model().Materials()[e.materialIndex].Diffuse();
    ASSERT_NE(diffuse, nullptr);
    EXPECT_TRUE(diffuse->IsValid());
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
    // Drawn because its own texture is valid.
    Draw(mesh, {{0.4f, 0.3f, 0}, {0, 0, 4}}, mFbo);
    // No SetMeshTextureRGBA call is made here, so the count of 1 rests on the embedded texture
    // alone.
    EXPECT_EQ(mesh.LastDrawnMeshes(), 1);
}

TEST_F(SkinnedMeshGLTest, SkinnedModelLoadsAndDrawsEveryShaderVariantWithoutErrors) {
    struct Case {
        bool lighting, lights, specular, reflect;
        std::map<int, int> lightEffects;
    };
    // Fields are lighting, lights, specular, reflect and the light effect flag by mesh index.
    // Lights are only set when the second is true, so the third case turns lighting on with no
    // light to work with. The cases check for logged errors and drawn meshes, not for pixel
    // colours.
    const Case cases[] = {
        {false, false, true, false, {}},
        {true, true, true, false, {}},
        {true, false, false, false, {}},          // lighting without lights
        {true, true, true, true, {{0, 0}}},       // reflection, mesh 0 without light effect
    };
    for (const Case& c : cases) {
        LogCapture log;
        MGLSkinnedMesh mesh;
        mesh.Initialize();
        mesh.SetSkinning(true);
        // The options are set before LoadModel, and a fresh mesh per case keeps one variant's
        // settings out of the next.
        mesh.SetLighting(c.lighting);
        mesh.SetSpecular(c.specular);
        if (c.lights) {
            DirectionalLight l;
            l.color[0] = l.color[1] = l.color[2] = l.color[3] = 1.0f;
            l.direction[2] = -1.0f;
            mesh.SetDirectLights({l});
            mesh.SetAmbientColor(0.3f, 0.3f, 0.3f);
        }
        if (c.reflect) mesh.SetReflectionFactors({{0, 0.5f}});
        mesh.SetLightEffectFlags(c.lightEffects);
        ASSERT_TRUE(mesh.LoadModel(Orvix::Test::AssimpModel("X/BCN_Epileptic.X"))) << log.Dump();
        EXPECT_GT(mesh.Model().BoneCount(), 0u);
        // Every slot gets a colour, so meshes with an index below the slot count don't depend on
        // textures named in the model file.
        for (int i = 0; i < MGLSkinnedMesh::kMeshTextureSlots; ++i) mesh.SetMeshTextureRGBA(i, kRed);
        mesh.SetAnimate(true);
        // Half the duration lies inside the clip, so the bones are sampled in mid-motion and not
        // at the pose of time 0.
        mesh.UpdateAnimation(mesh.GetAnimationDuration() * 0.5f);
        EXPECT_EQ(mesh.Animation().BoneMatrices().size(), mesh.Model().BoneCount());
        Draw(mesh, {{3.14159f, 0, 0}, {0, 0, 30}}, mFbo);
        EXPECT_GT(mesh.LastDrawnMeshes(), 0);
        EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
    }
}

// Bones of a model file counted by assimp directly: the distinct bone names of its meshes.
uint32_t CountBones(const std::string& path) {
    // Reads the file with no post-processing and without MGLModel, which makes the count an
    // independent reference. A failed read gives a null scene and a result of 0, which the
    // caller's check for more than one bone catches.
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    // A bone that influences several meshes is listed in each of them; the set counts its name
    // once.
    std::set<std::string> names;
    for (unsigned m = 0; scene && m < scene->mNumMeshes; ++m)
        for (unsigned b = 0; b < scene->mMeshes[m]->mNumBones; ++b)
            names.insert(scene->mMeshes[m]->mBones[b]->mName.C_Str());
    return static_cast<uint32_t>(names.size());
}

// The declared size of the program's bone array, as GL reports it.
GLint BoneArraySize(GLuint program) {
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[128];
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), sizeof(name), nullptr, &size, &type, name);
        // rfind with position 0 tests for a prefix. GL reports an array uniform under a name
        // ending in "[0]", so comparing the whole name would miss it.
        if (std::string(name).rfind("u_bonesMatrixs", 0) == 0) return size;
    }
    // Reached when the linked program has no active bone array, for example a program without
    // skinning; the comparison with the bone count then fails.
    return 0;
}

// The skinning program of a model is built with a bone array of the model's bone count,
// and skinning still places every vertex: the test badge (two bones; the "top" bone
// rises 20 units and back over 1 s, the middle row follows it by half) covers the
// rectangle of its stretched corners, projected on the CPU.
TEST_F(SkinnedMeshGLTest, BoneArrayIsSizedByTheModelsBoneCount) {
    const std::string badge = std::string(OV_SOURCE_ROOT) + "/tests/data/materials/model3d_chain/res/badge.gltf";
    struct Case {
        std::string path;
        float timeMs;
        float stretch;  // how far the badge's top edge has risen (badge only)
    };
    // The first three cases sample the badge at rest, halfway up and at its peak, where the top
    // has risen 0, 10 and 20 units. The last case has a different bone count and so needs a
    // program with another array size.
    const Case cases[] = {
        {badge, 0.0f, 0.0f},
        {badge, 250.0f, 10.0f},
        {badge, 500.0f, 20.0f},
        {Orvix::Test::AssimpModel("X/BCN_Epileptic.X"), 0.0f, 0.0f},
    };
    // The resting badge spans y from -180 to -80, so its middle at -130 moves to about -10 with
    // the offset of 120, near the picture's centre. At depth 500 its 100 units cover about 128 *
    // 100 / 500 = 25.6 px.
    const Pose pose{{0.2f, -0.3f, 0.1f}, {0, 120, 500}};
    for (const Case& c : cases) {
        const std::string name = c.path.substr(c.path.rfind('/') + 1) + "_" + std::to_string(int(c.timeMs));
        const uint32_t bones = CountBones(c.path);
        // Stops on a file that could not be read, where CountBones returns 0, before the model is
        // compared with a meaningless number.
        ASSERT_GT(bones, 1u) << name;
        LogCapture log;
        MGLSkinnedMesh mesh;
        mesh.Initialize();
        mesh.SetSkinning(true);
        ASSERT_TRUE(mesh.LoadModel(c.path)) << log.Dump();
        EXPECT_EQ(mesh.Model().BoneCount(), bones) << name;
        for (int i = 0; i < MGLSkinnedMesh::kMeshTextureSlots; ++i) mesh.SetMeshTextureRGBA(i, kRed);
        mesh.SetAnimate(true);
        mesh.UpdateAnimation(c.timeMs);
        Draw(mesh, pose, mFbo);
        EXPECT_GT(mesh.LastDrawnMeshes(), 0) << name;
        EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();

        // The program the draw built: the pool already holds it under the model's count.
        MeshShaderOptions o;
        // These options must describe the variant the draw used. With any difference in the
        // defines, the lookup below would ask for another program and say nothing about the one
        // that was drawn with.
        o.skinning = true;
        o.lightEffect = true;
        o.boneCount = bones;
        const std::string defines = MGLSkinnedMesh::GetDefines(o);
        EXPECT_NE(defines.find(";MAX_BONES " + std::to_string(bones)), std::string::npos) << defines;
        // Taken before the lookup, because a request for a program the pool lacks makes it grow.
        // An unchanged size shows that the draw had already built this one.
        const size_t built = mPool.Size();
        CGLProgram* program = mPool.GetProgram(47, defines);
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(mPool.Size(), built) << "drawn with another program than " << defines;
        EXPECT_EQ(BoneArraySize(program->Program()), GLint(bones)) << name;

        if (c.path == badge) {
            std::vector<glm::vec2> corners;
            // Image y points down, so a risen top edge has a smaller y: at 250 ms it is at -180 -
            // 10 = -190, while the bottom edge stays at -80.
            for (float x : {-50.0f, 50.0f})
                for (float y : {-180.0f - c.stretch, -80.0f}) corners.push_back(Project(pose, {x, y, 0.0f}));
            // The corners were collected column by column, not around the outline. Hull puts them
            // in the order Inside needs.
            EXPECT_EQ(CheckFootprint(ReadTarget(), Hull(corners), kRed, name.c_str()), 0) << name;
        }
        std::vector<uint8_t> frame(size_t(W) * H * 4);
        for (size_t i = 0; i < frame.size(); i += 4) std::copy(kFrame, kFrame + 4, frame.begin() + long(i));
        UpdateTexture(mTarget, frame.data(), W, H);
    }
}

// Each path gets its own mesh and log, so the error that names it must come from this load. The
// checks cover both loaders and a draw after the failed load, which must leave the target as it
// was.
TEST_F(SkinnedMeshGLTest, InvalidFilesFailWithTheFileNamed) {
    // An OFF file that declares more faces than it holds: without validation the importer
    // aborts in its triangulation step.
    const std::string shortOff = Orvix::Test::ScratchDir() + "/short.off";
    // The header promises 3 vertices and 4 faces, but only one face line follows.
    std::ofstream(shortOff) << "OFF\n3 4 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
    const std::string paths[] = {Orvix::Test::AssimpModel("invalid/empty.obj"), Orvix::Test::AssimpModel("invalid/malformed.obj"),
                                 Orvix::Test::AssimpModel("invalid/empty.x"), Orvix::Test::AssimpModel("invalid/empty.3ds"),
                                 Orvix::Test::AssimpModel("invalid/readme.txt"), Orvix::Test::AssimpModel("no/such/model.obj"),
                                 shortOff};
    for (const std::string& path : paths) {
        const std::string& name = path;
        LogCapture log;
        MGLSkinnedMesh mesh;
        mesh.Initialize();
        EXPECT_FALSE(mesh.LoadModel(path)) << name;
        EXPECT_FALSE(mesh.Loaded());
        EXPECT_TRUE(log.HasError({path})) << log.Dump();
        // Rendering without a model draws nothing and leaves the target.
        Draw(mesh, {{0, 0, 0}, {0, 0, 300}}, mFbo);
        EXPECT_TRUE(Is(ReadTarget(), W / 2, H / 2, kFrame)) << name;
        // Comes after the log check above, so nothing this second loader logs can satisfy that
        // check.
        EXPECT_FALSE(mesh.LoadBasicMesh(path)) << name;
    }
}

TEST_F(SkinnedMeshGLTest, IncompleteMultisampleTargetSkipsTheModelPass) {
    const float cube[1][4] = {{0, 0, 0, 30}};
    const std::string path = Orvix::Test::WriteCubes("cube_msaa.obj", cube, 1);
    MGLSkinnedMesh mesh;
    mesh.Initialize();
    mesh.SetMsaa(true);
    ASSERT_TRUE(mesh.LoadModel(path));
    mesh.SetMeshTextureRGBA(0, kRed);
    // The capture starts after loading, so the errors looked for below come from the draw.
    LogCapture log;
    Draw(mesh, {{0, 0, 0}, {0, 0, 300}}, 0);  // no frame buffer holds the target
    EXPECT_TRUE(log.HasError({"failed to make complete framebuffer object"})) << log.Dump();
    // Two messages are expected: one about the frame buffer that could not be completed and one
    // saying that the model was left out because of it.
    EXPECT_TRUE(log.HasError({"not drawn"})) << log.Dump();
    EXPECT_EQ(mesh.LastDrawnMeshes(), 0);
    EXPECT_TRUE(Is(ReadTarget(), W / 2, H / 2, kFrame));
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    // The view frame buffer must be bound again on the failure path too; otherwise later GL calls
    // would go to the incomplete one.
    EXPECT_EQ(GLuint(bound), GLPlatform::ViewFramebuffer());
}

TEST_F(SkinnedMeshGLTest, MultisampleTargetPaths) {
    // Old-context path: a plain frame buffer around the target with a depth buffer.
    MSAAFramebuffer old;
    old.SetSize(W, H);
    old.SetTarget(mFbo, mTarget);
    // No version has been set on this object, so 20 is its default and selects the path without
    // multisampling.
    EXPECT_EQ(old.GLVersion(), 20);
    ASSERT_TRUE(old.Create());
    EXPECT_NE(old.OwnFrameBuffer(), 0u);
    EXPECT_EQ(old.MultisampleFrameBuffer(), 0u);
    EXPECT_TRUE(old.Resolve());
    // Multisample path: the target's picture is copied in and resolved back unchanged.
    MSAAFramebuffer ms;
    ms.SetGLVersion(GetGLVersion());
    ms.SetSize(W, H);
    ms.SetTarget(mFbo, mTarget);
    ASSERT_TRUE(ms.Create());
    EXPECT_NE(ms.MultisampleFrameBuffer(), 0u);
    EXPECT_TRUE(ms.Resolve());
    // Nothing is drawn between Create and Resolve, so the resolved picture has to equal the one
    // copied in. Two opposite corners are sampled; if the copy in were left out, they would lose
    // the frame colour.
    const std::vector<uint8_t> px = ReadTarget();
    EXPECT_TRUE(Is(px, 0, 0, kFrame));
    EXPECT_TRUE(Is(px, W - 1, H - 1, kFrame));
    // Reset forgets the target as well as the buffers. Release, used in the storage test below,
    // keeps size and target, so Create works again straight after it.
    ms.Reset();
    EXPECT_EQ(ms.TargetFrameBuffer(), 0u);
    EXPECT_EQ(ms.TargetTexture(), 0u);
    EXPECT_EQ(ms.MultisampleFrameBuffer(), 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}


// Frame after frame the render buffers keep their names and their storage: the depth
// buffer of the single-sampled path, and the multisample colour and depth buffers, are
// given storage once; every frame still draws the cube. A new size makes them again.
TEST_F(SkinnedMeshGLTest, RenderBufferStorageIsMadeOncePerSize) {
    const float cube[1][4] = {{0, 0, 0, 30}};
    const std::string path = Orvix::Test::WriteCubes("cube_frames.obj", cube, 1);
    const Pose pose{{0.3f, -0.4f, 0.2f}, {10, -5, 300}};
    const glm::vec2 centre = Project(pose, {0, 0, 0});
    for (bool msaa : {false, true}) {
        SCOPED_TRACE(msaa ? "multisample" : "single sample");
        MGLSkinnedMesh mesh;
        mesh.Initialize();
        mesh.SetMsaa(msaa);
        ASSERT_TRUE(mesh.LoadModel(path));
        mesh.SetMeshTextureRGBA(0, kRed);
        // Made after loading and once per mode, so the counts checked below belong to the four
        // draws of this mode.
        Orvix::Test::RenderbufferStorageSpy spy;
        GLuint names[3] = {0, 0, 0};
        for (int frame = 0; frame < 4; ++frame) {
            Draw(mesh, pose, mFbo);
            EXPECT_TRUE(Is(ReadTarget(), int(centre.x), int(centre.y), kRed)) << "frame " << frame;
            const GLuint now[3] = {mesh.DepthBuffer(), mesh.Multisample().MultisampleColour(),
                                   mesh.Multisample().MultisampleDepth()};
            // The first frame sets the names that the later frames must repeat. A buffer the
            // current path doesn't use has to keep its value as well.
            if (frame == 0) std::copy(now, now + 3, names);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(now[i], names[i]) << "frame " << frame << " buffer " << i;
        }
        // Single-sampled drawing needs one plain depth buffer. Multisampled drawing needs a colour
        // and a depth buffer, both multisampled, and no plain one. Storage made anew per frame
        // would give 4 or 8 calls.
        EXPECT_EQ(spy.Plain(), msaa ? 0 : 1);
        EXPECT_EQ(spy.Multisample(), msaa ? 2 : 0);
        const GLuint depth = msaa ? names[2] : names[0];
        ASSERT_NE(depth, 0u);
        GLint w = 0, h = 0;
        Orvix::Test::RenderbufferSize(depth, &w, &h);
        EXPECT_EQ(w, W);
        EXPECT_EQ(h, H);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    // The multisample target on its own, both paths: a second size makes the storage again.
    for (int version : {20, GetGLVersion()}) {
        SCOPED_TRACE(testing::Message() << "GL version " << version);
        MSAAFramebuffer target;
        target.SetGLVersion(version);
        target.SetTarget(mFbo, mTarget);
        Orvix::Test::RenderbufferStorageSpy spy;
        // Below version 30 there is only the plain depth buffer; from 30 on there are multisample
        // colour and depth buffers.
        const int perSize = version < 30 ? 1 : 2;
        // calls is the running total since the spy was made, not the calls of one step. With two
        // buffers per size the steps expect 2, 2, 4 and 4: a repeated size adds nothing, a new one
        // adds a full set.
        struct Step {
            int width, height, calls;
        } steps[] = {{W, H, perSize}, {W, H, perSize}, {W / 2, H / 2, 2 * perSize}, {W / 2, H / 2, 2 * perSize}};
        for (const Step& step : steps) {
            target.SetSize(step.width, step.height);
            ASSERT_TRUE(target.Create());
            EXPECT_TRUE(target.Resolve());
            EXPECT_EQ(spy.Plain() + spy.Multisample(), step.calls) << step.width;
            GLint w = 0, h = 0;
            Orvix::Test::RenderbufferSize(version < 30 ? target.DepthBuffer() : target.MultisampleDepth(), &w, &h);
            EXPECT_EQ(w, step.width);
            EXPECT_EQ(h, step.height);
        }
        // After a release the buffers are new and get storage again.
        target.Release();
        ASSERT_TRUE(target.Create());
        EXPECT_TRUE(target.Resolve());
        // Two sizes and the set made after the release add up to three sets: 3 calls below version
        // 30, 6 from there on. Size and target are not set again, so this also shows that they
        // outlive Release.
        EXPECT_EQ(spy.Plain() + spy.Multisample(), 3 * perSize);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

// Both cubes cover the picture's centre, so that one pixel tells whether mesh 0 left its depth
// behind for mesh 1 to be tested against.
TEST_F(SkinnedMeshGLTest, DepthIndexDecidesWhichMeshesWriteDepth) {
    // Mesh 0 near and small, mesh 1 far and large, drawn in that order. With depth index
    // 0 the near cube writes no depth, so the far one is drawn over it.
    const float cubes[2][4] = {{0, 0, -50, 15}, {0, 0, 50, 40}};
    const std::string path = Orvix::Test::WriteCubes("depth_index.obj", cubes, 2);
    struct Case {
        int depthIndex;
        const uint8_t* centre;
    };
    // Going from 1 to 2 changes nothing at the centre: mesh 1 is drawn last, so no later mesh is
    // tested against any depth it writes.
    const Case cases[] = {{0, kGreen}, {1, kRed}, {2, kRed}};
    for (const Case& c : cases) {
        MGLSkinnedMesh mesh;
        mesh.Initialize();
        mesh.SetDepthIndex(c.depthIndex);
        ASSERT_TRUE(mesh.LoadModel(path));
        mesh.SetMeshTextureRGBA(0, kRed);
        mesh.SetMeshTextureRGBA(1, kGreen);
        Draw(mesh, {{0, 0, 0}, {0, 0, 300}}, mFbo);
        EXPECT_TRUE(Is(ReadTarget(), W / 2, H / 2, c.centre)) << c.depthIndex;
    }
}

TEST_F(SkinnedMeshGLTest, HeadOccluderHidesTheModelBehindItWithTheFramesOwnPixels) {
    const float model[1][4] = {{0, 0, 50, 40}};
    const float occluder[1][4] = {{0, 0, -50, 15}};
    const std::string modelPath = Orvix::Test::WriteCubes("occluded.obj", model, 1);
    const std::string occluderPath = Orvix::Test::WriteCubes("occluder.obj", occluder, 1);
    LogCapture log;
    MGLSkinnedMesh mesh;
    mesh.Initialize();
    ASSERT_TRUE(mesh.LoadBasicMesh(occluderPath));
    EXPECT_TRUE(mesh.BasicLoaded());
    ASSERT_TRUE(mesh.LoadModel(modelPath));
    // Index 0 refers to the model's first mesh. The occluder gets no colour of its own; where it
    // is in front, the frame's pixels are expected.
    mesh.SetMeshTextureRGBA(0, kGreen);
    const Pose pose{{0, 0, 0}, {0, 0, 300}};
    Draw(mesh, pose, mFbo);
    const std::vector<uint8_t> px = ReadTarget();
    const std::vector<glm::vec2> inner = CubeHull(pose, occluder[0]);
    const std::vector<glm::vec2> outer = CubeHull(pose, model[0]);
    int bad = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const glm::vec2 p{x + 0.5f, y + 0.5f};
            // The inner region must equal the frame although a green cube lies behind it, so the
            // occluder has to be in the depth buffer before the model is drawn. Pixels outside the
            // model's outline are not judged here.
            if (Inside(inner, p) > 1.0f) bad += !Is(px, x, y, kFrame);  // the frame shows through
            else if (Inside(inner, p) < -1.0f && Inside(outer, p) > 1.0f) bad += !Is(px, x, y, kGreen);
        }
    if (bad) SaveImage("occluder", px, W, H);
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(log.ErrorCount(), 0) << log.Dump();
    // No occluder path: a notice, no error.
    LogCapture none;
    EXPECT_TRUE(mesh.LoadBasicMesh(""));
    EXPECT_EQ(none.Count(LogLevel::Notice, {"No use basic mesh"}), 1);
}

TEST_F(SkinnedMeshGLTest, BlendFactorsMixTheModelIntoTheFrame) {
    const float cube[1][4] = {{0, 0, 0, 30}};
    const std::string path = Orvix::Test::WriteCubes("blend.obj", cube, 1);
    // Alpha 128 makes the model's share 128 / 255 = 0.502 when the source alpha is the blend
    // factor.
    const uint8_t halfRed[4] = {255, 0, 0, 128};
    struct Case {
        std::array<int, 4> factors;  // alpha src, alpha dst, colour src, colour dst
        float alpha;                 // expected share of the model colour
    };
    // Four zeros mean that blending is off. Taken as GL_ZERO factors they would give black, not
    // the full model colour. In the third and fourth cases only the colour pair is non-zero, and
    // that is enough to switch blending on.
    const Case cases[] = {
        {{0, 0, 0, 0}, 1.0f},                                  // blending off
        {{1, 771, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}, 128 / 255.0f},  // separate alpha factors
        {{0, 0, GL_ONE, GL_ZERO}, 1.0f},
        {{0, 0, GL_ZERO, GL_ONE}, 0.0f},
    };
    for (const Case& c : cases) {
        MGLSkinnedMesh mesh;
        mesh.Initialize();
        mesh.SetBlendFactors(c.factors[0], c.factors[1], c.factors[2], c.factors[3]);
        ASSERT_TRUE(mesh.LoadModel(path));
        mesh.SetMeshTextureRGBA(0, halfRed);
        std::vector<uint8_t> frame(size_t(W) * H * 4);
        for (size_t i = 0; i < frame.size(); i += 4) std::copy(kFrame, kFrame + 4, frame.begin() + long(i));
        // The expected value includes the frame's share, so each case needs the target back at
        // kFrame before it draws.
        UpdateTexture(mTarget, frame.data(), W, H);
        Draw(mesh, {{0, 0, 0}, {0, 0, 300}}, mFbo);
        const std::vector<uint8_t> px = ReadTarget();
        const uint8_t* p = &px[(size_t(H / 2) * W + W / 2) * 4];
        // For the second case red is 255 * 0.502 + 40 * 0.498 = 147.9 and green 50 * 0.498 = 24.9;
        // in the fourth the frame's 40 and 50 remain. The tolerance of 1.5 allows for rounding to
        // 8 bits.
        EXPECT_NEAR(p[0], 255 * c.alpha + kFrame[0] * (1 - c.alpha), 1.5) << c.factors[2];
        EXPECT_NEAR(p[1], kFrame[1] * (1 - c.alpha), 1.5) << c.factors[2];
    }
}

}  // namespace
}  // namespace Orvix
