#pragma once
// CTransferFeaturesRender: draws one facial feature of the live face (position 0 or 1:
// an eye, 2: the lips) into another picture at the place and size given by a recorded
// pair of anchor points, through a soft mask of that feature.
//
// Per frame: the owner clears the updated flag (ClearUpdated), calls Update once with
// the live frame's dense points, then Render for every record of this position. The
// live region around the feature (its box grown by twice its size on every side) is
// mapped by the similarity that takes the live anchors (dense points 0/5, 10/15 or
// 50/58) onto the record's anchors, and mixed into the target by the mask.
// Set-up: Initialize() once with the context current.
#include <GL/glew.h>

#include <cstdint>

#include "particles/MGLFaceMask.h"
#include "particles/SVFilterTransferFeatures.h"
#include "render/SVFilterBase.h"

namespace Orvix {

struct TransferFeatureRecord {
    int32_t frameIndex = 0;
    int32_t position = 0;  // 0, 1 or 2
    float anchor1[2] = {0.0f, 0.0f};  // target pixels
    float anchor2[2] = {0.0f, 0.0f};
};

class CTransferFeaturesRender {
public:
    CTransferFeaturesRender() = default;
    ~CTransferFeaturesRender();
    CTransferFeaturesRender(const CTransferFeaturesRender&) = delete;
    CTransferFeaturesRender& operator=(const CTransferFeaturesRender&) = delete;

    void Initialize();
    // Builds the feature mask for a width x height frame (points: 310 dense points).
    void Update(int width, int height, const float* points, int position);
    bool Ready() const;
    void Render(GLuint target, int targetWidth, int targetHeight, GLuint source, int sourceWidth,
                int sourceHeight, const float* points, const TransferFeatureRecord& record);
    void ClearUpdated() { mUpdated = false; }

    int Position() const { return mPosition; }
    MGLFaceMask& Mask() { return mMask; }

private:
    MGLFaceMask mMask;
    int mPosition = -1;
    bool mUpdated = false;
    SVFilterTransferFeatures mTransfer;
    SVFilterBase mCopy;
};

}  // namespace Orvix
