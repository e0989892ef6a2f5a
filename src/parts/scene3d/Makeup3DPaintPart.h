#pragma once
// Makeup3DPaintPart (type code 7, keyword "3DPaint"): a 3D model on the head of the
// tracked face on which the user paints with the right mouse button of the live view.
//
// Inputs:  the face record's head pose (16-landmark solution), the suit's render target
//          (the model is drawn over its back texture), brush strokes in frame pixels with
//          y from the bottom (PaintStrokeTarget, from the live view), the eraser switch.
// Keys:    "BasicPath" the model file (resolved against the material folder); the base
//          part keys. Other keys are ignored.
// Example:
//   <key>Type</key><string>3DPaint</string>
//   <key>BasicPath</key><string>head.obj</string>
// Brush: radius 5.0 model units, colour (1.0, 0.0, 1.0) unless set. Paint lasts until the
// next Prepare (or Clone). Strokes are refused while the model is not ready, so nothing
// piles up for a mesh that never draws.
#include <memory>
#include <string>

#include "engine/MakeupPart.h"
#include "engine/PaintStrokeTarget.h"
#include "scene3d/MGLPaintingMesh.h"

namespace Orvix {

class Makeup3DPaintPart : public MakeupPart, public PaintStrokeTarget {
public:
    Makeup3DPaintPart();
    ~Makeup3DPaintPart() override;

    void ClearRuntimeHandles() override { mMesh.ptr.release(); }
    std::unique_ptr<MakeupPart> Clone() const override { return CloneAs(*this); }
    bool ReadConfig(const OVPugiDict& dict) override;
    bool NeedsFacePoints() const override { return true; }
    void Prepare() override;
    void UpdateFace(SuitFace* face) override;
    void Render(SuitRenderTarget* target, SuitFace* face) override;

    // Strokes (frame pixels, y from the bottom): false without a ready painting mesh.
    virtual bool BeginStroke(float x, float y);
    virtual bool MoveStroke(float x, float y);
    virtual bool EndStroke(float x, float y);
    virtual bool ClearStroke();
    // 1 erases, 0 paints; nothing while no painting mesh exists.
    void SetEraseMode(int mode) override;
    virtual void SetPaintRadius(float radius);
    virtual void SetPaintColor(float r, float g, float b);

    // The live view's hooks.
    void PaintPress(float x, float y) override { BeginStroke(x, y); }
    void PaintMove(float x, float y) override { MoveStroke(x, y); }
    void PaintRelease(float x, float y) override { EndStroke(x, y); }

    const std::string& BasicPath() const { return mBasicPath; }
    MGLPaintingMesh* Mesh() const { return mMesh.ptr.get(); }
    const float* HeadRotation() const { return mHeadRotation; }
    const float* HeadTranslation() const { return mHeadTranslation; }

    // Model (transpose of F M), view (identity) and projection (transpose of P) for a
    // W x H target, column-major; near/far out when given.
    static void BuildMatrices(const float rotation[3], const float translation[3], int width, int height,
                              float model[16], float view[16], float projection[16]);

    Makeup3DPaintPart(const Makeup3DPaintPart&) = default;

private:
    // Owns the painting mesh; a copy starts without one (the copy prepares its own).
    struct MeshHandle {
        std::unique_ptr<MGLPaintingMesh> ptr;
        MeshHandle() = default;
        MeshHandle(const MeshHandle&) {}
        MeshHandle& operator=(const MeshHandle&) { return *this; }
    };
    MGLInterPaintingPoints* ReadyInterpolator() const;

    std::string mBasicPath;
    MeshHandle mMesh;
    float mHeadRotation[3] = {0, 0, 0};
    float mHeadTranslation[3] = {0, 0, 0};
};

}  // namespace Orvix
