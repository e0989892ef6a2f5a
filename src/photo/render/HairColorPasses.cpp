/*
 * Draws the hair-colour passes with OpenGL, as a whole-frame quad or as an indexed mesh.
 * Initialize() has to run first, because it builds the program that the draws and the
 * BindTexture() overrides use. The mesh draw makes that program current, lets the concrete class
 * bind its inputs through the virtual BindTexture(), then sends vertex arrays from client memory.
 * Source 0, the extra inputs, colour, opacity and size are state set on the object before the
 * draw.
 */
#include "photo/render/HairColorPasses.h"

#include "filters/StripPass.h"
#include "filters/SVFilterPhotoshopBlender.h"
#include "nuvik/Matrix4.h"
#include "platform/Log.h"

namespace Orvix {

namespace {

// A zero texture skips the uniform too, so the sampler keeps the unit it had. Uniform calls act on
// the program in use, which is why the mesh and screen draws call glUseProgram before binding.
void Bind(CGLProgram* program, int unit, GLuint texture, const char* name) {
    if (!texture) return;
    glActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    program->SetUniform1i(name, unit);
}

}  // namespace

// mProgram is only a plain pointer to what mOwnProgram owns. It is cleared before the program is
// deleted, so the base Release() finds null and not a dangling pointer.
HairColorPass::~HairColorPass() {
    mProgram = nullptr;
    mOwnProgram.reset();
    SVFilterBase::Release();
}

void HairColorPass::Initialize() {
    Release();
    mOwnProgram = std::make_unique<CGLProgram>(mType, mVertex, mFragment, nullptr);
    mProgram = mOwnProgram.get();
}

// The corners run bottom-left, bottom-right, top-left, top-right in pixels with y downwards, the
// order a strip needs for two triangles. Texture v is 1 where y = h, so rows keep their order.
GLuint HairColorPass::FilterToFBO() {
    const float w = float(mWidth), h = float(mHeight);
    const float positions[8] = {0, h, w, h, 0, 0, w, 0};
    const float texcoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    return DrawStripPass(*this, mProgram, positions, texcoords, "HairColorPass::FilterToFBO");
}

void CHairColorFilterBase::BindTexture() {
    if (!mProgram) return;
    Bind(mProgram, 0, mSources[0], "texture");
    // Unit 0 is made active again so that later texture calls which choose no unit act on it.
    glActiveTexture(GL_TEXTURE0);
}

void CHairColorFilterBase::RenderSourceToScreen(const float* mvp, const float* positions,
                                                const float* texcoords, int viewWidth,
                                                int viewHeight) {
    if (mSources[0] == 0 || !mProgram || mProgram->Program() == 0 || !mvp || !positions ||
        !texcoords)
        return;
    glViewport(0, 0, viewWidth, viewHeight);
    glUseProgram(mProgram->Program());
    Bind(mProgram, 0, mSources[0], "texture");
    mProgram->SetUniformMatrix4fv("mvpMatrix", mvp);
    // With a buffer bound, the attribute pointers below would be read as offsets into it and not
    // as client memory.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    mProgram->SetVertexAttribPointer("position", 2, GL_FLOAT, false, 0, positions);
    mProgram->SetVertexAttribPointer("texcoord", 2, GL_FLOAT, false, 0, texcoords);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    mProgram->DisableVertexAttribArray("position");
    mProgram->DisableVertexAttribArray("texcoord");
}

void HairColorFilterEraser::BindTexture() {
    if (!mProgram) return;
    Bind(mProgram, 0, mSources[0], "texture");
    Bind(mProgram, 3, mExtraInputs[1], "texture2");
    Bind(mProgram, 4, mExtraInputs[2], "maskTex");
    glActiveTexture(GL_TEXTURE0);
}

void CHairColorFilterMaskMix::BindTexture() {
    if (!mProgram) return;
    Bind(mProgram, 0, mSources[0], "texturesrc");
    Bind(mProgram, 1, mExtraInputs[0], "textureblack");
    glActiveTexture(GL_TEXTURE0);
}

void CHairColorFilterDyeHairNormal::BindTexture() {
    if (!mProgram) return;
    Bind(mProgram, 0, mSources[0], "srcMap");
    Bind(mProgram, 3, mExtraInputs[1], "additionalMap");
    glActiveTexture(GL_TEXTURE0);
}

void CHairColorFilterDyeHairColor::BindTexture() {
    if (!mProgram) return;
    Bind(mProgram, 0, mSources[0], "srcMap");
    Bind(mProgram, 1, mExtraInputs[0], "materialMap");
    glActiveTexture(GL_TEXTURE0);
}

GLuint CHairColorDyePass::FilterToFBOMesh(const float* positions, const float* sourceCoords,
                                          const float* materialCoords, const float* /*mask*/,
                                          int indexCount, const GLushort* indices) {
    if (mSources[0] == 0) {
        OV_LOGE("No texture");
        return 0;
    }
    if (!mProgram || mProgram->Program() == 0 || !positions || !sourceCoords || !indices ||
        indexCount <= 0)
        return 0;
    // A lookup map that cannot be read would mix black or a misread grade into the hair.
    if (ReadsLookupMap()) {
        const std::string problem = SVFilterPhotoshopBlender::LookupMapProblem(mExtraInputs[1]);
        if (!problem.empty()) {
            OV_LOGE("CHairColorDyePass: %s",
                    SVFilterPhotoshopBlender::LookupMapRefusal(GetFilterType(), std::string(), mExtraInputs[1], problem)
                        .c_str());
            return 0;
        }
    }
    if (!CreateFrameBuffer()) {
        OV_LOGE("bin fbo fail");
        // Unbinding on failure too keeps later draws from landing in a half-made target.
        UnbindFrameBuffer();
        return 0;
    }
    glViewport(0, 0, mWidth, mHeight);
    glUseProgram(mProgram->Program());
    BindTexture();
    SetProjection(mWidth, mHeight);
    // Opacity scales only the alpha: a colour alpha of 0.8 at opacity 0.5 is sent as 0.4.
    mProgram->SetUniform4f("vMixColor", mColor[0], mColor[1], mColor[2], mColor[3] * mOpacity);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    mProgram->SetVertexAttribPointer("vPosition", 2, GL_FLOAT, false, 0, positions);
    mProgram->SetVertexAttribPointer("vSrcUV", 2, GL_FLOAT, false, 0, sourceCoords);
    // Only a pass built with the material flag has "vUV" set. Without material coordinates the
    // material is sampled at the source coordinates.
    if (mMaterial)
        mProgram->SetVertexAttribPointer("vUV", 2, GL_FLOAT, false, 0,
                                         materialCoords ? materialCoords : sourceCoords);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
    mProgram->DisableVertexAttribArray("vPosition");
    mProgram->DisableVertexAttribArray("vSrcUV");
    if (mMaterial) mProgram->DisableVertexAttribArray("vUV");
    UnbindFrameBuffer();
    return OutputTexture();
}

}  // namespace Orvix
