#pragma once
// MGLSpriteBatch: turns sprites (centre, size, axes, spin, colour, texture rectangle)
// into quads of its mesh batch, drawn together with one call through program 98.
//
// Use: Init(texture path, capacity in quads) once with the context current; per frame
// Technique() matrices, Restart(), Draw() per sprite, Finish(), Flush().
//
// Corners: with R = width axis x width and U = height axis x height, K0 = Q - R/2 - U/2
// gets (u min, v min), K1 = Q + R/2 - U/2 (u max, v min), K2 = Q - R/2 + U/2 (u min,
// v max), K3 = Q + R/2 + U/2 (u max, v max); a non-zero angle turns them about the
// pivot point by angle degrees about axis C. keepX false mirrors the centre's x.
#include <cstdint>
#include <memory>
#include <string>

#include "particles/MGLMeshBatch.h"
#include "particles/ParticleMath.h"

namespace Orvix {

class MGLTechnique;

class MGLSpriteBatch {
public:
    MGLSpriteBatch() = default;
    ~MGLSpriteBatch();
    MGLSpriteBatch(const MGLSpriteBatch&) = delete;
    MGLSpriteBatch& operator=(const MGLSpriteBatch&) = delete;

    // Technique with program 98 and the texture of path, mesh batch sized for capacity
    // quads. True when program, texture and arrays are all there (failures are logged;
    // the batch then draws nothing).
    bool Init(const std::string& texturePath, uint32_t capacity);

    void Restart();
    void Finish();
    // Adds one sprite; see the file comment.
    void Draw(const Vec3f& centre, const Vec3f& axisA, const Vec3f& axisB, const Vec3f& axisC, float width,
              float height, float uMin, float vMin, float uMax, float vMax, const float color[4],
              const float pivot[2], float angleDegrees, bool useAxesAB, bool keepX, const Vec3f& uprightH,
              const Vec3f& uprightV);
    // Draws the quads added since the last restart.
    void Flush();

    MGLMeshBatch* MeshBatch() const { return mBatch.get(); }
    MGLTechnique* Technique() const;
    int TextureWidth() const;
    int TextureHeight() const;
    bool Ready() const;

private:
    std::unique_ptr<MGLMeshBatch> mBatch;
};

}  // namespace Orvix
