#pragma once
// Draws a texture through pool program 2 ("OVFilter_BaseTexture": "vPosition", "vUV",
// "mvpMatrix", "materialMap") as a 4-vertex strip in normalised device coordinates into
// the bound frame buffer and viewport (GL thread).
#include <GL/glew.h>

namespace Orvix {

class CGLProgram;

// positions and texcoords: 4 x, y pairs each; mvp column-major (null: identity).
void DrawBaseTextureStrip(CGLProgram* program, GLuint texture, const float* positions,
                          const float* texcoords, const float* mvp = nullptr);

// The full-frame quad: (-1, 1), (-1, -1), (1, 1), (1, -1) with (0, 1), (0, 0), (1, 1), (1, 0).
extern const float kFullQuadPositions[8];
extern const float kFullQuadTexCoords[8];

}  // namespace Orvix
