#pragma once
// Label: a drawable with a line of text drawn by a GlyphAtlas over its image.
//
// The text region (x, y, width, height) is given in pixels of the label's image (or,
// without an image, of a region-sized texture) and scaled with the label's placed
// rectangle. The text shows when the text show mode has the bit of the view's
// orientation: 1 portrait (view higher than wide), 2 landscape (wider or square).
// The glyph drawer belongs to the label's owner and must outlive its use; clones and
// ResetTexture drop it.
//
// Example dictionary: Type "Label", Background "ui/score.png", TextRegion "20,10,160,40",
// Text "000", TextShowMode 3.
#include <string>

#include "drawables/Drawable2D.h"

namespace Orvix {

class GlyphAtlas;

class Label : public Drawable2D {
public:
    Label() { mKind = kDrawableLabel; }

    std::unique_ptr<Drawable2D> Clone() const override;
    void ResetTexture() override;
    void Prepare() override;
    void Render(CGLProgram* program) override;

    void SetTextRegion(const std::array<float, 4>& region) {
        mTextRegion = region;
    }
    const std::array<float, 4>& TextRegion() const { return mTextRegion; }
    void SetText(const std::string& text) { mText = text; }
    const std::string& Text() const { return mText; }
    void SetGlyphs(GlyphAtlas* glyphs) { mGlyphs = glyphs; }
    GlyphAtlas* Glyphs() const { return mGlyphs; }
    void SetTextShowMode(uint16_t mode) { mTextShowMode = mode; }
    uint16_t TextShowMode() const { return mTextShowMode; }
    // The text's matrix of the last Render that drew text.
    const Transform2D& TextTransform() const { return mTextTransform; }

private:
    Label(const Label& other) = default;

    std::array<float, 4> mTextRegion{{0.0f, 0.0f, 1.0f, 1.0f}};
    std::string mText;
    GlyphAtlas* mGlyphs = nullptr;  // not owned
    uint16_t mTextShowMode = 1;
    Transform2D mTextTransform;
};

}  // namespace Orvix
