#pragma once
// Pieces of GL state kept for a scope: what a pass changes is as it found it when the scope
// ends. The context must be current for the whole scope.
#include <GL/glew.h>

namespace Orvix {

// The blend switch, factors, equations and constant colour as found, put back when it goes.
class SavedBlendState {
public:
    SavedBlendState() {
        mEnabled = glIsEnabled(GL_BLEND);
        glGetIntegerv(GL_BLEND_SRC_RGB, &mSrcRgb);
        glGetIntegerv(GL_BLEND_DST_RGB, &mDstRgb);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &mSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &mDstAlpha);
        glGetIntegerv(GL_BLEND_EQUATION_RGB, &mEquationRgb);
        glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &mEquationAlpha);
        glGetFloatv(GL_BLEND_COLOR, mColor);
    }
    ~SavedBlendState() {
        glBlendColor(mColor[0], mColor[1], mColor[2], mColor[3]);
        glBlendEquationSeparate(static_cast<GLenum>(mEquationRgb), static_cast<GLenum>(mEquationAlpha));
        glBlendFuncSeparate(static_cast<GLenum>(mSrcRgb), static_cast<GLenum>(mDstRgb),
                            static_cast<GLenum>(mSrcAlpha), static_cast<GLenum>(mDstAlpha));
        if (mEnabled)
            glEnable(GL_BLEND);
        else
            glDisable(GL_BLEND);
    }
    SavedBlendState(const SavedBlendState&) = delete;
    SavedBlendState& operator=(const SavedBlendState&) = delete;

private:
    GLboolean mEnabled = GL_FALSE;
    GLint mSrcRgb = GL_ONE, mDstRgb = GL_ZERO, mSrcAlpha = GL_ONE, mDstAlpha = GL_ZERO;
    GLint mEquationRgb = GL_FUNC_ADD, mEquationAlpha = GL_FUNC_ADD;
    GLfloat mColor[4] = {0, 0, 0, 0};
};

// The scissor switch and box as found, put back when it goes.
class SavedScissorState {
public:
    SavedScissorState() {
        mEnabled = glIsEnabled(GL_SCISSOR_TEST);
        glGetIntegerv(GL_SCISSOR_BOX, mBox);
    }
    ~SavedScissorState() {
        glScissor(mBox[0], mBox[1], mBox[2], mBox[3]);
        if (mEnabled)
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
    }
    SavedScissorState(const SavedScissorState&) = delete;
    SavedScissorState& operator=(const SavedScissorState&) = delete;

private:
    GLboolean mEnabled = GL_FALSE;
    GLint mBox[4] = {};
};

}  // namespace Orvix
