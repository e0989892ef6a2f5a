#pragma once
// MSAAFramebuffer: a 4x multisample render target in front of a texture that already
// holds the frame.
//
// Per frame: the owner names the target frame buffer and target texture, Create() copies
// the target's picture into the multisample buffer and leaves it bound (with a 4-sample
// depth buffer), the owner draws, Resolve() blits the result back into the target
// texture and binds the view's frame buffer. Render buffer storage is made again only
// when the size changes (or after Release), not on every frame. Below GL 3.0 (version 20, the value until
// the owner sets the context's version) it falls back to a plain frame buffer with a
// depth buffer around the target texture; Resolve then only unbinds.
// The target is never owned. An incomplete frame buffer makes Create() log and return
// false: the owner then skips its drawing for that frame.
#include <GL/glew.h>

namespace Orvix {

class MSAAFramebuffer {
public:
    static constexpr int kSamples = 4;

    MSAAFramebuffer() = default;
    ~MSAAFramebuffer() { Release(); }
    MSAAFramebuffer(const MSAAFramebuffer&) = delete;
    MSAAFramebuffer& operator=(const MSAAFramebuffer&) = delete;

    bool Create();
    bool Resolve();
    // Deletes the owned objects; version, targets and size stay.
    void Release();
    // Release, then the targets become 0.
    void Reset();
    // Draws the target texture over the whole bound buffer (program type 0 of the pool).
    void DrawTexture();

    void SetGLVersion(int version) { mGLVersion = version; }
    int GLVersion() const { return mGLVersion; }
    void SetTarget(GLuint framebuffer, GLuint texture) {
        mTargetFrameBuffer = framebuffer;
        mTargetTexture = texture;
    }
    GLuint TargetFrameBuffer() const { return mTargetFrameBuffer; }
    GLuint TargetTexture() const { return mTargetTexture; }
    void SetSize(int width, int height) {
        mWidth = width;
        mHeight = height;
    }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    GLuint MultisampleFrameBuffer() const { return mMsaaFrameBuffer; }
    GLuint MultisampleColour() const { return mMsaaColor; }
    GLuint MultisampleDepth() const { return mMsaaDepth; }
    GLuint OwnFrameBuffer() const { return mOwnFrameBuffer; }
    GLuint DepthBuffer() const { return mDepth; }

private:
    GLuint mMsaaFrameBuffer = 0;
    GLuint mMsaaColor = 0;
    GLuint mMsaaDepth = 0;
    int mGLVersion = 20;
    GLuint mTargetFrameBuffer = 0;
    GLuint mTargetTexture = 0;
    GLuint mDepth = 0;
    GLuint mOwnFrameBuffer = 0;
    int mWidth = 0;
    int mHeight = 0;
    int mMsaaSize[2] = {0, 0};   // size of the multisample storage made
    int mDepthSize[2] = {0, 0};  // size of the plain depth storage made
};

}  // namespace Orvix
