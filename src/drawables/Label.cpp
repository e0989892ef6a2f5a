/*
 * Draws the label's image and then its text on top, mapping the text region from image pixels to
 * the placed rectangle and on to clip coordinates. Prepare supplies the texture size when there is
 * no image, and Render updates the placement before it reads the rectangle.
 */
#include "drawables/Label.h"

#include "drawables/GlyphAtlas.h"

namespace Orvix {

std::unique_ptr<Drawable2D> Label::Clone() const {
    std::unique_ptr<Drawable2D> copy(new Label(*this));
    copy->ResetTexture();
    return copy;
}

void Label::ResetTexture() {
    Drawable2D::ResetTexture();
    mGlyphs = nullptr;
}

void Label::Prepare() {
    Drawable2D::Prepare();
    if (mTexture == 0) {
        const int width = static_cast<int>(mTextRegion[2]);
        const int height = static_cast<int>(mTextRegion[3]);
        // At least 1, because Render divides by both sizes.
        mTextureWidth = width > 0 ? width : 1;
        mTextureHeight = height > 0 ? height : 1;
        mGeometryDirty = true;
    }
}

void Label::Render(CGLProgram* program) {
    Drawable2D::Render(program);
    UpdateTransform();
    if (mGeometryDirty) return;
    const uint16_t bit = ViewIsPortrait() ? 1 : 2;
    if ((mTextShowMode & bit) == 0 || mText.empty() || !mGlyphs) return;
    const float TW = float(mTextureWidth), TH = float(mTextureHeight);
    const float FW = mFrameSize[0], FH = mFrameSize[1];
    const float x = mFrameRect[0], y = mFrameRect[1], w = mFrameRect[2], h = mFrameRect[3];
    // Image 200 wide, placed 100 wide at x = 0 in a 400-wide frame, region x 20 and width 160: rw
    // = 80, rx = 10, scale 0.2, centre (10 + 40) * 2 / 400 - 1 = -0.75.
    const float rw = mTextRegion[2] / TW * w;
    const float rh = mTextRegion[3] / TH * h;
    const float rx = mTextRegion[0] * w / TW + x;
    const float ry = mTextRegion[1] * h / TH + y;
    mTextTransform.SetScale(nuvik::Vector3(rw / FW, rh / FH, 1.0f));
    mTextTransform.SetPosition(
        nuvik::Vector3((rx + rw / 2.0f) * 2.0f / FW - 1.0f, (ry + rh / 2.0f) * 2.0f / FH - 1.0f, 0.0f));
    mGlyphs->SetMatrix(mTextTransform.Matrix());
    mGlyphs->DrawText(mText);
}

}  // namespace Orvix
