// The 3D paint part in a suit: strokes sent the way the live view sends them (through the
// suit's paint part as a PaintStrokeTarget, frame points with y from the bottom) paint a
// square that sits on a synthetic head; the read-back frame is checked pixel by pixel
// against a CPU ray test in the solved head pose; the eraser removes paint; a part
// without a model refuses strokes and leaves the frame alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "../PartsTestUtil.h"
#include "engine/DoubleBufferTarget.h"
#include "engine/FaceRecordAdapter.h"
#include "engine/MakeupSuit.h"
#include "engine/MaterialConfig.h"
#include "face/Face.h"
#include "face/FaceModel3D.h"
#include "engine/PaintStrokeTarget.h"
#include "parts/scene3d/Makeup3DPaintPart.h"
#include "platform/GLContext.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "scene3d/Scene3DTestUtil.h"
#include "support/GLTest.h"
#include "../PartsGLTestUtil.h"
#include "support/LogCapture.h"

namespace Orvix::Test {
namespace {

constexpr int kW = 320;
constexpr int kH = 240;
constexpr float kHalf = 100.0f;  // the painted square spans -100..100 in x and y, z = 0




glm::mat3 Rotation(const glm::vec3& rv) {
    const float angle = glm::length(rv);
    if (angle <= 0.0f) return glm::mat3(1.0f);
    return glm::mat3(glm::rotate(glm::mat4(1.0f), angle, rv / angle));
}

glm::vec2 Pinhole(const glm::vec3& c) {
    const float f = float(std::max(kW, kH));
    return {kW / 2.0f + f * c.x / c.z, kH / 2.0f + f * c.y / c.z};
}

// A face record whose landmarks are the reference head model seen in the given pose
// (both landmark sets the pose solver uses).
struct PosedFace {
    Face face;
    FaceRecordAdapter adapter{&face};
    PosedFace(const glm::vec3& rv, const glm::vec3& t) {
        std::vector<float> lm(154, 0.0f);
        auto put = [&](int k) {
            const glm::vec3 p(FaceModel3D[k][0], FaceModel3D[k][1], FaceModel3D[k][2]);
            const glm::vec2 q = Pinhole(Rotation(rv) * p + t);
            lm[size_t(2 * k)] = q.x;
            lm[size_t(2 * k + 1)] = q.y;
        };
        for (int k : PoseLandmarks19) put(k);
        for (int k : PoseLandmarks16) put(k);
        face.SetIndex(0);
        face.SetImageSize(kW, kH);
        face.AdvanceLandmarks(lm.data(), nuvik::OvRectF(100, 60, 120, 120));
        face.EstimatePose();
    }
};

std::string WriteSquare() {
    const std::string path = ScratchDir() + "/paint_part_square.obj";
    std::ofstream f(path);
    f << "v -100 -100 0\nv 100 -100 0\nv 100 100 0\nv -100 100 0\n"
         "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
         "f 1/1 2/2 3/3\nf 1/1 3/3 4/4\n";
    return path;
}

// What a pixel of the frame should show: the square point seen at the pixel centre, in the
// solved pose, against the brush rays through the frame points (y from the bottom).
class PaintOracle {
public:
    PaintOracle(const Face& face, float radius) : mRadius(radius) {
        float t[3], r[3];
        face.GetPose(t, r, 1);  // the paint part follows the 16-landmark pose
        mR = Rotation({r[0], r[1], r[2]});
        mT = {t[0], t[1], t[2]};
    }
    static glm::dvec3 Ray(double col, double row) {
        const double f = std::max(kW, kH);
        return glm::normalize(glm::dvec3((col - kW / 2.0) / f, (row - kH / 2.0) / f, 1.0));
    }
    static glm::dvec3 RayThroughFramePoint(double x, double yUp) { return Ray(x, kH - yUp); }
    // -1: leave unchecked (near an edge); 0: no paint; 1: paint.
    int Expect(int col, int row, const std::vector<glm::dvec3>& rays) const {
        const glm::dvec3 d = Ray(col + 0.5, row + 0.5);
        const glm::dvec3 n = glm::dmat3(mR) * glm::dvec3(0, 0, 1), t(mT);
        const double s = glm::dot(n, t) / glm::dot(n, d);
        const glm::dvec3 x = s * d;
        const glm::dvec3 local = glm::transpose(glm::dmat3(mR)) * (x - t);
        const double edge = std::max(std::fabs(local.x), std::fabs(local.y));
        if (std::fabs(edge - kHalf) < 3.0) return -1;
        if (edge > kHalf) return 0;
        double best = 1e9;
        for (const glm::dvec3& ray : rays) best = std::min(best, glm::length(glm::cross(x, ray)));
        if (std::fabs(best - mRadius) < 1.0) return -1;
        return best < mRadius ? 1 : 0;
    }

private:
    float mRadius;
    glm::mat3 mR;
    glm::vec3 mT;
};

// Counts pixels that disagree with the oracle; the painted ones must be magenta, the
// others the frame.
int CheckFrame(const Pixels& out, const Pixels& frame, const PaintOracle& oracle,
               const std::vector<glm::dvec3>& rays, int* painted) {
    int bad = 0;
    *painted = 0;
    for (int row = 0; row < kH; ++row)
        for (int col = 0; col < kW; ++col) {
            const size_t i = (size_t(row) * kW + col) * 4;
            const bool magenta = out[i] == 255 && out[i + 1] == 0 && out[i + 2] == 255;
            const bool unchanged = std::equal(&out[i], &out[i] + 4, &frame[i]);
            const int e = oracle.Expect(col, row, rays);
            if (e == 1) {
                ++*painted;
                if (!magenta) ++bad;
            } else if (e == 0 && !unchanged) {
                ++bad;
            }
        }
    return bad;
}

class Makeup3DPaintPartGLTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        CGLProgramPool::SetProgramPool(&mPool);
    }
    void TearDown() override {
        CGLProgramPool::SetProgramPool(nullptr);
        mPool.Clear();
        GLTest::TearDown();
    }
    CGLProgramPool mPool;
};

TEST_F(Makeup3DPaintPartGLTest, StrokesFromTheViewPaintTheHeadModelAndTheEraserRemovesIt) {
    PosedFace posed({0.1f, -0.15f, 0.05f}, {10, -5, 600});
    PartDict dict({{"BasicPath", WriteSquare()}});
    Makeup3DPaintPart part;
    ASSERT_TRUE(part.ReadConfig(dict.Dict()));
    LogCapture log;
    part.Prepare();
    ASSERT_TRUE(part.Mesh() && part.Mesh()->Ready()) << log.Dump();
    part.SetPaintRadius(20.0f);
    SuitScene scene(kW, kH);
    scene.Suit().SetParts({&part}, SuitFlags{});
    ASSERT_TRUE(scene.Suit().HasPaintPart());
    auto* view = dynamic_cast<PaintStrokeTarget*>(scene.Suit().PaintPart());
    ASSERT_NE(view, nullptr);

    // Nothing painted yet: the model leaves the frame as it is.
    EXPECT_EQ(scene.Render({&posed.adapter}, 40.0f), scene.Frame());

    // Press at A, move 60 to the right: A, then three points to the midpoint (curve mode,
    // spacing 10), painted in the next frame.
    view->PaintPress(140, 130);
    view->PaintMove(200, 130);
    view->PaintRelease(200, 130);
    EXPECT_EQ(part.Mesh()->Interpolator()->Count(), 4);
    const Pixels painted = scene.Render({&posed.adapter}, 40.0f);
    EXPECT_EQ(part.Mesh()->Interpolator()->Count(), 0);
    std::vector<glm::dvec3> rays;
    for (double x : {140.0, 150.0, 160.0, 170.0}) rays.push_back(PaintOracle::RayThroughFramePoint(x, 130));
    PaintOracle oracle(posed.face, 20.0f);
    int count = 0;
    EXPECT_EQ(CheckFrame(painted, scene.Frame(), oracle, rays, &count), 0);
    EXPECT_GT(count, 500);
    // The paint stays on the next frame.
    EXPECT_EQ(scene.Render({&posed.adapter}, 40.0f), painted);

    // The eraser switch on, a press at A: that disc is cleared, the rest stays.
    view->SetEraseMode(1);
    EXPECT_EQ(part.Mesh()->EraseMode(), 1);
    view->PaintPress(140, 130);
    view->PaintRelease(140, 130);
    const Pixels erased = scene.Render({&posed.adapter}, 40.0f);
    int wrong = 0, kept = 0;
    for (int row = 0; row < kH; ++row)
        for (int col = 0; col < kW; ++col) {
            const int atA = oracle.Expect(col, row, {rays[0]});
            const int any = oracle.Expect(col, row, rays);
            const size_t i = (size_t(row) * kW + col) * 4;
            const bool magenta = erased[i] == 255 && erased[i + 1] == 0 && erased[i + 2] == 255;
            const bool unchanged = std::equal(&erased[i], &erased[i] + 4, &scene.Frame()[i]);
            if (atA == 1 && !unchanged) ++wrong;
            if (atA == 0 && any == 1) {
                ++kept;
                if (!magenta) ++wrong;
            }
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(kept, 200);

    // Painting again with the eraser off restores the disc.
    view->SetEraseMode(0);
    view->PaintPress(140, 130);
    view->PaintRelease(140, 130);
    EXPECT_EQ(scene.Render({&posed.adapter}, 40.0f), painted);
    EXPECT_FALSE(log.HasError({"not ready"})) << log.Dump();
    scene.Suit().Clear();
}

TEST_F(Makeup3DPaintPartGLTest, CloneAndPrepareStartWithoutPaint) {
    PosedFace posed({0.0f, 0.1f, 0.0f}, {0, 0, 700});
    PartDict dict({{"BasicPath", WriteSquare()}});
    Makeup3DPaintPart part;
    part.ReadConfig(dict.Dict());
    part.Prepare();
    ASSERT_TRUE(part.BeginStroke(160, 120));
    SuitScene scene(kW, kH);
    scene.Suit().SetParts({&part}, SuitFlags{});
    EXPECT_NE(scene.Render({&posed.adapter}, 40.0f), scene.Frame());
    std::unique_ptr<MakeupPart> copy = part.Clone();
    auto* clone = dynamic_cast<Makeup3DPaintPart*>(copy.get());
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone->Mesh(), nullptr);
    EXPECT_NE(clone->Mesh(), part.Mesh());
    scene.Suit().SetParts({clone}, SuitFlags{});
    EXPECT_EQ(scene.Render({&posed.adapter}, 40.0f), scene.Frame()) << "the copy has its own clean paint";
    part.Prepare();
    scene.Suit().SetParts({&part}, SuitFlags{});
    EXPECT_EQ(scene.Render({&posed.adapter}, 40.0f), scene.Frame()) << "Prepare discards the paint";
    scene.Suit().Clear();
}

TEST_F(Makeup3DPaintPartGLTest, PartWithoutModelRefusesStrokesAndDrawsNothing) {
    PosedFace posed({0.0f, 0.0f, 0.0f}, {0, 0, 600});
    PartDict dict(PartKeys{{"Layer", "3"}});
    Makeup3DPaintPart part;
    part.ReadConfig(dict.Dict());
    LogCapture log;
    part.Prepare();
    EXPECT_TRUE(log.HasError({"PaintMeshRender is not Ready!"})) << log.Dump();
    EXPECT_FALSE(part.BeginStroke(160, 120));
    EXPECT_FALSE(part.MoveStroke(200, 120));
    EXPECT_EQ(part.Mesh()->Interpolator()->Count(), 0) << "nothing piles up for a mesh that never draws";
    SuitScene scene(kW, kH);
    scene.Suit().SetParts({&part}, SuitFlags{});
    EXPECT_EQ(scene.Render({&posed.adapter}, 40.0f), scene.Frame());
    EXPECT_TRUE(log.HasError({"MGLPaintingMesh are not ready !"}));
    scene.Suit().Clear();
}

}  // namespace
}  // namespace Orvix::Test
