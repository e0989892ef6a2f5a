#pragma once
// MakeupFabbyAnimatedPart: an animated part drawn through the person mask, so the
// animation shows only where the mask lets it through ("Type" "FabbyAnimated"; type
// code 27).
//
// Inputs:  the animated part's current frame (material texture), the suit's render
//          target, the segmentation mask of the installed SegmentationState.
// Output:  the static part's drawing pass (with its mask variant) over the part's
//          geometry into the back texture, blended (one, one - source alpha); the pass's
//          mask is the person mask read at the frame position of each pixel.
// Mask:    "FabbyMaskType" 0 (default) the blurred person mask (a nine-tap Gaussian pass
//          over the segmentation mask at 480 x 480, made by the part only while it draws
//          and only for this type; the part reports NeedsInverseSegmentationMask), any
//          other value the segmentation mask itself. Draws nothing unless the segmentation
//          state is usable and the mask it uses is a live texture.
// "FilterType" 200 samples the lower half of the material (texture coordinates
// (0, 0.5)..(1, 1)) instead of the geometry's own.
// Keys: the animated part's (see parts/generic/MakeupAnnimatedPart.h), then
//   "FabbyMaskType" int (0)
// Example:
//   <key>Type</key><string>FabbyAnimated</string><key>FilterType</key><string>2</string>
//   <key>LocateMethod</key><string>11</string><key>VideoType</key><string>2</string>
//   <key>VideoCirclePath</key><string>glow.png</string>
//   <key>VideoCircleInfo</key><string>1,4,1,4</string>
// GL thread only.
#include <GL/glew.h>

#include <memory>

#include "parts/generic/MakeupAnnimatedPart.h"

namespace Orvix {

class COVFilterGaussian;

class MakeupFabbyAnimatedPart : public MakeupAnnimatedPart {
public:
    static constexpr int kBlurredMaskSize = 480;

    MakeupFabbyAnimatedPart();
    ~MakeupFabbyAnimatedPart() override;

    void ClearRuntimeHandles() override;
    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    bool NeedsFacePoints() const override { return true; }
    bool NeedsSegmentationMask() const override { return true; }
    bool NeedsInverseSegmentationMask() const override { return mFabbyMaskType == 0; }
    void Prepare() override;
    void Render(SuitRenderTarget* target, SuitFace* face) override;

    int32_t FabbyMaskType() const { return mFabbyMaskType; }
    // The mask the last Render handed to the pass (0 when it drew nothing).
    GLuint LastMask() const { return mLastMask; }

protected:
    MakeupFabbyAnimatedPart(const MakeupFabbyAnimatedPart&) = default;

private:
    // The mask of this frame for the part's type; 0 when it is not available.
    GLuint CurrentMask();

    int32_t mFabbyMaskType = 0;
    COVFilterGaussian* mMaskBlur = nullptr;  // owned
    GLuint mLastMask = 0;
};

}  // namespace Orvix
