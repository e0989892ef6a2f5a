#pragma once
// MGLTexture: one GL texture with its size and the image file it came from. The object
// owns the texture and deletes it with itself (context current). A texture is valid when
// its name is not 0 and its size is above 0; every loading operation returns validity.
#include <GL/glew.h>

#include <cstdint>
#include <string>

namespace Orvix {

class MGLTexture {
public:
    MGLTexture() = default;
    virtual ~MGLTexture();
    MGLTexture(const MGLTexture&) = delete;
    MGLTexture& operator=(const MGLTexture&) = delete;

    // Replaces the texture with the image file (RGBA, row 0 = top row).
    virtual bool LoadFile(const std::string& path, bool mipmap);
    // Replaces the texture with RGBA pixels; the path becomes empty.
    virtual bool LoadRGBA(const uint8_t* pixels, int width, int height, bool mipmap);
    // Adopts a texture made elsewhere (this object now deletes it); path empty.
    virtual bool AttachTexture(GLuint texture, int width, int height, bool mipmap);
    // Re-specifies the image at the same size; another size logs a warning and makes a
    // new texture without mipmaps.
    virtual bool ReloadRGBA(const uint8_t* pixels, int width, int height);

    // Gives the GL name up without deleting it (the object becomes empty).
    GLuint ReleaseTexture();

    bool IsValid() const { return mTexture != 0 && mWidth > 0 && mHeight > 0; }
    GLuint Texture() const { return mTexture; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    const std::string& Path() const { return mPath; }
    bool Mipmap() const { return mMipmap; }

protected:
    void DeleteTexture();

    GLuint mTexture = 0;
    int mWidth = 0;
    int mHeight = 0;
    std::string mPath;
    bool mMipmap = false;
};

}  // namespace Orvix
