#pragma once
// FaceBeautyMakeupSource: the photo's beautification object (FaceBeautyMakeupV3_1) as
// the makeup renderer reads it: work size, skin masks (whole, blurred, per face) and the
// retouched photo as the working image. The object must outlive the adapter.
#include "photo/algorithms/FaceBeautyMakeupV3_1.h"
#include "photo/render/MultiFaceMakeupRenderer.h"

namespace Orvix {

class FaceBeautyMakeupSource : public MakeupBeautySource {
public:
    explicit FaceBeautyMakeupSource(FaceBeautyMakeupV3_1* beauty) : mBeauty(beauty) {}
    int WorkWidth() const override { return mBeauty ? mBeauty->workWidth : 0; }
    int WorkHeight() const override { return mBeauty ? mBeauty->workHeight : 0; }
    const uint8_t* SkinMask() const override { return mBeauty ? mBeauty->skinMask : nullptr; }
    const uint8_t* BlurredSkinMask() const override {
        return mBeauty ? mBeauty->skinMaskBlurred : nullptr;
    }
    const uint8_t* FaceSkinMask(int face) const override {
        return mBeauty && face >= 0 && face < kStillImageMaxFaces ? mBeauty->faceMasks[face]
                                                                  : nullptr;
    }
    uint8_t* WorkingImage() override { return mBeauty ? mBeauty->retouched : nullptr; }
    int ImageWidth() const override { return mBeauty ? mBeauty->width : 0; }
    int ImageHeight() const override { return mBeauty ? mBeauty->height : 0; }

private:
    FaceBeautyMakeupV3_1* mBeauty;
};

}  // namespace Orvix
