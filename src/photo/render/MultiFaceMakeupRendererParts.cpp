// Placed overlays and the watermark, eye-region colour patches, and the engine's
// lipstick and face-lift parts on the photo.
#include <cmath>
#include <vector>

#include "engine/DoubleBufferTarget.h"
#include "engine/FaceRecordAdapter.h"
#include "face/Face.h"
#include "face/FaceContour.h"
#include "face/FaceReferenceData.h"
#include "face/InterFacePoint.h"
#include "nuvik/SFDSP.h"
#include "parts/lipstick/MakeupLipstickPart.h"
#include "parts/reshape/MakeupFaceliftPart.h"
#include "photo/render/MultiFaceMakeupRenderer.h"
#include "photo/render/MultiFaceMakeupRendererInternal.h"
#include "photo/render/OverlayPlacement.h"
#include "render/SVFilterBase.h"
#include "reshape/CGLFaceLiftPreview.h"

namespace Orvix {

namespace {

// Draws the parts that need their own geometry or face record instead of the usual face mesh.
// Overlays and eye patches compute a quad in photo pixels, put it into mMesh and go through
// DrawMesh. The 3D and lipstick parts get a temporary Face, filled from the current face's
// landmarks through an index table, and an adapter around it. The fitted 3D face and the face lift
// hand the work to helpers that are created on first use and kept. Most of these routines act on
// mCurrentFace, so the caller has to select the face first.
float LineAngle(const FacePoint& a, const FacePoint& b) {
    const float mx = (a.x + b.x) * 0.5f, my = (a.y + b.y) * 0.5f;
    const float dx = a.x - mx, dy = a.y - my;
    // Gives the slope angle, which is the same when a and b are swapped: (0, 0) and (10, 10) have
    // midpoint (5, 5), and -5 / -5 gives pi / 4. A vertical line returns 0, which avoids dividing
    // by zero.
    return dx == 0.0f ? 0.0f : std::atan(dy / dx);
}

// The table holds fractions of the reference frame. They are scaled to its width and height first,
// because an angle measured on plain fractions would be distorted in a frame that is not square.
FacePoint RefPoint(int i) {
    return FacePoint(RefDenseFace106[i][0] * kReferenceFrameWidth,
                     RefDenseFace106[i][1] * kReferenceFrameHeight);
}

// 106-point landmarks that become landmarks 0..64 of the lipstick part's 77-point record.
constexpr int kLipstickIndex[65] = {
    33, 35, 37, 40, 51, 53, 55, 57, 59, 46, 44, 42, 48, 65, 63, 61, 67, 69, 77, 80, 83, 74,
    86, 89, 92, 95, 0,  4,  11, 16, 21, 26, 32, 87, 88, 90, 91, 94, 96, 99, 100, 101, 103,
    104, 105, 38, 50, 2, 8, 14, 18, 23, 30, 52, 54, 56, 58, 64, 62, 68, 66, 97, 93, 98, 102};

// 106-point landmarks that become the 77 landmarks of a 3D part's face record.
constexpr int k3DPartIndex[45] = {33, 35, 38, 40, 51, 53, 55, 57, 59, 46, 44, 50, 48, 65, 63,
                                  61, 67, 69, 77, 80, 83, 74, 86, 89, 92, 95, 0,  6,  12, 16,
                                  20, 26, 32, 87, 88, 90, 91, 94, 96, 99, 100, 101, 103, 104, 105};

}  // namespace

// Landmarks and the face update come before the adapter is used. The Face and its adapter live on
// the stack, so the part must not hold on to them after this call.
void MultiFaceMakeupRenderer::Render3DPart(MakeupPart* part) {
    if (!part || !mDenseFace) return;
    const DenseFaceBlock* block = mDenseFace->Block(mCurrentFace);
    if (!block) return;
    float points[kLandmarkCount77 * 2];
    for (int k = 0; k < kLandmarkCount77; ++k) {
        // The table has 45 entries for 77 slots; slots 45 to 76 repeat landmark 0, so the lookup
        // never runs past the table and every slot holds a real point.
        const int l = k < 45 ? k3DPartIndex[k] : 0;
        points[2 * k] = block->landmarks[2 * l];
        points[2 * k + 1] = block->landmarks[2 * l + 1];
    }
    Face face;
    face.SetIndex(mCurrentFace);
    face.SetImageSize(mWidth, mHeight);
    face.AdvanceLandmarks(points, mDenseFace->FaceRect(mCurrentFace));
    face.Update(0.0f);
    FaceRecordAdapter adapter(&face);
    part->UpdateFace(&adapter);
    part->Update(1.0f);
    part->Render(mTarget.get(), &adapter);
    // Brings the part's drawing into the texture that the next step starts from.
    CopyBackToFront();
}

// Draws one quad over the whole frame. The corners start at y = H, and the texture coordinates run
// the same way, so the picture is not flipped.
void MultiFaceMakeupRenderer::CopyBackToFront() {
    const float W = float(mWidth), H = float(mHeight);
    const float pos[8] = {0, H, W, H, 0, 0, W, 0};
    const float tex[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    mTarget->Buffer().DrawElements(pos, tex, 6, kQuadIndices);
}

void MultiFaceMakeupRenderer::DrawFitted3DFace(MakeupStaticPart& part) {
    if (!mDenseFace) return;
    const DenseFaceBlock* block = mDenseFace->Block(mCurrentFace);
    SVFilterBase* filter = part.MainPass();
    if (!block || !filter) return;
    // The model is kept even when loading failed, so later calls stop at the check below without
    // trying the folder again.
    if (!mFit3DFaceModel) mFit3DFaceModel = std::make_unique<nuvik::Fit3DFaceModel>(kFitModelFolder);
    if (!mFit3DFaceModel->IsLoaded()) {
        LogOnce(4, "Fit 3DFace Model Not Exists, Plz Check Folder: Bins/");
        return;
    }
    float contour[kFaceContourPointCount * 2];
    const float* landmarks = block->landmarks;
    // The fit gets its points in the 106-point layout. Other landmark models are converted first
    // into the local array, which must stay alive until Run returns.
    if (block->modelKind != kModel106) {
        BuildFaceContour(block->landmarks, contour);
        landmarks = contour;
    }
    const nuvik::OvRectF rect = mDenseFace->FaceRect(mCurrentFace);
    // Results are fetched below by the same face index that is passed here. When the fit fails,
    // nothing is drawn and the picture stays unchanged.
    if (!mFit3DFaceModel->Run(mWidth, mHeight, landmarks, static_cast<int>(rect.width),
                              static_cast<int>(rect.height), mCurrentFace))
        return;
    if (part.MaterialTexture()) filter->SetExtraTexture(part.MaterialTexture(), 0);
    filter->FilterMixColor(mFit3DFaceModel->GetMvpMat(mCurrentFace),
                           mFit3DFaceModel->Get3DVertex(mCurrentFace),
                           mFit3DFaceModel->GetTextureCoordinates(),
                           mFit3DFaceModel->GetTriangleIndex(), mFit3DFaceModel->GetIndexCount());
    CopyBackToFront();
}

// Returns true on every path, also when the overlay has no placement or no pass, so the result
// does not tell whether something was drawn.
bool MultiFaceMakeupRenderer::DrawPlacedOverlay(MakeupStaticPart& part) {
    OverlayPlacement place;
    if (!PlaceOverlay(part.Rectangle(), part.Operation(), part.LocateMethod(), mWidth, mHeight,
                      &place))
        return true;
    SVFilterBase* filter = part.MainPass();
    if (!filter) return true;
    // Makeup type 11 gets a mask made from the outlines of all faces, at half the beautifier's
    // working size. It is built only while the filter has none, so later draws reuse it.
    if (part.MUType() == 11 && !FilterHasMask(filter) && mBeautifier) {
        const int mw = mBeautifier->WorkWidth() / 2, mh = mBeautifier->WorkHeight() / 2;
        if (mw > 0 && mh > 0) {
            std::vector<uint8_t> mask(static_cast<size_t>(mw) * mh, 255);
            // CalcOutlineHullMask works on the selected face, so the loop selects each in turn and
            // the earlier selection is put back afterwards.
            const int selected = mFaceMask.CurrentFace();
            for (int f = 0; f < mFaceCount; ++f) {
                mFaceMask.SetCurrentFace(f);
                mFaceMask.CalcOutlineHullMask(mask.data(), mw, mh);
            }
            mFaceMask.SetCurrentFace(selected);
            nuvik::SFDSP::BlurOneChannel(mask.data(), mw, mh, 10);
            LoadMask(filter, mask.data(), mw, mh);
            // Remembers the working size that this mask was made for.
            mOutlineMaskWork[0] = mBeautifier->WorkWidth();
            mOutlineMaskWork[1] = mBeautifier->WorkHeight();
        }
    }
    if (part.MaterialTexture()) filter->SetExtraTexture(part.MaterialTexture(), 0);
    if (part.AdditionalTexture()) filter->SetExtraTexture(part.AdditionalTexture(), 1);
    filter->SetOpacity(1.0f);
    float pos[12], mat[12], src[12];
    place.Quad(pos, mat);
    for (int i = 0; i < 6; ++i) {
        // Source coordinates are fractions of the photo: x = 500 in a photo 2000 wide gives 0.25.
        // The same array serves as mask coordinates, since the mask covers the full frame.
        src[2 * i] = pos[2 * i] / mWidth;
        src[2 * i + 1] = pos[2 * i + 1] / mHeight;
    }
    // The placement delivers two complete triangles with six corners, so the indices simply count
    // up.
    static const uint16_t kSix[6] = {0, 1, 2, 3, 4, 5};
    mMesh.SetQuad(pos, src, mat, src, 6, kSix, 6);
    DrawMesh(filter);
    return true;
}

// Looks through every face slot, not just the faces found in the photo.
bool MultiFaceMakeupRenderer::HasWatermarkPart() const {
    for (int f = 0; f < kMakeupFaceCount; ++f)
        for (int position : {kPositionAfterMakeup, kPositionWaterMark})
            for (const auto& part : mRecords[position + f * kMakeupPositionCount].parts)
                if (part && part->TypeCode() == kPartTypeStatic &&
                    static_cast<const MakeupStaticPart&>(*part).MUType() == 12)
                    return true;
    return false;
}

// Draws at most one watermark per picture. The first static part of type 12 ends the search, even
// when its path cannot be resolved or it has no pass.
void MultiFaceMakeupRenderer::DrawWatermark() {
    if (!HasWatermarkPart()) return;
    for (int f = 0; f < mFaceCount; ++f) {
        for (int position : {kPositionAfterMakeup, kPositionWaterMark}) {
            for (auto& part : mRecords[position + f * kMakeupPositionCount].parts) {
                if (!part || part->TypeCode() != kPartTypeStatic) continue;
                auto& sp = static_cast<MakeupStaticPart&>(*part);
                if (sp.MUType() != 12) continue;
                std::string path;
                // The file depends on the language index and is looked up on each draw, so a
                // changed language shows the next time.
                if (!WatermarkPath(sp.MaterialPath(), mLanguageIndex, &path)) return;
                if (!sp.IsPrepared()) sp.Prepare();
                sp.LoadMaterialTexture(path);
                if (!sp.MainPass()) return;
                // DrawPlacedOverlay does not bind the pass to the buffer itself, so it has to
                // happen here.
                BindToBuffer(sp.MainPass());
                Probe(position, 0, "watermark");
                DrawPlacedOverlay(sp);
                return;
            }
        }
    }
}

// For each eye, lays a rotated rectangle around the pupil, loads a blurred mask for it and takes
// the patch colour from the picture underneath. An eye without a usable mask is skipped, and the
// other is still drawn.
void MultiFaceMakeupRenderer::DrawEyeRegionPatches(MakeupStaticPart& part) {
    const FacePoint* dense = mFaceMask.CurrentDense();
    const FacePoint* marks = mFaceMask.CurrentLandmarks();
    SVFilterBase* filter = part.MainPass();
    if (!dense || !marks || !filter || mFaceMask.ImageWidth() < 1) return;
    // Converts from the mask image's size to the photo's: with a photo 2000 wide and a mask image
    // 1000 wide, s is 2 and a pupil at 300 lands at 600.
    const float s = float(mWidth) / mFaceMask.ImageWidth();
    for (int side = 0; side < 2; ++side) {
        const FacePoint& pupil = marks[side == 0 ? 59 : 69];
        const float px = pupil.x * s, py = pupil.y * s;
        const float r = (side == 0 ? mFaceMask.EyeRadius1(mFaceMask.CurrentFace())
                                   : mFaceMask.EyeRadius2(mFaceMask.CurrentFace())) * s;
        const int p0 = side == 0 ? 0 : 10, p5 = side == 0 ? 5 : 15;
        // Only the tilt beyond that of the reference face is applied: a line at 0.20 radians in
        // the photo against 0.05 in the reference turns the patch by 0.15.
        const float angle = LineAngle(dense[p0], dense[p5]) - LineAngle(RefPoint(p0), RefPoint(p5));
        // The sizes follow the eye radius: r = 20 gives a half height of 42, a half width of 50.4
        // and a centre 1 pixel to the right of the pupil.
        const float hr = 2.1f * r, cx = px + 0.05f * r;
        const float raw[8] = {cx - 1.2f * hr, py - hr, cx + 1.2f * hr, py - hr,
                              cx - 1.2f * hr, py + hr, cx + 1.2f * hr, py + hr};
        // Without the beautifier's skin mask neither eye gets a patch.
        if (!mBeautifier || !mBeautifier->SkinMask()) continue;
        MaskBox box;
        MaskBytes mask = mFaceMask.CalcBlurredRectMask(box, side);
        if (!mask || box.width <= 0 || box.height <= 0) continue;
        float pos[8], src[8], msk[8];
        const float ca = std::cos(angle), sa = std::sin(angle);
        for (int i = 0; i < 4; ++i) {
            const float dx = raw[2 * i] - cx, dy = raw[2 * i + 1] - py;
            // Turns each corner about the patch centre: at a quarter turn, an offset of (10, 0)
            // becomes (0, 10).
            pos[2 * i] = cx + dx * ca - dy * sa;
            pos[2 * i + 1] = py + dx * sa + dy * ca;
            src[2 * i] = pos[2 * i] / mWidth;
            src[2 * i + 1] = pos[2 * i + 1] / mHeight;
            // Mask coordinates are relative to the mask box: x = 150 in a box starting at 100 and
            // 200 wide gives 0.25. Corners outside the box fall below 0 or above 1.
            msk[2 * i] = (pos[2 * i] - box.left) / box.width;
            msk[2 * i + 1] = (pos[2 * i + 1] - box.top) / box.height;
        }
        if (part.MaterialTexture()) filter->SetExtraTexture(part.MaterialTexture(), 0);
        if (part.AdditionalTexture()) filter->SetExtraTexture(part.AdditionalTexture(), 1);
        // Uploaded before CalcErodedPolygonMask receives the same bytes, so the texture holds the
        // blurred mask whatever that call does to them.
        LoadCutOutMask(filter, mask.get(), box.width, box.height);
        std::vector<uint8_t> rgba(static_cast<size_t>(box.width) * box.height * 4);
        // If the read fails, the filter keeps the colour and opacity it had.
        if (filter->ReadPixelsRect(box.left, box.top, box.width, box.height, rgba.data())) {
            int cr = 0, cg = 0, cb = 0;
            mFaceMask.CalcErodedPolygonMask(rgba.data(), mask.get(), box.left, box.top, box.width,
                                            box.height, part.Operation(), side, cr, cg, cb);
            // The opacity only switches the patch on or off here: 0.4 becomes 1, and 0 stays 0.
            filter->SetOpacity(filter->Opacity() > 1e-8f ? 1.0f : 0.0f);
            filter->SetColor(cr / 255.0f, cg / 255.0f, cb / 255.0f, 1.0f);
        }
        static const float kMaterial[8] = {0, 0, 1, 0, 0, 1, 1, 1};
        mMesh.SetQuad(pos, src, kMaterial, msk, 4, kQuadIndices, 6);
        DrawMesh(filter);
    }
}

// Returns false only when the part is no lipstick part. True means the part was recognised, even
// if nothing was drawn for lack of landmarks.
bool MultiFaceMakeupRenderer::RenderLipstickPart(MakeupPart* part, GLuint photoTexture) {
    if (!part || part->TypeCode() != kPartTypeLipstick) return false;
    auto& lipstick = static_cast<MakeupLipstickPart&>(*part);
    const int record = mCurrentPosition + mCurrentFace * kMakeupPositionCount;
    // The record's alpha is in percent, so 60 becomes an intensity of 0.6.
    lipstick.SetIntensity(mRecords[record].defaultAlpha * 0.01f);
    // The table picks the face's 106 landmarks (not its dense points): the lip outline
    // of the 77-point record comes from the lip landmarks 84-103.
    const DenseFaceBlock* block = mDenseFace->Block(mCurrentFace);
    if (!block) return true;
    // Zeroed because the table fills only 65 of the 77 points; the last 12 stay at (0, 0).
    float points[kLandmarkCount77 * 2] = {};
    for (int k = 0; k < 65; ++k) {
        points[2 * k] = block->landmarks[2 * kLipstickIndex[k]];
        points[2 * k + 1] = block->landmarks[2 * kLipstickIndex[k] + 1];
    }
    Face face;
    face.SetIndex(mCurrentFace);
    face.SetImageSize(mWidth, mHeight);
    face.SetDenseFace(mDenseFace);
    face.AdvanceLandmarks(points, face.Rect());
    FaceRecordAdapter adapter(&face);
    // The mouth step is the one that receives the photo, and it runs before Render, which gets
    // only the target and the adapter.
    lipstick.ProcessMouth(mTarget.get(), &face, photoTexture);
    lipstick.Render(mTarget.get(), &adapter);
    return true;
}

void MultiFaceMakeupRenderer::ApplyFaceLift(MakeupPart& part) {
    // A static part of makeup type 9 is no face-lift part: it is left alone.
    if (part.TypeCode() != kPartTypeFacelift || !mDenseFace || mFaceCount < 1) return;
    // The cast itself checks nothing; it relies on the type code tested above.
    auto& lift = static_cast<MakeupFaceliftPart&>(part);
    // One preview object serves all lift parts and is set up once, before its first Process call.
    if (!mFaceLiftPreview) {
        mFaceLiftPreview = std::make_unique<CGLFaceLiftPreview>();
        mFaceLiftPreview->Init();
    }
    // Parts of a lift-control slot apply only while their slot is on; the still-image
    // tool switches no slot on.
    if (lift.LiftControlType() != -1 || lift.FacemeshType() == -1) return;
    DoubleBuffer& db = mTarget->Buffer();
    // Gets the points of all faces together with the index of the current one; the kind of lift
    // and its parameters come from the part.
    mFaceLiftPreview->Process(mDenseFace, mFaceCount, mWidth, mHeight, db.FrameBuffer(),
                              db.FrontTexture(), db.BackTexture(), lift.FacemeshType(),
                              lift.FacemeshParameters(), mCurrentFace);
}

}  // namespace Orvix
