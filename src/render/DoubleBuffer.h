#pragma once
// DoubleBuffer: the render target of the part suit. One frame buffer and two textures
// of one size: the front texture holds the frame being composed (parts read it), the
// back texture receives a part's pass output (the pass renders into GetFrameBuffer()
// with BackTexture() as its target), and DrawElements lays the back texture onto the
// front texture through the part's mesh. Whole textures are copied with DrawArrays.
// Either texture may be borrowed from outside (never deleted here).
//
// Every draw uses program type 0 of the global pool, the orthographic projection over
// 0..width, 0..height, viewport (0, 0, width, height), and ends with the view's frame
// buffer bound. Copies keep the orientation (texture row 0 stays row 0). A draw that
// maps a texture of the buffer's size and format onto the whole target, texel for texel,
// with blending and the scissor off (a whole-texture copy, a part's full-frame quad) is
// a plain copy of the texels instead (CopyTexels): the same picture, without running a
// shader over every pixel.
#include <GL/glew.h>

namespace Orvix {

class DoubleBuffer {
public:
    DoubleBuffer() = default;
    ~DoubleBuffer();
    DoubleBuffer(const DoubleBuffer&) = delete;
    DoubleBuffer& operator=(const DoubleBuffer&) = delete;

    // Copies source into both owned textures (made or remade at width x height).
    void Init(GLuint source, int width, int height);
    // With borrowSource the source itself becomes the front texture (no copy); a
    // non-zero other becomes the back texture. Back receives a copy of the source, or
    // with fillBack false only when FillBackFromSource is called.
    void InitFromSource(GLuint source, GLuint other, int width, int height, bool borrowSource,
                        bool fillBack = true);
    void FillBackFromSource();
    // Draws the whole texture into the target texture.
    void DrawArrays(GLuint texture, GLuint target);
    // Draws the back texture through a triangle mesh (16-bit indices; positions in
    // pixels of the buffer, texcoords into the back texture) into the front texture.
    // Nothing for null arrays.
    void DrawElements(const float* positions, const float* texcoords, int indexCount,
                      const GLushort* indices);
    // Exchanges the roles of the two textures: the back texture becomes the front, and the
    // old front the back; a borrowed source is never written, so when it was the front a
    // texture of our own (made on first use) becomes the back. Replaces copying the whole
    // back texture onto the front when the back is not read afterwards; the back then holds
    // the old picture. False (nothing changes) without both textures.
    bool SwapFrontBack();
    // Draws the front texture into the back texture (the back holds the picture again).
    void FillBackFromFront();
    // Copies the front texture into *texture, creating it (width x height) when it is 0.
    void CopyTo(GLuint* texture);
    // Deletes the owned textures and the frame buffer.
    void Release();

    GLuint FrontTexture() const { return mFrontRole ? mFrontRole : mBorrowedFront ? mBorrowedFront : mFront; }
    GLuint BackTexture() const { return mBackRole ? mBackRole : mBorrowedBack ? mBorrowedBack : mBack; }
    GLuint FrameBuffer() const { return mFrameBuffer; }
    GLuint Source() const { return mSource; }
    GLuint Other() const { return mOther; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

private:
    void Resize(int width, int height);
    void EnsureObjects();
    bool BindTarget(GLuint texture);
    // The draw of Draw as a texel copy into the bound target when it is one (see above);
    // false when the draw has to run.
    bool CopyTexels(GLuint texture, const float* positions, const float* texcoords, int indexCount,
                    const GLushort* indices);
    void Draw(GLuint texture, const float* positions, const float* texcoords, int indexCount,
              const GLushort* indices);

    GLuint mSource = 0;
    int mWidth = 0;
    int mHeight = 0;
    GLuint mFrameBuffer = 0;
    GLuint mFront = 0;
    GLuint mBack = 0;
    GLuint mOther = 0;
    GLuint mBorrowedFront = 0;
    GLuint mBorrowedBack = 0;
    GLuint mSpare = 0;      // owned: the back after a swap away from a borrowed front
    GLuint mFrontRole = 0;  // after swaps: the textures in the two roles (0: the defaults)
    GLuint mBackRole = 0;
    GLuint mBoundTarget = 0;  // the texture BindTarget attached last
};

}  // namespace Orvix
