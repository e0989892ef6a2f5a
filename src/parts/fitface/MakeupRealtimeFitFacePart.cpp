/*
 * Fits a 3D face model to the tracked landmarks and draws the material texture over the frame with
 * the resulting mesh. Prepare creates the pass, the texture and the fitter, and must run before
 * Render, which returns early while the pass or the fitter is null. Render feeds the contour to
 * the fitter, then hands the fitter's matrix, vertices and coordinates to the pass. The
 * first-frame flag and the last target size decide between a fresh fit and a continued one.
 */
#include "parts/fitface/MakeupRealtimeFitFacePart.h"

#include "engine/PartFactory.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "filters/SVFilter3DFitFaceRealtime.h"
#include "nuvik/MorphableModel.h"
#include "platform/Log.h"

namespace Orvix {

MakeupRealtimeFitFacePart::MakeupRealtimeFitFacePart() { mTypeCode = kPartTypeRealtimeFitFace; }

MakeupRealtimeFitFacePart::~MakeupRealtimeFitFacePart() {
    delete mPass;
    delete mFitter;
}

void MakeupRealtimeFitFacePart::ClearRuntimeHandles() {
    MakeupStaticPart::ClearRuntimeHandles();
    // Dropped without delete: in a member-wise copy these pointers still belong to the original
    // part.
    mPass = nullptr;
    mFitter = nullptr;
}

std::unique_ptr<MakeupPart> MakeupRealtimeFitFacePart::Clone() const {
    std::unique_ptr<MakeupRealtimeFitFacePart> copy(new MakeupRealtimeFitFacePart(*this));
    // The handles must be cleared before Prepare, which deletes mPass and mFitter and would
    // otherwise destroy the original's objects.
    copy->ClearRuntimeHandles();
    copy->mFirstFrameRuns = copy->mOtherFrameRuns = 0;
    copy->Prepare();
    return copy;
}

void MakeupRealtimeFitFacePart::Prepare() {
    MakeupPart::Prepare();
    delete mPass;
    mPass = new SVFilter3DFitFaceRealtime();
    mPass->Initialize();
    if (mMaterialPath.empty())
        OV_LOGE("%s: the fit-face part names no material image (\"Path\")", ConfigFile().c_str());
    else
        LoadMaterialTexture(mMaterialPath);
    delete mFitter;
    mFitter = new nuvik::Fit3DFaceModelVideo();
    if (!mFitter->LoadModel(kModelFolder)) {
        OV_LOGE("Fit 3DFace Model Not Exists, Plz Check Folder: %s", kModelFolder);
        OV_LOGE("%s: %s", ConfigFile().c_str(), mFitter->LastError().c_str());
        // A null fitter marks the model as unavailable: Render tests it and draws nothing.
        delete mFitter;
        mFitter = nullptr;
    }
    mPrepared = true;
}

void MakeupRealtimeFitFacePart::Update(float /*dtMs*/) {}

void MakeupRealtimeFitFacePart::UpdateFace(SuitFace* face) {
    if (!IsVisible() || !face) return;
    const float whole[4] = {0.0f, 0.0f, float(face->FrameWidth()), float(face->FrameHeight())};
    BuildQuad(face, whole);
}

void MakeupRealtimeFitFacePart::ResetTrigger() {
    MakeupPart::ResetTrigger();
    mFirstFrame = true;
}

void MakeupRealtimeFitFacePart::Render(SuitRenderTarget* target, SuitFace* face) {
    // Returning here leaves the flag and the last size untouched, so a first fit waits until a
    // face with landmarks appears.
    if (!IsVisible() || !mFitter || !mPass || !target || !face || face->IsNoFace() ||
        !face->Landmarks())
        return;
    BuildFaceContour(face->Landmarks(), mContour.data());
    const int32_t width = target->Width(), height = target->Height();
    const RectF rect = face->Rect();
    const int faceWidth = static_cast<int>(rect.width), faceHeight = static_cast<int>(rect.height);
    // A target going from 720x1280 to 1080x1920 fails the size test, so the fit starts over with
    // the new dimensions, which only RunFirstFrame receives.
    if (!mFirstFrame && width == mLastWidth && height == mLastHeight) {
        mFitter->RunOtherFrame(mContour.data(), faceWidth, faceHeight);
        ++mOtherFrameRuns;
    } else {
        mFirstFrame = false;
        mFitter->RunFirstFrame(mContour.data(), width, height, faceWidth, faceHeight);
        ++mFirstFrameRuns;
    }
    mLastWidth = width;
    mLastHeight = height;
    // Nothing to draw before a fit has succeeded or without the material image.
    if (!mFitter->HasFit() || mMaterialTexture == 0 || target->FrontTexture() == 0) return;

    mPass->BindSource(target->FrontTexture(), width, height, 0);
    mPass->BindSource(mMaterialTexture, width, height, 1);
    mPass->SetTargetFrameBuffer(target->FrameBuffer());
    mPass->SetTargetTexture(target->BackTexture());
    mPass->SetMixType(mMixType);
    const nuvik::MorphableModel& model = mFitter->GetModel();
    mPass->FilterToFBOFit(mFitter->GetMatrix(), mFitter->GetVertices(), mFitter->GetFrameCoordinates(),
                          model.GetTextureCoordinates(), model.GetTriangleIndex(), model.GetIndexCount());
}

bool RegisterRealtimeFitFaceKind() {
    return RegisterPartKind("Orvix::MakeupRealtimeFitFacePart",
                            [] { return std::unique_ptr<MakeupPart>(new MakeupRealtimeFitFacePart()); });
}

}  // namespace Orvix
