#pragma once
// Makeup3DScenePart (type 9, keyword "3DScene"): a particle scene of up to 20 linked
// emitters drawn over the frame with a perspective camera that turns with the device
// rotation of the global state (it does not follow the face).
//
// Keys: the base part keys, then
//   "SceneRange"          "%f, %f, %f, %f, %f, %f": x0, x1, y0, y1, z0, z1 of the box
//                         of the uniform initial emission (default -500, 500, 500, -500,
//                         500, -500; values that do not parse keep their default)
//   "ParticleEmitterInfo" array of emitter dictionaries (ParticleEmitterInfo.h)
// Example:
//   <key>Type</key><string>3DScene</string>
//   <key>ParticleEmitterInfo</key><array><dict>
//     <key>EmitterID</key><string>0</string><key>TriggerType</key><string>0</string>
//     <key>Path</key><string>flake.png</string></dict></array>
//
// Camera: pose = lookAt(eye 0, centre (0, -1, 0), up (0, 0, -1)) x device rotation,
// view = its inverse: with the identity rotation the camera looks along -Y with -Z up.
// The live view and the particle editor always hold a device rotation: at rest their
// simulated device is lookAt(eye 0, centre (0, 1, 0), up (0, 0, -1)), which turns the
// camera to look along -Z with +Y at the top of the picture (the frame's first row) and
// +X to its right when the picture is mirrored (camera flag 1). A material meant to be
// seen before the user turns the camera puts its particles at negative Z.
// Projection: near 100, far 3000, focal scale 2 along the longer side of the target.
// Drawing: into the target's back texture through the part's own frame buffer with a
// depth buffer (cleared, not written; its storage made again only when the target's size
// changes), each emitter in ascending EmitterID order with its own blend function. When
// the frame buffer is not complete ("Create FrameBuffer error. ID = %d") nothing is drawn
// and the part's quad is emptied, so the frame stays as it was. Emitters with TriggerType 0 start on the first Update after
// their initial emission (InitialType 1 uniform in the scene box, 2 or 3 a burst).
#include <GL/glew.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/MakeupPart.h"
#include "nuvik/Matrix4.h"
#include "particles/MGLParticleEmitter.h"
#include "particles/ParticleEmitterInfo.h"

namespace Orvix {

class Makeup3DScenePart : public MakeupPart {
public:
    Makeup3DScenePart();
    ~Makeup3DScenePart() override;
    Makeup3DScenePart& operator=(const Makeup3DScenePart&) = delete;

    void ClearRuntimeHandles() override;
    std::unique_ptr<MakeupPart> Clone() const override { return CloneAs(*this); }
    bool ReadConfig(const OVPugiDict& dict) override;
    bool NeedsDeviceRotation() const override { return true; }
    // Creates, sorts and links the emitters (the ones held before are released first).
    void Prepare() override;
    void Update(float dtMs) override;
    void UpdateFace(SuitFace* face) override { PreRender(this, face, &mQuad); }
    void Render(SuitRenderTarget* target, SuitFace* face) override;
    // The first emitter with that id is shown or hidden (it keeps simulating).
    void SetEmitterEnabled(int32_t id, bool enabled);

    // Shared body of the scene and sky-box parts: a visible part covers the whole
    // frame with its quad (the part's own quad record), a hidden one clears the quad's
    // index count.
    static void PreRender(MakeupPart* part, SuitFace* face, PartQuad* quad);
    // The camera (view matrix) for the global state's device rotation.
    static nuvik::Matrix4 BuildCamera();
    // The perspective projection for a target of width x height.
    static nuvik::Matrix4 BuildProjection(int width, int height);
    // The device rotation as a row-major matrix (identity without a valid attitude).
    static nuvik::Matrix4 DeviceRotation();
    // The camera flag of the live view (1: front camera, pictures mirrored; 0: back
    // camera). Process-wide, 1 until set.
    static void SetCameraFlag(uint8_t flag);
    static uint8_t CameraFlag();

    const std::array<float, 6>& SceneRange() const { return mSceneRange; }
    // The scene's box, as "SceneRange" gives it (read by the next Prepare).
    void SetSceneRange(const std::array<float, 6>& range) { mSceneRange = range; }
    std::vector<ParticleEmitterInfo>& Records() { return mRecords; }
    const std::vector<ParticleEmitterInfo>& Records() const { return mRecords; }
    size_t EmitterCount() const { return mEmitters.size(); }
    GLuint DepthBuffer() const { return mDepthBuffer; }
    MGLParticleEmitter* Emitter(size_t index) const {
        return index < mEmitters.size() ? mEmitters[index].get() : nullptr;
    }

protected:
    friend class MakeupPart;  // CloneAs copies through the copy constructor
    Makeup3DScenePart(const Makeup3DScenePart& other);

private:
    void ReleaseEmitters();
    bool BindTarget(SuitRenderTarget* target);
    void ReleaseGL();

    std::array<float, 6> mSceneRange{{-500.0f, 500.0f, 500.0f, -500.0f, 500.0f, -500.0f}};
    std::vector<ParticleEmitterInfo> mRecords;
    std::vector<std::unique_ptr<MGLParticleEmitter>> mEmitters;
    std::array<float, 6> mEmitterRange{{-500.0f, 500.0f, 500.0f, -500.0f, 500.0f, -500.0f}};
    GLuint mDepthBuffer = 0;
    GLuint mFrameBuffer = 0;
    std::array<int, 2> mDepthSize{{0, 0}};  // size of the depth buffer's storage
};

}  // namespace Orvix
