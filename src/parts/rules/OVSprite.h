#pragma once
// OVSprite: one texture drawn as a rectangle of width x height frame pixels at its
// transform, into a given frame buffer and target texture, with an overall alpha and an
// optional fade-out.
//
// Update (GL-free) advances the fade: while fading, alpha drops by dt / fadeTime and
// finished is set once more than fadeTime has passed. Render (GL thread) draws through
// program type 123 ("texture", "alpha", "mvpMatrix") with the blend factors of the
// sprite; blending stays enabled afterwards (owners switch it off). A sprite without a
// frame buffer or target, or without any texture, logs and draws nothing.
#include <GL/glew.h>

#include "parts/rules/MTransform.h"

namespace Orvix {

class OVSprite {
public:
    OVSprite() = default;
    virtual ~OVSprite();
    OVSprite(const OVSprite&) = delete;
    OVSprite& operator=(const OVSprite&) = delete;

    // Nothing to build: the program is taken from the installed pool at each draw.
    virtual void Init() {}
    virtual void Render(const Mat4& projection, const Mat4& view = IdentityMat4());
    // Returns the fading flag.
    virtual bool Update(float dtSeconds);

    MTransform transform;
    GLuint ownTexture = 0;  // owned
    GLuint texture = 0;     // not owned; drawn when non-zero
    float fadeElapsed = 0.0f;
    GLuint framebuffer = 0;
    GLuint targetTexture = 0;
    GLenum blendSource = GL_SRC_ALPHA;
    GLenum blendDestination = GL_ONE_MINUS_SRC_ALPHA;
    float width = 200.0f;
    float height = 200.0f;
    float alpha = 1.0f;
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
    bool fading = false;
    bool finished = false;
    float fadeTime = 1.0f;
};

}  // namespace Orvix
