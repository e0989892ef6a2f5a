#pragma once
// MakeupRealtimeFitFacePart ("RTFitFace", "RealtimeFitFace"; type code 29): paints the
// material image onto the fitted 3D face of the tracked face, so face paint, masks and
// tattoos follow the head as it turns.
//
// Keys: those of the static part; "Path" names the material image, painted in the face
// model's texture layout (docs/face_model_uv.png: u across, v down the image).
// Example:
//   <key>Type</key><string>RTFitFace</string>
//   <key>Path</key><string>paint.png</string>
//
// Per frame (visible part, a tracked face): the 106-point face contour of the face's
// landmarks; the fit (nuvik::Fit3DFaceModelVideo): from scratch on the first frame, after
// ResetTrigger and after a change of frame size, else from the previous fit; then the
// fitted-face pass draws the material over the front texture into the back texture
// ("u_nMixType" 0: the material over the face by its alpha). A hidden part neither fits
// nor draws and keeps its first-frame flag. Without the model ("Bins/") Prepare logs
// "Fit 3DFace Model Not Exists, Plz Check Folder: Bins/" and the part draws nothing.
// GL thread only.
#include <array>
#include <memory>

#include "face/FaceContour.h"
#include "parts/generic/MakeupStaticPart.h"

namespace nuvik {
class Fit3DFaceModelVideo;
}

namespace Orvix {

class SVFilter3DFitFaceRealtime;

class MakeupRealtimeFitFacePart : public MakeupStaticPart {
public:
    static constexpr const char* kModelFolder = "Bins/";

    MakeupRealtimeFitFacePart();
    ~MakeupRealtimeFitFacePart() override;

    void ClearRuntimeHandles() override;
    std::unique_ptr<MakeupPart> Clone() const override;
    void Prepare() override;
    // Nothing to advance.
    void Update(float dtMs) override;
    // The quad is the whole frame of the face record.
    void UpdateFace(SuitFace* face) override;
    void Render(SuitRenderTarget* target, SuitFace* face) override;
    void ResetTrigger() override;

    bool FirstFrame() const { return mFirstFrame; }
    int MixType() const { return mMixType; }
    const float* Contour() const { return mContour.data(); }
    const nuvik::Fit3DFaceModelVideo* Fitter() const { return mFitter; }
    // Runs of the fitter so far: from scratch, and from the previous fit.
    int FirstFrameRuns() const { return mFirstFrameRuns; }
    int OtherFrameRuns() const { return mOtherFrameRuns; }

private:
    MakeupRealtimeFitFacePart(const MakeupRealtimeFitFacePart&) = default;

    // Owned (raw so that the member-wise copy of Clone works; ClearRuntimeHandles forgets
    // the copies before anything can delete them twice).
    SVFilter3DFitFaceRealtime* mPass = nullptr;
    nuvik::Fit3DFaceModelVideo* mFitter = nullptr;
    bool mFirstFrame = true;
    std::array<float, 2 * kFaceContourPointCount> mContour{};
    int32_t mLastWidth = 0;
    int32_t mLastHeight = 0;
    int32_t mMixType = 0;
    int mFirstFrameRuns = 0;
    int mOtherFrameRuns = 0;
};

// Registers the kind with the part factory.
bool RegisterRealtimeFitFaceKind();

}  // namespace Orvix
