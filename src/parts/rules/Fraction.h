#pragma once
// Fraction: a number drawn from a glyph atlas at a fixed place of the frame, counting up
// toward its target a few units per draw ("12,345": thousands separator before the last
// three digits). BatterFraction (the combo display) prints "x" and the number.
//
// Add caps the target at 99999; SetValue and Reset jump without counting. Step (GL-free)
// moves the shown value by at most n toward the target and rebuilds the text. Render (GL
// thread) steps, draws the text into a texture as large as the atlas image, and draws
// that texture with the sprite: (characters x glyphWidth) x glyphHeight frame pixels at
// the sprite's position, into the frame's output.
#include <GL/glew.h>

#include <memory>
#include <string>

#include "parts/rules/OVSprite.h"

namespace Orvix {

class GlyphAtlas;

class Fraction {
public:
    Fraction();
    virtual ~Fraction();
    Fraction(const Fraction&) = delete;
    Fraction& operator=(const Fraction&) = delete;

    // Atlas of rows x columns cells, cell i showing characters[i]; loads the image and
    // makes the text texture (GL thread). False when the atlas cannot be loaded.
    virtual bool Init(const std::string& atlasPath, int rows, int columns,
                      const std::string& characters);
    // Step (n), then Draw.
    virtual void Render(GLuint framebuffer, GLuint outputTexture, int width, int height, int n);
    // Draws the current text into framebuffer / outputTexture of a width x height frame.
    void Draw(GLuint framebuffer, GLuint outputTexture, int width, int height);
    virtual void Add(int n);
    virtual void SetValue(int n);
    virtual void Reset();
    virtual void Step(int n);

    int TargetValue() const { return mTargetValue; }
    int ShownValue() const { return mShownValue; }
    const std::string& Text() const { return mText; }
    void SetText(const std::string& text) { mText = text; }
    OVSprite& Sprite() { return mSprite; }
    GLuint TextTexture() const { return mTextTexture; }

    float glyphWidth = 50.0f;
    float glyphHeight = 50.0f;

protected:
    // shownValue moved toward the target by at most n.
    void Advance(int n);

    std::unique_ptr<GlyphAtlas> mAtlas;
    OVSprite mSprite;
    GLuint mTextTexture = 0;
    GLuint mFramebuffer = 0;
    int mTextWidth = 0;
    int mTextHeight = 0;
    std::string mText;
    int mTargetValue = 0;
    int mShownValue = 0;
};

class BatterFraction : public Fraction {
public:
    ~BatterFraction() override = default;
    void Step(int n) override;
};

}  // namespace Orvix
