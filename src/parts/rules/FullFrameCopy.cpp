/*
 * Draws a texture on a four-vertex strip using a program supplied by the caller. The two arrays
 * provide a quad that fills the target.
 */
#include "parts/rules/FullFrameCopy.h"

#include "render/GLProgram.h"

namespace Orvix {

// Strip order is top left, bottom left, top right, bottom right; the texture coordinates follow
// the same order, with v = 1 at the top.
const float kFullQuadPositions[8] = {-1, 1, -1, -1, 1, 1, 1, -1};
const float kFullQuadTexCoords[8] = {0, 1, 0, 0, 1, 1, 1, 0};

// Both arrays need eight floats. They are passed as client memory, so no buffer may be bound to
// GL_ARRAY_BUFFER, or the pointers would be taken as offsets.
void DrawBaseTextureStrip(CGLProgram* program, GLuint texture, const float* positions, const float* texcoords,
                          const float* mvp) {
    if (!program || program->Program() == 0) return;
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glUseProgram(program->Program());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    program->SetUniformMatrix4fv("mvpMatrix", mvp ? mvp : kIdentity);
    program->SetUniform1i("materialMap", 0);
    const GLint p = glGetAttribLocation(program->Program(), "vPosition");
    const GLint t = glGetAttribLocation(program->Program(), "vUV");
    // A location of -1 means the program lacks that attribute; the draw is then skipped, but the
    // bindings are still reset.
    if (p >= 0 && t >= 0) {
        glEnableVertexAttribArray(p);
        glVertexAttribPointer(p, 2, GL_FLOAT, GL_FALSE, 0, positions);
        glEnableVertexAttribArray(t);
        glVertexAttribPointer(t, 2, GL_FLOAT, GL_FALSE, 0, texcoords);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(p);
        glDisableVertexAttribArray(t);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

}  // namespace Orvix
