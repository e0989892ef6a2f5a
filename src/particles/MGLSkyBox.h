#pragma once
// MGLSkyBox: paints the target with a cube-map environment seen through a camera that
// turns with the device rotation (one pass of program 99, "OVFilter_3DSkyBox").
//
// Inputs:  source 0 sets the pass size (w x h); the cube texture (owned, +X, -X, +Y,
//          -Y, +Z, -Z); the blend factors (0, 0, .., ..: no blending); FovY in degrees.
// Output:  one full-target quad whose corners carry the view rays of the target's
//          corners, drawn over the pass's own texture or the caller's target (not
//          cleared: the sky is blended over what the target holds).
// Rays:    d = max(w, h) / 2 / atan(FovY / 2 in radians) (300 when that is 0); corner
//          (+-w/2, +-h/2, -d) turned by RotX(-90) x RotZ(180) x rotation x extra and
//          normalised. With the identity rotation the centre ray points along -Y.
#include <GL/glew.h>

#include <array>

#include "nuvik/Matrix4.h"
#include "render/SVFilterBase.h"

namespace Orvix {

class MGLSkyBox : public SVFilterBase {
public:
    MGLSkyBox() = default;
    ~MGLSkyBox() override;

    // Takes program 99 of the installed pool.
    void Initialize() override;
    // Draws the sky; returns the texture drawn into, 0 when the frame buffer failed.
    GLuint Render(const nuvik::Matrix4& rotation, const nuvik::Matrix4& extra);
    void ComputeCornerRays(const nuvik::Matrix4& rotation, const nuvik::Matrix4& extra);

    // Adopts a cube texture (the one held before is deleted); 0 clears it. A cube whose
    // faces are not six squares of one size (incomplete: it would read opaque black) is
    // logged and not drawn.
    void SetCubeTexture(GLuint texture);
    GLuint CubeTexture() const { return mCubeTexture; }
    void SetBlend(const std::array<int32_t, 4>& blend) { mBlend = blend; }
    const std::array<int32_t, 4>& Blend() const { return mBlend; }
    void SetFovY(float fovY) { mFovY = fovY; }
    float FovY() const { return mFovY; }
    // Top-left, top-right, bottom-left, bottom-right.
    const std::array<std::array<float, 3>, 4>& CornerRays() const { return mCornerRays; }

private:
    static bool CubeFacesUsable(GLuint texture);

    GLuint mCubeTexture = 0;
    bool mCubeUsable = false;
    std::array<int32_t, 4> mBlend{{0, 0, 0, 0}};
    float mFovY = 90.0f;
    std::array<std::array<float, 3>, 4> mCornerRays{};
};

}  // namespace Orvix
