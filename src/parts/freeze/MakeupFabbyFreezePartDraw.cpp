// The drawing side of MakeupFabbyFreezePart: Render by state, the capture with an
// outline (InitBlend), the still scene (RenderFreeze) and the textured quad they share.
#include <memory>

#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "filters/CFabbyProcessing.h"
#include "filters/SVFilterCommonShader.h"
#include "filters/SVFilterFabbySwell.h"
#include "parts/freeze/MakeupFabbyFreezePart.h"
#include "parts/makeup/MakeupFilterPart.h"
#include "platform/GLContext.h"
#include "platform/Log.h"
#include "render/GLProgram.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"
#include "segmentation/SegmentationState.h"

namespace Orvix {

namespace {

// Splits the quad along the edge between corners 1 and 2, covering the same area as a four-vertex
// strip.
const uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

}  // namespace

// The frame buffer stays bound on return, so callers finish with BindViewFramebuffer. An
// incomplete status is returned, not logged.
GLenum MakeupFabbyFreezePart::BindTargetTexture(SuitRenderTarget* target, GLuint texture) {
    glBindFramebuffer(GL_FRAMEBUFFER, target->FrameBuffer());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER);
}

// The platform is asked for the name because the view's frame buffer need not be 0, as on iOS.
void MakeupFabbyFreezePart::BindViewFramebuffer() { glBindFramebuffer(GL_FRAMEBUFFER, GLPlatform::ViewFramebuffer()); }

// glGetError hands back and clears a recorded error, which may come from any GL call since the
// previous check. Callers pass either a source line or a small step number, and both are printed
// as the line.
void MakeupFabbyFreezePart::CheckGLError(int check) {
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        OV_LOGE("glGetError() = %i (0x%.8x) at line %i\n", static_cast<int>(error), static_cast<unsigned>(error), check);
}

void MakeupFabbyFreezePart::RenderEffectPart(MakeupPart& part, SuitRenderTarget* target, SuitFace* face) {
    if (!part.IsVisible()) return;
    part.Render(target, face);
    // The quad is read after Render, so geometry that the part sets while rendering is the
    // geometry used. A part without complete quad data is not laid down here.
    const PartQuad& quad = part.Quad();
    if (target && quad.sourcePositions && quad.normalisedSourcePositions && quad.indices && quad.indexCount > 0)
        target->DrawElements(quad.sourcePositions, quad.normalisedSourcePositions, quad.indexCount, quad.indices);
}

// Returns 0 both when no state is installed and when its mask is unusable; Render takes either as
// a reason to wait.
GLuint MakeupFabbyFreezePart::UsableMask() {
    const SegmentationState* state = SegmentationState::Installed();
    return state ? state->UsableMask() : 0;
}

// positions and coordinates must each hold four x, y pairs, eight floats, and stay valid until the
// draw call has read them. Without a base program nothing is drawn and the target keeps its
// content.
void MakeupFabbyFreezePart::DrawTexture(int width, int height, GLuint texture, const float* positions,
                                        const float* coordinates, const float* projection) {
    CGLProgramPool* pool = CGLProgramPool::GetProgramPool();
    CGLProgram* program = pool ? pool->GetProgram(0, std::string()) : nullptr;
    if (!program || program->Program() == 0) {
        OV_LOGE("MakeupFabbyFreezePart::DrawTexture(): no base program");
        return;
    }
    glViewport(0, 0, width, height);
    glUseProgram(program->Program());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    program->SetUniform1i("texture", 0);
    program->SetUniformMatrix4fv("mvpMatrix", projection);
    program->SetVertexAttribPointer("position", 2, GL_FLOAT, false, 0, positions);
    program->SetVertexAttribPointer("texcoord", 2, GL_FLOAT, false, 0, coordinates);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // An attribute the linked shader does not use has location -1, which is no valid index to
    // disable.
    if (program->AttribLocation("position") >= 0) program->DisableVertexAttribArray("position");
    if (program->AttribLocation("texcoord") >= 0) program->DisableVertexAttribArray("texcoord");
    glBindTexture(GL_TEXTURE_2D, 0);
}

void MakeupFabbyFreezePart::MaskBlend(CGLProgram& program, GLuint source, GLuint mask, GLuint swollen, int width,
                                      int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const std::array<float, 16> m = FreezeGeometry::Projection(w, h);
    const FreezeQuad quad = FreezeGeometry::FullQuad(w, h);
    glViewport(0, 0, width, height);
    glEnable(GL_BLEND);
    // ONE, ZERO gives source x 1 + destination x 0, a plain overwrite. The new texture's undefined
    // content therefore cannot show through, and the shader's alpha is stored unchanged.
    glBlendFunc(GL_ONE, GL_ZERO);
    glUseProgram(program.Program());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    program.SetUniform1i("srcTex", 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, mask);
    program.SetUniform1i("srcMaskTex", 1);
    // A zero texture means no outline: neither the third sampler nor the colour is set.
    if (swollen) {
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, swollen);
        program.SetUniform1i("maskSwellTex", 2);
        program.SetUniform4f("swellColor", mSwellColor[0], mSwellColor[1], mSwellColor[2], mSwellColor[3]);
    }
    program.SetUniformMatrix4fv("u_mvpMatrix", m.data());
    program.SetVertexAttribPointer("a_position", 2, GL_FLOAT, false, 0, quad.data());
    program.SetVertexAttribPointer("a_texcoord", 2, GL_FLOAT, false, 0, FreezeGeometry::kUpright.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    program.DisableVertexAttribArray("a_position");
    program.DisableVertexAttribArray("a_texcoord");
    // Unit 0 comes last so that it is the active unit again on return.
    for (GLenum unit : {GL_TEXTURE2, GL_TEXTURE1, GL_TEXTURE0}) {
        glActiveTexture(unit);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    glDisable(GL_BLEND);
}

void MakeupFabbyFreezePart::Render(SuitRenderTarget* target, SuitFace* face) {
    if (!target) return;
    // Idle: the effect parts draw with the live face and nothing is captured.
    if (!mStarted) {
        for (auto& part : mEffectParts) RenderEffectPart(*part, target, face);
        return;
    }
    if (mCapturePending) {
        // A capture waits for a usable person mask; the frame passes meanwhile.
        if (!UsableMask()) return;
        // A texture may be left from an attempt that did not complete. Making a new one at each
        // attempt also follows a change of the target's size.
        if (mFreezeTexture) glDeleteTextures(1, &mFreezeTexture);
        mFreezeTexture = CreateTexture(target->Width(), target->Height());
        mFreezeWidth = target->Width();
        mFreezeHeight = target->Height();
        // Reports success through mFrozen, not through a return value.
        InitBlend(target);
        if (!mFrozen) return;  // logged; tried again next frame, nothing drawn from it
        const float w = static_cast<float>(target->Width()), h = static_cast<float>(target->Height());
        const std::array<float, 16> m = FreezeGeometry::Projection(w, h);
        const FreezeQuad quad = FreezeGeometry::FullQuad(w, h);
        // On the capture frame the cut-out alone is shown. Layers and effect parts join it at the
        // next Render, through RenderFreeze.
        BindTargetTexture(target, target->BackTexture());
        DrawTexture(target->Width(), target->Height(), mFreezeTexture, quad.data(), FreezeGeometry::kUpright.data(),
                    m.data());
        BindViewFramebuffer();
        target->DrawArrays();  // the result is the picture so far for the parts after this one
        // Taken in the same Render as the texture, so the effect parts later line up with the
        // frozen figure.
        CaptureFace(face);
        return;
    }
    // Reached with the capture done. The live face is not passed on, as the still scene uses the
    // kept one.
    if (mFrozen) RenderFreeze(target);
}

// Makes the outline mask, filters the picture and cuts it out into mFreezeTexture. Every early
// return leaves mCapturePending set and mFrozen clear, which is what makes Render try again.
void MakeupFabbyFreezePart::InitBlend(SuitRenderTarget* target) {
    const GLuint mask = UsableMask();
    if (!mask || !mFreezeTexture) return;
    const int w = target->Width(), h = target->Height();
    // Kept in scope to the end of the function, since MaskBlend samples the swollen mask further
    // down.
    auto swell = std::make_unique<SVFilterFabbySwell>();
    swell->Initialize();
    swell->BindSource(mask, kMaskSize, kMaskSize, 0);
    // The same reach both ways in texture coordinates of the square mask.
    swell->horizontalStep = mSwellThickness;
    swell->verticalStep = mSwellThickness;
    const GLuint swollen = swell->FilterToFBO();

    if (mPoolFilter) {
        mPoolFilter->BindSource(target->FrontTexture(), w, h, 0);
        mPoolFilter->SetTargetFrameBuffer(target->FrameBuffer());
        mPoolFilter->SetTargetTexture(target->BackTexture());
        mPoolFilter->FilterToFBO();
        // Brings the filtered picture to the front, because both the filter part below and
        // MaskBlend read FrontTexture(). The two filters therefore add up, pool filter first.
        target->DrawArrays();
    }
    if (mFilterPart && mFilterPart->Pass()) {
        SVFilterBase& pass = *mFilterPart->Pass();
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        const FreezeQuad quad = FreezeGeometry::FullQuad(fw, fh);
        const float* colour = mFilterPart->Colour();
        pass.SetExtraTexture(mFilterPart->AdditionalTexture(), 1);
        pass.BindSource(target->FrontTexture(), w, h, 0);
        pass.SetTargetFrameBuffer(target->FrameBuffer());
        pass.SetTargetTexture(target->BackTexture());
        pass.SetColor(colour[0], colour[1], colour[2], colour[3]);
        // The two factors multiply: strength 0.5 with alpha 0.8 gives an opacity of 0.4.
        pass.SetOpacity(mFilterPart->Strength() * mFilterPart->Alpha());
        // Source and material coordinates upright: texture rows keep the picture's order.
        pass.FilterToFBOMesh(quad.data(), FreezeGeometry::kUpright.data(), FreezeGeometry::kUpright.data(), nullptr, 6,
                             kQuadIndices);
        target->DrawArrays();
    }

    CGLProgram program(kMaskBlendProgramType, "Shaders/MaskBlend.vs", "Shaders/MaskBlend.fs", "NEEDSWELL");
    GLuint framebuffer = 0;
    // A temporary frame buffer takes the freeze texture, so the attachment of the target's own
    // frame buffer is left alone.
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mFreezeTexture, 0);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE || program.Program() == 0) {
        if (status != GL_FRAMEBUFFER_COMPLETE) OV_LOGE("check framebuffer was error, id= %d", static_cast<int>(status));
        // Comes before the delete: deleting a bound frame buffer makes GL fall back to 0, which
        // need not be the view's.
        BindViewFramebuffer();
        glDeleteFramebuffers(1, &framebuffer);
        return;
    }
    MaskBlend(program, target->FrontTexture(), mask, swollen, mFreezeWidth, mFreezeHeight);
    BindViewFramebuffer();
    glDeleteFramebuffers(1, &framebuffer);
    CheckGLError(__LINE__);
    // The state changes after the cut-out has been drawn, so mFrozen implies a filled freeze
    // texture. From the next Update on, the freeze clock runs.
    mCapturePending = false;
    mFrozen = true;
}

void MakeupFabbyFreezePart::DrawLayers(const std::vector<LayerConfig>& layers, float w, float h,
                                       const std::array<float, 16>& m) {
    for (const LayerConfig& layer : layers) {
        // Skips layers without a texture, as when Render comes before the first Update of a
        // freeze. A played-out layer has width 1 and does pass, but its clear texel adds nothing
        // under alpha blending.
        if (!layer.texture || layer.width <= 0) continue;
        // Layers sample with kFlipped, unlike the bottom layer and the figure, which use kUpright.
        const FreezeQuad quad = FreezeGeometry::LayerQuad(layer.rectangle, w, h, layer.width, layer.height);
        DrawTexture(static_cast<int>(w), static_cast<int>(h), layer.texture, quad.data(),
                    FreezeGeometry::kFlipped.data(), m.data());
    }
}

// Builds the scene from back to front. The order of the draws is the stacking order, so moving one
// changes what covers what.
void MakeupFabbyFreezePart::RenderFreeze(SuitRenderTarget* target) {
    const int wi = target->Width(), hi = target->Height();
    const float w = static_cast<float>(wi), h = static_cast<float>(hi);
    const std::array<float, 16> m = FreezeGeometry::Projection(w, h);
    const FreezeQuad full = FreezeGeometry::FullQuad(w, h);
    const FreezeQuad zoom = ZoomCoords();

    // An incomplete frame buffer is logged and the drawing goes on.
    const GLenum status = BindTargetTexture(target, target->BackTexture());
    if (status != GL_FRAMEBUFFER_COMPLETE) OV_LOGE("帧缓冲完整性错误 id=%d", static_cast<int>(status));
    CheckGLError(1);
    // The bottom layer replaces the work texture; its rows keep the picture's order.
    if (mBottomLayer.texture) {
        DrawTexture(wi, hi, mBottomLayer.texture, full.data(), FreezeGeometry::kUpright.data(), m.data());
    } else {
        // Without a bottom layer the back texture still holds earlier content, so it is cleared to
        // transparent.
        glViewport(0, 0, wi, hi);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    CheckGLError(2);
    glEnable(GL_BLEND);
    // Source alpha weighs the new pixel against what is below: alpha 0.25 keeps 0.75 of the
    // background. This lets the background show around the cut-out figure.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawLayers(mBackgroundLayers, w, h, m);
    CheckGLError(4);
    // The corners stay at full size and the zoom lies in the texture coordinates: a smaller window
    // of the texture fills the same quad.
    DrawTexture(wi, hi, mFreezeTexture, full.data(), mScaleLayer == 0 ? zoom.data() : FreezeGeometry::kUpright.data(),
                m.data());
    glDisable(GL_BLEND);
    BindViewFramebuffer();
    CheckGLError(6);
    // Hands over the scene so far before the effect parts run, so that they work on top of the
    // figure and not on the live picture.
    target->DrawArrays();
    for (auto& part : mEffectParts) RenderEffectPart(*part, target, mCapturedFace.get());
    if (mScaleLayer == 1) {
        // Brings the effect parts' output to the front as well. The zoom then reads the front
        // texture and writes the back one, since sampling a texture while drawing into it is
        // undefined in GL.
        target->DrawArrays();
        BindTargetTexture(target, target->BackTexture());
        DrawTexture(wi, hi, target->FrontTexture(), full.data(), zoom.data(), m.data());
        BindViewFramebuffer();
        CheckGLError(9);
    }
    // Drawn after the zoom, so the prospect layers keep their size for every ScaleLayer value.
    // Nothing is cleared here, because the layers go over the scene already in the back texture.
    BindTargetTexture(target, target->BackTexture());
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawLayers(mProspectLayers, w, h, m);
    glDisable(GL_BLEND);
    BindViewFramebuffer();
    CheckGLError(11);
    target->DrawArrays();  // the still scene is the picture so far for the parts after this one
}

}  // namespace Orvix
