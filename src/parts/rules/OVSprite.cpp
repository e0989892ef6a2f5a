/*
 * Advances a sprite's fade from elapsed time and draws its texture with the resulting alpha; the
 * two meet only in the alpha field, so Update may run without a GL context.
 */
#include "parts/rules/OVSprite.h"

#include "parts/rules/GameDraw.h"
#include "platform/Log.h"

namespace Orvix {

OVSprite::~OVSprite() {
    if (ownTexture) glDeleteTextures(1, &ownTexture);
}

bool OVSprite::Update(float dtSeconds) {
    if (fading) {
        fadeElapsed += dtSeconds;
        // A fadeTime of zero or less takes off a full 1 at once; with fadeTime 2, a step of 0.5 s
        // takes off 0.25.
        alpha -= fadeTime > 0.0f ? dtSeconds / fadeTime : 1.0f;
        if (alpha <= 0.0f) alpha = 0.0f;
        if (alpha > 1.0f) alpha = 1.0f;
        if (fadeElapsed > fadeTime) finished = true;
    }
    return fading;
}

void OVSprite::Render(const Mat4& projection, const Mat4& view) {
    if (framebuffer == 0 || targetTexture == 0) {
        OV_LOGE("错误 Sprite没有邦定fbo ");
        return;
    }
    // The borrowed texture wins over the owned one.
    const GLuint drawn = texture ? texture : ownTexture;
    if (drawn == 0) {
        OV_LOGE("错误 没有绑定纹理");
        return;
    }
    BindTargetTexture(framebuffer, targetTexture);
    glEnable(GL_BLEND);
    glBlendFunc(blendSource, blendDestination);
    glViewport(0, 0, static_cast<GLsizei>(viewportWidth), static_cast<GLsizei>(viewportHeight));
    const Mat4 mvp = MultiplyMat4(MultiplyMat4(projection, view), transform.GetModelMatrix());
    DrawTextureStrip(drawn, 0.0f, 0.0f, width, height, 0.0f, 0.0f, 1.0f, 1.0f, mvp, alpha, true);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace Orvix
