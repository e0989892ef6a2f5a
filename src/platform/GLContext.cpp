/*
 * Prepares GL for use: it checks the entry points GLEW loaded, records the texture size limit and
 * remembers the view's framebuffer for each thread. OffscreenGLContext::Create goes through
 * display, context, making it current, GLEW and framebuffer in that order, since each step needs
 * the one before. A failing step logs, fills the error if one was passed and returns null, while
 * the destructor of the half-built object releases what it already holds.
 */
#include "platform/GLContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Log.h"
#include "platform/Processors.h"

namespace Orvix {

namespace GLPlatform {
namespace {
// Per thread because a GL context is current per thread; a value set on one thread is not seen on
// another.
thread_local GLuint tViewFramebuffer = 0;
std::atomic<int> sMaxTextureSize{kDefaultMaxTextureSize};
}

bool InitGlew(std::string* error) {
    // Without this GLEW may leave entry points unloaded that the driver does not announce as
    // extensions.
    glewExperimental = GL_TRUE;
    const GLenum result = glewInit();
    // Clear an error glewInit may leave behind on core contexts.
    while (glGetError() != GL_NO_ERROR) {
    }
    bool usable = result == GLEW_OK;
    // The same code without a current EGL context stays a failure.
    if (result == GLEW_ERROR_NO_GLX_DISPLAY && eglGetCurrentContext() != EGL_NO_CONTEXT) {
        usable = true;  // EGL context: glewInit loaded the core entry points anyway
    }
    if (usable) {
        // The entry points the engine relies on (GL 2.0 shaders, frame buffer objects).
        usable = glCreateShader && glShaderSource && glCompileShader && glCreateProgram &&
                 glLinkProgram && glUseProgram && glGetUniformLocation && glUniform1i &&
                 glVertexAttribPointer && glEnableVertexAttribArray && glGenFramebuffers &&
                 glBindFramebuffer && glFramebufferTexture2D && glCheckFramebufferStatus &&
                 glActiveTexture && glGenerateMipmap;
        if (!usable && error) *error = "GL entry points missing (GL 2.0 and frame buffers needed)";
    } else if (error) {
        *error = std::string("GLEW Error: ") +
                 reinterpret_cast<const char*>(glewGetErrorString(result));
    }
    if (usable) {
        // Stays 0 if the query fails, and the limit recorded before is then kept.
        GLint size = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
        if (size > 0) sMaxTextureSize.store(size);
    }
    return usable;
}

int MaxTextureSize() { return sMaxTextureSize.load(); }

int MatchRendererThreadsToAllowedProcessors() {
    if (std::getenv("LP_NUM_THREADS") != nullptr) return 0;
    const int count = UsableProcessors();
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // Two usable processors out of eight online set "2"; eight out of eight leave the renderer its
    // default.
    if (count < 1 || online < 1 || count >= online) return 0;
    // Changing the environment can race with getenv on other threads, one more reason to call this
    // early.
    if (setenv("LP_NUM_THREADS", std::to_string(count).c_str(), 0) != 0) return 0;
    return count;
}

GLuint ViewFramebuffer() { return tViewFramebuffer; }
void SetViewFramebuffer(GLuint framebuffer) { tViewFramebuffer = framebuffer; }

}  // namespace GLPlatform

namespace {

// The result is always false; Create ignores it and returns null itself.
bool Fail(std::string* error, const std::string& text) {
    if (error) *error = text;
    OV_LOGE("OffscreenGLContext::Create(): %s", text.c_str());
    return false;
}

}  // namespace

std::unique_ptr<OffscreenGLContext> OffscreenGLContext::Create(int width, int height,
                                                               std::string* error) {
    if (width <= 0 || height <= 0) {
        Fail(error, "invalid size");
        return nullptr;
    }
    // Ahead of eglInitialize, because the driver reads the variable while it sets itself up.
    GLPlatform::MatchRendererThreadsToAllowedProcessors();
    std::unique_ptr<OffscreenGLContext> context(new OffscreenGLContext());
    context->mWidth = width;
    context->mHeight = height;

    // An extension function has to be looked up at run time. A null pointer leaves the display at
    // EGL_NO_DISPLAY, so both kinds of failure end in the one test below.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = EGL_NO_DISPLAY;
    if (getPlatformDisplay) {
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (display == EGL_NO_DISPLAY) {
        Fail(error, "no EGL display for the surfaceless platform");
        return nullptr;
    }
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) {
        Fail(error, "eglInitialize failed");
        return nullptr;
    }
    context->mDisplay = display;
    // EGL's default API is OpenGL ES; without this call eglCreateContext would make an ES context.
    // The binding belongs to the calling thread.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        Fail(error, "eglBindAPI(EGL_OPENGL_API) failed");
        return nullptr;
    }
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                    EGL_OPENGL_BIT,   EGL_RED_SIZE,    8,
                                    EGL_GREEN_SIZE,   8,               EGL_BLUE_SIZE,
                                    8,                EGL_ALPHA_SIZE,  8,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count < 1) {
        config = nullptr;  // surfaceless contexts may be made without a config
    }
    const EGLint contextAttribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext eglContext = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    // A driver may refuse the profile attribute; the second try takes whatever context it gives by
    // default.
    if (eglContext == EGL_NO_CONTEXT) {
        eglContext = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    }
    if (eglContext == EGL_NO_CONTEXT) {
        Fail(error, "eglCreateContext failed");
        return nullptr;
    }
    // From here on the destructor has a context to destroy, so the failure returns below release
    // it too.
    context->mContext = eglContext;
    if (!context->MakeCurrent()) {
        Fail(error, "eglMakeCurrent failed");
        return nullptr;
    }
    std::string glewError;
    if (!GLPlatform::InitGlew(&glewError)) {
        Fail(error, glewError);
        return nullptr;
    }

    glGenTextures(1, &context->mColorTexture);
    glBindTexture(GL_TEXTURE_2D, context->mColorTexture);
    // The default minifying filter expects mipmaps; with level 0 alone the texture would be
    // incomplete when sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Stored BGRA, as the render targets are: the software rasteriser's fast road draws
    // only between BGRA-stored textures.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    // A context without a surface has no usable framebuffer 0, so this one stays bound on return
    // and is registered as the view's.
    glGenFramebuffers(1, &context->mFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, context->mFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           context->mColorTexture, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Fail(error, "the view framebuffer is incomplete");
        return nullptr;
    }
    // The initial viewport comes from the surface, and there is none here, so it must be set by
    // hand.
    glViewport(0, 0, width, height);
    GLPlatform::SetViewFramebuffer(context->mFramebuffer);
    return context;
}

OffscreenGLContext::~OffscreenGLContext() {
    auto display = static_cast<EGLDisplay>(mDisplay);
    auto context = static_cast<EGLContext>(mContext);
    // GL names can only be deleted while their context is current on this thread. Otherwise they
    // go with the context, which shares its objects with no other.
    if (context != EGL_NO_CONTEXT && eglGetCurrentContext() == context) {
        if (mFramebuffer) glDeleteFramebuffers(1, &mFramebuffer);
        if (mColorTexture) glDeleteTextures(1, &mColorTexture);
        // Reset only if the registration is still this object's, so one made since for another
        // framebuffer survives.
        if (GLPlatform::ViewFramebuffer() == mFramebuffer) GLPlatform::SetViewFramebuffer(0);
        // EGL puts off destroying a context that is still current, so it is released first.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (context != EGL_NO_CONTEXT) eglDestroyContext(display, context);
    // The display is shared by every context of the process; it is left initialised.
}

// Leaves ViewFramebuffer() as it was: a thread that switches between contexts has to set it again,
// because a framebuffer name belongs to one context.
bool OffscreenGLContext::MakeCurrent() {
    return eglMakeCurrent(static_cast<EGLDisplay>(mDisplay), EGL_NO_SURFACE, EGL_NO_SURFACE,
                          static_cast<EGLContext>(mContext)) == EGL_TRUE;
}

void OffscreenGLContext::DoneCurrent() {
    eglMakeCurrent(static_cast<EGLDisplay>(mDisplay), EGL_NO_SURFACE, EGL_NO_SURFACE,
                   EGL_NO_CONTEXT);
}

// Needs the context current; a null string from GL shows as "?".
std::string OffscreenGLContext::Renderer() const {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    return std::string(renderer ? renderer : "?") + " / " + (version ? version : "?");
}

}  // namespace Orvix
