/*
 * Draws points and line strips in one colour into the framebuffer set up through the base class.
 * Initialize builds the mark program and looks up its locations; each draw call is then framed by
 * BeginMarks, which binds target, program and uniforms, and EndMarks, which releases the attribute
 * array and the framebuffer. Vertices and indices come straight from the caller's memory.
 */
#include "live/LiveOverlayPass.h"

#include "nuvik/Matrix4.h"
#include "platform/Log.h"
#include "render/GLUtils.h"

namespace Orvix {

namespace {

// The colour reaches the fragments as a varying: Mesa's software rasteriser mixes up the
// channels of points of a uniform colour drawn into BGRA-stored targets.
const char* const kMarkVertex =
    "#version 120\n"
    "attribute vec2 position;\n"
    "uniform mat4 mvpMatrix;\n"
    "uniform vec3 drawColor;\n"
    "varying vec3 color;\n"
    "void main() { gl_Position = mvpMatrix * vec4(position, 0.0, 1.0); color = drawColor; }\n";
const char* const kMarkFragment =
    "#version 120\n"
    "varying vec3 color;\n"
    "void main() { gl_FragColor = vec4(color, 1.0); }\n";

}  // namespace

LiveOverlayPass::~LiveOverlayPass() {
    // Needs the GL context current unless Release has already set the name to 0.
    if (mMarkProgram != 0) glDeleteProgram(mMarkProgram);
}

void LiveOverlayPass::Initialize() {
    SVFilterBase::Initialize();
    // A repeated Initialize replaces the earlier program instead of leaking it.
    if (mMarkProgram != 0) glDeleteProgram(mMarkProgram);
    mMarkProgram = LinkProgram(kMarkVertex, kMarkFragment, nullptr, "overlay marks", "overlay marks");
    // With no program BeginMarks returns false, so the draw calls do nothing.
    if (mMarkProgram == 0) {
        OV_LOGE("LiveOverlayPass::Initialize(): the mark program could not be built");
        return;
    }
    mMarkMatrix = glGetUniformLocation(mMarkProgram, "mvpMatrix");
    mMarkColor = glGetUniformLocation(mMarkProgram, "drawColor");
    mMarkPosition = glGetAttribLocation(mMarkProgram, "position");
}

void LiveOverlayPass::Release() {
    if (mMarkProgram != 0) glDeleteProgram(mMarkProgram);
    mMarkProgram = 0;
    SVFilterBase::Release();
}

bool LiveOverlayPass::BeginMarks() {
    // A location of -1 would turn into a huge attribute index in the casts to GLuint below.
    if (mMarkProgram == 0 || mMarkPosition < 0 || mWidth <= 0 || mHeight <= 0) return false;
    if (!CreateFrameBuffer()) {
        OV_LOGE("bin fbo fail");
        return false;
    }
    glViewport(0, 0, mWidth, mHeight);
    glUseProgram(mMarkProgram);
    const nuvik::Matrix4 projection =
        nuvik::setOrthoFrustum(0, static_cast<float>(mWidth), 0, static_cast<float>(mHeight), -1, 1);
    glUniformMatrix4fv(mMarkMatrix, 1, GL_FALSE, projection.getTranspose());
    glUniform3f(mMarkColor, mDrawColor[0], mDrawColor[1], mDrawColor[2]);
    // With a buffer bound, GL would read the pointers given to glVertexAttribPointer and
    // glDrawElements as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(static_cast<GLuint>(mMarkPosition));
    return true;
}

void LiveOverlayPass::EndMarks() {
    // An array left enabled would keep pointing at the caller's memory in later draws.
    glDisableVertexAttribArray(static_cast<GLuint>(mMarkPosition));
    UnbindFrameBuffer();
}

void LiveOverlayPass::DrawPoints(const float* points, int count) {
    if (points == nullptr || count <= 0 || !BeginMarks()) return;
    glVertexAttribPointer(static_cast<GLuint>(mMarkPosition), 2, GL_FLOAT, GL_FALSE, 0, points);
    glDrawArrays(GL_POINTS, 0, count);
    EndMarks();
}

void LiveOverlayPass::DrawLineStrip(const float* points, int indexCount, const uint16_t* indices) {
    // One index makes no line segment, so at least two are required.
    if (points == nullptr || indices == nullptr || indexCount <= 1 || !BeginMarks()) return;
    glVertexAttribPointer(static_cast<GLuint>(mMarkPosition), 2, GL_FLOAT, GL_FALSE, 0, points);
    glDrawElements(GL_LINE_STRIP, indexCount, GL_UNSIGNED_SHORT, indices);
    EndMarks();
}

}  // namespace Orvix
