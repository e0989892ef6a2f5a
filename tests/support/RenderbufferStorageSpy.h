#pragma once
// Counts the render buffer storage calls (plain and multisample) made while it lives, by
// standing in for GLEW's two entry points and passing every call on; the entry points are
// restored on destruction. One spy at a time, on the GL thread.
#include <GL/glew.h>

namespace Orvix::Test {

class RenderbufferStorageSpy {
public:
    RenderbufferStorageSpy() {
        sPlain = sMultisample = 0;
        sRealPlain = glRenderbufferStorage;
        sRealMultisample = glRenderbufferStorageMultisample;
        glRenderbufferStorage = &PlainHook;
        glRenderbufferStorageMultisample = &MultisampleHook;
    }
    ~RenderbufferStorageSpy() {
        glRenderbufferStorage = sRealPlain;
        glRenderbufferStorageMultisample = sRealMultisample;
    }
    RenderbufferStorageSpy(const RenderbufferStorageSpy&) = delete;
    RenderbufferStorageSpy& operator=(const RenderbufferStorageSpy&) = delete;

    int Plain() const { return sPlain; }
    int Multisample() const { return sMultisample; }

private:
    static void GLAPIENTRY PlainHook(GLenum target, GLenum format, GLsizei width, GLsizei height) {
        ++sPlain;
        sRealPlain(target, format, width, height);
    }
    static void GLAPIENTRY MultisampleHook(GLenum target, GLsizei samples, GLenum format, GLsizei width,
                                           GLsizei height) {
        ++sMultisample;
        sRealMultisample(target, samples, format, width, height);
    }

    inline static int sPlain = 0;
    inline static int sMultisample = 0;
    inline static PFNGLRENDERBUFFERSTORAGEPROC sRealPlain = nullptr;
    inline static PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC sRealMultisample = nullptr;
};

// Width and height of a render buffer's storage.
inline void RenderbufferSize(GLuint renderbuffer, GLint* width, GLint* height) {
    GLint previous = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, height);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
}

}  // namespace Orvix::Test
