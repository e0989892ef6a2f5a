#pragma once
// Helpers of the two-pass blur filters (Gaussian, Gaussian blur, bilateral): the
// temporary target of the first pass and the full-frame quad drawn with a program's own
// attribute names.
#include <GL/glew.h>

namespace Orvix {

class CGLProgram;

// Makes the temporary texture (width x height, empty RGBA, linear, clamp to edge) and
// the frame buffer when they are missing, then binds the frame buffer with the
// temporary texture as colour attachment 0. False after logging "mTempTexture =0",
// "m_FilterFrameBuffer == 0" or "Create FrameBuffer error. ID = %d" (frame buffer name).
bool BindTemporaryTarget(GLuint* framebuffer, GLuint* temporary, int width, int height);

// Sends the transposed orthographic projection 0..width, 0..height, -1..1 as "mvpMatrix",
// draws the full-frame quad (texture coordinate (0, 0) at pixel (0, 0)) as a strip of
// four vertices through the two named attributes, then disables them.
void DrawFullFrameQuad(CGLProgram& program, const char* positionName, const char* texcoordName,
                       int width, int height);

}  // namespace Orvix
