#pragma once
// MotionDrawable: a drawable moved by a Motion. The motion drives the drawable's own
// Transform2D (in clip coordinates: position -1..1 across the frame, scale 1 = the whole
// frame); while the motion runs the quad is drawn with that transform, otherwise with
// the placement. Update(ms) advances the motion by ms / 1000 seconds. The owner starts
// the motion (GetMotion().Reset()).
//
// Example dictionary: Type "MotionDrawable", Background "fx/star.png", MotionType 0,
// TranslationKeyFrames ("0,-0.5,0,0", "2,0.5,0,0"), ScaleKeyFrames ("0,0.1,0.1,1"),
// LoopCount -1.
#include "drawables/Drawable2D.h"
#include "drawables/Motion.h"

namespace Orvix {

class MotionDrawable : public Drawable2D {
public:
    MotionDrawable();

    std::unique_ptr<Drawable2D> Clone() const override;
    void Render(CGLProgram* program) override;
    void Update(float elapsedMs) override;

    Motion& GetMotion() { return mMotion; }
    const Motion& GetMotion() const { return mMotion; }
    Transform2D& MotionTransform() { return mMotionTransform; }
    const Transform2D& MotionTransform() const { return mMotionTransform; }

private:
    MotionDrawable(const MotionDrawable& other);

    Motion mMotion;
    Transform2D mMotionTransform;
};

}  // namespace Orvix
