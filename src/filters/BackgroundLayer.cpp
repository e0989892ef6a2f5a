#include "filters/BackgroundLayer.h"

#include <algorithm>

#include "filters/FabbyQuad.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/GLProgram.h"
#include "render/GLUtils.h"

namespace Orvix {
namespace {

constexpr int kProgramType = -1;
constexpr int kBackgroundUnit = 0;
constexpr int kMaskUnit = 1;

const char* DefinesOf(int road) {
    switch (road) {
        case 0: return "MASK_TEXELS";
        case 2: return "PICTURE_TEXELS";
        case 3: return "PLAIN";
        default: return "";
    }
}

// Blending as a draw of a premultiplied layer needs it; the state found is put back after.
class LayerBlend {
public:
    explicit LayerBlend(bool on) : mOn(on) {
        if (!mOn) {
            glDisable(GL_BLEND);
            return;
        }
        glGetIntegerv(GL_BLEND_SRC_RGB, &mSrcRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &mDstRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &mSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &mDstAlpha);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &mEquationRgb);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &mEquationAlpha);
        glEnable(GL_BLEND);
        glBlendEquation(GL_FUNC_ADD);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    ~LayerBlend() {
        glDisable(GL_BLEND);
        if (!mOn) return;
        glBlendEquationSeparate(static_cast<GLenum>(mEquationRgb), static_cast<GLenum>(mEquationAlpha));
        glBlendFuncSeparate(static_cast<GLenum>(mSrcRgb), static_cast<GLenum>(mDstRgb), static_cast<GLenum>(mSrcAlpha),
                            static_cast<GLenum>(mDstAlpha));
    }
    LayerBlend(const LayerBlend&) = delete;
    LayerBlend& operator=(const LayerBlend&) = delete;

private:
    bool mOn;
    GLint mSrcRgb = GL_ONE, mDstRgb = GL_ZERO, mSrcAlpha = GL_ONE, mDstAlpha = GL_ZERO;
    GLint mEquationRgb = GL_FUNC_ADD, mEquationAlpha = GL_FUNC_ADD;
};

void SetUniformIfPresent(CGLProgram* program, const char* name, int value) {
    const GLint location = program->UniformLocation(name);
    if (location != -1) glUniform1i(location, value);
}

}  // namespace

BackgroundLayer::BackgroundLayer() = default;
BackgroundLayer::~BackgroundLayer() = default;

CGLProgram* BackgroundLayer::Program(Road road) {
    std::unique_ptr<CGLProgram>& program = mPrograms[static_cast<size_t>(road)];
    if (!program) program = std::make_unique<CGLProgram>(kProgramType, kVertexShader, kFragmentShader, DefinesOf(road));
    if (program->Program() == 0) {
        OV_LOGE("BackgroundLayer: program (%s, %s, \"%s\") was not built", kVertexShader, kFragmentShader,
                DefinesOf(road));
        return nullptr;
    }
    return program.get();
}

bool BackgroundLayer::OwnTarget(ScopedTexture* texture, int* width, int* height, int w, int h) {
    if (w <= 0 || h <= 0) return false;
    if (*texture && (*width != w || *height != h)) texture->reset();
    if (!*texture) {
        texture->reset(CreateTexture(w, h));
        glBindTexture(GL_TEXTURE_2D, 0);
        *width = w;
        *height = h;
    }
    if (!mFramebuffer) {
        GLuint name = 0;
        glGenFramebuffers(1, &name);
        mFramebuffer.reset(name);
    }
    return *texture && mFramebuffer;
}

bool BackgroundLayer::Draw(Road road, GLuint framebuffer, GLuint target, int width, int height,
                           const float* positions, const float* maskUV, const float* pictureUV, GLuint background,
                           GLuint mask, float strength, bool blend) {
    CGLProgram* program = Program(road);
    if (!program || framebuffer == 0 || target == 0 || width <= 0 || height <= 0) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        OV_LOGE("BackgroundLayer: the target texture %u (%d x %d) cannot be drawn into", target, width, height);
        glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
        return false;
    }
    glViewport(0, 0, width, height);
    glUseProgram(program->Program());
    glActiveTexture(GL_TEXTURE0 + kBackgroundUnit);
    glBindTexture(GL_TEXTURE_2D, background);
    SetUniformIfPresent(program, "s_textureBackground", kBackgroundUnit);
    if (road != kPlain) {
        glActiveTexture(GL_TEXTURE0 + kMaskUnit);
        glBindTexture(GL_TEXTURE_2D, mask);
        SetUniformIfPresent(program, "s_textureMask", kMaskUnit);
        const GLint alpha = program->UniformLocation("u_fAlpha");
        if (alpha != -1) glUniform1f(alpha, strength);
    }
    glActiveTexture(GL_TEXTURE0);
    SetFabbyProjection(program, width, height);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // An attribute that a define leaves unread may be dropped by the linker: only those present are given.
    const GLint maskAttribute = program->AttribLocation("a_texcoord");
    const GLint pictureAttribute = program->AttribLocation("a_texcoord1");
    program->SetVertexAttribPointer("a_position", 2, GL_FLOAT, false, 0, positions);
    if (maskAttribute != -1) program->SetVertexAttribPointer("a_texcoord", 2, GL_FLOAT, false, 0, maskUV);
    if (pictureAttribute != -1) program->SetVertexAttribPointer("a_texcoord1", 2, GL_FLOAT, false, 0, pictureUV);
    {
        LayerBlend blending(blend);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
    program->DisableVertexAttribArray("a_position");
    if (maskAttribute != -1) program->DisableVertexAttribArray("a_texcoord");
    if (pictureAttribute != -1) program->DisableVertexAttribArray("a_texcoord1");
    glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer());
    glFlush();
    return true;
}

GLuint BackgroundLayer::MakeLayer(GLuint background, GLuint mask, int maskWidth, int maskHeight, float strength) {
    if (background == 0 || mask == 0) return 0;
    if (!OwnTarget(&mLayer, &mLayerWidth, &mLayerHeight, maskWidth, maskHeight)) return 0;
    const float w = static_cast<float>(maskWidth), h = static_cast<float>(maskHeight);
    const float positions[8] = {0, 0, w, 0, 0, h, w, h};
    const float uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    if (!Draw(kMaskTexels, mFramebuffer.get(), mLayer.get(), maskWidth, maskHeight, positions, uv, uv, background,
              mask, strength, false))
        return 0;
    return mLayer.get();
}

bool BackgroundLayer::LayOver(GLuint layer, GLuint framebuffer, GLuint target, int width, int height) {
    if (layer == 0) return false;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const float positions[8] = {0, 0, w, 0, 0, h, w, h};
    const float uv[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    return Draw(kPlain, framebuffer, target, width, height, positions, uv, uv, layer, 0, 1.0f, true);
}

GLuint BackgroundLayer::ScalePicture(GLuint picture, uint64_t serial, int width, int height, const float corners[8],
                                     const float pictureUV[8]) {
    if (picture == 0 || !corners || !pictureUV) return 0;
    std::array<float, 16> quad{};
    std::copy(corners, corners + 8, quad.begin());
    std::copy(pictureUV, pictureUV + 8, quad.begin() + 8);
    if (mScaledValid && mScaled && mScaledFrom == picture && mScaledSerial == serial && mScaledWidth == width &&
        mScaledHeight == height && mScaledQuad == quad)
        return mScaled.get();
    mScaledValid = false;
    if (!OwnTarget(&mScaled, &mScaledWidth, &mScaledHeight, width, height)) return 0;
    if (!Draw(kPlain, mFramebuffer.get(), mScaled.get(), width, height, corners, pictureUV, pictureUV, picture, 0,
              1.0f, false))
        return 0;
    ++mScaleDraws;
    mScaledFrom = picture;
    mScaledSerial = serial;
    mScaledQuad = quad;
    mScaledValid = true;
    return mScaled.get();
}

void BackgroundLayer::ForgetScaledPicture() { mScaledValid = false; }

bool BackgroundLayer::LayPictureOver(GLuint picture, bool pictureAtTexels, GLuint mask, GLuint framebuffer,
                                     GLuint target, int width, int height, const float corners[8],
                                     const float maskUV[8], const float pictureUV[8]) {
    if (picture == 0 || mask == 0 || !corners || !maskUV || (!pictureAtTexels && !pictureUV)) return false;
    return Draw(pictureAtTexels ? kPictureTexels : kPicture, framebuffer, target, width, height, corners, maskUV,
                pictureAtTexels ? maskUV : pictureUV, picture, mask, 1.0f, true);
}

}  // namespace Orvix
