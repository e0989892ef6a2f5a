#pragma once
// OVProgress: a horizontal progress bar of width x height frame pixels: a background
// image, the left part of a "full" image cut (not squeezed) at the progress value, and a
// slider image 5 % of the bar wide centred on the cut.
//
// Render builds the bar in a texture of its own size (the caller deletes it); Draw puts
// that texture into framebuffer / targetTexture at the transform, through projection x
// view x model. An override texture that is non-zero is drawn instead of the loaded one
// (an animated fill). A missing frame buffer or target logs and draws nothing; a texture
// that failed to load draws nothing of its layer. GL thread only.
#include <GL/glew.h>

#include <string>

#include "parts/rules/MTransform.h"
#include "parts/rules/OVSprite.h"

namespace Orvix {

class OVProgress {
public:
    OVProgress() = default;
    virtual ~OVProgress();
    OVProgress(const OVProgress&) = delete;
    OVProgress& operator=(const OVProgress&) = delete;

    virtual void InitWithTextures(GLuint slider, GLuint full, GLuint background);
    virtual void InitWithPaths(const std::string& slider, const std::string& full,
                               const std::string& background);
    virtual void Init();
    virtual void SetTextures(GLuint background, GLuint slider, GLuint full);
    virtual void LoadTextures(const std::string& background, const std::string& slider,
                              const std::string& full);
    // A new width x height texture holding the bar.
    virtual GLuint Render();
    void Draw(const Mat4& projection, const Mat4& view = IdentityMat4());

    MTransform transform;
    GLuint backgroundTexture = 0, sliderTexture = 0, fullTexture = 0;  // owned
    GLuint backgroundOverride = 0, sliderOverride = 0, fullOverride = 0;
    GLuint framebuffer = 0;
    GLuint targetTexture = 0;
    OVSprite slider;
    float width = 200.0f;
    float height = 100.0f;
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
    float progress = 0.0f;
};

}  // namespace Orvix
