/*
 * Cuts a figure out of its picture by a mask and draws it over a background, on a quad placed by
 * the caller. Two sets of texture coordinates travel with the quad, so figure and background can
 * be cropped or placed independently. Checks come first, then the target, then textures,
 * projection and vertex arrays.
 */
#include "filters/SVFilterFigureMix.h"

#include "filters/FabbyQuad.h"
#include "platform/Log.h"
#include "render/GLProgram.h"

namespace Orvix {

void SVFilterFigureMix::Initialize() { mProgram = TakeProgram(kProgramType); }

void SVFilterFigureMix::BindTexture() {
    if (!mProgram) {
        OV_LOGE("Not initialized!");
        return;
    }
    BindFabbyMixSources(mProgram, mSources[0], mSources[1], mSources[2], kMaskUnit);
}

GLuint SVFilterFigureMix::FilterToFBOMix(const float* positions, const float* texcoords,
                                         const float* texcoords1) {
    if (mSources[0] == 0) {
        OV_LOGE("No texture");
        return 0;
    }
    if (!positions || !texcoords || !texcoords1) {
        OV_LOGE("SVFilterFigureMix::FilterToFBOMix(): vertex arrays missing");
        return 0;
    }
    // Tested before the program is looked into; a null mProgram falls through to the next check,
    // which returns 0.
    if (mProgram && !ProgramPoolAlive()) return 0;
    if (!FabbyProgramBuilt(mProgram, "SVFilterFigureMix::FilterToFBOMix")) return 0;
    if (!CreateFrameBuffer()) {
        OV_LOGE("bin fbo fail");
        UnbindFrameBuffer();
        return 0;
    }
    glViewport(0, 0, mWidth, mHeight);
    glUseProgram(mProgram->Program());
    BindTexture();
    // Maps the caller's pixel positions to clip space, so they are to be given in the size of
    // source 0.
    SetFabbyProjection(mProgram, mWidth, mHeight);
    // Makes GL take the three arrays as client pointers and not as buffer offsets; the draw uses
    // no indices, so the element buffer does not matter.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    mProgram->SetVertexAttribPointer("a_position", 2, GL_FLOAT, false, 0, positions);
    mProgram->SetVertexAttribPointer("a_texcoord", 2, GL_FLOAT, false, 0, texcoords);
    mProgram->SetVertexAttribPointer("a_texcoord1", 2, GL_FLOAT, false, 0, texcoords1);
    // Four strip vertices make the triangles 0-1-2 and 1-2-3, so the corners must run in a zigzag
    // and not around the quad.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // The caller may free its arrays after the return, so no attribute may stay enabled on them.
    mProgram->DisableVertexAttribArray("a_position");
    mProgram->DisableVertexAttribArray("a_texcoord");
    mProgram->DisableVertexAttribArray("a_texcoord1");
    UnbindFrameBuffer();
    return OutputTexture();
}

}  // namespace Orvix
