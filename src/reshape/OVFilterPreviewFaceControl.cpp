#include "reshape/OVFilterPreviewFaceControl.h"

#include <algorithm>

#include "nuvik/Matrix4.h"
#include "platform/Log.h"
#include "render/GLProgram.h"

namespace Orvix {

OVFilterPreviewFaceControl::OVFilterPreviewFaceControl() = default;

OVFilterPreviewFaceControl::~OVFilterPreviewFaceControl() { ReleaseProgram(); }

bool OVFilterPreviewFaceControl::CreateProgram(const std::string& vertexPath,
                                               const std::string& fragmentPath,
                                               int32_t pointCount) {
    mPointCount = pointCount;
    OV_LOGI("Start Create Program (%s,%s)", vertexPath.c_str(), fragmentPath.c_str());
    ReleaseProgram();
    mOwnProgram = std::make_unique<CGLProgram>(-1, vertexPath.c_str(), fragmentPath.c_str(), nullptr);
    mProgram = mOwnProgram.get();
    mNormalizedPoints.reset();
    if (pointCount > 0) {
        mNormalizedPoints.reset(new float[static_cast<size_t>(pointCount) * 2]);
        std::fill(mNormalizedPoints.get(), mNormalizedPoints.get() + pointCount * 2, 0.0f);
    }
    return mOwnProgram->Program() != 0;
}

void OVFilterPreviewFaceControl::ReleaseProgram() {
    if (mProgram == mOwnProgram.get()) mProgram = nullptr;
    mOwnProgram.reset();
}

GLuint OVFilterPreviewFaceControl::FilterToFBO() {
    if (mSources[0] == 0) {
        OV_LOGE("No texture");
        return 0;
    }
    if (!CreateFrameBuffer()) {
        OV_LOGE("bin fbo fail");
        UnbindFrameBuffer();
        return 0;
    }
    if (!mPoints) {
        OV_LOGE("face control points is null");
        UnbindFrameBuffer();
        return 0;
    }
    if (!mProgram || mProgram->Program() == 0 || mPointCount != kPointCount55 ||
        !mNormalizedPoints) {
        UnbindFrameBuffer();
        return OutputTexture();
    }
    const float w = float(mWidth), h = float(mHeight);
    const nuvik::Matrix4 projection = nuvik::setOrthoFrustum(0.0f, w, 0.0f, h, -1.0f, 1.0f);
    glViewport(0, 0, mWidth, mHeight);
    glUseProgram(mProgram->Program());
    BindTexture();
    for (int32_t k = 0; k < mPointCount; ++k) {
        mNormalizedPoints[2 * k] = mPoints[2 * k] / h;
        mNormalizedPoints[2 * k + 1] = mPoints[2 * k + 1] / h;
    }
    mProgram->SetUniform1f("degree", mDegree);
    mProgram->SetUniform1f("aspectRatio", h / w);
    mProgram->SetUniform1f("invAspectRatio", w / h);
    mProgram->SetUniform2fv("point", mPointCount, mNormalizedPoints.get());

    const float positions[8] = {0, h, w, h, 0, 0, w, 0};
    const float texcoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    mProgram->SetVertexAttribPointer("position", 2, GL_FLOAT, false, 0, positions);
    mProgram->SetVertexAttribPointer("texcoord", 2, GL_FLOAT, false, 0, texcoords);
    mProgram->SetUniformMatrix4fv("mvpMatrix", projection.getTranspose());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    mProgram->DisableVertexAttribArray("position");
    mProgram->DisableVertexAttribArray("texcoord");
    UnbindFrameBuffer();
    return OutputTexture();
}

}  // namespace Orvix
