#pragma once
// Shared pieces of the beautify GL tests: textures from reference images and back.
#include <GL/glew.h>

#include "../FilterTestUtil.h"
#include "BeautyReference.h"

namespace Orvix::Test {

class BeautyGLTest : public FilterGLTest {
protected:
    GLuint Upload(const Image& image) { return Texture(image.rgba, image.width, image.height, true); }
    static Image Read(GLuint texture, int width, int height) {
        Image out;
        out.width = width;
        out.height = height;
        out.rgba = ReadTexture(texture, width, height);
        return out;
    }
};

// Size of level 0 of a texture.
inline void TextureSizeOf(GLuint texture, int* width, int* height) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, height);
}

}  // namespace Orvix::Test
