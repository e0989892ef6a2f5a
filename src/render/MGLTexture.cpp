/*
 * Keeps one GL name in step with its size, path and mipmap flag. Loading deletes the old texture
 * first, so a failed load leaves an invalid object and not the former picture.
 */
#include "render/MGLTexture.h"

#include "platform/Log.h"
#include "render/GLUtils.h"
#include "render/ImageLoader.h"

namespace Orvix {

MGLTexture::~MGLTexture() { DeleteTexture(); }

void MGLTexture::DeleteTexture() {
    if (mTexture != 0) glDeleteTextures(1, &mTexture);
    mTexture = 0;
    mWidth = 0;
    mHeight = 0;
}

GLuint MGLTexture::ReleaseTexture() {
    const GLuint texture = mTexture;
    mTexture = 0;
    mWidth = 0;
    mHeight = 0;
    return texture;
}

bool MGLTexture::LoadFile(const std::string& path, bool mipmap) {
    DeleteTexture();
    int width = 0, height = 0;
    mTexture = LoadTextureFromFile(path, &width, &height, mipmap);
    mWidth = mTexture ? width : 0;
    mHeight = mTexture ? height : 0;
    // The path is stored even when the load failed, so Path() still tells which file was asked
    // for.
    mPath = path;
    mMipmap = mipmap;
    return IsValid();
}

bool MGLTexture::LoadRGBA(const uint8_t* pixels, int width, int height, bool mipmap) {
    DeleteTexture();
    mTexture = CreateTextureEx(pixels, width, height, GL_RGBA, false, mipmap);
    mWidth = mTexture ? width : 0;
    mHeight = mTexture ? height : 0;
    mMipmap = mipmap;
    mPath.clear();
    return IsValid();
}

bool MGLTexture::AttachTexture(GLuint texture, int width, int height, bool mipmap) {
    // Attaching the name already held only updates its size and flags; deleting it first would
    // leave a dead name.
    if (texture != mTexture) DeleteTexture();
    mTexture = texture;
    mWidth = width;
    mHeight = height;
    mMipmap = mipmap;
    mPath.clear();
    return IsValid();
}

bool MGLTexture::ReloadRGBA(const uint8_t* pixels, int width, int height) {
    // The in-place update keeps the GL name, path and mipmap flag. Null pixels take the fallback
    // below, like another size.
    if (mTexture != 0 && width == mWidth && height == mHeight && pixels) {
        UpdateTexture(mTexture, pixels, width, height);
        return IsValid();
    }
    OV_LOGW("MGLTexture::ReloadRGBA:warning: the texture size is not matching !");
    return LoadRGBA(pixels, width, height, false);
}

}  // namespace Orvix
