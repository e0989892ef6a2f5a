// Render core figures on the offscreen context (llvmpipe):
//  - a full-frame pass through SVFilterBase against a bare full-screen draw with the
//    same shader, at 1280x720 and 1920x1080 (target ratio <= 1.1);
//  - loading a 1920x1080 PNG and JPEG into RGBA against OpenCV's bare decode of the
//    same file (target ratio <= 1.2);
//  - one whole frame copied by a draw that samples the source linearly, by nearest
//    texel, and by a texel copy (glCopyImageSubData), which is how whole-frame copies
//    are made.
// Every GL frame ends with glFinish, so it is really drawn. Ours and the bare variant
// are timed alternately inside one loop (same machine load); the reported time is ours
// and the "ratio" counter of each row is ours / bare.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "nuvik/Matrix4.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/GLProgram.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "render/ImageLoader.h"
#include "render/SVFilterBase.h"
#include "support/GLBench.h"

namespace {

using namespace Orvix;

constexpr int kWarmUpFrames = 20;

struct Frame {
    GLuint source = 0;
    GLuint target = 0;
    GLuint framebuffer = 0;
};

Frame MakeFrame(int width, int height) {
    cv::Mat rgba(height, width, CV_8UC4);
    cv::randu(rgba, cv::Scalar::all(0), cv::Scalar::all(255));
    Frame frame;
    frame.source = Bench::FrameTexture(rgba.data, width, height);
    frame.target = CreateTexture(width, height);
    glGenFramebuffers(1, &frame.framebuffer);
    return frame;
}

void FreeFrame(Frame& frame) {
    glDeleteTextures(1, &frame.source);
    glDeleteTextures(1, &frame.target);
    glDeleteFramebuffers(1, &frame.framebuffer);
}

// The bare draw: the copy program of the pool with plain GL calls, no checks, no
// flush, no frame-buffer unbinding.
class BareDraw {
public:
    BareDraw(const Frame& frame, int w, int h) : mFrame(frame), mWidth(w), mHeight(h) {
        mProgram = CGLProgramPool::GetProgramPool()->GetProgram(0);
        const float fw = float(w), fh = float(h);
        const float positions[] = {0, fh, fw, fh, 0, 0, fw, 0};
        const float texcoords[] = {0, 1, 1, 1, 0, 0, 1, 0};
        std::copy(positions, positions + 8, mPositions);
        std::copy(texcoords, texcoords + 8, mTexcoords);
        mTextureLocation = mProgram->UniformLocation("texture");
        mMatrixLocation = mProgram->UniformLocation("mvpMatrix");
        mPosition = static_cast<GLuint>(mProgram->AttribLocation("position"));
        mTexcoord = static_cast<GLuint>(mProgram->AttribLocation("texcoord"));
    }
    void Draw() {
        glBindFramebuffer(GL_FRAMEBUFFER, mFrame.framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mFrame.target, 0);
        glViewport(0, 0, mWidth, mHeight);
        glUseProgram(mProgram->Program());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, mFrame.source);
        glUniform1i(mTextureLocation, 0);
        const nuvik::Matrix4 projection =
            nuvik::setOrthoFrustum(0, float(mWidth), 0, float(mHeight), -1, 1);
        glUniformMatrix4fv(mMatrixLocation, 1, GL_FALSE, projection.getTranspose());
        glEnableVertexAttribArray(mPosition);
        glEnableVertexAttribArray(mTexcoord);
        glVertexAttribPointer(mPosition, 2, GL_FLOAT, GL_FALSE, 0, mPositions);
        glVertexAttribPointer(mTexcoord, 2, GL_FLOAT, GL_FALSE, 0, mTexcoords);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(mPosition);
        glDisableVertexAttribArray(mTexcoord);
    }

private:
    Frame mFrame;
    int mWidth, mHeight;
    CGLProgram* mProgram = nullptr;
    GLint mTextureLocation = -1, mMatrixLocation = -1;
    GLuint mPosition = 0, mTexcoord = 0;
    float mPositions[8];
    float mTexcoords[8];
};

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Counters: bare_ms, pass_ms, ratio = pass / bare.
void BM_FullFramePass(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Frame frame = MakeFrame(w, h);
    SVFilterBase pass;
    pass.Initialize();
    pass.BindSource(frame.source, w, h, 0);
    BareDraw bare(frame, w, h);
    for (int i = 0; i < kWarmUpFrames; ++i) {
        pass.FilterToFBO();
        bare.Draw();
    }
    glFinish();
    double bareSeconds = 0, passSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        bare.Draw();
        glFinish();
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(pass.FilterToFBO());
        glFinish();
        const auto t2 = std::chrono::steady_clock::now();
        bareSeconds += Seconds(t0, t1);
        passSeconds += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t1, t2));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["bare_ms"] = bareSeconds / n * 1e3;
    state.counters["pass_ms"] = passSeconds / n * 1e3;
    state.counters["ratio"] = bareSeconds > 0 ? passSeconds / bareSeconds : 0;
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    pass.Release();
    FreeFrame(frame);
}


// Counters: linear_ms, nearest_ms (the bare draw with the source sampled linearly and by
// nearest texel; at one texel a pixel both give the same picture), ratio = nearest / linear.
void BM_SourceFiltering(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Frame frame = MakeFrame(w, h);
    BareDraw bare(frame, w, h);
    const auto filter = [&](GLint f) {
        glBindTexture(GL_TEXTURE_2D, frame.source);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    };
    for (int i = 0; i < kWarmUpFrames; ++i) bare.Draw();
    glFinish();
    double linearSeconds = 0, nearestSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        filter(GL_LINEAR);
        const auto t0 = std::chrono::steady_clock::now();
        bare.Draw();
        glFinish();
        const auto t1 = std::chrono::steady_clock::now();
        filter(GL_NEAREST);
        bare.Draw();
        glFinish();
        const auto t2 = std::chrono::steady_clock::now();
        glCopyImageSubData(frame.source, GL_TEXTURE_2D, 0, 0, 0, 0, frame.target, GL_TEXTURE_2D, 0, 0, 0, 0, w, h, 1);
        glFinish();
        const auto t3 = std::chrono::steady_clock::now();
        copySeconds += Seconds(t2, t3);
        linearSeconds += Seconds(t0, t1);
        nearestSeconds += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t1, t2));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["linear_ms"] = linearSeconds / n * 1e3;
    state.counters["nearest_ms"] = nearestSeconds / n * 1e3;
    state.counters["copy_ms"] = copySeconds / n * 1e3;
    state.counters["ratio"] = linearSeconds > 0 ? nearestSeconds / linearSeconds : 0;
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    FreeFrame(frame);
}

std::string gPngPath, gJpegPath;

// Counters: opencv_ms (cv::imread, unchanged channels), ours_ms (LoadImagePixels to
// RGBA), ratio = ours / opencv.
void BM_LoadImage(benchmark::State& state, const std::string* path) {
    double bareSeconds = 0, oursSeconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        cv::Mat image = cv::imread(*path, cv::IMREAD_UNCHANGED);
        benchmark::DoNotOptimize(image.data);
        const auto t1 = std::chrono::steady_clock::now();
        int w = 0, h = 0;
        auto pixels = LoadImagePixels(*path, &w, &h);
        benchmark::DoNotOptimize(pixels.get());
        const auto t2 = std::chrono::steady_clock::now();
        if (image.empty() || !pixels) {
            state.SkipWithError("decode failed");
            break;
        }
        bareSeconds += Seconds(t0, t1);
        oursSeconds += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t1, t2));
    }
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["opencv_ms"] = bareSeconds / n * 1e3;
    state.counters["ours_ms"] = oursSeconds / n * 1e3;
    state.counters["ratio"] = bareSeconds > 0 ? oursSeconds / bareSeconds : 0;
}

BENCHMARK(BM_FullFramePass)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
BENCHMARK(BM_SourceFiltering)
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
BENCHMARK_CAPTURE(BM_LoadImage, png_1920x1080, &gPngPath)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
BENCHMARK_CAPTURE(BM_LoadImage, jpeg_1920x1080, &gJpegPath)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

void WriteTestImages(const std::string& folder) {
    // A photo-like 1920x1080 picture: smooth gradients with fine noise.
    cv::Mat bgr(1080, 1920, CV_8UC3);
    for (int y = 0; y < bgr.rows; ++y) {
        for (int x = 0; x < bgr.cols; ++x) {
            bgr.at<cv::Vec3b>(y, x) = cv::Vec3b(static_cast<uchar>(x * 255 / 1919),
                                                static_cast<uchar>(y * 255 / 1079),
                                                static_cast<uchar>((x + y) % 256));
        }
    }
    cv::Mat noise(bgr.size(), bgr.type());
    cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(6));
    bgr += noise;
    gPngPath = folder + "/frame.png";
    gJpegPath = folder + "/frame.jpg";
    cv::imwrite(gPngPath, bgr);
    cv::imwrite(gJpegPath, bgr, {cv::IMWRITE_JPEG_QUALITY, 95});
}

}  // namespace

int main(int argc, char** argv) {
    Orvix::Bench::GLBenchEnvironment gl;
    if (!gl.Ready() || !gl.CheckCopyProgram()) return 1;
    char folderTemplate[] = "/tmp/ov_render_bench_XXXXXX";
    const char* folder = ::mkdtemp(folderTemplate);
    if (!folder) return 1;
    WriteTestImages(folder);

    const int result = Orvix::Bench::RunBenchmarks(argc, argv);
    std::filesystem::remove_all(folder);
    return result;
}
