#pragma once
// The suit's beautify road: face-beautify parts (type code 5) are not drawn per face;
// the suit runs one whole-frame beautify composite for them, chosen by the part's FBType:
// 0 CRealTimeMeiYanRender, 1 CSolvaneMeiyan, 2 CRealTimeMeiYanRender2. Any other FBType
// draws nothing and creates nothing.
//
// The composites are a per-suit extension (SuitBeautyFilters.h), each made and initialised
// on the first frame that shows a part of its FBType and kept until the suit goes, so a
// material switch keeps the composites already made.
//
// Per frame, after the suit set the part's alpha and ran its Update:
//   the composite is made when missing; nothing more when the part is hidden;
//   degree = the part's Degree x alpha x the suit's beauty strength; FBTypes 0 and 1 also
//   hand it to the final stage, whose curves are rebuilt only when it changed;
//   source = the render target's front texture (frame size), target = its frame buffer
//   and back texture; the composite runs, then the back texture is copied into the front.
//   A degree of 0 (or a failed run) leaves the front texture untouched.
#include "engine/MakeupSuit.h"
#include "parts/beauty/SuitBeautyFilters.h"

namespace Orvix {

// The suit's beautify filters (null before the first face-beautify frame).
SuitBeautyFilters* BeautyFiltersOf(const MakeupSuit& suit);

// Draws one face-beautify part (the road's draw function).
void DrawFaceBeautifyPart(MakeupSuit& suit, MakeupPart& part);

// Registers the face-beautify kind with the part factory and its road with the suit.
bool RegisterFaceBeautifyKind();

}  // namespace Orvix
