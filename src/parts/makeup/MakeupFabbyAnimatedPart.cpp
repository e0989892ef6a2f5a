/*
 * Draws the animated part's quad into the back texture through the person mask, either blurred or
 * as the segmentation state supplies it. Prepare creates the blur only for mask type 0, so the
 * type has to be configured before it runs. Each Render fetches the mask through CurrentMask first
 * and gives up when that yields 0; only then does it set up the main pass.
 */
#include "parts/makeup/MakeupFabbyAnimatedPart.h"

#include "config/OVPugiDict.h"
#include "engine/SuitRenderTarget.h"
#include "filters/COVFilterGaussian.h"
#include "parts/makeup/MakeupKeyReader.h"
#include "render/SVFilterBase.h"
#include "segmentation/SegmentationState.h"

namespace Orvix {

namespace {

// Name 0 is rejected without a GL call; glIsTexture also refuses names that were deleted or never
// bound.
bool LiveTexture(GLuint texture) { return texture != 0 && glIsTexture(texture) == GL_TRUE; }

// Two floats per corner: (0, 0.5), (1, 0.5), (0, 1), (1, 1).
const float kLowerHalf[8] = {0.0f, 0.5f, 1.0f, 0.5f, 0.0f, 1.0f, 1.0f, 1.0f};

}  // namespace

MakeupFabbyAnimatedPart::MakeupFabbyAnimatedPart() { mTypeCode = kPartTypeFabbyAnimated; }

MakeupFabbyAnimatedPart::~MakeupFabbyAnimatedPart() { delete mMaskBlur; }

void MakeupFabbyAnimatedPart::ClearRuntimeHandles() {
    MakeupAnnimatedPart::ClearRuntimeHandles();
    // Forgotten without deletion, because on a copy the pointer still refers to the blur owned by
    // the original.
    mMaskBlur = nullptr;
    mLastMask = 0;
}

std::unique_ptr<MakeupPart> MakeupFabbyAnimatedPart::Clone() const {
    std::unique_ptr<MakeupPart> copy(new MakeupFabbyAnimatedPart(*this));
    copy->ClearRuntimeHandles();
    copy->Prepare();
    return copy;
}

bool MakeupFabbyAnimatedPart::ReadConfig(const OVPugiDict& dict) {
    MakeupAnnimatedPart::ReadConfig(dict);
    const MakeupKeyReader read(dict, "MakeupFabbyAnimatedPart");
    for (auto it = dict.Begin(); it != dict.End(); ++it)
        if (it->first == "FabbyMaskType") mFabbyMaskType = read.Int("FabbyMaskType", it->second);
    return true;
}

void MakeupFabbyAnimatedPart::Prepare() {
    // Set ahead of the base Prepare, so the flag is already in place when that sets up the part.
    mNeedMask = true;
    MakeupAnnimatedPart::Prepare();
    delete mMaskBlur;
    mMaskBlur = nullptr;
    if (mFabbyMaskType == 0) {
        mMaskBlur = new COVFilterGaussian();
        mMaskBlur->Initialize();
    }
}

GLuint MakeupFabbyAnimatedPart::CurrentMask() {
    const SegmentationState* segmentation = SegmentationState::Installed();
    if (!segmentation || !segmentation->IsUsable()) return 0;
    const GLuint mask = segmentation->UsableMask();
    if (mFabbyMaskType != 0) return mask;
    // Type 0 before Prepare has no blur pass, so there is no mask and nothing is drawn.
    if (!mMaskBlur) return 0;
    mMaskBlur->BindSource(mask, kBlurredMaskSize, kBlurredMaskSize, 0);
    const GLuint blurred = mMaskBlur->FilterToFBO();
    return LiveTexture(blurred) ? blurred : 0;
}

void MakeupFabbyAnimatedPart::Render(SuitRenderTarget* target, SuitFace* /*face*/) {
    // Cleared before the guards, so every early return leaves LastMask at 0.
    mLastMask = 0;
    if (!IsVisible() || !mMainPass || !target || target->FrontTexture() == 0) return;
    if (mQuad.indexCount <= 0 || !mQuad.positions) return;
    // The blur renders into a framebuffer of its own, so it is finished before the main pass gets
    // its sources and target.
    const GLuint mask = CurrentMask();
    if (mask == 0) return;
    mMainPass->BindSource(target->FrontTexture(), target->Width(), target->Height(), 0);
    // The lower-half coordinates are four corners: only a quad can take them.
    const float* texCoords = mFilterType == 200 && mQuad.vertexCount == 4 ? kLowerHalf : mQuad.texCoords;
    mMainPass->SetExtraTexture(mMaterialTexture, 0);
    mMainPass->SetMaskTexture(mask);
    mMainPass->SetTargetFrameBuffer(target->FrameBuffer());
    mMainPass->SetTargetTexture(target->BackTexture());
    mMainPass->SetColor(mColour[0], mColour[1], mColour[2], mColour[3]);
    mMainPass->SetOpacity(mOpacity * mAlpha);
    mMainPass->SetBrightness(mBrightness);
    mLastMask = mask;
    glEnable(GL_BLEND);
    // Source factor one expects colour already multiplied by its alpha.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The person mask lives in frame space: it is read at the frame position.
    mMainPass->FilterToFBOMesh(mQuad.positions, mQuad.normalisedSourcePositions, texCoords,
                               mQuad.normalisedSourcePositions, mQuad.indexCount, mQuad.indices);
    glDisable(GL_BLEND);
}

}  // namespace Orvix
