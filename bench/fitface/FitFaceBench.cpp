// The fitted face per face at 1280 x 720: the fit alone, the fit plus the fitted-face pass,
// and one full-frame pass (the copy pass) of the same run to compare with. Run on two
// cores: taskset -c 0,1 env LP_NUM_THREADS=2 fitface_bench
#include <GL/glew.h>

#include <vector>

#include "face/ScriptedFitFace.h"
#include "filters/SVFilter3DFitFaceRealtime.h"
#include "nuvik/MorphableModel.h"
#include "render/GLUtils.h"
#include "support/GLBench.h"

namespace {

// Compares the cost of fitting a face model with the cost of drawing it. A Scene holds the GL
// objects, the scripted face and the fitted model, and its constructor does the first fit outside
// the timed loops. The loops then pass slightly shifted contours to RunOtherFrame, and the
// combined benchmark hands the fit's results to the render pass.
constexpr int kWidth = 1280, kHeight = 720;

// Needs a current GL context for its whole life. Declare it before any filter that uses its
// textures: locals are destroyed in reverse order, so the filter goes first.
struct Scene {
    Scene() : face(kWidth, 300.0f, 20.0f, 640.0f, 360.0f) {
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4, 128);
        frame = Orvix::CreateTextureEx(pixels.data(), kWidth, kHeight, GL_RGBA, false, false);
        target = Orvix::CreateTextureEx(pixels.data(), kWidth, kHeight, GL_RGBA, false, false);
        std::vector<uint8_t> paint(512 * 512 * 4, 200);
        material = Orvix::CreateTextureEx(paint.data(), 512, 512, GL_RGBA, false, false);
        glGenFramebuffers(1, &framebuffer);
        fit.LoadModel("Bins/");
        // The model has to be loaded by now; this first fit precedes every RunOtherFrame call.
        fit.RunFirstFrame(face.contour.data(), kWidth, kHeight, 300, 400);
    }
    ~Scene() {
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &frame);
        glDeleteTextures(1, &target);
        glDeleteTextures(1, &material);
    }
    // The contour moved by a sub-pixel step, as a tracked face moves.
    const float* Contour(int step) {
        // Starts again from the scripted contour, so shifts never add up: step 7 gives 7 % 5 = 2
        // and moves each value by 0.2. The returned pointer refers to this buffer, which the next
        // call overwrites.
        moved = face.contour;
        for (float& v : moved) v += 0.1f * float(step % 5);
        return moved.data();
    }
    Orvix::Test::ScriptedFitFace face;
    nuvik::Fit3DFaceModelVideo fit;
    std::vector<float> moved;
    GLuint frame = 0, target = 0, material = 0, framebuffer = 0;
};

void BM_FullFramePass(benchmark::State& state) {
    Scene scene;
    Orvix::SVFilterBase pass;
    pass.Initialize();
    pass.BindSource(scene.frame, kWidth, kHeight, 0);
    pass.SetTargetFrameBuffer(scene.framebuffer);
    pass.SetTargetTexture(scene.target);
    for (auto _ : state) {
        benchmark::DoNotOptimize(pass.FilterToFBO());
        glFinish();
    }
}
BENCHMARK(BM_FullFramePass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Fit(benchmark::State& state) {
    Scene scene;
    int step = 0;
    // The contour's copy and shift are timed here and in BM_FitAndPass alike.
    for (auto _ : state) benchmark::DoNotOptimize(scene.fit.RunOtherFrame(scene.Contour(step++), 300, 400));
}
BENCHMARK(BM_Fit)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FitAndPass(benchmark::State& state) {
    Scene scene;
    Orvix::SVFilter3DFitFaceRealtime pass;
    pass.Initialize();
    pass.BindSource(scene.frame, kWidth, kHeight, 0);
    pass.BindSource(scene.material, kWidth, kHeight, 1);
    pass.SetTargetFrameBuffer(scene.framebuffer);
    pass.SetTargetTexture(scene.target);
    const nuvik::MorphableModel& model = scene.fit.GetModel();
    int step = 0;
    for (auto _ : state) {
        // The fit comes first, since the matrix, vertices and frame coordinates below are read
        // from it for this step.
        scene.fit.RunOtherFrame(scene.Contour(step++), 300, 400);
        benchmark::DoNotOptimize(pass.FilterToFBOFit(
            scene.fit.GetMatrix(), scene.fit.GetVertices(), scene.fit.GetFrameCoordinates(),
            model.GetTextureCoordinates(), model.GetTriangleIndex(), model.GetIndexCount()));
        glFinish();
    }
}
BENCHMARK(BM_FitAndPass)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    Orvix::Bench::GLBenchEnvironment gl;
    if (!gl.Ready() || !gl.CheckCopyProgram()) return 1;
    return Orvix::Bench::RunBenchmarks(argc, argv);
}
