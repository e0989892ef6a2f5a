// 3D model figures on the offscreen context (llvmpipe), with the Debian test models:
//  - the skeletal animation of the skinned model (BCN_Epileptic.X) per frame (CPU only);
//  - one model frame of the skinned renderer at 1280x720: animation, then Render into a
//    target texture, single-sampled and through the 4x multisample target;
//  - loading the skinned model (import, GPU buffers, materials).
// Every GL frame ends with glFinish, so it is really drawn.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/type_ptr.hpp>

#include "parts/scene3d/HeadPoseCamera.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "scene3d/MGLSkinnedMesh.h"

namespace {

using namespace Orvix;

// An absolute path, so the benchmarks that load it do not depend on the working directory.
const std::string kSkinned = "/usr/share/assimp/models/X/BCN_Epileptic.X";

void BM_SkeletalAnimation(benchmark::State& state) {
    MGLSkinnedMesh mesh;
    mesh.Initialize();
    mesh.SetSkinning(true);
    if (!mesh.LoadModel(kSkinned)) {
        state.SkipWithError("the skinned test model is missing (assimp-testmodels)");
        return;
    }
    mesh.SetAnimate(true);
    const float duration = mesh.GetAnimationDuration();
    float t = 0.0f;
    for (auto _ : state) {
        mesh.UpdateAnimation(t);
        // The time moves on after use and wraps before the next frame, so UpdateAnimation is not
        // given a time past the duration. With a duration of 100 the frames get 0, 40, 80 and then
        // 0 again, as 120 is over the end.
        t += 40.0f;
        if (t > duration) t = 0.0f;
        benchmark::DoNotOptimize(mesh.Animation().BoneMatrices().data());
    }
    state.counters["bones"] = double(mesh.Model().BoneCount());
}
BENCHMARK(BM_SkeletalAnimation)->Unit(benchmark::kMicrosecond);

void BM_SkinnedFrame(benchmark::State& state) {
    // The two rows differ only in this switch, so the gap between their times is the cost of
    // multisampling.
    const bool msaa = state.range(0) != 0;
    const int w = 1280, h = 720;
    std::vector<uint8_t> pixels(size_t(w) * h * 4, 90);
    const GLuint frame = CreateTextureEx(pixels.data(), w, h, GL_RGBA, false, false);
    const GLuint target = CreateTextureEx(pixels.data(), w, h, GL_RGBA, false, false);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    {
        // The inner block destroys the mesh before the framebuffer and textures it was given are
        // deleted below. A failed load takes the other branch instead of returning, so that
        // clean-up runs on both paths.
        MGLSkinnedMesh mesh;
        mesh.Initialize();
        mesh.SetSkinning(true);
        mesh.SetMsaa(msaa);
        if (!mesh.LoadModel(kSkinned)) {
            state.SkipWithError("the skinned test model is missing (assimp-testmodels)");
        } else {
            const uint8_t grey[4] = {200, 200, 200, 255};
            for (int i = 0; i < MGLSkinnedMesh::kMeshTextureSlots; ++i) mesh.SetMeshTextureRGBA(i, grey);
            mesh.SetAnimate(true);
            const float r[3] = {3.14159f, 0.0f, 0.0f}, t[3] = {0.0f, 0.0f, 30.0f};
            // Computed once, outside the timed loop: the pose stays fixed (a half turn in the
            // first rotation component, 30 along the third axis) and only the animation time
            // changes from frame to frame.
            const HeadPoseMatrices m = ComputeHeadPoseMatrices(r, t, w, h);
            float time = 0.0f;
            for (auto _ : state) {
                mesh.UpdateAnimation(time);
                time += 40.0f;
                // Source, framebuffer and target are set again for each frame, so these calls
                // count in the frame time together with the animation and the draw.
                mesh.BindSource(frame, w, h, 0);
                mesh.SetTargetFrameBuffer(fbo);
                mesh.SetTargetTexture(target);
                mesh.Render(glm::value_ptr(m.mvp), glm::value_ptr(m.modelView), glm::value_ptr(m.normal));
                glFinish();
            }
        }
    }
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &frame);
    glDeleteTextures(1, &target);
}
BENCHMARK(BM_SkinnedFrame)->Arg(0)->Arg(1)->ArgName("msaa")->Unit(benchmark::kMillisecond);

void BM_LoadSkinnedModel(benchmark::State& state) {
    for (auto _ : state) {
        // Made inside the loop so that each iteration loads into an empty mesh; the time therefore
        // also holds Initialize and the release of the mesh at the end of the iteration.
        MGLSkinnedMesh mesh;
        mesh.Initialize();
        benchmark::DoNotOptimize(mesh.LoadModel(kSkinned));
    }
}
BENCHMARK(BM_LoadSkinnedModel)->Unit(benchmark::kMillisecond);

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
    // Installed after the context exists and before the benchmarks run, since they create their
    // meshes while the pool is in place. The pool has to stay alive until the last of them has
    // returned.
    CGLProgramPool::SetProgramPool(pool.get());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Clears the shared pointer first, so it does not refer to a destroyed pool; then the pool is
    // released while the context still exists, and the context last.
    CGLProgramPool::SetProgramPool(nullptr);
    pool.reset();
    context.reset();
    return 0;
}
