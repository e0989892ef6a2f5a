/*
 * Draws three closed outlines per face from its dense points into the back texture, then builds a
 * quad covering the whole frame. Prepare must run first, because Render does nothing without the
 * line pass it creates.
 */
#include "parts/rules/MakeupFaceButtonPart.h"

#include "engine/FaceRecordAdapter.h"
#include "engine/SuitRenderTarget.h"
#include "face/DenseFace.h"
#include "face/InterFacePoint.h"
#include "filters/SVFilterPoint.h"

using namespace Orvix;

MakeupFaceButtonPart::MakeupFaceButtonPart() { mTypeCode = kPartTypeBase; }

MakeupFaceButtonPart::~MakeupFaceButtonPart() { delete mLinePass; }

std::unique_ptr<MakeupPart> MakeupFaceButtonPart::Clone() const {
    std::unique_ptr<MakeupFaceButtonPart> copy(new MakeupFaceButtonPart(*this));
    // The copied pointer still belongs to the source; it must be cleared before Prepare, which
    // deletes whatever line pass it finds.
    copy->ClearRuntimeHandles();
    copy->Prepare();
    return copy;
}

void MakeupFaceButtonPart::Prepare() {
    MakeupPart::Prepare();
    delete mLinePass;
    mLinePass = new SVFilterPoint();
    mLinePass->Initialize();
    // Five indices match the five points of each outline, the last repeating the first.
    mIndices = {0, 1, 2, 3, 4};
}

// The factors widen each region beyond its two anchor points. With anchors 100 pixels apart,
// region 1 adds 150 on each side and is 400 wide, region 2 adds 30 and is 160 wide, and region 3
// adds 25 and is 150 wide, at its lower edge too (75 either side of l).
std::array<std::array<float, 10>, 3> MakeupFaceButtonPart::Outlines(const float* d) {
    struct P {
        float x, y;
    };
    auto at = [d](int k) { return P{d[2 * k], d[2 * k + 1]}; };
    auto add = [](P a, P b) { return P{a.x + b.x, a.y + b.y}; };
    auto sub = [](P a, P b) { return P{a.x - b.x, a.y - b.y}; };
    auto mul = [](float s, P a) { return P{s * a.x, s * a.y}; };
    auto strip = [](P p0, P p1, P p2, P p3) {
        return std::array<float, 10>{p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y, p0.x, p0.y};
    };
    const P o = sub(at(48), at(110));
    const P a = at(96), b = at(100), e = mul(1.5f, sub(b, a));
    const P c = at(83), f = at(87), g = mul(0.3f, sub(f, c));
    const P h = at(113), m = at(133), w = sub(m, h), l = at(54);
    // Region 1 is moved by +o and region 2 by -o, so they extend in opposite directions from their
    // anchor lines.
    return {strip(add(b, e), sub(a, e), add(sub(a, e), o), add(add(b, e), o)),
            strip(sub(c, g), add(f, g), sub(add(f, g), o), sub(sub(c, g), o)),
            strip(sub(h, mul(0.25f, w)), add(m, mul(0.25f, w)), add(l, mul(0.75f, w)), sub(l, mul(0.75f, w)))};
}

void MakeupFaceButtonPart::Render(SuitRenderTarget* target, SuitFace* face) {
    if (!target || !face || face->IsNoFace() || !mLinePass) return;
    const auto* adapter = dynamic_cast<const FaceRecordAdapter*>(face);
    const Face* record = adapter ? adapter->Record() : nullptr;
    const CInterFacePoint* dense = record ? record->DenseFace() : nullptr;
    const FacePoint* points = dense ? dense->GetFacePoints(face->FaceIndex()) : nullptr;
    // Without dense points the call ends before the back texture or the quad is touched.
    if (!points) return;
    mLinePass->BindSource(target->FrontTexture(), target->Width(), target->Height(), 0);
    mLinePass->SetTargetFrameBuffer(target->FrameBuffer());
    mLinePass->SetTargetTexture(target->BackTexture());
    mLinePass->SetDrawColor(0.0f, 0.0f, 1.0f);
    glLineWidth(5.0f);
    std::vector<float> flat(2 * kDensePointCount);
    for (int k = 0; k < kDensePointCount; ++k) {
        flat[2 * k] = points[k].x;
        flat[2 * k + 1] = points[k].y;
    }
    for (const auto& outline : Outlines(flat.data()))
        mLinePass->DrawLineStrip(outline.data(), static_cast<int>(mIndices.size()), mIndices.data());
    // Line width is global GL state, so it is set back for later drawing.
    glLineWidth(1.0f);
    const float full[4] = {0.0f, 0.0f, static_cast<float>(target->Width()), static_cast<float>(target->Height())};
    BuildQuad(face, full);
}
