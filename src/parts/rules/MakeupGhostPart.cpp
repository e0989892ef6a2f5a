/*
 * Draws each frame as a shader mix of the incoming picture and a texture holding the previous
 * result, then copies the new result back into that texture for the next call. ReadConfig only
 * stores the table's path and size; Prepare builds the GL objects from them, so it has to run
 * again before a changed setting shows. Render rebuilds the kept texture when the frame size
 * changes.
 */
#include "parts/rules/MakeupGhostPart.h"

#include "config/OVPugiAny.h"
#include "config/OVPugiDict.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "parts/rules/FullFrameCopy.h"
#include "parts/rules/GameDraw.h"
#include "platform/Log.h"
#include "render/GLProgram.h"
#include "render/GLUtils.h"

namespace Orvix {

MakeupGhostPart::~MakeupGhostPart() { Release(); }

// Deleted handles are set to zero, so this can run from Prepare and once more from the destructor
// without deleting anything twice. mCopyProgram is left out because it belongs to the pool.
void MakeupGhostPart::Release() {
    delete mGhostProgram;
    mGhostProgram = nullptr;
    if (mLutTexture) glDeleteTextures(1, &mLutTexture);
    if (mLastFrame) glDeleteTextures(1, &mLastFrame);
    if (mFramebuffer) glDeleteFramebuffers(1, &mFramebuffer);
    mLutTexture = mLastFrame = mFramebuffer = 0;
    mLastWidth = mLastHeight = 0;
}

void MakeupGhostPart::ClearRuntimeHandles() {
    mGhostProgram = nullptr;
    mCopyProgram = nullptr;
    mLutTexture = mLastFrame = mFramebuffer = 0;
    mLastWidth = mLastHeight = 0;
}

std::unique_ptr<MakeupPart> MakeupGhostPart::Clone() const {
    std::unique_ptr<MakeupGhostPart> copy(new MakeupGhostPart(*this));
    // The member-wise copy still holds the source's handles. They must be forgotten before
    // Prepare, whose Release would otherwise delete the source's textures and program.
    copy->ClearRuntimeHandles();
    copy->Prepare();
    return copy;
}

bool MakeupGhostPart::SetLutSize(int size) {
    if (size != 16 && size != 64) {
        OV_LOGE("unsupported lut size");
        return false;
    }
    mLutSize = size;
    return true;
}

bool MakeupGhostPart::ReadConfig(const OVPugiDict& dict) {
    const bool ok = MakeupPart::ReadConfig(dict);
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        if (it->first == "LutPath") mLutPath = it->second.ToPath();
        else if (it->first == "LutSize") SetLutSize(it->second.ToInt());
    }
    return ok;
}

void MakeupGhostPart::Prepare() {
    MakeupPart::Prepare();
    Release();
    mCopyProgram = PooledProgram(2);
    // The table size goes into the shader as a define, so a later SetLutSize leaves the drawing as
    // it was until the next Prepare.
    mGhostProgram = new CGLProgram(-1, "Shaders/OVFilter_BaseTexture.vs", "Shaders/ghost.fs",
                                   mLutSize == 64 ? "BIG_LUT" : nullptr);
    mLutTexture = LoadTextureFromFile(mLutPath);
}

void MakeupGhostPart::Render(SuitRenderTarget* target, SuitFace* face) {
    if (!target) return;
    const int fw = face && face->FrameWidth() > 0 ? face->FrameWidth() : target->Width();
    const int fh = face && face->FrameHeight() > 0 ? face->FrameHeight() : target->Height();
    if (fw <= 0 || fh <= 0) return;
    // Both sides are compared, so a turn from 720 x 1280 to 1280 x 720 also restarts the trail,
    // although the pixel count is equal.
    if (!mLastFrame || mLastWidth != fw || mLastHeight != fh) {
        if (mLastFrame) glDeleteTextures(1, &mLastFrame);
        mLastFrame = CreateTexture(fw, fh);
        glBindTexture(GL_TEXTURE_2D, 0);
        mLastWidth = fw;
        mLastHeight = fh;
        // An empty (transparent) last frame: the trail starts again.
        if (!mFramebuffer) glGenFramebuffers(1, &mFramebuffer);
        BindTargetTexture(mFramebuffer, mLastFrame);
        // glClear ignores the viewport, so the whole texture is emptied even though glViewport is
        // set only later.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    if (!BindTargetTexture(target->FrameBuffer(), target->BackTexture())) OV_LOGE("MakeupGhostPart : bind fbo fail");
    glViewport(0, 0, fw, fh);
    // With blending off the shader's alpha is stored as it is, and the next frame's mix is
    // weighted by it.
    glDisable(GL_BLEND);
    if (mGhostProgram && mGhostProgram->Program() != 0) {
        static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        const GLuint program = mGhostProgram->Program();
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, target->FrontTexture());
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, mLastFrame);
        glActiveTexture(GL_TEXTURE2);
        glBindTexture(GL_TEXTURE_2D, mLutTexture);
        mGhostProgram->SetUniform1i("thisFrame", 0);
        mGhostProgram->SetUniform1i("lastFrame", 1);
        mGhostProgram->SetUniform1i("lookupTable", 2);
        mGhostProgram->SetUniformMatrix4fv("mvpMatrix", kIdentity);
        const GLint p = glGetAttribLocation(program, "vPosition");
        const GLint t = glGetAttribLocation(program, "vUV");
        if (p >= 0 && t >= 0) {
            glEnableVertexAttribArray(p);
            glVertexAttribPointer(p, 2, GL_FLOAT, GL_FALSE, 0, kFullQuadPositions);
            glEnableVertexAttribArray(t);
            glVertexAttribPointer(t, 2, GL_FLOAT, GL_FALSE, 0, kFullQuadTexCoords);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            glDisableVertexAttribArray(p);
            glDisableVertexAttribArray(t);
        }
        // Counting down leaves unit 0 active for the code that draws next.
        for (GLenum unit : {GL_TEXTURE2, GL_TEXTURE1, GL_TEXTURE0}) {
            glActiveTexture(unit);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glUseProgram(0);
    }
    // Keep the output for the next frame.
    if (!BindTargetTexture(target->FrameBuffer(), mLastFrame)) OV_LOGE("MakeupGhostPart : bind fbo fail");
    // Here the back texture is read and mLastFrame is written; the shader pass above does the
    // opposite, so neither pass samples its own output.
    glViewport(0, 0, mLastWidth, mLastHeight);
    DrawBaseTextureStrip(mCopyProgram, target->BackTexture(), kFullQuadPositions, kFullQuadTexCoords);
    // Leave the target's frame buffer on its own back texture.
    BindTargetTexture(target->FrameBuffer(), target->BackTexture());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Without a face the picture and the trail are still produced; just the quad is not built.
    if (face) {
        const float full[4] = {0.0f, 0.0f, static_cast<float>(fw), static_cast<float>(fh)};
        BuildQuad(face, full);
    }
}

}  // namespace Orvix
