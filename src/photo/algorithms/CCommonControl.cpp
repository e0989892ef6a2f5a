/*
 * Drives hair recolouring on a still photo: it holds the colouring pipeline, shows its picture
 * with zoom and pan, and turns pointer strokes into brush stamps on the hair mask. GetHairColor
 * has to come first, because input, record and strokes are ignored while the pipeline is missing.
 * SetHairColorInput then records the image and mask sizes, and BeginStroke derives from them the
 * scale that carries display pixels into mask pixels. The three most recent stroke points are
 * shared by the stroke methods, so a stroke has to run begin, continue, end.
 */
#include "photo/algorithms/CCommonControl.h"

#include <algorithm>
#include <cstring>

#include "filters/COVMaskClear.h"
#include "filters/COVMaskSelect.h"
#include "nuvik/Matrix4.h"
#include "parts/generic/MakeupStaticPart.h"
#include "nuvik/CurveArc.h"
#include "photo/render/CHairColor.h"
#include "photo/render/HairColorPasses.h"

namespace Orvix {

using nuvik::StampPoint;
using nuvik::StrokeSegmentStamps;

CCommonControl::CCommonControl() = default;

CCommonControl::~CCommonControl() { Release(); }

// Also run by the destructor. Afterwards strokes and input do nothing, and Draw just clears the
// view, until GetHairColor builds the pipeline and display pass again.
void CCommonControl::Release() {
    mHairColor.reset();
    brushRadius = 20.0f;
    toolMode = 1;
    mImageWidth = mImageHeight = mMaskWidth = mMaskHeight = 0;
    mViewWidth = mViewHeight = 0;
    zoom = 1.0f;
    panX = panY = 0.0f;
    mDisplayPass.reset();
}

// The view size is taken on each call, while the pipeline and the display pass are built once. A
// repeat call with a new size therefore keeps the loaded picture and mask.
void CCommonControl::GetHairColor(int viewWidth, int viewHeight) {
    mViewWidth = viewWidth;
    mViewHeight = viewHeight;
    if (!mHairColor) {
        mHairColor = std::make_unique<CHairColor>();
        mHairColor->Init();
    }
    if (!mDisplayPass) {
        mDisplayPass = std::make_unique<CHairColorFilterBase>();
        mDisplayPass->Initialize();
    }
}

void CCommonControl::SetHairColorInput(const uint8_t* image, int width, int height, const uint8_t* mask,
                                       int maskWidth, int maskHeight) {
    // A rejected call leaves the earlier sizes and textures in place, so the sizes used for stroke
    // scaling keep matching the pipeline's textures.
    if (image == nullptr || mask == nullptr || !mHairColor) return;
    mImageWidth = width;
    mImageHeight = height;
    mMaskWidth = maskWidth;
    mMaskHeight = maskHeight;
    mHairColor->CreateTextures(image, width, height, mask, maskWidth, maskHeight);
}

void CCommonControl::SetSplitLine(const float* line) {
    if (line == nullptr) return;
    // Reads four floats from the caller, the x and y of both line ends.
    std::memcpy(mSplitLine, line, sizeof(mSplitLine));
    if (mHairColor) std::memcpy(mHairColor->SplitLine(), line, sizeof(mSplitLine));
}

void CCommonControl::SetHairColorRecord(const MakeupPositionRecord& record) {
    if (!mHairColor) return;
    // The record is rebuilt by hand because its parts are held by pointer and have to be cloned.
    // Null parts, parts that are not MakeupStaticPart and failed clones are left out, so the
    // pipeline's list can be shorter than the caller's.
    MakeupPositionRecord copy;
    copy.defaultAlpha = record.defaultAlpha;
    copy.beautyAlphaRange = record.beautyAlphaRange;
    copy.hasEyebrowPoints = record.hasEyebrowPoints;
    copy.eyebrowPoints = record.eyebrowPoints;
    for (const auto& part : record.parts) {
        if (part == nullptr || dynamic_cast<const MakeupStaticPart*>(part.get()) == nullptr) continue;
        if (auto clone = part->Clone()) copy.parts.push_back(std::move(clone));
    }
    mHairColor->Record() = std::move(copy);
    // Dye comes after the record has been replaced, so that it works from the new values.
    mHairColor->Dye();
}

void CCommonControl::Draw(GLuint texture) {
    // Clearing comes before the checks, so the view turns grey even when there is no photo to
    // show.
    glClearColor(240.0f / 255.0f, 240.0f / 255.0f, 240.0f / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!mHairColor || mHairColor->ImageTexture() == 0 || !mDisplayPass) return;
    const nuvik::Matrix4 projection = nuvik::setOrthoFrustum(0.0f, static_cast<float>(mViewWidth), 0.0f,
                                                             static_cast<float>(mViewHeight), -1.0f, 1.0f);
    // Strokes read this size to convert their coordinates, so it is kept in members.
    mDisplayWidth = mImageWidth;
    mDisplayHeight = mImageHeight;
    const float w = static_cast<float>(mDisplayWidth), h = static_cast<float>(mDisplayHeight);
    // The quad is centred on the origin: a 400 x 200 image spans -200..200 by -100..100. Corners
    // and texture coordinates share one order, and the corner at (-w/2, h/2) gets texture
    // coordinate (0, 0).
    const float corners[8] = {-w / 2, h / 2, w / 2, h / 2, -w / 2, -h / 2, w / 2, -h / 2};
    const float coordinates[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    nuvik::Matrix4 model;
    model.identity();
    model.translate(w / 2, h / 2, 0.0f);
    model.scale(zoom, zoom, 1.0f);
    model.translate(panX, panY, 0.0f);
    const nuvik::Matrix4 mvp = projection * model;
    mDisplayPass->BindSource(texture, mDisplayWidth, mDisplayHeight, 0);
    mDisplayPass->RenderSourceToScreen(mvp.getTranspose(), corners, coordinates, mViewWidth, mViewHeight);
}

void CCommonControl::BeginStroke(int x, int y) {
    if (!mHairColor || mHairColor->ImageTexture() == 0) return;
    // Before the first Draw the display is the image itself.
    const int dw = mDisplayWidth > 0 ? mDisplayWidth : mImageWidth;
    const int dh = mDisplayHeight > 0 ? mDisplayHeight : mImageHeight;
    if (dw <= 0 || dh <= 0) return;
    // With a 500 pixel wide mask and a 1000 pixel wide display the scale is 0.5, so x = 300 lands
    // on mask column 150. The scale stays fixed until the next stroke begins.
    mMaskScaleX = static_cast<float>(static_cast<double>(mMaskWidth) / dw);
    mMaskScaleY = static_cast<float>(static_cast<double>(mMaskHeight) / dh);
    mCurrent[0] = x * mMaskScaleX;
    mCurrent[1] = y * mMaskScaleY;
    const int mw = mHairColor->MaskWidth(), mh = mHairColor->MaskHeight();
    if (mw != 0 && mh != 0) {
        // The lower limit is 5 over the shorter mask side, 0.01 for a 500 pixel mask, so the
        // default radius of 20 passes unchanged. Both brushes get the same value, which keeps
        // painting and erasing equal in size.
        const float brush = std::max(brushRadius, 5.0f / static_cast<float>(std::min(mw, mh)));
        mHairColor->SetBrushScale(brush);
        if (mHairColor->MaskSelect()) mHairColor->MaskSelect()->SetMaskScale(brush, mHairColor->Width(), mHairColor->Height());
        if (mHairColor->MaskClear()) mHairColor->MaskClear()->SetMaskScale(brush, mHairColor->Width(), mHairColor->Height());
    }
    // Doubling the first point makes the midpoint of P0 and P1 the point itself, so the first
    // curve starts exactly where the stroke does.
    mP0[0] = mP1[0] = mCurrent[0];
    mP0[1] = mP1[1] = mCurrent[1];
}

// Callers must have checked that the pipeline exists, since it is dereferenced here without a
// test. The pipeline's own tool mode picks the brush.
void CCommonControl::Segment(int x, int y) {
    mP2[0] = x * mMaskScaleX;
    mP2[1] = y * mMaskScaleY;
    const int mode = mHairColor->ToolMode();
    COVMask* brush = nullptr;
    if (mode == 1) brush = mHairColor->MaskSelect();
    if (mode == 2) brush = mHairColor->MaskClear();
    for (const StampPoint& s : StrokeSegmentStamps(mP0, mP1, mP2, brushRadius)) {
        if (brush == nullptr) continue;
        brush->DrawMask(s.x, s.y, mHairColor->MaskWidth(), mHairColor->MaskHeight(), mHairColor->SelectedMask(),
                        mHairColor->ClearedMask(), mHairColor->BrushTexture());
    }
}

void CCommonControl::ContinueStroke(int x, int y) {
    if (!mHairColor || mHairColor->ImageTexture() == 0) return;
    Segment(x, y);
    // The shift has to follow the drawing. For points A, B, C the segments use (A, A, B) and then
    // (A, B, C), so neighbouring curves meet at the midpoint of A and B.
    std::memcpy(mP0, mP1, sizeof(mP0));
    std::memcpy(mP1, mP2, sizeof(mP1));
}

void CCommonControl::EndStroke(int x, int y) {
    if (!mHairColor || mHairColor->ImageTexture() == 0) return;
    // No shift is needed here, because BeginStroke sets P0 and P1 afresh.
    Segment(x, y);
}

}  // namespace Orvix
