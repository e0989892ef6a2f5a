#include "parts/makeup/MakeupFilterPart.h"

#include "config/OVPugiDict.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "filters/SVFilterComic.h"
#include "filters/SVFilterPhotoshopBlender.h"
#include "parts/makeup/MakeupKeyReader.h"
#include "platform/Log.h"
#include "render/GLObjects.h"
#include "render/ImageLoader.h"
#include "render/SVFilterBase.h"

namespace Orvix {

MakeupFilterPart::MakeupFilterPart() {
    mTypeCode = kPartTypeFilter;
    mAlpha = 1.0f;
}

MakeupFilterPart::~MakeupFilterPart() { ReleaseRuntime(); }

void MakeupFilterPart::ReleaseRuntime() {
    delete mFilter;
    mFilter = nullptr;
    DeleteTexture(&mAdditionalTexture);
}

void MakeupFilterPart::ClearRuntimeHandles() {
    mFilter = nullptr;
    mAdditionalTexture = 0;
}

std::unique_ptr<MakeupPart> MakeupFilterPart::Clone() const {
    std::unique_ptr<MakeupPart> copy(new MakeupFilterPart(*this));
    copy->ClearRuntimeHandles();
    copy->Prepare();
    return copy;
}

bool MakeupFilterPart::ReadConfig(const OVPugiDict& dict) {
    MakeupPart::ReadConfig(dict);
    const MakeupKeyReader read(dict, "MakeupFilterPart");
    for (auto it = dict.Begin(); it != dict.End(); ++it) {
        const std::string_view key = it->first;
        const OVPugiAny& value = it->second;
        if (key == "FilterType") {
            mFilterType = read.Int("FilterType", value);
        } else if (key == "AdditionalTexture") {
            mAdditionalPath = value.ToPath();
        } else if (key == "ORGBA") {
            std::vector<float> v = read.FloatList("ORGBA", value);
            v.resize(5, 1.0f);
            mStrength = v[0] * 0.01f;
            for (int i = 0; i < 4; ++i) mColour[i] = v[i + 1] / 255.0f;
        }
    }
    return true;
}

void MakeupFilterPart::Prepare() {
    delete mFilter;
    mFilter = nullptr;
    if (mFilterType == kComicFilterType) {
        mFilter = new SVFilterComic();
    } else {
        mFilter = SVFilterPhotoshopBlender::Create(mFilterType, false).release();
    }
    // The filter covers the whole frame; blend kinds 0 and 23 mix into the back's own
    // colours, the others write every pixel, so the back needs no copy of the frame.
    mOverwritesBack = mFilter != nullptr && mFilterType != 0 && mFilterType != 23;
    if (mFilter) mFilter->Initialize();
    else
        OV_LOGE("MakeupFilterPart::Prepare(): %s: \"FilterType\" %d is no blend kind; the part draws nothing",
                mConfigFile.c_str(), mFilterType);
    if (!mAdditionalPath.empty()) {
        DeleteTexture(&mAdditionalTexture);
        mAdditionalTexture = LoadTextureFromFile(mAdditionalPath, false);
    }
}

void MakeupFilterPart::UpdateFace(SuitFace* face) {
    if (!face) return;
    if (!IsVisible()) {
        const FaceMeshBuffers b = face->MeshBuffers();
        if (b.indexCount) *b.indexCount = 0;
        mQuad.indexCount = 0;
        return;
    }
    if (mFilter) mFilter->SetExtraTexture(mAdditionalTexture, 1);
    const float rect[4] = {0.0f, 0.0f, static_cast<float>(face->FrameWidth()),
                           static_cast<float>(face->FrameHeight())};
    BuildQuad(face, rect);
}

void MakeupFilterPart::Render(SuitRenderTarget* target, SuitFace* /*face*/) {
    if (!IsVisible() || !mFilter || !target || target->FrontTexture() == 0) return;
    if (mQuad.indexCount <= 0 || !mQuad.positions) return;
    mFilter->BindSource(target->FrontTexture(), target->Width(), target->Height(), 0);
    mFilter->SetTargetFrameBuffer(target->FrameBuffer());
    mFilter->SetTargetTexture(target->BackTexture());
    mFilter->SetColor(mColour[0], mColour[1], mColour[2], mColour[3]);
    mFilter->SetOpacity(mStrength * mAlpha);
    const bool filled = FillBackUnlessCovered(target);
    const GLuint drawn = mFilter->FilterToFBOMesh(mQuad.positions, mQuad.normalisedSourcePositions, mQuad.texCoords,
                                                  mQuad.texCoords, mQuad.indexCount, mQuad.indices);
    NoteBackDrawn(target, filled, drawn != 0);
}

}  // namespace Orvix
