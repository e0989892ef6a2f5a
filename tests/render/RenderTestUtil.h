#pragma once
// Helpers of the render tests: temporary folders and files, textures made and read
// straight through GL (independently of the code under test), full-target quads.
#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/TestTextures.h"  // MakeTexture, ReadTexture

namespace Orvix {
class CGLProgram;
}

namespace Orvix::Test {

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return mPath; }
    std::string File(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

void WriteTextFile(const std::string& path, const std::string& text);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Texture level-0 size.
void TextureSize(GLuint texture, int* width, int* height);

// Attribute and uniform names of a full-target quad draw. Every texture-coordinate
// attribute gets the same 0..1 coordinates; one the program lacks is skipped. A null
// position or matrix name is not set (shaders that place vertices by their coordinates).
struct QuadNames {
    const char* position = "position";
    std::vector<const char*> texcoords = {"texcoord"};
    const char* matrix = "mvpMatrix";
};

// Draws the program over the whole bound target of width x height: pixel positions through
// the orthographic projection (texcoord (0,0) at pixel (0,0)), with the given names.
void DrawQuad(CGLProgram* program, int width, int height, const QuadNames& names);
// DrawQuad with "position" / "texcoord" and "mvpMatrix".
void DrawFullQuad(CGLProgram* program, int width, int height);

// A width x height RGBA picture whose every pixel differs: r = x * 255 / (w - 1),
// g = y * 255 / (h - 1), b = (x * 7 + y * 13) % 256, a = 255.
std::vector<uint8_t> Gradient(int width, int height);

// Largest absolute channel difference.
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

}  // namespace Orvix::Test
