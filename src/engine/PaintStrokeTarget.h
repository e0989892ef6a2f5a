#pragma once
// What a 3D-paint part offers its host view: brush strokes at frame points, from the
// right mouse button, and the eraser switch of the dialog's option list (1 erases, 0
// paints). The view finds it on the suit's paint part.
namespace Orvix {

class PaintStrokeTarget {
public:
    virtual ~PaintStrokeTarget() = default;
    virtual void PaintPress(float x, float y) = 0;
    virtual void PaintMove(float x, float y) = 0;
    virtual void PaintRelease(float x, float y) = 0;
    virtual void SetEraseMode(int mode) = 0;
};

}  // namespace Orvix
