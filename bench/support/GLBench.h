#pragma once
// The set-up GL benchmarks share: engine log quiet, one offscreen context current on the
// main thread and a program pool installed, both released in reverse order at the end.
//
//   int main(int argc, char** argv) {
//       Orvix::Bench::GLBenchEnvironment gl;
//       if (!gl.Ready()) return 1;
//       return Orvix::Bench::RunBenchmarks(argc, argv);
//   }
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/GLProgram.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"

namespace Orvix::Bench {

class GLBenchEnvironment {
public:
    explicit GLBenchEnvironment(int width = 64, int height = 64) {
        Log::SetQuiet(true);
        std::string error;
        mContext = OffscreenGLContext::Create(width, height, &error);
        if (!mContext) {
            std::fprintf(stderr, "no offscreen GL context: %s\n", error.c_str());
            return;
        }
        mPool = std::make_unique<CGLProgramPool>();
        CGLProgramPool::SetProgramPool(mPool.get());
    }
    ~GLBenchEnvironment() {
        mPool.reset();
        mContext.reset();
    }
    GLBenchEnvironment(const GLBenchEnvironment&) = delete;
    GLBenchEnvironment& operator=(const GLBenchEnvironment&) = delete;

    bool Ready() const { return mContext != nullptr; }
    OffscreenGLContext* Context() const { return mContext.get(); }
    CGLProgramPool* Pool() const { return mPool.get(); }

    // Prints the renderer and builds the copy program (pool type 0); false, reported, when
    // it cannot be built (a wrong shader root).
    bool CheckCopyProgram() const {
        std::printf("GL: %s\n", mContext->Renderer().c_str());
        if (!mPool->GetProgram(0) || mPool->GetProgram(0)->Program() == 0) {
            std::fprintf(stderr, "the copy program could not be built (shader root %s)\n",
                         CGLProgramPool::ShaderRoot().c_str());
            return false;
        }
        return true;
    }

private:
    std::unique_ptr<OffscreenGLContext> mContext;
    std::unique_ptr<CGLProgramPool> mPool;
};

// A frame texture of RGBA pixels, stored BGRA as the live view stores its frame and render
// targets (so copies and passes between them take the driver's roads the live view takes).
inline GLuint FrameTexture(const uint8_t* rgba, int width, int height) {
    const GLuint texture = CreateTexture(width, height);
    UpdateSubTexture(texture, rgba, width, height);
    return texture;
}

// A soft disc (the person) as a grey RGBA mask texture: full inside 0.27 of the width from
// the centre, falling to nothing at 0.33.
inline GLuint DiscTexture(int width, int height) {
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 255);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double d = std::hypot(x - width / 2.0, y - height / 2.0) / (0.3 * width);
            const auto v = static_cast<uint8_t>(d < 0.9 ? 255 : d > 1.1 ? 0 : (1.1 - d) * 5 * 255);
            uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = p[1] = p[2] = v;
        }
    return CreateTextureEx(rgba.data(), width, height, GL_RGBA, false, false);
}

// Runs the registered benchmarks with the command line; returns 0.
inline int RunBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace Orvix::Bench
