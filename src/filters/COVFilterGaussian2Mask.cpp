/*
 * Computes a lookup table on the CPU, uploads it in Initialize, and blends the frame with its
 * blurred copy in a single full-frame draw. FilterToFBO needs sources 0 and 2 and the table
 * texture in material slot 0, and returns 0 when one is absent. The opacity is read at each draw,
 * so changing it needs no new upload.
 */
#include "filters/COVFilterGaussian2Mask.h"

#include <algorithm>
#include <cmath>

#include "filters/TwoPassTarget.h"
#include "platform/Log.h"
#include "render/GLObjects.h"
#include "render/GLProgram.h"

namespace Orvix {

namespace {
constexpr int kProgramType = 43;
}

COVFilterGaussian2Mask::COVFilterGaussian2Mask() = default;

// The static is filled on the first call and later calls return the same vector.
const std::vector<uint8_t>& COVFilterGaussian2Mask::SkinTable() {
    static const std::vector<uint8_t> sTable = [] {
        std::vector<uint8_t> table(kTableSize * kTableSize);
        for (int r = 0; r < kTableSize; ++r) {
            for (int c = 0; c < kTableSize; ++c) {
                // Row 100, column 160 gives 202 - 10 = 192. Dividing by 2.0 keeps halves: column
                // 141 gives 201.5, rounded up to 202. Row 0, column 255 falls to -55.5, which the
                // clamp lifts to 0.
                const double v = std::min(255, 2 * r + 2) - std::max(0, c - 140) / 2.0;
                const double rounded = std::floor(v + 0.5);
                table[static_cast<size_t>(r * kTableSize + c)] =
                    static_cast<uint8_t>(std::clamp(rounded, 0.0, 255.0));
            }
        }
        return table;
    }();
    return sTable;
}

void COVFilterGaussian2Mask::Initialize() {
    mProgram = TakeProgram(kProgramType);
    // The reference makes the new name land in the material slot; deleting the old texture first
    // keeps a repeated Initialize from leaking it.
    GLuint& table = mMaterials[0];
    DeleteTexture(&table);
    glGenTextures(1, &table);
    glBindTexture(GL_TEXTURE_2D, table);
    // Pixel-store state belongs to the whole context, so the old alignment is put back after the
    // upload. Alignment 1 reads the rows as tightly packed bytes whatever the table width.
    GLint unpack = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_LUMINANCE, kTableSize, kTableSize, 0, GL_LUMINANCE,
                 GL_UNSIGNED_BYTE, SkinTable().data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
    // Only level 0 exists, and the default minifying filter expects mipmaps, so without this line
    // the texture would be incomplete. Clamping keeps lookups at one edge from blending with the
    // opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

GLuint COVFilterGaussian2Mask::FilterToFBO() {
    if (mSources[0] == 0 || mWidth <= 0 || mHeight <= 0) {
        OV_LOGE("No texture");
        return 0;
    }
    if (mSources[2] == 0 || mMaterials[0] == 0) {
        OV_LOGE("COVFilterGaussian2Mask::FilterToFBO(): no %s",
                mSources[2] == 0 ? "blurred source (slot 2)" : "skin table (Initialize first)");
        return 0;
    }
    glViewport(0, 0, mWidth, mHeight);
    if (!CreateFrameBuffer()) {
        OV_LOGE("bin fbo fail");
        UnbindFrameBuffer();
        return 0;
    }
    // The program is asked for again on each run, replacing the pointer from Initialize. The frame
    // buffer is already bound here, so a failure has to unbind it.
    mProgram = TakeProgram(kProgramType);
    if (!mProgram || mProgram->Program() == 0) {
        OV_LOGE("Not initialized!");
        UnbindFrameBuffer();
        return 0;
    }
    glUseProgram(mProgram->Program());
    // The array index is the texture unit. Unit 1 has a null name and is skipped, which leaves its
    // binding untouched.
    const GLuint units[4] = {mSources[0], 0, mSources[2], mMaterials[0]};
    const char* names[4] = {"inputImageTexture", nullptr, "blurImageTexture", "skinTable"};
    for (int unit = 0; unit < 4; ++unit) {
        if (!names[unit]) continue;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, units[unit]);
        mProgram->SetUniform1i(names[unit], unit);
    }
    glActiveTexture(GL_TEXTURE0);
    mProgram->SetUniform1f("filterOpacity", mFilterOpacity);
    DrawFullFrameQuad(*mProgram, "position", "inputTextureCoordinate", mWidth, mHeight);
    UnbindFrameBuffer();
    return OutputTexture();
}

}  // namespace Orvix
