// Part-kind figures on the offscreen context (llvmpipe): one suit frame of a sample
// material over a 1280x720 and a 1920x1080 frame against a bare copy pass of the same
// frame, timed alternately in one loop (same machine load); the suit swaps whole-frame
// results into its front texture as the live view's does:
//  - the face sticker (a static part on face region 0 of a synthetic face; target: at most
//    2x the copy pass);
//  - the whole-frame samples: the colour filter (soft light over the whole render
//    rectangle), the look filter (a 4x4 lookup map) and the common filter (its own
//    shader): each about one full-frame pass, so 1080p costs about 2.25x 720p.
// A suit frame is MakeupSuit::Render (input taken as the front texture, the face fed to
// the dense face, the part updated, placed and drawn, its region laid onto the front)
// followed by glFinish. Counters: copy_ms, suit_ms, ratio = suit / copy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "config/OVPathHelper.h"
#include "engine/DoubleBufferTarget.h"
#include "engine/FaceRecordAdapter.h"
#include "engine/GlobalStateService.h"
#include "engine/MakeupSuit.h"
#include "engine/MaterialConfig.h"
#include "face/Face.h"
#include "face/FaceReferenceData.h"
#include "nuvik/Matrix4.h"
#include "parts/PartKinds.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/GLProgram.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "support/GLBench.h"

namespace {

using namespace Orvix;

constexpr int kWarmUpFrames = 20;

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// The bare copy: the pool's copy program drawn over the whole target with plain GL calls.
class CopyPass {
public:
    CopyPass(GLuint source, int w, int h) : mSource(source), mWidth(w), mHeight(h) {
        mTarget = CreateTexture(w, h);
        glGenFramebuffers(1, &mFramebuffer);
        mProgram = CGLProgramPool::GetProgramPool()->GetProgram(0);
        mTextureLocation = mProgram->UniformLocation("texture");
        mMatrixLocation = mProgram->UniformLocation("mvpMatrix");
        mPosition = static_cast<GLuint>(mProgram->AttribLocation("position"));
        mTexcoord = static_cast<GLuint>(mProgram->AttribLocation("texcoord"));
    }
    ~CopyPass() {
        glDeleteTextures(1, &mTarget);
        glDeleteFramebuffers(1, &mFramebuffer);
    }
    void Draw() {
        const float fw = float(mWidth), fh = float(mHeight);
        const float positions[] = {0, 0, fw, 0, 0, fh, fw, fh};
        const float texcoords[] = {0, 0, 1, 0, 0, 1, 1, 1};
        glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mTarget, 0);
        glViewport(0, 0, mWidth, mHeight);
        glUseProgram(mProgram->Program());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, mSource);
        glUniform1i(mTextureLocation, 0);
        const nuvik::Matrix4 projection = nuvik::setOrthoFrustum(0, fw, 0, fh, -1, 1);
        glUniformMatrix4fv(mMatrixLocation, 1, GL_FALSE, projection.getTranspose());
        glEnableVertexAttribArray(mPosition);
        glEnableVertexAttribArray(mTexcoord);
        glVertexAttribPointer(mPosition, 2, GL_FLOAT, GL_FALSE, 0, positions);
        glVertexAttribPointer(mTexcoord, 2, GL_FLOAT, GL_FALSE, 0, texcoords);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(mPosition);
        glDisableVertexAttribArray(mTexcoord);
    }

private:
    GLuint mSource, mTarget = 0, mFramebuffer = 0;
    int mWidth, mHeight;
    CGLProgram* mProgram = nullptr;
    GLint mTextureLocation = -1, mMatrixLocation = -1;
    GLuint mPosition = 0, mTexcoord = 0;
};

// The reference face at 0.45 scale, centred on the frame.
struct BenchFace {
    Face record;
    FaceRecordAdapter adapter;
    BenchFace(int kWidth, int kHeight) {
        const float scale = 0.45f * static_cast<float>(kHeight) / 720.0f;
        const float tx = kWidth / 2.0f - 500.0f * scale, ty = kHeight / 2.0f - 750.0f * scale;
        std::vector<float> lm(2 * kLandmarkCount77);
        for (int k = 0; k < kLandmarkCount77; ++k) {
            lm[2 * k] = RefLandmarks77[k][0] * kReferenceFrameWidth * scale + tx;
            lm[2 * k + 1] = RefLandmarks77[k][1] * kReferenceFrameHeight * scale + ty;
        }
        record.SetIndex(0);
        record.SetTrackerId(1);
        record.SetImageSize(kWidth, kHeight);
        record.AdvanceLandmarks(lm.data(), nuvik::OvRectF(tx, ty, 1000.0f * scale, 1500.0f * scale));
        adapter.SetRecord(&record);
    }
};

GLuint MakeFrameTexture(int kWidth, int kHeight) {
    std::vector<uint8_t> rgba(static_cast<size_t>(kWidth * kHeight * 4));
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &rgba[static_cast<size_t>((y * kWidth + x) * 4)];
            p[0] = static_cast<uint8_t>(x * 255 / (kWidth - 1));
            p[1] = static_cast<uint8_t>(y * 255 / (kHeight - 1));
            p[2] = static_cast<uint8_t>((x * 7 + y * 13) % 256);
            p[3] = 255;
        }
    return CreateTextureEx(rgba.data(), kWidth, kHeight, GL_RGBA, false, false);
}

void BM_SampleMaterial(benchmark::State& state, const char* material) {
    const int kWidth = static_cast<int>(state.range(0));
    const int kHeight = static_cast<int>(state.range(1));
    const std::string plist = std::string(OV_SOURCE_ROOT) + "/samples/materials/" + material + "/material.plist";
    SuitFlags flags;
    PartList parts = ReadSuitConfig(OVPathHelper(plist), &flags);
    if (parts.empty()) {
        state.SkipWithError("the material did not load");
        return;
    }
    std::vector<MakeupPart*> pointers;
    for (auto& p : parts) {
        p->Prepare();
        pointers.push_back(p.get());
    }
    GLuint input = MakeFrameTexture(kWidth, kHeight);
    auto global = GlobalStateService::getInstance();
    global->Reset();
    global->frameRect = RectF{0, 0, float(kWidth), float(kHeight)};
    MakeupSuit suit;
    suit.SetRenderTarget(std::make_unique<DoubleBufferTarget>());
    suit.SetInputTexture(input);
    suit.SetSize(kWidth, kHeight);
    suit.SetBorrowInput(true);
    suit.SetSwapWholeFrame(true);  // as the live view
    suit.SetParts(pointers, flags);
    BenchFace face(kWidth, kHeight);
    SuitFace* faces[] = {&face.adapter};
    CopyPass copy(input, kWidth, kHeight);
    for (int i = 0; i < kWarmUpFrames; ++i) {
        suit.Render(1, faces, 1.0f, 40.0f);
        copy.Draw();
    }
    glFinish();
    double copySeconds = 0, suitSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        copy.Draw();
        glFinish();
        const auto t1 = std::chrono::steady_clock::now();
        suit.Render(1, faces, 1.0f, 40.0f);
        glFinish();
        const auto t2 = std::chrono::steady_clock::now();
        copySeconds += Seconds(t0, t1);
        suitSeconds += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t1, t2));
    }
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["copy_ms"] = copySeconds / n * 1e3;
    state.counters["suit_ms"] = suitSeconds / n * 1e3;
    state.counters["ratio"] = copySeconds > 0 ? suitSeconds / copySeconds : 0;
    suit.Clear();
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    glDeleteTextures(1, &input);
}

BENCHMARK_CAPTURE(BM_SampleMaterial, face_sticker, "face_sticker")
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
BENCHMARK_CAPTURE(BM_SampleMaterial, colour_filter, "colour_filter")
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

BENCHMARK_CAPTURE(BM_SampleMaterial, look_filter, "look_filter")
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
BENCHMARK_CAPTURE(BM_SampleMaterial, common_filter, "common_filter")
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
    Orvix::Bench::GLBenchEnvironment gl;
    if (!gl.Ready() || !gl.CheckCopyProgram()) return 1;
    RegisterAllPartKinds();
    return Orvix::Bench::RunBenchmarks(argc, argv);
}
