/*
 * Lays outline layers over a copy of the frame in one draw, feeding the shader from a finished
 * composite, from one coverage texture, or from the mask and the distance. DrawStroke checks its
 * inputs, picks one of the three and points mProgram at the matching program. BeginFramePass then
 * binds the target and that program, the caller sets textures and uniforms, and EndFramePass
 * copies the frame, blends the layers over it and returns the result. The coverage pass has to run
 * before BeginFramePass, because it binds a target, a viewport and a program of its own.
 */
#include "filters/SVFilterStrokeField.h"

#include <algorithm>
#include <cstdio>

#include "filters/FabbyQuad.h"
#include "platform/Log.h"
#include "render/GLProgram.h"
#include "render/GLState.h"

namespace Orvix {
namespace {

// The width given to the missing layers of the coverage texture: far below any distance.
constexpr float kMissingRange = -100.0f;


}  // namespace

SVFilterStrokeField::SVFilterStrokeField() = default;

SVFilterStrokeField::~SVFilterStrokeField() {
    if (mCoverageTexture) glDeleteTextures(1, &mCoverageTexture);
    if (mCoverageFramebuffer) glDeleteFramebuffers(1, &mCoverageFramebuffer);
    if (mReadFramebuffer) glDeleteFramebuffers(1, &mReadFramebuffer);
    mCoverageProgram.reset();
    mOwnProgram.reset();
    mCompositeProgram.reset();
    // mProgram only borrowed one of the programs just destroyed, so it is cleared before the base
    // Release runs.
    mProgram = nullptr;
    SVFilterBase::Release();
}

// A material sampler counts against both limits, so the smaller one decides; a combined limit of 0
// is ignored. With 16 units, 16 - 3 leaves 13 layers. Needs a current GL context.
int SVFilterStrokeField::MaxLayers() {
    GLint fragmentUnits = 0, combinedUnits = 0;
    glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &fragmentUnits);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &combinedUnits);
    const int units = std::min(fragmentUnits, combinedUnits > 0 ? combinedUnits : fragmentUnits);
    return std::max(0, units - kFirstMaterialUnit);
}

GLuint SVFilterStrokeField::DrawStroke(const StrokeLayer* const* layers, const float* ranges, int count) {
    if (count <= 0) return 0;
    if (!layers || !ranges) {
        OV_LOGE("SVFilterStrokeField::DrawStroke(): no layers or widths for a count of %d", count);
        return 0;
    }
    if (mSources[0] == 0) {
        OV_LOGE("No texture");
        return 0;
    }
    if (mField == 0) {
        OV_LOGE("SVFilterStrokeField::DrawStroke(): no distance texture");
        return 0;
    }
    const int maxLayers = MaxLayers();
    if (count > maxLayers) {
        if (!mDropLogged) {
            OV_LOGW("SVFilterStrokeField::DrawStroke(): %d layers asked, the texture units allow %d; "
                    "the outer %d are not drawn",
                    count, maxLayers, count - maxLayers);
            mDropLogged = true;
        }
        // Cutting the count drops layers from the end of the array: with 15 asked and 13 allowed,
        // layers 13 and 14 go.
        count = maxLayers;
        if (count <= 0) return 0;
    }
    // Tested after the checks above, so the composite road too needs a positive count, the two
    // arrays and a distance texture.
    if (mComposite != 0) return DrawComposite();
    bool withMaterial = false;
    for (int i = 0; i < count; ++i) withMaterial = withMaterial || (layers[i] && layers[i]->materialTexture != 0);
    // A given coverage holds three layers, so a fourth makes DrawStroke ignore it. With
    // mPackedLimit 0 and a coverage given, 2 layers go packed and 4 go direct.
    const bool given = mGivenCoverage != 0 && count <= kPackedLayers;
    const bool packed = given || count <= mPackedLimit;
    // These values are the key of the compiled variant. They are stored before the build is
    // checked, so a variant that fails is not constructed again until the key changes.
    if (count != mLayerCount || withMaterial != mWithMaterial || packed != mPacked || !mOwnProgram) {
        char defines[64];
        std::snprintf(defines, sizeof(defines), "LAYER_NUM %d%s%s", count, withMaterial ? ";WITH_MATERIAL" : "",
                      packed ? ";PACKED" : "");
        mOwnProgram = std::make_unique<CGLProgram>(kProgramType, kVertexShader, kFragmentShader, defines);
        mLayerCount = count;
        mWithMaterial = withMaterial;
        mPacked = packed;
    }
    mProgram = mOwnProgram.get();
    if (!FabbyProgramBuilt(mProgram, "SVFilterStrokeField::DrawStroke")) return 0;
    // Has to stay in scope up to the return: EndFramePass turns blending on, and the caller's
    // state comes back only when this object is destroyed.
    const SavedBlendState savedBlend;
    glDisable(GL_BLEND);  // the coverage is drawn as it is
    if (packed && !given && !DrawCoverage(ranges, count)) {
        // DrawCoverage can fail with its own target still bound.
        UnbindFrameBuffer();
        return 0;
    }
    if (!BeginFramePass()) return 0;
    if (packed) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, given ? mGivenCoverage : mCoverageTexture);
        mProgram->SetUniform1i("s_textureCoverage", 1);
    } else {
        BindMaskAndField(mProgram);
        char name[32];
        // Only the direct road needs the widths here. On the packed road they are already worked
        // into the coverage, so with a given coverage the ranges are not read.
        for (int i = 0; i < count; ++i) {
            std::snprintf(name, sizeof(name), "u_range[%d]", i);
            mProgram->SetUniform1f(name, ranges[i]);
        }
    }
    SetLayerUniforms(mProgram, layers, count, withMaterial);
    return EndFramePass();
}

bool SVFilterStrokeField::BeginFramePass() {
    if (!CreateFrameBuffer()) {
        OV_LOGE("bin fbo fail");
        UnbindFrameBuffer();
        return false;
    }
    glViewport(0, 0, mWidth, mHeight);
    glUseProgram(mProgram->Program());
    SetFabbyProjection(mProgram, mWidth, mHeight);
    return true;
}

// The blend reads the target, so the frame must be copied in before the layers are drawn. Unit 0
// is made active again because the callers leave a higher one selected.
GLuint SVFilterStrokeField::EndFramePass() {
    glActiveTexture(GL_TEXTURE0);
    CopyFrame();
    DrawOverFrame();
    UnbindFrameBuffer();
    return OutputTexture();
}

GLuint SVFilterStrokeField::DrawComposite() {
    if (!mCompositeProgram)
        mCompositeProgram = std::make_unique<CGLProgram>(kProgramType, kVertexShader, kFragmentShader, "COMPOSITE");
    mProgram = mCompositeProgram.get();
    if (!FabbyProgramBuilt(mProgram, "SVFilterStrokeField::DrawStroke")) return 0;
    const SavedBlendState savedBlend;
    if (!BeginFramePass()) return 0;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, mComposite);
    mProgram->SetUniform1i("s_textureComposite", 1);
    return EndFramePass();
}

// Only the read binding is moved, so the pass's target stays the blit's destination. The copy is
// one to one, without scaling or filtering.
void SVFilterStrokeField::CopyFrame() {
    GLint drawn = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
    if (mReadFramebuffer == 0) glGenFramebuffers(1, &mReadFramebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mReadFramebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mSources[0], 0);
    glBlitFramebuffer(0, 0, mWidth, mHeight, 0, 0, mWidth, mHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Detached so that this long-lived framebuffer does not keep the caller's texture alive after
    // it is deleted.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    // GL_FRAMEBUFFER sets the read and the draw binding together, so both are on the pass's target
    // again.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(drawn));
}

void SVFilterStrokeField::DrawOverFrame() {
    // The pass's output laid on the copied frame: frame x alpha + rgb, the frame's alpha
    // kept (DrawStroke puts the blend state back).
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // The shader's alpha is the share of the frame that remains, and its colour is already
    // weighted. Output 0.3 with alpha 0.4 over a frame value of 0.5 gives 0.3 + 0.5 x 0.4 = 0.5;
    // colour 0 with alpha 1 leaves the frame as it was.
    glBlendFuncSeparate(GL_ONE, GL_SRC_ALPHA, GL_ZERO, GL_ONE);
    if (mUseRegions) DrawRegions();
    else DrawFabbyQuad(mProgram, mWidth, mHeight);
}

// Draws each rectangle as two triangles of their own. An empty list draws nothing and leaves the
// plain frame copy, and floats beyond the last full group of four are ignored. Rectangles must not
// overlap, since the blend would be applied twice there.
void SVFilterStrokeField::DrawRegions() {
    const size_t rects = mRegions.size() / 4;
    if (rects == 0) return;
    std::vector<float> positions, texcoords;
    positions.reserve(rects * 12);
    texcoords.reserve(rects * 12);
    const float w = static_cast<float>(mWidth), h = static_cast<float>(mHeight);
    for (size_t r = 0; r < rects; ++r) {
        const float* q = &mRegions[r * 4];
        const float corners[6][2] = {{q[0], q[1]}, {q[2], q[1]}, {q[0], q[3]}, {q[2], q[1]}, {q[2], q[3]}, {q[0], q[3]}};
        for (const auto& c : corners) {
            // Texture coordinates scale straight to pixels: u = 0.25 in a pass 200 wide gives x =
            // 50.
            positions.push_back(c[0] * w);
            positions.push_back(c[1] * h);
            texcoords.push_back(c[0]);
            texcoords.push_back(c[1]);
        }
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    mProgram->SetVertexAttribPointer("a_position", 2, GL_FLOAT, false, 0, positions.data());
    mProgram->SetVertexAttribPointer("a_texcoord", 2, GL_FLOAT, false, 0, texcoords.data());
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(rects * 6));
    mProgram->DisableVertexAttribArray("a_position");
    mProgram->DisableVertexAttribArray("a_texcoord");
}

void SVFilterStrokeField::BindMaskAndField(CGLProgram* program) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, mSources[1]);
    program->SetUniform1i("s_textureMask", 1);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, mField);
    program->SetUniform1i("s_textureField", 2);
    // An edge of 0, the initial value, is sent as 0.0001, so the shader is not given an edge of
    // zero width.
    program->SetUniform1f("u_edge", std::max(mEdge, 1e-4f));
}

void SVFilterStrokeField::SetLayerUniforms(CGLProgram* program, const StrokeLayer* const* layers, int count,
                                           bool withMaterial) {
    char name[48];
    for (int i = 0; i < count; ++i) {
        const StrokeLayer* layer = layers[i];
        // A default layer has colour 0, 0, 0, 0 and no picture, so a null entry still writes its
        // uniforms and replaces those left by an earlier draw.
        const StrokeLayer empty;
        if (!layer) layer = &empty;
        std::snprintf(name, sizeof(name), "u_color[%d]", i);
        program->SetUniform4f(name, layer->color[0], layer->color[1], layer->color[2], layer->color[3]);
        if (!withMaterial) continue;
        const int unit = kFirstMaterialUnit + i;
        std::snprintf(name, sizeof(name), "u_useColor[%d]", i);
        program->SetUniform1i(name, layer->materialTexture == 0 ? 1 : 0);
        glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
        glBindTexture(GL_TEXTURE_2D, layer->materialTexture);
        std::snprintf(name, sizeof(name), "s_textureMaterial[%d]", i);
        program->SetUniform1i(name, unit);
    }
}

// One program built for three layers serves every smaller count too.
bool SVFilterStrokeField::DrawCoverage(const float* ranges, int count) {
    if (!mCoverageProgram) {
        char defines[32];
        std::snprintf(defines, sizeof(defines), "LAYER_NUM %d;COVERAGE", kPackedLayers);
        mCoverageProgram = std::make_unique<CGLProgram>(kProgramType, kVertexShader, kFragmentShader, defines);
    }
    CGLProgram* program = mCoverageProgram.get();
    if (!FabbyProgramBuilt(program, "SVFilterStrokeField::DrawStroke")) return false;
    const int w = std::max(1, mMaskWidth), h = std::max(1, mMaskHeight);
    if (mCoverageTexture != 0 && (w != mCoverageWidth || h != mCoverageHeight)) {
        glDeleteTextures(1, &mCoverageTexture);
        // Zeroed so that PrepareIntermediateTarget is not handed a texture of the old size.
        mCoverageTexture = 0;
    }
    if (!PrepareIntermediateTarget(&mCoverageTexture, &mCoverageFramebuffer, 0, w, h)) return false;
    mCoverageWidth = w;
    mCoverageHeight = h;
    glViewport(0, 0, w, h);
    glUseProgram(program->Program());
    SetFabbyProjection(program, w, h);
    BindMaskAndField(program);
    char name[32];
    for (int i = 0; i < kPackedLayers; ++i) {
        std::snprintf(name, sizeof(name), "u_range[%d]", i);
        // The range of an unused slot lies below any distance, so its coverage comes out empty.
        program->SetUniform1f(name, i < count ? ranges[i] : kMissingRange);
    }
    glActiveTexture(GL_TEXTURE0);
    DrawFabbyQuad(program, w, h);
    return true;
}

}  // namespace Orvix
