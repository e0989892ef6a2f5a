#pragma once
// MakeupFaceDancePart ("FaceDance", type code 0): a rhythm game over the camera picture.
//
// Icons of face actions drift up the game field (FaceDanceControl); performing the shown
// action while an icon passes a judging band scores 100, 150 or 200 points. Every
// `CrazyPoints` points a warning video plays and a crazy phase with its own spawning
// constants runs for `CrazyKeepTime` seconds, then a one-second pause (FaceDancePhase).
//
// Inputs:  the frame so far (target's front texture), the face's landmarks and head turn.
// Output:  a game layer (opaque white, the looping background video, the intro or warning
//          video, the progress bar with the animated fill, the field and the score
//          displays) composited with alpha over the frame into the back texture; a
//          full-frame quad, so the suit lays the result onto the front texture.
// Keys: FaceDanceConfig.h (none of the static part's keys are read).
// Example:
//   <dict><key>Type</key><string>FaceDance</string>
//   <key>CrazyPoints</key><string>1000</string><key>CrazyKeepTime</key><string>10</string>
//   <key>GameConfig</key><array><dict><key>Rate</key><string>2</string>...</dict></array>
//   <key>FaceActionConfig</key><array><dict><key>FaceAction</key><string>10</string>
//   <key>Path</key><string>mouth.png</string></dict></array> ...</dict>
// The progress bar's fixed background image is the engine resource kProgressBackground
// (resource root, filters/FilterResources.h): a dark grey track under the fill.
// GL thread only.
#include <GL/glew.h>

#include <memory>

#include "parts/generic/MakeupStaticPart.h"
#include "parts/rules/FaceDanceConfig.h"
#include "parts/rules/FaceDanceControl.h"
#include "parts/rules/FaceDancePhase.h"
#include "parts/rules/OVProgress.h"

namespace Orvix {

class MVideoDecoder;

class MakeupFaceDancePart : public MakeupStaticPart {
public:
    static constexpr const char* kProgressBackground = "Games/progress_background.png";

    MakeupFaceDancePart();
    ~MakeupFaceDancePart() override;

    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    bool NeedsFacePoints() const override { return true; }
    void Prepare() override;
    void Update(float dtMs) override;
    void UpdateFace(SuitFace*) override {}
    void Render(SuitRenderTarget* target, SuitFace* face) override;

    virtual void ReleaseResources();

    const FaceDanceSettings& Settings() const { return mSettings; }
    FaceDanceControl* Control() const { return mControl.get(); }
    FaceDancePhase& Phase() { return mPhase; }
    OVProgress* Progress() const { return mProgress.get(); }
    float GameClock() const { return mGameClock; }

private:
    void ComposeFrame(SuitRenderTarget* target);
    void DrawFullFrame(GLuint texture);

    FaceDanceSettings mSettings;
    std::unique_ptr<FaceDanceControl> mControl;
    std::unique_ptr<MVideoDecoder> mReadyDecoder, mBackgroundDecoder, mWarningDecoder, mFulminationDecoder;
    GLuint mBackgroundTexture = 0, mReadyTexture = 0, mWarningTexture = 0, mFulminationTexture = 0;
    std::unique_ptr<OVProgress> mProgress;
    FaceDancePhase mPhase;
    float mGameClock = 0.0f;
    float mFrameSeconds = 0.0f;
    GLuint mLayerTexture = 0;
    GLuint mFramebuffer = 0;
    int mLayerWidth = 0;
    int mLayerHeight = 0;
};

}  // namespace Orvix
