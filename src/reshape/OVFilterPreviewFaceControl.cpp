/*
 * Runs the frame once through a shader pair named by the caller, feeding it one face's control
 * points as uniforms. CreateProgram comes first: it fixes the point count and sizes the store of
 * normalised points. FilterToFBO then scales the points from SetPoints into that store, uploads
 * them in the form the count selects, and draws one quad. mDrew tells a real draw from a call that
 * merely returned the output texture.
 */
#include "reshape/OVFilterPreviewFaceControl.h"

#include <algorithm>
#include <cstdio>

#include "nuvik/Matrix4.h"
#include "platform/Log.h"
#include "render/GLProgram.h"

namespace Orvix {

namespace {

// Contour point handed to uniform "point_k" of the 106-point form.
int ReorderedContourPoint(int k) {
    // A permutation of 38 to 105, so with the first 38 indices in place each outline point is sent
    // once. Repeating a value would send one point twice and drop another.
    static const int kTail[68] = {42, 43, 44, 45, 46, 71, 72, 73, 74, 78, 79, 80, 81, 82, 51, 52, 54,
                                  55, 56, 58, 61, 62, 64, 65, 66, 68, 41, 40, 39, 38, 50, 49, 48, 47,
                                  53, 57, 59, 63, 67, 69, 75, 85, 76, 84, 77, 83, 86, 87, 88, 89, 90,
                                  91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105,
                                  60, 70};
    // For example k = 43 reads kTail[5] and yields 71, and the last one, k = 105, yields 70.
    return k < 38 ? k : kTail[k - 38];
}

}  // namespace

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
    // A count of zero or less leaves the store null, and FilterToFBO then draws nothing.
    if (pointCount > 0) {
        mNormalizedPoints.reset(new float[static_cast<size_t>(pointCount) * 2]);
        std::fill(mNormalizedPoints.get(), mNormalizedPoints.get() + pointCount * 2, 0.0f);
    }
    return mOwnProgram->Program() != 0;
}

void OVFilterPreviewFaceControl::ReleaseProgram() {
    // Compared while mOwnProgram still holds the object: a program that is not the filter's own
    // stays set, and no pointer to a deleted one remains.
    if (mProgram == mOwnProgram.get()) mProgram = nullptr;
    mOwnProgram.reset();
}

GLuint OVFilterPreviewFaceControl::FilterToFBO() {
    // Cleared first, so every early return below reports no draw.
    mDrew = false;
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
    if (!mProgram || mProgram->Program() == 0 || !mNormalizedPoints ||
        (mPointCount != kPointCount55 && mPointCount != kPointCount106)) {
        UnbindFrameBuffer();
        return OutputTexture();
    }
    const float w = float(mWidth), h = float(mHeight);
    const nuvik::Matrix4 projection = nuvik::setOrthoFrustum(0.0f, w, 0.0f, h, -1.0f, 1.0f);
    glViewport(0, 0, mWidth, mHeight);
    glUseProgram(mProgram->Program());
    BindTexture();
    const bool contour = mPointCount == kPointCount106;
    for (int32_t k = 0; k < mPointCount; ++k) {
        const int from = contour ? ReorderedContourPoint(k) : k;
        // Both axes divide by h: in a 720 x 1280 frame x = 720 becomes 0.5625 and y = 1280 becomes
        // 1.
        mNormalizedPoints[2 * k] = mPoints[2 * from] / h;
        mNormalizedPoints[2 * k + 1] = mPoints[2 * from + 1] / h;
    }
    if (contour) {
        // One uniform per point; a point the material's shader does not use is skipped.
        char name[24];
        for (int32_t k = 0; k < mPointCount; ++k) {
            std::snprintf(name, sizeof(name), "point_%d", static_cast<int>(k));
            const GLint location = glGetUniformLocation(mProgram->Program(), name);
            if (location >= 0) glUniform2f(location, mNormalizedPoints[2 * k], mNormalizedPoints[2 * k + 1]);
        }
    }
    mProgram->SetUniform1f("degree", mDegree);
    mProgram->SetUniform1f("aspectRatio", h / w);
    mProgram->SetUniform1f("invAspectRatio", w / h);
    if (!contour) mProgram->SetUniform2fv("point", mPointCount, mNormalizedPoints.get());

    const float positions[8] = {0, h, w, h, 0, 0, w, 0};
    const float texcoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    // Binding 0 makes GL read the two arrays above from client memory; with a buffer bound, their
    // addresses would count as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    mProgram->SetVertexAttribPointer("position", 2, GL_FLOAT, false, 0, positions);
    mProgram->SetVertexAttribPointer("texcoord", 2, GL_FLOAT, false, 0, texcoords);
    mProgram->SetUniformMatrix4fv("mvpMatrix", projection.getTranspose());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    mDrew = true;
    mProgram->DisableVertexAttribArray("position");
    mProgram->DisableVertexAttribArray("texcoord");
    UnbindFrameBuffer();
    return OutputTexture();
}

}  // namespace Orvix
