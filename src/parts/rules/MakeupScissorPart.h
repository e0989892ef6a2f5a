#pragma once
// MakeupScissorPart ("Scissor", type code 38): copies a rectangle of the frame into
// another rectangle of the output, the destination chosen by the render rectangle's
// aspect: "Dst_11" when 0.99 < width / height < 1.1, else "Dst_43_169".
//
// Inputs:  the frame so far (front texture). Output: the destination rectangle of the
//          back texture; a full-frame quad.
// Keys (after the base part's): "Src", "Dst_43_169", "Dst_11": "x,y,w,h" in normalised
//   frame units (0..1; y counts frame rows); a text that does not scan is logged and
//   the rectangle kept (default 0, 0, 0, 0).
// Example:
//   <dict><key>Type</key><string>Scissor</string><key>Src</key><string>0.25,0.25,0.5,0.5</string>
//   <key>Dst_11</key><string>0,0,0.5,0.5</string><key>Dst_43_169</key><string>0,0,0.5,0.5</string></dict>
// GL thread only.
#include <memory>

#include "engine/MakeupPart.h"

namespace Orvix {

class CGLProgram;

class MakeupScissorPart : public MakeupPart {
public:
    MakeupScissorPart() { mTypeCode = kPartTypeScissor; }

    // The destination for a render rectangle of that size (GL-free).
    const float* ChooseDestination(float renderWidth, float renderHeight) const;

    std::unique_ptr<MakeupPart> Clone() const override;
    bool ReadConfig(const OVPugiDict& dict) override;
    void Prepare() override;
    void Render(SuitRenderTarget* target, SuitFace* face) override;

    const float* Source() const { return mSource; }
    const float* SquareDestination() const { return mSquare; }
    const float* OtherDestination() const { return mOther; }

private:
    CGLProgram* mProgram = nullptr;  // from the pool
    float mSource[4] = {0, 0, 0, 0};
    float mCurrent[4] = {0, 0, 0, 0};
    float mSquare[4] = {0, 0, 0, 0};
    float mOther[4] = {0, 0, 0, 0};
};

}  // namespace Orvix
