/*
 * Paints a cube map behind a scene by giving each corner of a full-target quad its own view ray.
 * SetCubeTexture takes ownership of the cube and judges its faces once; Render relies on that
 * stored verdict, rebuilds the rays from the current size and FovY, and draws only when both a
 * usable cube and a live program are at hand.
 */
#include "particles/MGLSkyBox.h"

#include <algorithm>
#include <cmath>

#include "particles/ParticleMath.h"
#include "platform/Log.h"
#include "render/CubeFaces.h"
#include "render/GLProgram.h"

namespace Orvix {

constexpr int kSkyBoxProgramType = 99;

// Deletes the held cube through the setter, so the GL context must still be current when there is
// one.
MGLSkyBox::~MGLSkyBox() { SetCubeTexture(0); }

void MGLSkyBox::Initialize() {
    Release();
    mProgram = TakeProgram(kSkyBoxProgramType, "");
}

void MGLSkyBox::SetCubeTexture(GLuint texture) {
    // Setting the texture already held keeps it and only repeats the face check; deleting it here
    // would leave mCubeTexture naming a dead object.
    if (mCubeTexture != 0 && mCubeTexture != texture) glDeleteTextures(1, &mCubeTexture);
    mCubeTexture = texture;
    mCubeUsable = texture != 0 && CubeFacesUsable(texture);
}

bool MGLSkyBox::CubeFacesUsable(GLuint texture) {
    // A cube whose faces are not six squares of one size is incomplete: it reads opaque black.
    std::array<CubeFace, 6> faces;
    // Level 0 of each face is read, so the images must be uploaded before SetCubeTexture; later
    // uploads are not checked again. The active unit's cube binding ends at 0.
    glBindTexture(GL_TEXTURE_CUBE_MAP, texture);
    for (GLenum face = 0; face < 6; ++face) {
        GLint width = 0, height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_TEXTURE_HEIGHT, &height);
        faces[face] = {width > 0 && height > 0, width, height};
    }
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    const CubeFaceCheck check = CheckCubeFaces(faces);
    if (check.fault == CubeFaceFault::kNone) return true;
    std::array<std::string, 6> names;
    for (size_t face = 0; face < 6; ++face) names[face] = "of cube texture " + std::to_string(texture);
    OV_LOGE("MGLSkyBox: %s; the sky box draws nothing", DescribeCubeFaceFault(check, names).c_str());
    return false;
}

void MGLSkyBox::ComputeCornerRays(const nuvik::Matrix4& rotation, const nuvik::Matrix4& extra) {
    const float w = static_cast<float>(mWidth), h = static_cast<float>(mHeight);
    const float t = std::atan(mFovY * 0.5f * 0.017453292f);
    // The larger side sets the distance: a 1280 x 720 target divides 640 by t and puts its corners
    // at (+-640, +-360, -d). The fixed 300 avoids a division by zero when FovY is 0.
    const float d = t == 0.0f ? 300.0f : std::max(w, h) * 0.5f / t;
    const float corners[4][3] = {{-w / 2, h / 2, -d}, {w / 2, h / 2, -d}, {-w / 2, -h / 2, -d}, {w / 2, -h / 2, -d}};
    nuvik::Matrix4 rotX, rotZ;
    rotX.rotate(-90.0f, 1.0f, 0.0f, 0.0f);
    rotZ.rotate(180.0f, 0.0f, 0.0f, 1.0f);
    const nuvik::Matrix4 turn = rotX * rotZ * rotation * extra;
    for (size_t i = 0; i < 4; ++i)
        mCornerRays[i] = Normalise3(Rotate3(turn, {corners[i][0], corners[i][1], corners[i][2]}));
}

GLuint MGLSkyBox::Render(const nuvik::Matrix4& rotation, const nuvik::Matrix4& extra) {
    glViewport(0, 0, mWidth, mHeight);
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR)
        OV_LOGE("glGetError() = %i (0x%.8x) at line %i\n", static_cast<int>(error), static_cast<unsigned>(error), 91);
    if (!CreateFrameBuffer()) {
        OV_LOGE("bin fbo fail");
        return 0;
    }
    // Separate alpha factors count only when both are above 0, and this test comes first: {0, 0,
    // 1, 1} still blends. {770, 771, 0, 0} uses one pair for colour and alpha, and {0, 0, 0, 0}
    // turns blending off.
    if (mBlend[2] > 0 && mBlend[3] > 0) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(static_cast<GLenum>(mBlend[0]), static_cast<GLenum>(mBlend[1]),
                            static_cast<GLenum>(mBlend[2]), static_cast<GLenum>(mBlend[3]));
    } else if (mBlend[0] == 0 && mBlend[1] == 0) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(static_cast<GLenum>(mBlend[0]), static_cast<GLenum>(mBlend[1]));
    }
    // The pool is asked before mProgram is dereferenced. When a test fails, the pass still runs to
    // its end and returns its target without the sky.
    if (mCubeTexture != 0 && mCubeUsable && mProgram && ProgramPoolAlive() && mProgram->Program() != 0) {
        ComputeCornerRays(rotation, extra);
        glUseProgram(mProgram->Program());
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_CUBE_MAP, mCubeTexture);
        mProgram->SetUniform1i("u_EMCubeTexture", 3);
        // Same corner order as mCornerRays, so position i and ray i belong together; as a strip it
        // gives triangles 0-1-2 and 1-2-3.
        static const float kScreen[8] = {-1.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f, 1.0f, -1.0f};
        float rays[12];
        for (size_t i = 0; i < 4; ++i)
            for (size_t k = 0; k < 3; ++k) rays[i * 3 + k] = mCornerRays[i][k];
        // Both arrays are in client memory; with a buffer bound, GL would take their addresses as
        // offsets into it. They must stay alive until the draw call.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        mProgram->SetVertexAttribPointer("a_position", 2, GL_FLOAT, false, 0, kScreen);
        mProgram->SetVertexAttribPointer("a_normal", 3, GL_FLOAT, false, 0, rays);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        mProgram->DisableVertexAttribArray("a_position");
        mProgram->DisableVertexAttribArray("a_normal");
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        glActiveTexture(GL_TEXTURE0);
    }
    UnbindFrameBuffer();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDisable(GL_BLEND);
    return OutputTexture();
}

}  // namespace Orvix
