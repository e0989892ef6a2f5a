#pragma once
// Image-file loading: any format OpenCV's imgcodecs reads (PNG, JPEG, BMP, ...) decoded
// to RGBA, 8 bits a channel. Greyscale, palette, 16-bit and alpha images all become
// R, G, B, A rows; images without alpha get alpha 255.
//
// Orientation: the pixel buffer holds the rows in file order, row 0 = the top row of the
// picture; the texture gets row 0 at v = 0 (see render/GLUtils.h for the one convention
// from file to texture to read-back).
//
// Failures (missing, unreadable or corrupt file) are logged once naming the file and
// give null or texture 0; width and height are then left unchanged. Paths are UTF-8.
#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Orvix {

// width x height x 4 bytes, or null. width and height may be null.
std::unique_ptr<uint8_t[]> LoadImagePixels(const std::string& path, int* width, int* height);

// An RGBA texture of the file (trilinear with a mipmap chain when mipmap is set), or 0.
// Runs on the thread that owns the GL context.
GLuint LoadTextureFromFile(const std::string& path, int* width, int* height, bool mipmap);
GLuint LoadTextureFromFile(const std::string& path, bool mipmap);

}  // namespace Orvix
