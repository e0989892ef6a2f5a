/*
 * Prepares a shader stretch around a fixed set of jaw points. SetStretchPoints stores the input in
 * pixels; at draw time BeforeDraw turns it into height-based values in separate arrays, and
 * SetEffectUniforms uploads those. SetStretchPoints must therefore come after Initialize, which
 * drops the program and the count.
 */
#include "reshape/COVFilterFaceStretch.h"

#include <algorithm>
#include <cmath>

#include "platform/Log.h"
#include "render/GLProgram.h"

namespace Orvix {

void COVFilterFaceStretch::Initialize() {
    Release();
    mProgram = nullptr;
    count = 0;
}

void COVFilterFaceStretch::SetStretchPoints(const float* newPoints, const float* newSizes,
                                            const float* newFactors, float newStrength, float cx,
                                            float cy) {
    mProgram = TakeProgram(119);
    // A missing array clears the count, so BeforeDraw refuses to draw instead of reusing the
    // previous face's points.
    if (!newPoints || !newSizes || !newFactors) {
        count = 0;
        return;
    }
    std::copy(newPoints, newPoints + 2 * kPointCount, points);
    std::copy(newSizes, newSizes + kPointCount, sizes);
    std::copy(newFactors, newFactors + kPointCount, factors);
    count = kPointCount;
    strength = newStrength;
    centerX = cx;
    centerY = cy;
}

bool COVFilterFaceStretch::BeforeDraw() {
    if (count != kPointCount) {
        OV_LOGE("face stretch points error");
        return false;
    }
    const float h = float(mHeight);
    // Both axes are divided by the height, so distances keep their proportions on a frame that is
    // not square.
    const float ccx = centerX / h, ccy = centerY / h;
    for (int i = 0; i < kPointCount; ++i) {
        const float px = points[2 * i] / h, py = points[2 * i + 1] / h;
        mPointsH[2 * i] = px;
        mPointsH[2 * i + 1] = py;
        // Squaring drops the sign of the strength; only the factor's sign can turn the move away
        // from the centre. With strength 1, factor 0.2 and a point 0.4 from the centre, k is 0.1
        // and the move 0.04, or 40 pixels at height 1000.
        const float k = 0.5f * strength * strength * factors[i];
        direction[2 * i] = k * (ccx - px);
        direction[2 * i + 1] = k * (ccy - py);
        const double dx = ccx - px, dy = ccy - py;
        mReach[i] = sizes[i] * 1.5f * static_cast<float>(std::sqrt(dx * dx + dy * dy));
    }
    return true;
}

void COVFilterFaceStretch::SetEffectUniforms() {
    const float w = float(mWidth), h = float(mHeight);
    mProgram->SetUniform2fv("point", kPointCount, mPointsH);
    mProgram->SetUniform1fv("sizes", kPointCount, mReach);
    mProgram->SetUniform2fv("direction", kPointCount, direction);
    mProgram->SetUniform1f("aspectRatio", h / w);
    mProgram->SetUniform1f("invAspectRatio", w / h);
}

GLuint COVFilterFaceStretch::DrawMesh(const float* texcoords, const uint16_t* indices, int32_t indexCount) {
    if (!indices) return 0;
    return DrawTexcoordMesh(texcoords, indices, indexCount);
}

GLuint COVFilterFaceStretch::FilterToFBO() { return DrawTexcoordMesh(nullptr, nullptr, 0); }

}  // namespace Orvix
