/*
 * Shows a number in two stages: value changes and text building need no GL, while Draw renders the
 * text into a private texture and then places that texture in the frame. Add, SetValue and Reset
 * change numbers only; the text follows at the next Step.
 */
#include "parts/rules/Fraction.h"

#include <algorithm>
#include <cstdio>

#include "drawables/GlyphAtlas.h"
#include "parts/rules/GameDraw.h"
#include "render/GLUtils.h"

namespace Orvix {

namespace {
constexpr int kMaxFractionValue = 99999;
}

Fraction::Fraction() : mAtlas(std::make_unique<GlyphAtlas>()) {}

Fraction::~Fraction() {
    if (mTextTexture) glDeleteTextures(1, &mTextTexture);
    if (mFramebuffer) glDeleteFramebuffers(1, &mFramebuffer);
}

bool Fraction::Init(const std::string& atlasPath, int rows, int columns,
                    const std::string& characters) {
    mSprite.Init();
    mAtlas->SetPath(atlasPath);
    mAtlas->SetGrid(rows, columns);
    if (rows > 0 && columns > 0) mAtlas->SetCellTexSize(1.0f / columns, 1.0f / rows);
    // Characters beyond the number of cells are ignored, and cells beyond the string stay
    // unmapped: 2 x 6 cells take at most 12 characters.
    const int cells = std::max(0, rows) * std::max(0, columns);
    for (int i = 0; i < cells && i < static_cast<int>(characters.size()); ++i)
        mAtlas->SetCharCell(characters[i], i);
    const bool loaded = mAtlas->Load();
    mTextWidth = mAtlas->CellWidth() * std::max(0, columns);
    mTextHeight = mAtlas->CellHeight() * std::max(0, rows);
    // A repeated Init replaces the old texture, as the new atlas may have another size.
    if (mTextTexture) glDeleteTextures(1, &mTextTexture);
    mTextTexture = 0;
    if (mTextWidth > 0 && mTextHeight > 0) mTextTexture = CreateTexture(mTextWidth, mTextHeight);
    return loaded && mTextTexture != 0;
}

void Fraction::Add(int n) { mTargetValue = std::min(mTargetValue + n, kMaxFractionValue); }

// Sets both values, so there is nothing left to count, and does not apply the cap used by Add.
void Fraction::SetValue(int n) { mTargetValue = mShownValue = n; }

void Fraction::Reset() { mTargetValue = mShownValue = 0; }

// The last step is shortened to land on the target: shown 95, target 100 and n = 10 adds 5. A
// target below the shown value is reached in one jump.
void Fraction::Advance(int n) { mShownValue += std::min(n, mTargetValue - mShownValue); }

void Fraction::Step(int n) {
    Advance(n);
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%d", mShownValue);
    mText = buffer;
    // Turns 12345 into "12,345". One separator is enough for totals built with Add, which stop at
    // 99999.
    if (mText.size() > 3) mText.insert(mText.size() - 3, ",");
}

void BatterFraction::Step(int n) {
    Advance(n);
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "x%d", mShownValue);
    mText = buffer;
}

void Fraction::Render(GLuint framebuffer, GLuint outputTexture, int width, int height, int n) {
    Step(n);
    Draw(framebuffer, outputTexture, width, height);
}

// Draws nothing until Init has made the text texture. It leaves the framebuffer binding, viewport
// and blend state changed, so callers must set what they need afterwards.
void Fraction::Draw(GLuint framebuffer, GLuint outputTexture, int width, int height) {
    if (mTextTexture == 0) return;
    // Created on first use, so constructing the object needs no GL context.
    if (mFramebuffer == 0) glGenFramebuffers(1, &mFramebuffer);
    BindTargetTexture(mFramebuffer, mTextTexture);
    // Zero alpha keeps the area around the glyphs invisible when the texture is blended into the
    // frame.
    glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glViewport(0, 0, mTextWidth, mTextHeight);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    mAtlas->SetMatrix(nuvik::Matrix4());
    mAtlas->DrawText(mText);
    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    mSprite.texture = mTextTexture;
    mSprite.blendSource = GL_SRC_ALPHA;
    mSprite.blendDestination = GL_ONE_MINUS_SRC_ALPHA;
    // The whole texture is stretched over a quad sized by the text length: "12,345" at glyph width
    // 50 is 300 pixels wide.
    mSprite.width = static_cast<float>(mText.size()) * glyphWidth;
    mSprite.height = glyphHeight;
    mSprite.framebuffer = framebuffer;
    mSprite.targetTexture = outputTexture;
    mSprite.viewportWidth = static_cast<float>(width);
    mSprite.viewportHeight = static_cast<float>(height);
    mSprite.Render(OrthoMat4(static_cast<float>(width), static_cast<float>(height)));
    glDisable(GL_BLEND);
}

}  // namespace Orvix
