/*
 * Puts single-colour points or line strips on top of what the output already holds, with an
 * optional step that first copies source 0 there as a background. The three public draws pass
 * through DrawMarks, which checks the arguments, the program and the pass size before it binds the
 * frame buffer. Initialize has to run first, because it supplies the program, and the size must be
 * known, because the viewport and the projection are both built from it.
 */
#include "filters/SVFilterPoint.h"

#include "platform/Log.h"
#include "render/GLProgram.h"
#include "render/GLProgramPool.h"

namespace Orvix {

void SVFilterPoint::Initialize() {
    mProgram = TakeProgram(kProgramType);
    SetDrawColor(0.0f, 0.0f, 0.0f);
}

// Falls back to the borrowed target texture when OutputTexture() gives 0, so a draw into either
// kind of output returns a name from the same place.
GLuint SVFilterPoint::Result() const {
    const GLuint out = OutputTexture();
    return out != 0 ? out : mTargetTexture;
}

GLuint SVFilterPoint::CopySourceToFBO() {
    // Source and size matter only without a target: with one, the copy below is skipped and the
    // call just binds, unbinds and returns Result().
    if (!UsesTarget() && (mSources[0] == 0 || mWidth <= 0 || mHeight <= 0)) {
        OV_LOGE("SVFilterPoint::CopySourceToFBO(): no source texture; bind source 0 first");
        return 0;
    }
    if (!CreateFrameBuffer()) {
        OV_LOGE("bin fbo fail");
        UnbindFrameBuffer();
        return 0;
    }
    if (!UsesTarget()) {
        CGLProgram* base = TakeProgram(0);
        if (!base || base->Program() == 0) {
            OV_LOGE("SVFilterPoint::CopySourceToFBO(): the base program (pool type 0) is missing");
            UnbindFrameBuffer();
            return 0;
        }
        glViewport(0, 0, mWidth, mHeight);
        glUseProgram(base->Program());
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, mSources[0]);
        base->SetUniform1i("texture", 0);
        // The projection helper writes to the pass program: point it at the copy
        // program for this upload only.
        CGLProgram* own = mProgram;
        mProgram = base;
        SetProjection(mWidth, mHeight);
        mProgram = own;
        const float w = float(mWidth), h = float(mHeight);
        // Vertex row h carries texture row 1 and row 0 carries 0, so the copy uses the same pixel
        // coordinates as the marks drawn over it.
        const float positions[8] = {0, h, w, h, 0, 0, w, 0};
        const float texcoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        base->SetVertexAttribPointer("position", 2, GL_FLOAT, false, 0, positions);
        base->SetVertexAttribPointer("texcoord", 2, GL_FLOAT, false, 0, texcoords);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        base->DisableVertexAttribArray("position");
        base->DisableVertexAttribArray("texcoord");
    }
    UnbindFrameBuffer();
    return Result();
}

GLuint SVFilterPoint::DrawMarks(const char* caller, const float* points, int count, GLenum mode,
                                const uint16_t* indices) {
    // Null indices are accepted for GL_POINTS alone, which then draws the first count points in
    // array order.
    if (!points || count <= 0 || (mode != GL_POINTS && !indices)) {
        OV_LOGE("%s(): %d points or indices, arrays %p %p; nothing drawn", caller, count,
                static_cast<const void*>(points), static_cast<const void*>(indices));
        return 0;
    }
    if (!mProgram || !ProgramPoolAlive()) {
        OV_LOGE("Not initialized!");
        return 0;
    }
    if (ProgramUnbuilt(caller)) return 0;
    if (mWidth <= 0 || mHeight <= 0) {
        OV_LOGE("%s(): no source size; bind source 0 first", caller);
        return 0;
    }
    if (!CreateFrameBuffer()) {
        OV_LOGE("bin fbo fail");
        UnbindFrameBuffer();
        return 0;
    }
    glViewport(0, 0, mWidth, mHeight);
    glUseProgram(mProgram->Program());
    SetProjection(mWidth, mHeight);
    mProgram->SetUniform3f("drawColor", mDrawColor[0], mDrawColor[1], mDrawColor[2]);
    // With a buffer bound, GL would take the client pointers below as offsets into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Lets the vertex shader set the point size; without it GL uses its fixed size. It is switched
    // off again after the draw to keep the state local.
    glEnable(GL_PROGRAM_POINT_SIZE);
    mProgram->SetVertexAttribPointer("position", 2, GL_FLOAT, false, 0, points);
    if (indices) {
        glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
    } else {
        glDrawArrays(GL_POINTS, 0, count);
    }
    mProgram->DisableVertexAttribArray("position");
    glDisable(GL_PROGRAM_POINT_SIZE);
    UnbindFrameBuffer();
    return Result();
}

GLuint SVFilterPoint::DrawPoints(const float* points, int count) {
    return DrawMarks("SVFilterPoint::DrawPoints", points, count, GL_POINTS, nullptr);
}

GLuint SVFilterPoint::DrawIndexedPoints(const float* points, int indexCount, const uint16_t* indices) {
    return DrawMarks("SVFilterPoint::DrawIndexedPoints", points, indexCount, GL_POINTS, indices);
}

GLuint SVFilterPoint::DrawLineStrip(const float* points, int indexCount, const uint16_t* indices) {
    return DrawMarks("SVFilterPoint::DrawLineStrip", points, indexCount, GL_LINE_STRIP, indices);
}

}  // namespace Orvix
