#pragma once
// Drawing helpers shared by the game objects (GL thread): a textured 4-vertex strip
// through a pooled program, and a frame buffer attachment check.
#include <GL/glew.h>

#include <string>

#include "parts/rules/MTransform.h"

namespace Orvix {

class CGLProgram;

// Where a game object draws: a frame buffer, the texture it attaches and its size.
struct DrawTarget {
    GLuint framebuffer = 0;
    GLuint texture = 0;
    int width = 0;
    int height = 0;
};

// An image file as an RGBA texture (0, logged by the loader, when it cannot be read);
// width and height may be null.
GLuint LoadTextureFromFile(const std::string& path, int* width = nullptr, int* height = nullptr);
// The pooled program of a type (null, logged by the pool, when none is installed).
CGLProgram* PooledProgram(int type);
// Binds framebuffer with texture as colour attachment 0; false when incomplete.
bool BindTargetTexture(GLuint framebuffer, GLuint texture);
// Draws texture as the strip (x0, y1), (x1, y1), (x0, y0), (x1, y0) with texture
// coordinates (u0, v1), (u1, v1), (u0, v0), (u1, v0) through program type 123 (with
// alpha) or 0 (without), uniforms "texture" = 0, "mvpMatrix" = mvp; the bound frame
// buffer and viewport are used as they are.
void DrawTextureStrip(GLuint texture, float x0, float y0, float x1, float y1, float u0,
                      float v0, float u1, float v1, const Mat4& mvp, float alpha, bool withAlpha);

}  // namespace Orvix
