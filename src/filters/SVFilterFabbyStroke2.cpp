/*
 * Draws a stack of outline layers over the frame in a single pass, with a shader compiled for the
 * exact number of layers. DrawStroke first trims the count to what the texture units can hold,
 * then builds or reuses the program for that count, and finally hands each layer its own pair of
 * units. The count compiled into the shader and the count of the uniform loop must therefore stay
 * the same.
 */
#include "filters/SVFilterFabbyStroke2.h"

#include <algorithm>
#include <cstdio>

#include "filters/FabbyQuad.h"
#include "platform/Log.h"
#include "render/GLProgram.h"

namespace Orvix {
namespace {

constexpr int kFirstLayerUnit = 2;

}  // namespace

SVFilterFabbyStroke2::SVFilterFabbyStroke2() = default;

SVFilterFabbyStroke2::~SVFilterFabbyStroke2() {
    // After a draw mProgram points into mOwnProgram, so it is cleared before the base Release can
    // see a pointer to a deleted program.
    mOwnProgram.reset();
    mProgram = nullptr;
    SVFilterBase::Release();
}

// Needs a current GL context. Each layer takes two units after the two kept for frame and mask: 16
// units give (16 - 2) / 2 = 7 layers, 8 units give 3. A combined limit reported as 0 is ignored in
// favour of the fragment limit.
int SVFilterFabbyStroke2::MaxLayers() {
    GLint fragmentUnits = 0, combinedUnits = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &fragmentUnits);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &combinedUnits);
    const int units = std::min(fragmentUnits, combinedUnits > 0 ? combinedUnits : fragmentUnits);
    return std::max(0, (units - kFirstLayerUnit) / 2);
}

GLuint SVFilterFabbyStroke2::DrawStroke(const StrokeLayer* const* layers, int count) {
    if (count <= 0) return 0;
    if (!layers) {
        OV_LOGE("SVFilterFabbyStroke2::DrawStroke(): no layers for a count of %d", count);
        return 0;
    }
    if (mSources[0] == 0) {
        OV_LOGE("No texture");
        return 0;
    }
    const int maxLayers = MaxLayers();
    if (count > maxLayers) {
        if (!mDropLogged) {
            OV_LOGW("SVFilterFabbyStroke2::DrawStroke(): %d layers asked, the texture units allow %d; "
                    "the outer %d are not drawn",
                    count, maxLayers, count - maxLayers);
            mDropLogged = true;
        }
        // Trimming keeps the front of the array, so layer 0 and its nearest neighbours survive.
        // With no room for even one layer the draw ends here.
        count = maxLayers;
        if (count <= 0) return 0;
    }
    // Compiling is costly, so the program is kept while the count stays the same; the number of
    // layers is a compile-time define and cannot change through a uniform.
    if (count != mLayerCount || !mOwnProgram) {
        char defines[32];
        std::snprintf(defines, sizeof(defines), "LAYER_NUM %d", count);
        mOwnProgram = std::make_unique<CGLProgram>(kProgramType, kVertexShader, kFragmentShader, defines);
        mLayerCount = count;
    }
    mProgram = mOwnProgram.get();
    if (!FabbyProgramBuilt(mProgram, "SVFilterFabbyStroke2::DrawStroke")) return 0;
    if (!CreateFrameBuffer()) {
        OV_LOGE("bin fbo fail");
        UnbindFrameBuffer();
        return 0;
    }
    UseFabbyProgram(mProgram, mSources[0], mWidth, mHeight);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, mSources[1]);
    mProgram->SetUniform1i("s_textureMask", 1);

    char name[48];
    for (int i = 0; i < count; ++i) {
        const StrokeLayer* layer = layers[i];
        // Stands in for a null entry, so that index i still gets its uniforms and does not keep
        // those of an earlier draw.
        const StrokeLayer empty;
        if (!layer) layer = &empty;
        // Layer 0 uses units 2 and 3, layer 2 uses units 6 and 7.
        const int unit = kFirstLayerUnit + 2 * i;
        if (layer->materialTexture == 0) {
            std::snprintf(name, sizeof(name), "u_useColor[%d]", i);
            mProgram->SetUniform1i(name, 1);
            std::snprintf(name, sizeof(name), "u_color[%d]", i);
            mProgram->SetUniform4f(name, layer->color[0], layer->color[1], layer->color[2], layer->color[3]);
        } else {
            std::snprintf(name, sizeof(name), "u_useColor[%d]", i);
            mProgram->SetUniform1i(name, 0);
            glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
            glBindTexture(GL_TEXTURE_2D, layer->materialTexture);
            std::snprintf(name, sizeof(name), "s_textureMaterial[%d]", i);
            mProgram->SetUniform1i(name, unit);
        }
        // Bound even when the swell texture is 0, which clears out whatever an earlier pass left
        // on this unit.
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit + 1));
        glBindTexture(GL_TEXTURE_2D, layer->swellTexture);
        std::snprintf(name, sizeof(name), "s_textureMaskSwell[%d]", i);
        mProgram->SetUniform1i(name, unit + 1);
    }
    glActiveTexture(GL_TEXTURE0);
    DrawFabbyQuad(mProgram, mWidth, mHeight);
    UnbindFrameBuffer();
    return OutputTexture();
}

}  // namespace Orvix
