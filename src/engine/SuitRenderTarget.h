#pragma once
// The suit's render target as the engine core sees it: a double buffer with a front
// texture (the picture so far) and a back texture that passes and parts write, drawn on
// the GL thread. The GL layer implements it over its DoubleBuffer; the core itself makes
// no GL call, so the suit runs without a target (nothing is drawn).
#include <cstdint>

namespace Orvix {

class SuitRenderTarget {
public:
    virtual ~SuitRenderTarget() = default;

    // Start of a frame: reports a pending GL error ("glerror = %d"), then front and back
    // both hold the input frame (the input texture itself as front when borrowInput).
    virtual void InitFromSource(uint32_t inputTexture, uint32_t outputTexture, int32_t width,
                                int32_t height, bool borrowInput) = 0;
    // The same start without filling the back texture (front only), for a frame in which
    // no part may draw yet; FillBackFromSource completes it before the first part draws.
    virtual void InitFrontFromSource(uint32_t inputTexture, uint32_t outputTexture, int32_t width,
                                     int32_t height, bool borrowInput) {
        InitFromSource(inputTexture, outputTexture, width, height, borrowInput);
    }
    virtual void FillBackFromSource() {}
    // Lays the back texture onto the front texture inside a mesh: positions in frame
    // pixels, texture coordinates normalised, 16-bit indices.
    virtual void DrawElements(const float* positions, const float* texCoords,
                              int32_t indexCount, const uint16_t* indices) = 0;
    // Copies the whole back texture into the front texture.
    virtual void DrawArrays() = 0;
    // Makes the back texture the front (the picture) instead of copying all of it there;
    // the back then holds an older picture until FillBackFromFront. False (nothing changes)
    // when the target cannot do so: the caller copies instead.
    virtual bool SwapFrontBack() { return false; }
    // Copies the whole front texture into the back texture.
    virtual void FillBackFromFront() { FillBackFromSource(); }
    // Loads the programs the parts use (once per program pool); called by SetParts.
    virtual void PreloadPrograms() {}

    virtual uint32_t FrontTexture() const = 0;
    virtual uint32_t BackTexture() const = 0;
    // A part that has just written every pixel of the back texture without reading it says
    // so; the suit then owes the back no copy of the frame (MakeupPart::OverwritesBack).
    void NoteBackOverwritten() { mBackOverwritten = true; }
    // Whether that was said since the last call.
    bool TakeBackOverwritten() {
        const bool overwritten = mBackOverwritten;
        mBackOverwritten = false;
        return overwritten;
    }
    virtual uint32_t FrameBuffer() const = 0;
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;

private:
    bool mBackOverwritten = false;
};

}  // namespace Orvix
