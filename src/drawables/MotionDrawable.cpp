/*
 * Lets a Motion move the quad in place of its normal placement. Update feeds time to the motion,
 * which writes into mMotionTransform, and Render picks that transform or the placement by whether
 * the motion is running.
 */
#include "drawables/MotionDrawable.h"

#include "drawables/Transform2D.h"

namespace Orvix {

MotionDrawable::MotionDrawable() {
    mKind = kDrawableMotion;
    mMotion.SetTarget(&mMotionTransform);
}

MotionDrawable::MotionDrawable(const MotionDrawable& other)
    : Drawable2D(other), mMotion(other.mMotion), mMotionTransform(other.mMotionTransform) {
    // The copied Motion still points at the other drawable's transform; without this the clone
    // would move the original.
    mMotion.SetTarget(&mMotionTransform);
}

std::unique_ptr<Drawable2D> MotionDrawable::Clone() const {
    std::unique_ptr<Drawable2D> copy(new MotionDrawable(*this));
    copy->ResetTexture();
    return copy;
}

void MotionDrawable::Update(float elapsedMs) { mMotion.Update(elapsedMs / 1000.0f); }

void MotionDrawable::Render(CGLProgram* program) {
    UpdateTransform();
    glViewport(0, 0, static_cast<GLsizei>(mFrameSize[0]), static_cast<GLsizei>(mFrameSize[1]));
    if (mTexture == 0) return;
    if (mMotion.Running()) {
        DrawQuad(program, mTexture, mMotionTransform.GLMatrix());
    } else if (!mGeometryDirty) {
        DrawQuad(program, mTexture, mTransform.GLMatrix());
    }
}

}  // namespace Orvix
