#pragma once
// OpenGL context layer.
//
// Offscreen contexts come from EGL on Mesa's surfaceless platform (tests, benchmarks and
// batch rendering); windows bring the context of their toolkit. Either way, GLEW is
// initialised through InitGlew(), and code that wants "the view's framebuffer" asks
// ViewFramebuffer() instead of assuming framebuffer 0.
#include <GL/glew.h>

#include <memory>
#include <string>

namespace Orvix {

namespace GLPlatform {

// Initialises GLEW on the current context. Under EGL glewInit() reports
// GLEW_ERROR_NO_GLX_DISPLAY although it has loaded the entry points: that code is
// accepted when the entry points the engine needs are present. Returns false and
// fills error otherwise.
bool InitGlew(std::string* error);

// The GL maximum texture size of the context InitGlew last set up, or
// kDefaultMaxTextureSize (the least a GL 4.5 context offers) before any. Images and videos
// larger than this are refused when they are opened.
constexpr int kDefaultMaxTextureSize = 16384;
int MaxTextureSize();

// The framebuffer that stands for the view's default framebuffer on this thread's
// context. The window or the offscreen context sets it; 0 until then.
GLuint ViewFramebuffer();
void SetViewFramebuffer(GLuint framebuffer);

// The software renderer (Mesa's llvmpipe) starts one drawing thread per processor of the
// machine, also when the process may only use a few of them (taskset, a container's
// cpuset or CPU quota); on two allowed processors out of eight its eight threads then wait
// on each other and a frame costs a third more. This sets LP_NUM_THREADS to the number of
// processors the process may use (UsableProcessors()), unless the variable is already set
// or every processor may be used. Call before the first GL context of the process is made;
// returns the value set, or 0 when nothing was set.
int MatchRendererThreadsToAllowedProcessors();

}  // namespace GLPlatform

// An offscreen GL context (compatibility profile) with a colour framebuffer of the
// given size that serves as the view's framebuffer. Move-only; the context is
// destroyed with the object.
class OffscreenGLContext {
public:
    // Creates the context, makes it current on the calling thread and initialises
    // GLEW. Returns null and fills error on failure.
    static std::unique_ptr<OffscreenGLContext> Create(int width, int height, std::string* error);

    ~OffscreenGLContext();
    OffscreenGLContext(const OffscreenGLContext&) = delete;
    OffscreenGLContext& operator=(const OffscreenGLContext&) = delete;

    bool MakeCurrent();
    void DoneCurrent();

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    GLuint Framebuffer() const { return mFramebuffer; }
    GLuint ColorTexture() const { return mColorTexture; }
    std::string Renderer() const;

private:
    OffscreenGLContext() = default;

    void* mDisplay = nullptr;  // EGLDisplay
    void* mContext = nullptr;  // EGLContext
    int mWidth = 0;
    int mHeight = 0;
    GLuint mFramebuffer = 0;
    GLuint mColorTexture = 0;
};

}  // namespace Orvix
