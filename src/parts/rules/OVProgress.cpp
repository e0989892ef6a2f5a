/*
 * Composes the bar offscreen from up to three layers, then blends the result into a target. Loaded
 * textures and overrides are held side by side, and Render picks between them on each call, so
 * either set can change between frames. Draw checks its target, asks Render for a fresh texture,
 * blends it through the transform and deletes it.
 */
#include "parts/rules/OVProgress.h"

#include "parts/rules/GameDraw.h"
#include "platform/Log.h"
#include "render/GLUtils.h"

namespace Orvix {

// Deletes the three loaded textures but not the overrides, which stay with whoever passed them in.
// The slider sprite holds its texture as not owned, so nothing is deleted twice.
OVProgress::~OVProgress() {
    const GLuint owned[3] = {backgroundTexture, sliderTexture, fullTexture};
    for (GLuint t : owned)
        if (t) glDeleteTextures(1, &t);
}

void OVProgress::Init() { slider.Init(); }

void OVProgress::InitWithPaths(const std::string& sliderPath, const std::string& full,
                               const std::string& background) {
    Init();
    LoadTextures(background, sliderPath, full);
}

void OVProgress::InitWithTextures(GLuint sliderTex, GLuint full, GLuint background) {
    Init();
    SetTextures(background, sliderTex, full);
}

// A zero background keeps the earlier override, whereas a zero slider or full clears its override
// and Render falls back to the loaded texture.
void OVProgress::SetTextures(GLuint background, GLuint sliderTex, GLuint full) {
    if (background) backgroundOverride = background;
    sliderOverride = sliderTex;
    slider.texture = sliderTex;
    fullOverride = full;
}

void OVProgress::LoadTextures(const std::string& background, const std::string& sliderPath,
                              const std::string& full) {
    if (!background.empty()) backgroundTexture = LoadTextureFromFile(background);
    sliderTexture = LoadTextureFromFile(sliderPath);
    slider.texture = sliderTexture;
    fullTexture = LoadTextureFromFile(full);
}

GLuint OVProgress::Render() {
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    // A size below one pixel truncates to 0; Draw takes the returned 0 as nothing to show.
    if (w <= 0 || h <= 0) return 0;
    const float p = progress;
    const Mat4 projection = OrthoMat4(width, height);
    GLuint texture = CreateTexture(w, h);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    BindTargetTexture(fbo, texture);
    glViewport(0, 0, w, h);
    glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    const GLuint background = backgroundOverride ? backgroundOverride : backgroundTexture;
    if (background) {
        glBlendFunc(GL_ONE, GL_ZERO);
        DrawTextureStrip(background, 0, 0, width, height, 0, 0, 1, 1, projection, 1.0f, true);
    }
    const GLuint full = fullOverride ? fullOverride : fullTexture;
    // Position and texture coordinate are cut by the same p, which keeps the image unsqueezed: at
    // width 200 and p 0.25 the strip covers x 0 to 50 with u 0 to 0.25.
    if (full && p > 0.0f) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        DrawTextureStrip(full, 0, 0, width * p, height, 0, 0, p, 1, projection, 1.0f, true);
    }
    slider.texture = sliderOverride ? sliderOverride : sliderTexture;
    if (slider.texture) {
        slider.width = width * 0.05f;
        slider.height = height;
        // Half the slider's width is taken off: at width 200 and progress 0.25 the 10 wide slider
        // starts at x 45 and ends at 55, around the cut at 50.
        slider.transform.position[0] = width * p - width * 0.025f;
        slider.transform.position[1] = 0.0f;
        slider.transform.position[2] = 0.0f;
        slider.framebuffer = fbo;
        slider.targetTexture = texture;
        slider.viewportWidth = width;
        slider.viewportHeight = height;
        slider.Render(projection);
    }
    // The slider sprite leaves blending enabled, so it is switched off here.
    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    return texture;
}

void OVProgress::Draw(const Mat4& projection, const Mat4& view) {
    if (framebuffer == 0 || targetTexture == 0) {
        OV_LOGE("错误 Sprite没有邦定fbo ");
        return;
    }
    // Render changes the bound frame buffer and the viewport, so it has to run before the target
    // is bound.
    GLuint texture = Render();
    if (!texture) return;
    BindTargetTexture(framebuffer, targetTexture);
    glViewport(0, 0, static_cast<GLsizei>(viewportWidth), static_cast<GLsizei>(viewportHeight));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const Mat4 mvp = MultiplyMat4(MultiplyMat4(projection, view), transform.GetModelMatrix());
    DrawTextureStrip(texture, 0, 0, width, height, 0, 0, 1, 1, mvp, 1.0f, true);
    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteTextures(1, &texture);
}

}  // namespace Orvix
