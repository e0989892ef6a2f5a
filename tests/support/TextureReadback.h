#pragma once
// Reading a texture back in GL tests, straight through GL and independently of the code
// under test: level 0 is attached to a temporary frame buffer and read as RGBA rows, row 0
// first (v = 0, the lowest row in GL terms). The frame buffer bound before is bound again.
// A texture that cannot be attached fails the calling test and reads as zeros.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/GLContext.h"

namespace Orvix::Test {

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

}  // namespace Orvix::Test
