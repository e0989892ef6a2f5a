/*
 * Pulls the picture from one set of points towards another in a shader built for the exact point
 * count. SetWarpPoints checks and stores the points and picks the program, BeforeDraw blocks a
 * draw without points, and SetEffectUniforms uploads just the stored entries.
 */
#include "reshape/COVFilterFaceWarp2.h"

#include <algorithm>
#include <string>

#include "platform/Log.h"
#include "render/GLProgram.h"

namespace Orvix {

namespace {
constexpr int kWarpProgramFirst = 69;
}  // namespace

void COVFilterFaceWarp2::Initialize() {
    Release();
    mProgram = nullptr;
    count = 0;
}

bool COVFilterFaceWarp2::SetWarpPoints(const float* from, const float* to, const float* gains, int32_t n,
                                       float strength) {
    if (n < 0 || n > kMaxPoints || (n > 0 && (!from || !to || !gains))) {
        OV_LOGE("COVFilterFaceWarp2::SetWarpPoints(): %d warp points (0..25 with their arrays)", n);
        return false;
    }
    // The program follows the count, 70 for one point up to 94 for 25, so its array sizes match
    // the uploads below. With n = 0 the program stays as it was and BeforeDraw refuses the draw.
    if (n > 0) mProgram = TakeProgram(kWarpProgramFirst + n, "POINT_COUNT " + std::to_string(n));
    std::copy(gains, gains + n, sizes);
    std::copy(from, from + 2 * n, fromPoints);
    std::copy(to, to + 2 * n, toPoints);
    count = n;
    scale = strength;
    return true;
}

bool COVFilterFaceWarp2::BeforeDraw() { return count > 0; }

void COVFilterFaceWarp2::SetEffectUniforms() {
    mProgram->SetUniform2fv("p1", count, fromPoints);
    mProgram->SetUniform2fv("p2", count, toPoints);
    mProgram->SetUniform1fv("size", count, sizes);
    mProgram->SetUniform1f("scale", scale);
    mProgram->SetUniform1f("invAspectRatio", mHeight > 0 ? float(mWidth) / float(mHeight) : 1.0f);
}

GLuint COVFilterFaceWarp2::DrawMesh(const float* texcoords, const uint16_t* indices, int32_t indexCount) {
    // FilterToFBO passes null arrays to draw the whole frame, so a missing index list must stop
    // here.
    if (!indices) return 0;
    return DrawTexcoordMesh(texcoords, indices, indexCount);
}

GLuint COVFilterFaceWarp2::FilterToFBO() { return DrawTexcoordMesh(nullptr, nullptr, 0); }

}  // namespace Orvix
