#pragma once
// MakeupMotionPart ("MOTION", type code 18): zooms and shakes the whole frame.
//
// On the Trigger word the frame zooms to 1 + m (m: the largest key-frame offset of the
// shake) and then shakes along its translation key frames, endlessly, optionally zoomed
// in further ("ShouldZoom"); on the AfterTrigger word (or ResetTrigger) the shake stops
// and the picture zooms back to 1. Five motions drive two transforms:
//   shake       key frames "TranslationKeyFrames" ("time, x, y, z", x and y in
//               normalised device units), endless, on the shake transform
//   zoom in/out scale of the shake transform to "ZoomInSize" / 1 at |"ZoomInSpeed"| /
//               |"ZoomOutSpeed"| per second (only with "ShouldZoom")
//   zoom output scale of the zoom transform to 1 + m at |"ShakeZoomInSpeed"|; when done
//               the zoom-in and the shake (re)start
//   zoom after  scale of the zoom transform back to 1 at |"ShakeZoomOutSpeed"|; when
//               done the part is idle again
// States: 0 idle, 1 zooming / shaking, 2 shake ended and zooming back.
// Inputs: the frame so far (front texture). Output: the transformed frame drawn into the
//   back texture (zoom x shake x the full-frame quad); a full-frame quad.
// Example:
//   <dict><key>Type</key><string>MOTION</string><key>Trigger</key><string>1703936</string>
//   <key>ShakeZoomInSpeed</key><string>2</string><key>ShakeZoomOutSpeed</key><string>2</string>
//   <key>TranslationKeyFrames</key><array><string>0, 0, 0, 0</string>
//   <string>0.1, 0.05, 0, 0</string><string>0.2, 0, 0, 0</string></array></dict>
// Update and OnEvent are GL-free; Render runs on the GL thread.
#include <memory>

#include "drawables/Motion.h"
#include "drawables/Transform2D.h"
#include "engine/MakeupPart.h"

namespace Orvix {

class CGLProgram;

class MakeupMotionPart : public MakeupPart {
public:
    MakeupMotionPart() { mTypeCode = kPartTypeMotion; }
    ~MakeupMotionPart() override = default;

    void ClearRuntimeHandles() override;
    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    void Prepare() override;
    void Update(float dtMs) override;
    void Render(SuitRenderTarget* target, SuitFace* face) override;
    void OnEvent(uint32_t word) override;
    void ResetTrigger() override { OnEvent(mAfterTrigger); }

    int State() const { return mState; }
    const Transform2D& ShakeTransform() const { return mShakeTransform; }
    const Transform2D& ZoomTransform() const { return mZoomTransform; }
    Motion* ShakeMotion() const { return mShakeMotion.get(); }
    Motion* ZoomInMotion() const { return mZoomInMotion.get(); }
    Motion* ZoomOutMotion() const { return mZoomOutMotion.get(); }
    Motion* ZoomOutputMotion() const { return mZoomOutputMotion.get(); }
    Motion* ZoomAfterShake() const { return mZoomAfterShake.get(); }
    // The column-major "mvpMatrix" of the draw (zoom x shake).
    void DrawMatrix(float out[16]) const;

private:
    static std::unique_ptr<Motion> ScaleMotion(float scale, float speed);
    static std::unique_ptr<Motion> Copy(const std::unique_ptr<Motion>& motion);
    static void Start(Motion* motion);
    static void Halt(Motion* motion);

    Transform2D mShakeTransform;
    Transform2D mZoomTransform;
    CGLProgram* mProgram = nullptr;  // from the pool
    std::unique_ptr<Motion> mShakeMotion;
    std::unique_ptr<Motion> mZoomInMotion;
    std::unique_ptr<Motion> mZoomOutMotion;
    std::unique_ptr<Motion> mZoomOutputMotion;
    std::unique_ptr<Motion> mZoomAfterShake;
    float mShakeZoomInSpeed = 0.0f;
    float mShakeZoomOutSpeed = 0.0f;
    int mState = 0;
};

}  // namespace Orvix
