/*
 * Runs the whole-frame beautify for a face-beautify part. The registered road leads to
 * DrawFaceBeautifyPart, which finds or creates the suit's filter extension, picks the composite by
 * FBType, sets its strength and renders from the front texture into the back one.
 */
#include "parts/beauty/BeautifyRoad.h"

#include "engine/PartFactory.h"
#include "engine/SuitRenderTarget.h"
#include "filters/CRealTimeMeiYanRender.h"
#include "filters/CRealTimeMeiYanRender2.h"
#include "filters/CSolvaneMeiyan.h"
#include "parts/beauty/MakeupFaceBeautifyPart.h"

namespace Orvix {

SuitBeautyFilters* BeautyFiltersOf(const MakeupSuit& suit) {
    return dynamic_cast<SuitBeautyFilters*>(suit.Extension(SuitBeautyFilters::kExtensionKey));
}

void DrawFaceBeautifyPart(MakeupSuit& suit, MakeupPart& part) {
    auto* beautify = dynamic_cast<MakeupFaceBeautifyPart*>(&part);
    if (!beautify) return;
    const int32_t fbType = beautify->FBType();
    // Checked before the extension is made, so an unknown type leaves the suit unchanged.
    if (fbType < 0 || fbType > 2) return;
    SuitBeautyFilters* filters = BeautyFiltersOf(suit);
    if (!filters) {
        suit.SetExtension(SuitBeautyFilters::kExtensionKey, std::make_unique<SuitBeautyFilters>());
        // The suit now owns the object, so the pointer is looked up again from there.
        filters = BeautyFiltersOf(suit);
    }
    SVFilterBase* composite = filters->Composite(fbType);
    if (!composite || !part.IsVisible()) return;

    // For example, a degree of 0.8 with a part alpha of 0.5 and a suit strength of 1 gives 0.4.
    const float degree = beautify->Degree() * part.Alpha() * suit.BeautyStrength();
    switch (fbType) {
        case 0: filters->MeiYan()->SetDegreeWithCurves(degree); break;
        case 1: filters->Solvane()->SetDegreeWithCurves(degree); break;
        default: filters->MeiYan2()->SetDegree(degree); break;
    }
    SuitRenderTarget* target = suit.RenderTarget();
    // The degree has already been handed over, so a zero strength still reaches the composite
    // although no pass runs.
    if (!target || degree == 0.0f || target->FrontTexture() == 0) return;
    composite->BindSource(target->FrontTexture(), target->Width(), target->Height(), 0);
    composite->SetTargetFrameBuffer(target->FrameBuffer());
    composite->SetTargetTexture(target->BackTexture());
    if (composite->FilterToFBO() == 0) return;  // logged by the composite; keep the frame
    target->DrawArrays();
}

bool RegisterFaceBeautifyKind() {
    const bool ok = RegisterPartKind("Orvix::MakeupFaceBeautifyPart", [] {
        return std::unique_ptr<MakeupPart>(new MakeupFaceBeautifyPart());
    });
    SuitRenderRoad road;
    road.draw = [](MakeupSuit& suit, MakeupPart& part, int, SuitFace**, float, float) {
        DrawFaceBeautifyPart(suit, part);
    };
    MakeupSuit::RegisterRenderRoad(kPartTypeFaceBeautify, road);
    return ok;
}

}  // namespace Orvix
