#pragma once
// Helpers shared by the segmentation-mask passes (threshold, reverse, blur, swell,
// stroke, the two mixers): the full-pass quad with "a_position", "a_texcoord" and
// "u_MVPMatrix", the program checks, and the intermediate target of the two-pass blur
// and swell.
#include <GL/glew.h>

namespace Orvix {

class CGLProgram;

// The orthographic projection over 0..width, 0..height (near -1, far 1), transposed,
// uploaded to "u_MVPMatrix" of the current program.
void SetFabbyProjection(CGLProgram* program, int width, int height);

// Starts a pass over one source: viewport 0, 0, width x height, the program current, the
// source on unit 0 as "s_texture" and the projection above. The caller sets the pass's own
// uniforms, then draws with DrawFabbyQuad.
void UseFabbyProgram(CGLProgram* program, GLuint source, int width, int height);

// Binds the three sources of a mask mixer to the current program: base on unit 0
// ("s_textureBase"), background on unit 1 ("s_textureBackground"), mask on maskUnit
// ("s_textureMask"); unit 0 is active afterwards. A source of 0 leaves its unit empty.
void BindFabbyMixSources(CGLProgram* program, GLuint base, GLuint background, GLuint mask,
                         int maskUnit);

// Draws the 4-vertex strip at (0, h), (w, h), (0, 0), (w, 0) with texture coordinates
// (0, 1), (1, 1), (0, 0), (1, 0) through "a_position"/"a_texcoord", then disables both
// arrays. The program must be current and "u_MVPMatrix" set.
void DrawFabbyQuad(CGLProgram* program, int width, int height);

// False (logged with the caller) when there is no program or its build failed.
bool FabbyProgramBuilt(const CGLProgram* program, const char* caller);

// Makes the intermediate target of a two-pass filter current: creates *texture (RGBA,
// width x height) when it is 0, then attaches it to the target frame buffer when one is
// given, else to *ownFramebuffer (created when 0). Logs "m_GaussTexture =0",
// "m_FrameBuffer == 0" or "Create FrameBuffer error. ID = %d" and returns false on
// failure.
bool PrepareIntermediateTarget(GLuint* texture, GLuint* ownFramebuffer, GLuint targetFramebuffer,
                               int width, int height);

}  // namespace Orvix
