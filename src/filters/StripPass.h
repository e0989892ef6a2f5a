#pragma once
// DrawStripPass: the quad road of the mixing passes with a rectangle of their own or a
// program the pool did not lend. Same checks and messages as the base quad pass: source
// 0 missing gives "No texture", no program "Not initialized!", a failed frame buffer "bin fbo
// fail" (each 0). Then: viewport over the pass, "mvpMatrix" = orthographic projection
// (transposed), the pass's BindTexture, a 4-vertex strip with "position" and "texcoord",
// the attributes disabled and the view's frame buffer bound again; returns the pass's
// output texture. The target is not cleared.
#include <GL/glew.h>

namespace Orvix {

class CGLProgram;
class SVFilterBase;

GLuint DrawStripPass(SVFilterBase& pass, CGLProgram* program, const float* positions,
                     const float* texcoords, const char* caller);

}  // namespace Orvix
