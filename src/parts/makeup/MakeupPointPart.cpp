/*
 * Shows tracked landmarks by drawing them as points over the picture so far. ReadConfig sets the
 * colour and Prepare makes the filter; until Prepare has run, Render returns without drawing.
 */
#include "parts/makeup/MakeupPointPart.h"

#include "config/OVPugiDict.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "filters/SVFilterPoint.h"
#include "parts/makeup/MakeupKeyReader.h"

namespace Orvix {

MakeupPointPart::MakeupPointPart() = default;

MakeupPointPart::~MakeupPointPart() = default;

std::unique_ptr<MakeupPart> MakeupPointPart::Clone() const {
    // The base fields start from their defaults; only the colour is carried over.
    auto copy = std::make_unique<MakeupPointPart>();
    for (int i = 0; i < 4; ++i) copy->mColour[i] = mColour[i];
    // The clone gets a filter of its own here, so it can render without a further Prepare call.
    copy->Prepare();
    return copy;
}

bool MakeupPointPart::ReadConfig(const OVPugiDict& dict) {
    MakeupPart::ReadConfig(dict);
    const MakeupKeyReader read(dict, "MakeupPointPart");
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        if (it->first != "ORGBA") continue;
        std::vector<float> v = read.FloatList("ORGBA", it->second);
        // Exactly five values keep v[1] to v[4] in range for a short list and cut a longer one.
        // "100, 0, 255" becomes 100, 0, 255, 1, 1, which gives red 0, green 1 and blue 1/255.
        v.resize(5, 1.0f);
        for (int i = 0; i < 4; ++i) mColour[i] = v[i + 1] / 255.0f;
    }
    return true;
}

void MakeupPointPart::Prepare() {
    mPointFilter = std::make_unique<SVFilterPoint>();
    mPointFilter->Initialize();
}

void MakeupPointPart::UpdateFace(SuitFace* face) {
    if (!face) return;
    const float rect[4] = {0.0f, 0.0f, static_cast<float>(face->FrameWidth()),
                           static_cast<float>(face->FrameHeight())};
    BuildQuad(face, rect);
}

void MakeupPointPart::Render(SuitRenderTarget* target, SuitFace* face) {
    // Texture name 0 is no texture in GL, so there would be no picture to bind as the source.
    if (!mPointFilter || !target || !face || face->IsNoFace() || target->FrontTexture() == 0) return;
    const float* landmarks = face->Landmarks();
    if (!landmarks) return;
    mPointFilter->BindSource(target->FrontTexture(), target->Width(), target->Height(), 0);
    mPointFilter->SetTargetFrameBuffer(target->FrameBuffer());
    mPointFilter->SetTargetTexture(target->BackTexture());
    mPointFilter->SetDrawColor(mColour[0], mColour[1], mColour[2]);
    mPointFilter->DrawPoints(landmarks, kFaceLandmarkCount);
}

}  // namespace Orvix
