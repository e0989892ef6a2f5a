#pragma once
// Textures of GL tests made and read back straight through GL, independently of the code
// under test. Rows are RGBA, row 0 first (v = 0, the lowest row in GL terms).
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/GLContext.h"

namespace Orvix::Test {

// An RGBA texture of width x height from rows (empty: contents undefined), clamp to edge,
// nearest or linear filtering. The caller deletes it.
inline GLuint MakeTexture(const std::vector<uint8_t>& rgba, int width, int height,
                          bool linear = false) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.empty() ? nullptr : rgba.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return texture;
}

// Level 0 read through a temporary frame buffer; the frame buffer bound before is bound
// again. A texture that cannot be attached fails the calling test and reads as zeros.
inline std::vector<uint8_t> ReadTexture(GLuint texture, int width, int height) {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
    } else {
        ADD_FAILURE() << "texture " << texture << " cannot be read back";
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &framebuffer);
    return pixels;
}

// Whether the texture has a mipmap chain (a level-1 image) and trilinear minification;
// the texture bound before is bound again.
inline bool IsMipmapped(GLuint texture) {
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint filter = 0, level1Width = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &level1Width);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return filter == GL_LINEAR_MIPMAP_LINEAR && level1Width > 0;
}

}  // namespace Orvix::Test
