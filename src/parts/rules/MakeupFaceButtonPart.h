#pragma once
// MakeupFaceButtonPart ("FaceButton", type code -1): outlines, on every tracked face, the
// three tap regions of the face hit test (face regions 1, 2 and 3, events 29 to 31), in
// blue lines 5 pixels wide, so the user sees where to tap.
//
// Outlines from the dense points d(k) (frame pixels), o = d(48) - d(110):
//   1: a = d(96), b = d(100), e = 1.5 (b - a): b + e, a - e, a - e + o, b + e + o
//   2: c = d(83), f = d(87), g = 0.3 (f - c): c - g, f + g, f + g - o, c - g - o
//   3: h = d(113), m = d(133), w = m - h, l = d(54): h - w/4, m + w/4, l + 3w/4, l - 3w/4
// each a closed strip of five points. Inputs: the face's dense points; the frame so far.
// Output: the lines drawn into the back texture; a full-frame quad. Base keys only.
// The class stands outside the engine namespace, as the material format names it.
#include <array>
#include <memory>
#include <vector>

#include "engine/MakeupPart.h"

namespace Orvix {
class SVFilterPoint;
}  // namespace Orvix

class MakeupFaceButtonPart : public Orvix::MakeupPart {
public:
    MakeupFaceButtonPart();
    ~MakeupFaceButtonPart() override;

    // The three outlines (5 points each: x, y pairs) from 310 dense points (GL-free).
    static std::array<std::array<float, 10>, 3> Outlines(const float* dense);

    void ClearRuntimeHandles() override { mLinePass = nullptr; }
    std::unique_ptr<Orvix::MakeupPart> Clone() const override;
    bool NeedsFacePoints() const override { return true; }
    void Prepare() override;
    void Render(Orvix::SuitRenderTarget* target, Orvix::SuitFace* face) override;

private:
    MakeupFaceButtonPart(const MakeupFaceButtonPart&) = default;

    Orvix::SVFilterPoint* mLinePass = nullptr;  // owned
    std::vector<uint16_t> mIndices;
};
