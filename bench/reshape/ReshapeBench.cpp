// Face-lift figures on the offscreen context (llvmpipe), 1280x720 frame: the whole
// per-frame reshape (mesh build, warp pass, copy-back pass) of one and of five faces for
// the contour slim mesh (1104), the jaw lift mesh (1313), the mouth-region MLS mesh
// (1305), the contour pull (2199) and the eye bulge (2198), and the mesh build alone on
// the CPU. Every GL frame ends with glFinish.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "face/FaceReferenceData.h"
#include "face/InterFacePoint.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "reshape/CGLFaceLiftPreview.h"
#include "reshape/ContourScaleMesh.h"

namespace {

using namespace Orvix;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr float kFaceScale = 0.25f;  // five 250-pixel-wide faces side by side

// Fills slots 0 to count - 1 with the same reference face, each 255 pixels to the right of the one
// before. The left offsets are 5, 260, 515, 770 and 1025, so the fifth 250-pixel face ends near
// 1275, inside the 1280 frame; a sixth would start at its right edge.
void AddFaces(CInterFacePoint& faces, int count) {
    for (int f = 0; f < count; ++f) {
        std::vector<float> landmarks(2 * kLandmarkCount77);
        for (int k = 0; k < kLandmarkCount77; ++k) {
            landmarks[2 * k] = RefLandmarks77[k][0] * kReferenceFrameWidth * kFaceScale + 5.0f + f * 255.0f;
            landmarks[2 * k + 1] = RefLandmarks77[k][1] * kReferenceFrameHeight * kFaceScale + 10.0f;
        }
        faces.UpdateFace(landmarks.data(), f, kWidth, kHeight, kModel77, -1, -1, -1, -1);
    }
    faces.SetFaceCount(count);
}

void BM_FaceLift(benchmark::State& state) {
    const int type = static_cast<int>(state.range(0));
    const int faceCount = static_cast<int>(state.range(1));
    std::vector<float> params = {1.0f};
    if (type == 1313 || type == 2198) params = {1.0f, 1.0f};
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth) * kHeight * 4);
    // Spreads the byte index into a repeatable, noise-like picture by keeping bits 24 to 31 of the
    // product: i = 0 gives 0, i = 1 gives 158 and i = 2 gives 60. No random generator or image
    // file is needed.
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
    GLuint frame = CreateTextureEx(rgba.data(), kWidth, kHeight, GL_RGBA, false, false);
    GLuint scratch = CreateTextureEx(rgba.data(), kWidth, kHeight, GL_RGBA, false, false);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    CInterFacePoint faces;
    AddFaces(faces, faceCount);
    CGLFaceLiftPreview preview;
    if (!preview.Init()) {
        state.SkipWithError("mesh program not built");
        return;
    }
    // Three untimed frames and a glFinish keep first-use work and commands still queued out of the
    // first measured frame.
    for (int i = 0; i < 3; ++i)
        preview.Process(&faces, faceCount, kWidth, kHeight, fbo, frame, scratch, type, params, -1);
    glFinish();
    for (auto _ : state) {
        preview.Process(&faces, faceCount, kWidth, kHeight, fbo, frame, scratch, type, params, -1);
        // Waits until the frame is drawn; without it an iteration could end with the drawing still
        // pending and time little more than handing over the commands.
        glFinish();
    }
    // The total of faces is divided by the measured time when the row is reported: 5 faces over
    // 100 iterations in 2 seconds give 250 faces/s. This makes the one-face and five-face rows
    // comparable per face.
    state.counters["faces/s"] =
        benchmark::Counter(double(faceCount) * state.iterations(), benchmark::Counter::kIsRate);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &frame);
    glDeleteTextures(1, &scratch);
}
BENCHMARK(BM_FaceLift)
    ->ArgNames({"type", "faces"})
    ->Args({1104, 1})
    ->Args({1104, 5})
    ->Args({1313, 1})
    ->Args({1313, 5})
    ->Args({1305, 1})
    ->Args({1305, 5})
    ->Args({2199, 1})
    ->Args({2199, 5})
    ->Args({2198, 1})
    ->Args({2198, 5})
    ->Unit(benchmark::kMillisecond);

void BM_ContourSlimMeshBuild(benchmark::State& state) {
    CInterFacePoint faces;
    AddFaces(faces, 1);
    Reshape::MeshFaceInput face;
    // The cast reads the points as one run of floats, so their type has to stay packed floats.
    // faces is declared outside the loop and outlives each use of the pointer.
    face.points = reinterpret_cast<const float*>(faces.GetFacePoints(0));
    for (auto _ : state) {
        // A new mesh for each iteration means that no build starts from the storage or contents of
        // the last one; creating and destroying it is timed too.
        Reshape::FaceMesh mesh;
        benchmark::DoNotOptimize(BuildContourSlimMesh(&face, &mesh, {1.0f}));
    }
}
BENCHMARK(BM_ContourSlimMeshBuild)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    Log::SetQuiet(true);
    std::string error;
    auto context = OffscreenGLContext::Create(64, 64, &error);
    if (!context) {
        std::fprintf(stderr, "no offscreen GL context: %s\n", error.c_str());
        return 1;
    }
    auto pool = std::make_unique<CGLProgramPool>();
    CGLProgramPool::SetProgramPool(pool.get());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The pool goes before the context, because GL objects can only be deleted while their context
    // is current.
    pool.reset();
    context.reset();
    return 0;
}
