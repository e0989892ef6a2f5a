#pragma once
// Makeup3DSkyBoxPart (type 10, keyword "3DSkyBox"): paints the frame with a cube-map
// environment that stays fixed in the world while the device turns (MGLSkyBox).
//
// Keys: the base part keys, then
//   "BlendFunc"  integer list, four blend factors (default 770, 771, 1, 771; 0, 0 draws
//                without blending)
//   "FovY"       field of view in degrees (default 90; 0 or less, 180 or more use 90)
//   "RightPath", "LeftPath", "TopPath", "BottomPath", "FrontPath", "BackPath"
//                the cube faces +X, -X, +Y, -Y, +Z, -Z (resolved against the material)
// Example:
//   <key>Type</key><string>3DSkyBox</string>
//   <key>RightPath</key><string>sky_px.png</string> ... <key>BackPath</key><string>sky_nz.png</string>
// With fewer than six face keys, a face image that does not load, or six pictures that are
// not square and of one size, the part logs why (naming the material, the picture, its size
// and the rule) and "SkyBox is not Ready!" once, and draws nothing: the frame stays as it was.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/MakeupPart.h"

namespace Orvix {

class MGLSkyBox;

class Makeup3DSkyBoxPart : public MakeupPart {
public:
    Makeup3DSkyBoxPart();
    ~Makeup3DSkyBoxPart() override;
    Makeup3DSkyBoxPart& operator=(const Makeup3DSkyBoxPart&) = delete;

    void ClearRuntimeHandles() override;
    std::unique_ptr<MakeupPart> Clone() const override { return CloneAs(*this); }
    bool ReadConfig(const OVPugiDict& dict) override;
    bool NeedsDeviceRotation() const override { return true; }
    // Builds the sky box and its cube texture (again on every call).
    void Prepare() override;
    void UpdateFace(SuitFace* face) override;
    void Render(SuitRenderTarget* target, SuitFace* face) override;

    bool Ready() const;
    const std::vector<std::string>& FacePaths() const { return mFacePaths; }
    void SetFacePaths(std::vector<std::string> paths) { mFacePaths = std::move(paths); }
    float FovY() const { return mFovY; }
    void SetFovY(float fovY) { mFovY = fovY; }
    const std::array<int32_t, 4>& BlendFunc() const { return mBlendFunc; }
    void SetBlendFunc(const std::array<int32_t, 4>& blend) { mBlendFunc = blend; }
    MGLSkyBox* SkyBox() const { return mSkyBox.get(); }

protected:
    friend class MakeupPart;  // CloneAs copies through the copy constructor
    Makeup3DSkyBoxPart(const Makeup3DSkyBoxPart& other);

private:
    std::unique_ptr<MGLSkyBox> mSkyBox;
    std::vector<std::string> mFacePaths;
    float mFovY = 90.0f;
    std::array<int32_t, 4> mBlendFunc{{770, 771, 1, 771}};
    bool mReportedNotReady = false;
};

}  // namespace Orvix
