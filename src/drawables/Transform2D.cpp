/*
 * Rebuilds the cached matrix only when asked for after a change, so several setter calls cost one
 * rebuild.
 */
#include "drawables/Transform2D.h"

namespace Orvix {

const nuvik::Matrix4& Transform2D::Matrix() const {
    if (mDirty) {
        mMatrix.identity();
        mMatrix.scale(mScale.x, mScale.y, mScale.z);
        mMatrix.rotate(mAngle, mAxis);
        mMatrix.translate(mPosition);
        mDirty = false;
    }
    return mMatrix;
}

}  // namespace Orvix
