/*
 * Draws one feature of a live frame into a target picture in two steps that share mPosition and
 * the mask. Update picks the feature's table row, has MGLFaceMask paint that region and marks the
 * object updated. Render then works out a quad around the feature, maps it onto the recorded
 * anchors and blends it into the target. It draws nothing until Update has run since the last
 * ClearUpdated, or when the record carries another position.
 */
#include "particles/CTransferFeaturesRender.h"

#include "nuvik/Matrix4.h"
#include "nuvik/PoseSolver.h"
#include "platform/Log.h"

namespace Orvix {

namespace {

// One table row: the MGLFaceMask region bit, the run of dense points that bounds the feature, and
// the two points matched to the record's anchors.
struct Feature {
    int regionBit;
    int firstPoint;
    int pointCount;
    int anchor1;
    int anchor2;
};

const Feature* FeatureOf(int position) {
    static const Feature kFeatures[3] = {{1, 0, 10, 0, 5}, {2, 10, 10, 10, 15}, {16, 50, 30, 50, 58}};
    return (position >= 0 && position < 3) ? &kFeatures[position] : nullptr;
}

}  // namespace

// mMask frees its own objects in its destructor; the context must be current for both.
CTransferFeaturesRender::~CTransferFeaturesRender() {
    mCopy.Release();
    mTransfer.Release();
}

void CTransferFeaturesRender::Initialize() {
    mMask.Initialize();
    mTransfer.Initialize();
    mCopy.Initialize();
}

void CTransferFeaturesRender::Update(int width, int height, const float* points, int position) {
    mPosition = position;
    const Feature* feature = FeatureOf(position);
    if (!feature) {
        OV_LOGE("CTransferFeaturesRender::Update: position = 0 ! (position %d)", position);
        return;
    }
    mMask.Render(width, height, points, feature->regionBit);
    mUpdated = true;
}

bool CTransferFeaturesRender::Ready() const {
    if (!mUpdated) {
        OV_LOGE("CTransferFeaturesRender::Ready: this is not update !");
        return false;
    }
    if (mMask.TextureA() == 0) {
        OV_LOGE("CTransferFeaturesRender::Ready: face mask texture id is 0 !");
        return false;
    }
    return true;
}

void CTransferFeaturesRender::Render(GLuint target, int tw, int th, GLuint source, int sw, int sh,
                                     const float* points, const TransferFeatureRecord& record) {
    if (!Ready() || !points || target == 0 || source == 0 || tw <= 0 || th <= 0 || sw <= 0 || sh <= 0) return;
    if (record.position != mPosition) {
        OV_LOGE("CTransferFeaturesRender::Render: _eType != data.eType");
        return;
    }
    const Feature* feature = FeatureOf(mPosition);
    // An Update with an unknown position stores it without clearing mUpdated, so the row is
    // checked again here.
    if (!feature) return;
    float minX = static_cast<float>(sw), minY = static_cast<float>(sh), maxX = 0.0f, maxY = 0.0f;
    for (int i = feature->firstPoint; i < feature->firstPoint + feature->pointCount; ++i) {
        const float x = points[2 * i], y = points[2 * i + 1];
        if (x < minX) minX = x;
        if (x > maxX) maxX = x;
        if (y < minY) minY = y;
        if (y > maxY) maxY = y;
    }
    // Points from x = 100 to 140 give dx = 80 and a quad from 20 to 220; it may run past the
    // frame's edges.
    const float dx = (maxX - minX) * 2.0f, dy = (maxY - minY) * 2.0f;
    const float x0 = minX - dx, x1 = maxX + dx, y0 = minY - dy, y1 = maxY + dy;
    const nuvik::Vector2 quad[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    const nuvik::Vector2 live[2] = {{points[2 * feature->anchor1], points[2 * feature->anchor1 + 1]},
                                    {points[2 * feature->anchor2], points[2 * feature->anchor2 + 1]}};
    const nuvik::Vector2 recorded[2] = {{record.anchor1[0], record.anchor1[1]}, {record.anchor2[0], record.anchor2[1]}};
    nuvik::Vector2 mapped[4];
    {
        nuvik::PosEstimator estimator;
        estimator.Run(2, live, recorded);
        estimator.GetPoints(4, quad, mapped);
    }
    const nuvik::Matrix4 projection = nuvik::setOrthoFrustum(0.0f, static_cast<float>(tw), 0.0f,
                                                             static_cast<float>(th), -1.0f, 1.0f);
    float positions[8], texcoords[8];
    for (int i = 0; i < 4; ++i) {
        positions[2 * i] = mapped[i].x;
        positions[2 * i + 1] = mapped[i].y;
        texcoords[2 * i] = quad[i].x / static_cast<float>(sw);
        texcoords[2 * i + 1] = quad[i].y / static_cast<float>(sh);
    }
    static const uint16_t kQuad[6] = {0, 1, 2, 1, 2, 3};
    // OpenGL leaves the result undefined when a draw samples the texture it writes, so the
    // target's pixels are first copied and the copy is bound as input.
    mCopy.BindSource(target, tw, th, 0);
    const GLuint copy = mCopy.FilterToFBO();
    if (copy == 0) return;
    GLuint frameBuffer = 0;
    glGenFramebuffers(1, &frameBuffer);
    mTransfer.BindSource(copy, tw, th, 0);
    mTransfer.BindSource(source, tw, th, 1);
    mTransfer.BindSource(mMask.TextureA(), tw, th, 2);
    mTransfer.SetTargetFrameBuffer(frameBuffer);
    mTransfer.SetTargetTexture(target);
    mTransfer.FilterToFBO(projection.getTranspose(), positions, texcoords, kQuad);
    // Detached before the delete, so the filter doesn't keep the name of a frame buffer that is
    // gone.
    mTransfer.SetTargetFrameBuffer(0);
    mTransfer.SetTargetTexture(0);
    glDeleteFramebuffers(1, &frameBuffer);
}

}  // namespace Orvix
