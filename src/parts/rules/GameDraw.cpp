/*
 * Loads image files into textures, fetches pooled programs and draws one textured rectangle with
 * whatever frame buffer and viewport are bound. A caller normally attaches its texture with
 * BindTargetTexture, sets the viewport itself and then calls DrawTextureStrip, which gets its
 * program through PooledProgram. The draw leaves texture 0 bound and no program in use.
 */
#include "parts/rules/GameDraw.h"

#include "render/GLProgram.h"
#include "render/GLProgramPool.h"
#include "render/GLUtils.h"

namespace Orvix {

GLuint LoadTextureFromFile(const std::string& path, int* width, int* height) {
    int w = 0, h = 0;
    // Both sizes are cleared before the first return, so a caller that ignores the result still
    // reads 0 x 0 after a failure.
    if (width) *width = 0;
    if (height) *height = 0;
    if (path.empty()) return 0;
    std::unique_ptr<uint8_t[]> pixels = LoadImage(path, &w, &h);
    if (!pixels || w <= 0 || h <= 0) return 0;
    const GLuint texture = CreateTextureEx(pixels.get(), w, h, GL_RGBA, false, false);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (width) *width = w;
    if (height) *height = h;
    return texture;
}

CGLProgram* PooledProgram(int type) {
    CGLProgramPool* pool = CGLProgramPool::GetProgramPool();
    return pool ? pool->GetProgram(type, "") : nullptr;
}

bool BindTargetTexture(GLuint framebuffer, GLuint texture) {
    // The frame buffer stays bound after the call, also when the check fails.
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void DrawTextureStrip(GLuint texture, float x0, float y0, float x1, float y1, float u0,
                      float v0, float u1, float v1, const Mat4& mvp, float alpha, bool withAlpha) {
    CGLProgram* program = PooledProgram(withAlpha ? 123 : 0);
    // A program that is missing or has GL name 0 draws nothing and leaves the GL state untouched.
    if (!program || program->Program() == 0) return;
    const float positions[8] = {x0, y1, x1, y1, x0, y0, x1, y0};
    const float texcoords[8] = {u0, v1, u1, v1, u0, v0, u1, v0};
    glUseProgram(program->Program());
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    program->SetUniform1i("texture", 0);
    // Only the program chosen by withAlpha gets the uniform; without it the alpha argument has no
    // effect.
    if (withAlpha) program->SetUniform1f("alpha", alpha);
    program->SetUniformMatrix4fv("mvpMatrix", mvp.data());
    const GLint pos = glGetAttribLocation(program->Program(), "position");
    const GLint tex = glGetAttribLocation(program->Program(), "texcoord");
    if (pos >= 0) {
        glEnableVertexAttribArray(pos);
        // The pointer is to a local array in client memory, so no buffer may be bound to
        // GL_ARRAY_BUFFER, or GL would take it as an offset. The array has to live until
        // glDrawArrays.
        glVertexAttribPointer(pos, 2, GL_FLOAT, GL_FALSE, 0, positions);
    }
    if (tex >= 0) {
        glEnableVertexAttribArray(tex);
        glVertexAttribPointer(tex, 2, GL_FLOAT, GL_FALSE, 0, texcoords);
    }
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    if (pos >= 0) glDisableVertexAttribArray(pos);
    if (tex >= 0) glDisableVertexAttribArray(tex);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}

}  // namespace Orvix
