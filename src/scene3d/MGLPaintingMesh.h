#pragma once
// MGLPaintingMesh: painting on a 3D model that follows the head.
//
// Inputs:  a model file (assimp; positions, texture coordinates, 16-bit indices), brush
//          points queued in the owned stroke interpolator (frame pixels, y from the
//          bottom), the frame texture in source slot 0 (its size W x H is the pass size),
//          optionally the caller's target texture (SetTargetFrameBuffer/SetTargetTexture).
// Output:  the model drawn over the target, coloured with the paint colour where the
//          800 x 800 paint texture (laid over the model's texture coordinates) holds paint;
//          unpainted areas leave the target unchanged.
// Brush:   radius in model units (default 5.0), colour (1.0, 0.0, 1.0), erase mode (0
//          paints, non-zero removes). The brush is hard-edged: every texel whose surface
//          point lies within the radius of the ray through a brush point is painted fully.
// Per frame Render(model, view, projection) (column-major, GL order) runs the paint pass
// (one model draw into the paint texture per queued brush point, queue emptied) and then
// the draw pass (depth-tested into the target, only the depth buffer cleared).
// A mesh that is not ready (model not loaded) logs "MGLPaintingMesh are not ready !" at
// each Render, draws nothing and drops the queued brush points.
#include <GL/glew.h>

#include <memory>
#include <string>
#include <vector>

#include "render/SVFilterBase.h"
#include "scene3d/MGLInterPaintingPoints.h"
#include "scene3d/MGLModel.h"

namespace Orvix {

class MGLPaintingMesh : public SVFilterBase {
public:
    static constexpr int kPaintSize = 800;

    MGLPaintingMesh();
    ~MGLPaintingMesh() override;

    // Loads the model and (re)starts from a clean paint texture; the interpolator is set to
    // curve mode, spacing 10. True when model, paint texture and interpolator are present.
    bool LoadModel(const std::string& path);
    virtual GLuint Render(const float* model, const float* view, const float* projection);
    virtual bool BindFrameBuffer();
    virtual void Paint(const float* model, const float* view, const float* projection);
    // Deletes the interpolator, the paint texture and frame buffers, the pixel buffer and
    // the base pass's objects; LoadModel makes the mesh usable again.
    void Release() override;

    bool Ready() const { return mLoaded && mPaintTexture != 0 && mInterpolator != nullptr; }
    bool Loaded() const { return mLoaded; }
    MGLInterPaintingPoints* Interpolator() const { return mInterpolator.get(); }
    GLuint PaintTexture() const { return mPaintTexture; }
    GLuint PaintFrameBuffer() const { return mPaintFrameBuffer; }

    int EraseMode() const { return mEraseMode; }
    void SetEraseMode(int mode) { mEraseMode = mode; }
    float BrushRadius() const { return mBrushRadius; }
    void SetBrushRadius(float radius) { mBrushRadius = radius; }
    const float* PaintColor() const { return mPaintColor; }
    void SetPaintColor(float r, float g, float b) {
        mPaintColor[0] = r;
        mPaintColor[1] = g;
        mPaintColor[2] = b;
    }

private:
    // Binds the own frame buffer with the target (or own output) texture and a depth
    // buffer of the pass size; false when it cannot be made.
    bool BindDrawTarget();
    void DrawSubMeshes(CGLProgram* program, bool positionsFirst);

    MGLModel mModel;
    bool mLoaded = false;
    int mEraseMode = 0;
    GLuint mPaintFrameBuffer = 0;
    GLuint mPaintTexture = 0;
    float mPaintColor[3] = {1.0f, 0.0f, 1.0f};
    std::unique_ptr<MGLInterPaintingPoints> mInterpolator;
    float mBrushRadius = 5.0f;
    std::vector<uint8_t> mPaintPixels;
};

}  // namespace Orvix
