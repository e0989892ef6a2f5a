// Per-frame cost of the 2D drawables at 1280 x 720 on the offscreen context: an image
// quad, a label with ten glyphs, the face warp of a face-anchored drawable onto one
// synthetic face; and the CPU side: a general Bezier curve and a face-point file read.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "drawables/BezierXn.h"
#include "drawables/FaceAnimatedDrawable.h"
#include "drawables/FacePointFile.h"
#include "drawables/GlyphAtlas.h"
#include "drawables/Label.h"
#include "face/Face.h"
#include "face/FaceReferenceData.h"
#include "face/InterFacePoint.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/DoubleBuffer.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "support/GLBench.h"

using namespace Orvix;

namespace {

// Draws with the real GL objects into an offscreen texture, and times curve evaluation and file
// reading on the CPU. main creates the GL environment first, then a temporary folder, and
// WriteInputs fills it with the picture and face-point file that the benchmarks find through
// gFolder. Set-up such as Prepare stays outside the timed loops. The GL loops end each pass with
// glFinish, so the time covers the finished drawing and not just the queued commands.
constexpr int kW = 1280;
constexpr int kH = 720;
std::string gFolder;

DrawablePlacement Centred(float w, float h) {
    DrawablePlacement p;
    p.anchor[0] = p.anchor[1] = 0.5f;
    p.position[0] = p.position[1] = 0.5f;
    p.size[0] = w;
    p.size[1] = h;
    return p;
}

// The texture's initialiser runs before the constructor body that attaches it. The framebuffer
// stays bound afterwards, so whatever a benchmark draws lands in it until the object goes out of
// scope. A GL context must be current for its whole life.
struct Target {
    GLuint texture = CreateTexture(kW, kH);
    GLuint framebuffer = 0;
    Target() {
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    }
    ~Target() {
        // Deleting a bound framebuffer makes GL fall back to framebuffer 0, so the view's own
        // framebuffer is bound first.
        glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteTextures(1, &texture);
    }
};

void BM_ImageQuad(benchmark::State& state) {
    Target target;
    Drawable2D drawable;
    drawable.SetImagePath(gFolder + "/picture.png");
    drawable.SetPlacement(Drawable2D::kLandscape, Centred(0.5f, 0.5f));
    drawable.Prepare();
    CGLProgram* program = CGLProgramPool::GetProgramPool()->GetProgram(2);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    for (auto _ : state) {
        drawable.SetViewport(kW, kH, 0, 0, kW, kH);
        drawable.Render(program);
        glFinish();
    }
    // The context is shared by the benchmarks, so blending is switched off again for those that
    // run later.
    glDisable(GL_BLEND);
}
BENCHMARK(BM_ImageQuad)->Unit(benchmark::kMicrosecond);

void BM_LabelTenGlyphs(benchmark::State& state) {
    Target target;
    GlyphAtlas glyphs;
    glyphs.SetPath(std::string(OV_SOURCE_ROOT) + "/resources/glyphs/ascii_24x32.png");
    glyphs.SetGrid(6, 16);
    // One cell's share of the texture, which must agree with the grid of 6 rows and 16 columns set
    // above.
    glyphs.SetCellTexSize(1.0f / 16, 1.0f / 6);
    // The 96 cells hold character codes 32 to 127 in order, so '0', code 48, is cell 16.
    for (int c = 32; c < 128; ++c) glyphs.SetCharCell(char(c), c - 32);
    glyphs.Load();
    Label label;
    // Ten glyphs of 24 pixels make the 240 pixels of width, and the text below has ten characters
    // counting the space.
    label.SetTextRegion({0, 0, 240, 32});
    label.SetText("SCORE 0123");
    label.SetTextShowMode(3);
    label.SetGlyphs(&glyphs);
    label.SetPlacement(Drawable2D::kLandscape, Centred(0.3f, 0.1f));
    label.Prepare();
    CGLProgram* program = CGLProgramPool::GetProgramPool()->GetProgram(2);
    for (auto _ : state) {
        label.SetViewport(kW, kH, 0, 0, kW, kH);
        label.Render(program);
        glFinish();
    }
}
BENCHMARK(BM_LabelTenGlyphs)->Unit(benchmark::kMicrosecond);

void BM_FaceWarp(benchmark::State& state) {
    // The reference face at 0.45 (675 pixels high), centred in the frame.
    const float scale = 0.45f, dx = (kW - kReferenceFrameWidth * scale) / 2, dy = 20.0f;
    std::vector<float> landmarks(2 * kLandmarkCount77);
    for (int i = 0; i < kLandmarkCount77; ++i) {
        // The table holds fractions of the reference frame. They become pixels, are scaled, then
        // shifted, with x at even and y at odd positions.
        landmarks[size_t(2 * i)] = RefLandmarks77[i][0] * kReferenceFrameWidth * scale + dx;
        landmarks[size_t(2 * i + 1)] = RefLandmarks77[i][1] * kReferenceFrameHeight * scale + dy;
    }
    CInterFacePoint dense;
    dense.UpdateFace(landmarks.data(), 0, kW, kH, kModel77, -1, -1, -1, -1);
    Face face;
    face.SetIndex(0);
    face.SetImageSize(kW, kH);
    face.SetDenseFace(&dense);
    FaceAnimatedDrawable drawable(kDrawableFaceImage);
    drawable.SetImagePath(gFolder + "/picture.png");
    drawable.SetFacePointPath(gFolder + "/face.bin");
    drawable.SetPlacement(Drawable2D::kLandscape, Centred(0.5f, 1.0f));
    drawable.Prepare();
    CGLProgram* program = CGLProgramPool::GetProgramPool()->GetProgram(2);
    const GLuint frame = CreateTexture(kW, kH);
    DoubleBuffer buffer;
    buffer.Init(frame, kW, kH);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    for (auto _ : state) {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // Attached anew on each pass, so the drawing follows the front texture even if the buffers
        // have been swapped since the last one.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, buffer.FrontTexture(), 0);
        drawable.SetViewport(kW, kH, 0, 0, kW, kH);
        drawable.Render(program);
        drawable.RenderToFBO(face, buffer, program);
        glFinish();
    }
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &frame);
}
BENCHMARK(BM_FaceWarp)->Unit(benchmark::kMicrosecond);

void BM_BezierXnEvaluate(benchmark::State& state) {
    std::vector<BezierPoint> points;
    // Spreads x evenly from 0 to 1: four points get x of 0, 1/3, 2/3 and 1 with y of 0, 1, 2 and
    // 0. The count must be at least 2, or the division is by zero.
    for (int i = 0; i < state.range(0); ++i) points.emplace_back(float(i) / float(state.range(0) - 1), float(i % 3));
    const BezierXn curve(points);
    float t = 0.0f, sum = 0.0f;
    for (auto _ : state) {
        sum += curve.Y(t);
        // Walks the curve in about a thousand steps and starts over, so the cost is averaged over
        // t and not taken at one spot.
        t = t >= 1.0f ? 0.0f : t + 0.001f;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_BezierXnEvaluate)->Arg(4)->Arg(16);

void BM_FacePointFileRead(benchmark::State& state) {
    FacePointArray points{};
    for (auto _ : state) benchmark::DoNotOptimize(FacePointFile::Read(gFolder + "/face.bin", &points));
}
BENCHMARK(BM_FacePointFileRead)->Unit(benchmark::kMicrosecond);

void WriteInputs() {
    // OpenCV orders the channels blue, green, red, alpha. An alpha of 200 out of 255 leaves the
    // picture partly transparent, so blending affects the result.
    cv::Mat picture(256, 256, CV_8UC4, cv::Scalar(40, 120, 200, 200));
    cv::imwrite(gFolder + "/picture.png", picture);
    std::ofstream out(gFolder + "/face.bin", std::ios::binary);
    // The file is these 16 bytes, 16 zero bytes, then 8 bytes per point, in the machine's byte
    // order. The second value is the point count and must match the loop below.
    const uint32_t header[4] = {1, uint32_t(kFacePointCount), 0, 1};
    out.write(reinterpret_cast<const char*>(header), sizeof(header));
    const char record[16] = {};
    out.write(record, sizeof(record));
    for (int j = 0; j < kFacePointCount; ++j) out.write(reinterpret_cast<const char*>(RefDenseFace77[j]), 8);
}

}  // namespace

int main(int argc, char** argv) {
    Orvix::Bench::GLBenchEnvironment gl;
    if (!gl.Ready()) return 1;
    char folderTemplate[] = "/tmp/ov_drawables_bench_XXXXXX";
    const char* folder = ::mkdtemp(folderTemplate);
    if (!folder) return 1;
    gFolder = folder;
    WriteInputs();
    // The result is held back so that the folder is removed before returning, whether or not the
    // run succeeded.
    const int result = Orvix::Bench::RunBenchmarks(argc, argv);
    std::filesystem::remove_all(gFolder);
    return result;
}
