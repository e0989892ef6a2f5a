// The fitted 3D face: the built-in model loads whole and damaged data is refused; the fit
// of a scripted face lays the model's eye corners, nose tip and mouth corners on the
// landmarks; a still face gives a still fit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ScriptedFitFace.h"
#include "nuvik/MorphableModel.h"

namespace Orvix::Test {
namespace {

constexpr int kWidth = 1280, kHeight = 720;

// Where the fit puts model vertex i on the frame (pixels).
void Project(const nuvik::Fit3DFaceModelVideo& fit, int i, float* x, float* y) {
    const float* m = fit.GetMatrix();
    const float* v = fit.GetVertices() + 3 * i;
    *x = m[0] * v[0] + m[1] * v[1] + m[2] * v[2] + m[3];
    *y = m[4] * v[0] + m[5] * v[1] + m[6] * v[2] + m[7];
}

TEST(FaceModelTest, BuiltInModelIsWhole) {
    nuvik::Fit3DFaceModelVideo fit;
    ASSERT_TRUE(fit.LoadModel("Bins/")) << fit.LastError();
    const nuvik::MorphableModel& model = fit.GetModel();
    EXPECT_EQ(model.GetVertexCount(), 468);
    EXPECT_EQ(model.GetTriangleCount(), 898);
    EXPECT_EQ(model.GetContourCount(), 106);
    // The nose tip is the vertex nearest the viewer.
    const float* shape = model.GetShape();
    int nearest = 0;
    for (int i = 1; i < 468; ++i)
        if (shape[3 * i + 2] < shape[3 * nearest + 2]) nearest = i;
    EXPECT_EQ(nearest, 4);
}

const nuvik::FaceModelData* gDamaged = nullptr;
const nuvik::FaceModelData* DamagedStore(const char*) { return gDamaged; }

TEST(FaceModelTest, MissingOrDamagedModelIsRefused) {
    const nuvik::FaceModelData& good = nuvik::CanonicalFaceModelData();
    std::vector<float> vertices(good.vertices, good.vertices + 5 * good.vertexCount);
    vertices[5 * 10 + 2] += 0.5f;  // a moved vertex
    std::vector<uint16_t> triangles(good.triangles, good.triangles + 3 * good.triangleCount);
    triangles[7] = 468;  // a vertex that does not exist
    const nuvik::FaceModelData moved{good.vertexCount, vertices.data(), good.triangleCount, good.triangles,
                                     106, good.contour, good.contourWeights, good.landmarks, good.checksum};
    const nuvik::FaceModelData badIndex{good.vertexCount, good.vertices, good.triangleCount,
                                        triangles.data(), 106, good.contour, good.contourWeights, good.landmarks,
                                        good.checksum};
    const nuvik::FaceModelData shortModel{good.vertexCount, good.vertices, 0, good.triangles,
                                          106, good.contour, good.contourWeights, good.landmarks, good.checksum};
    const struct {
        const char* name;
        const nuvik::FaceModelData* data;
        const char* reason;
    } cases[] = {{"missing", nullptr, "missing"},
                 {"moved vertex", &moved, "checksum"},
                 {"bad index", &badIndex, "checksum"},
                 {"no triangles", &shortModel, "counts"}};
    const nuvik::FaceModelSource previous = nuvik::SetFaceModelSource(&DamagedStore);
    for (const auto& c : cases) {
        gDamaged = c.data;
        nuvik::Fit3DFaceModelVideo fit;
        EXPECT_FALSE(fit.LoadModel("Bins/")) << c.name;
        EXPECT_NE(fit.LastError().find(c.reason), std::string::npos) << c.name << ": " << fit.LastError();
        EXPECT_FALSE(fit.RunFirstFrame(std::vector<float>(212, 100.0f).data(), kWidth, kHeight, 100, 100));
        nuvik::Fit3DFaceModel still("Bins/");
        EXPECT_FALSE(still.IsLoaded()) << c.name;
    }
    nuvik::SetFaceModelSource(previous);
}

TEST(FaceFitTest, ProjectedFeaturesLandOnTheLandmarks) {
    // Model vertex and the tracked landmark it corresponds to: eye corners, nose tip,
    // mouth corners.
    const int pairs[7][2] = {{33, 4}, {133, 6}, {362, 15}, {263, 13}, {1, 21}, {61, 22}, {291, 24}};
    for (const float yaw : {0.0f, 30.0f, -30.0f}) {
        const ScriptedFitFace face(kWidth, 300.0f, yaw, 620.0f, 380.0f);
        nuvik::Fit3DFaceModelVideo fit;
        ASSERT_TRUE(fit.LoadModel("Bins/"));
        ASSERT_TRUE(fit.RunFirstFrame(face.contour.data(), kWidth, kHeight, int(face.rect[2]),
                                      int(face.rect[3])));
        const float limit = 0.03f * face.InterOcular();
        for (const auto& p : pairs) {
            float x = 0, y = 0;
            Project(fit, p[0], &x, &y);
            EXPECT_LE(std::hypot(x - face.Lx(p[1]), y - face.Ly(p[1])), limit)
                << "yaw " << yaw << ", vertex " << p[0] << " at (" << x << ", " << y << "), landmark "
                << p[1] << " at (" << face.Lx(p[1]) << ", " << face.Ly(p[1]) << ")";
            // The frame coordinates are the same place over the frame size.
            EXPECT_NEAR(fit.GetFrameCoordinates()[2 * p[0]] * kWidth, x, 0.01f);
            EXPECT_NEAR(fit.GetFrameCoordinates()[2 * p[0] + 1] * kHeight, y, 0.01f);
        }
        // The whole mesh follows the face closely.
        double sum = 0;
        for (int i = 0; i < 468; ++i)
            sum += std::hypot(fit.GetFrameCoordinates()[2 * i] * kWidth - face.mesh[2 * i],
                              fit.GetFrameCoordinates()[2 * i + 1] * kHeight - face.mesh[2 * i + 1]);
        EXPECT_LE(sum / 468, 0.02 * face.InterOcular()) << "yaw " << yaw;
        // Depth: the nose tip is in front of the eye corners, all inside -1..1.
        const float* m = fit.GetMatrix();
        const auto depth = [&](int i) {
            const float* v = fit.GetVertices() + 3 * i;
            return m[8] * v[0] + m[9] * v[1] + m[10] * v[2] + m[11];
        };
        for (int i = 0; i < 468; ++i) ASSERT_LT(std::fabs(depth(i)), 1.0f);
        // Nearer points have the lower depth in the orthographic projection's terms
        // (z_ndc = -depth).
        EXPECT_GT(depth(1), depth(33));
    }
}

TEST(FaceFitTest, StillFaceGivesAStillFit) {
    const ScriptedFitFace face(kWidth, 260.0f, 12.0f, 640.0f, 360.0f);
    nuvik::Fit3DFaceModelVideo fit;
    ASSERT_TRUE(fit.LoadModel("Bins/"));
    ASSERT_FALSE(fit.RunOtherFrame(face.contour.data(), 100, 100));  // no frame size yet
    ASSERT_TRUE(fit.RunFirstFrame(face.contour.data(), kWidth, kHeight, 200, 260));
    const std::vector<float> first(fit.GetFrameCoordinates(), fit.GetFrameCoordinates() + 2 * 468);
    // The same contour, and the contour with a jitter of a quarter pixel: the fit moves
    // no more than a few times the jitter anywhere.
    const float jitter = 0.25f;
    for (int frame = 0; frame < 6; ++frame) {
        std::vector<float> contour = face.contour;
        if (frame % 2)
            for (size_t k = 0; k < contour.size(); ++k) contour[k] += (k * 7 + frame) % 3 == 0 ? jitter : -jitter;
        ASSERT_TRUE(fit.RunOtherFrame(contour.data(), 200, 260));
        float worst = 0;
        for (int i = 0; i < 468; ++i)
            worst = std::max(worst, std::hypot((fit.GetFrameCoordinates()[2 * i] - first[2 * i]) * kWidth,
                                               (fit.GetFrameCoordinates()[2 * i + 1] - first[2 * i + 1]) * kHeight));
        EXPECT_LE(worst, frame % 2 ? 4.0f * jitter : 0.01f) << "frame " << frame;
    }
}

TEST(FaceFitTest, StillPictureFitterKeepsOneFitPerFace) {
    nuvik::Fit3DFaceModel still("Bins/");
    ASSERT_TRUE(still.IsLoaded());
    const ScriptedFitFace left(800, 150.0f, 0.0f, 200.0f, 200.0f);
    const ScriptedFitFace right(800, 150.0f, 0.0f, 600.0f, 200.0f);
    // The still-image detector's 106 landmarks of the same faces.
    std::vector<float> l106(212), r106(212);
    MapMeshToLandmarks(left.mesh.data(), MeshToLandmarks106, 106, l106.data());
    MapMeshToLandmarks(right.mesh.data(), MeshToLandmarks106, 106, r106.data());
    ASSERT_TRUE(still.Run(800, 400, l106.data(), 150, 225, 0));
    ASSERT_TRUE(still.Run(800, 400, r106.data(), 150, 225, 1));
    EXPECT_FALSE(still.Run(800, 400, r106.data(), 150, 225, 5));
    EXPECT_EQ(still.GetIndexCount(), 898 * 3);
    // Nose tip of each face through its matrix (clip space) back to pixels.
    for (int f = 0; f < 2; ++f) {
        const float* m = still.GetMvpMat(f);
        const float* v = still.Get3DVertex(f) + 3;
        const float cx = m[0] * v[0] + m[1] * v[1] + m[2] * v[2] + m[3];
        const float* lm = f == 0 ? l106.data() : r106.data();
        EXPECT_NEAR((cx + 1.0f) * 0.5f * 800.0f, lm[2 * 74], 1.0f) << "face " << f;
    }
}

}  // namespace
}  // namespace Orvix::Test
