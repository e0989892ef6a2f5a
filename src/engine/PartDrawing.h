#pragma once
// GL drawing shared by the part kinds (library ov_engine_gl).
#include <GL/glew.h>

namespace Orvix {

// Draws texture over the whole of *targetTexture (width x height), replacing its pixels
// (blending one, zero). A target of 0 is first created at width x height and stored
// back. Uses program type 2 of the installed pool (attributes "vPosition", "vUV",
// sampler "materialMap", "mvpMatrix"). False, logged, when the program is unavailable
// or a size is not positive; the view's frame buffer is bound again in every case.
bool DrawTextureToTarget(GLuint* targetTexture, GLuint texture, int width, int height);

}  // namespace Orvix
