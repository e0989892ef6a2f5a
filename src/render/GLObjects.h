#pragma once
// Move-only owners of GL names (textures, frame buffers). An empty owner (name 0)
// needs no context; a non-empty owner must be destroyed on the thread that owns the GL
// context. release() gives the name up without deleting it.
#include <GL/glew.h>

#include <utility>

namespace Orvix {

template <typename Deleter>
class GLName {
public:
    GLName() = default;
    explicit GLName(GLuint name) : mName(name) {}
    ~GLName() { reset(); }
    GLName(const GLName&) = delete;
    GLName& operator=(const GLName&) = delete;
    GLName(GLName&& other) noexcept : mName(other.release()) {}
    GLName& operator=(GLName&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }

    GLuint get() const { return mName; }
    explicit operator bool() const { return mName != 0; }
    GLuint release() { return std::exchange(mName, 0u); }
    void reset(GLuint name = 0) {
        if (mName != 0 && mName != name) Deleter()(mName);
        mName = name;
    }

private:
    GLuint mName = 0;
};

struct GLTextureDeleter {
    void operator()(GLuint name) const { glDeleteTextures(1, &name); }
};
struct GLFramebufferDeleter {
    void operator()(GLuint name) const { glDeleteFramebuffers(1, &name); }
};

using ScopedTexture = GLName<GLTextureDeleter>;
using ScopedFramebuffer = GLName<GLFramebufferDeleter>;

// Deletes a texture, render buffer, frame buffer or sampler held in a plain GL name and
// sets the name to 0.
inline void DeleteTexture(GLuint* texture) {
    if (texture && *texture) {
        glDeleteTextures(1, texture);
        *texture = 0;
    }
}
inline void DeleteRenderbuffer(GLuint* renderbuffer) {
    if (renderbuffer && *renderbuffer) {
        glDeleteRenderbuffers(1, renderbuffer);
        *renderbuffer = 0;
    }
}
inline void DeleteFramebuffer(GLuint* framebuffer) {
    if (framebuffer && *framebuffer) {
        glDeleteFramebuffers(1, framebuffer);
        *framebuffer = 0;
    }
}
inline void DeleteSampler(GLuint* sampler) {
    if (sampler && *sampler) {
        glDeleteSamplers(1, sampler);
        *sampler = 0;
    }
}

// Makes *sampler, when it is 0, a sampler object that reads the nearest texel, clamped to
// the edge: for a texture read texel for texel, where filtering changes nothing but the
// software rasteriser's cost. False (nothing made) without sampler objects (GL before 3.3).
inline bool EnsureNearestSampler(GLuint* sampler) {
    if (*sampler != 0) return true;
    if (glGenSamplers == nullptr) return false;
    glGenSamplers(1, sampler);
    glSamplerParameteri(*sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glSamplerParameteri(*sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glSamplerParameteri(*sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(*sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return *sampler != 0;
}

}  // namespace Orvix
