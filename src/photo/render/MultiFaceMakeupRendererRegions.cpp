// The routines that draw through CPU-made region masks: cheeks, eyes, eyebrows, hair.
#include <cmath>
#include <vector>

#include "engine/DoubleBufferTarget.h"
#include "face/FaceFeatureMask.h"
#include "face/FaceReferenceData.h"
#include "face/InterFacePoint.h"
#include "nuvik/SFDSP.h"
#include "photo/render/MultiFaceMakeupRenderer.h"
#include "photo/render/MultiFaceMakeupRendererInternal.h"
#include "render/SVFilterBase.h"

namespace Orvix {

namespace {

// Cut-out box of a work-size mask in photo pixels.
struct PhotoBox {
    float x0, y0, w, h;
};
PhotoBox ToPhoto(const MaskBox& box, float sx, float sy) {
    return {box.left * sx, box.top * sy, box.width * sx, box.height * sy};
}

// Tilt of the line from the midpoint of a and b to a.
float LineAngle(const FacePoint& a, const FacePoint& b) {
    const float mx = (a.x + b.x) * 0.5f, my = (a.y + b.y) * 0.5f;
    const float dx = a.x - mx, dy = a.y - my;
    // A vertical line gives 0 instead of a division by zero. Otherwise the angle is the same
    // whichever end comes first, since swapping a and b flips the sign of both dx and dy.
    if (dx == 0.0f) return 0.0f;
    return std::atan(dy / dx);
}

// The table holds fractions of the reference frame; multiplying by its width and height restores
// the proportions, without which LineAngle would give a skewed tilt.
FacePoint RefPoint(int i) {
    return FacePoint(RefDenseFace106[i][0] * kReferenceFrameWidth,
                     RefDenseFace106[i][1] * kReferenceFrameHeight);
}

}  // namespace

// Draws one cheek through a cut-out of the skin mask. The part mesh has to be built first, because
// its positions and vertex count feed the mask coordinates. Without a cut-out the part is still
// drawn, using the mesh's photo coordinates for the mask.
void MultiFaceMakeupRenderer::CheekRoutine(MakeupStaticPart& part) {
    BuildPartMesh(part);
    mCurrentMaskWidth = mBeautifier ? mBeautifier->WorkWidth() : 0;
    mCurrentMaskHeight = mBeautifier ? mBeautifier->WorkHeight() : 0;
    const uint8_t* skin = mBeautifier ? mBeautifier->SkinMask() : nullptr;
    const int op = part.Operation();
    // Operation 0 and the even ones from 8 up take the left cheek; the others, such as 3 or 9,
    // take the right.
    const bool left = op == 0 || (op >= 8 && op % 2 == 0);
    MaskBox box;
    MaskBytes mask;
    if (skin && mCurrentMaskWidth > 0 && mCurrentMaskHeight > 0) {
        mask = left ? mFaceMask.CalcRectMaskLeft(skin, mCurrentMaskWidth, mCurrentMaskHeight, box,
                                                 mMeshCorners)
                    : mFaceMask.CalcRectMaskRight(skin, mCurrentMaskWidth, mCurrentMaskHeight,
                                                  box, mMeshCorners);
    }
    if (mask) LoadCutOutMask(part.MainPass(), mask.get(), box.width, box.height);
    if (mask && box.width > 0 && box.height > 0) {
        // The mask is at work size, the mesh in photo pixels. With a photo 2000 wide and a mask
        // 500 wide, a box at 50 of width 100 becomes 200 and 400, and a vertex at 300 gets 0.25.
        const PhotoBox b = ToPhoto(box, float(mWidth) / mCurrentMaskWidth,
                                   float(mHeight) / mCurrentMaskHeight);
        mMesh.mask.resize(mMesh.vertexCount);
        for (int i = 0; i < mMesh.vertexCount; ++i)
            mMesh.mask[i] = FacePoint((mMesh.positions[i].x - b.x0) / b.w,
                                      (mMesh.positions[i].y - b.y0) / b.h);
    } else {
        mMesh.mask = mMesh.normalised;
    }
    DrawMesh(part.MainPass());
}

// Draws the material on both eyes in turn, as a square turned to the tilt of the face and cut by
// an elliptical mask. With mirror set, the first eye takes the material flipped left to right.
void MultiFaceMakeupRenderer::EyeRoutine(MakeupStaticPart& part, bool mirror, int operation) {
    const FacePoint* dense = mFaceMask.CurrentDense();
    const FacePoint* marks = mFaceMask.CurrentLandmarks();
    if (!dense || !marks || mFaceMask.ImageWidth() < 1) return;
    // Landmarks and eye radii are in pixels of the face mask's image, and k brings them to photo
    // pixels. The dense points are used unscaled.
    const float k = float(mWidth) / mFaceMask.ImageWidth();
    SVFilterBase* filter = part.MainPass();
    for (int side = 0; side < 2; ++side) {
        MaskBox box;
        FacePoint centre, unused;
        MaskBytes mask;
        const int p0 = side == 0 ? 0 : 10, p5 = side == 0 ? 5 : 15;
        if (operation == 2 || operation == 3) {
            mask = side == 0 ? mFaceMask.CalcEllipseMaskLeft(mWidth, box, unused, 1.0f, 1.0f)
                             : mFaceMask.CalcEllipseMaskRight(mWidth, box, unused, 1.0f, 1.0f);
            const FacePoint& l = marks[side == 0 ? 59 : 69];
            centre = FacePoint(l.x * k, l.y * k);
        } else {
            // Operation 20 weighs the outer corner 0.65 on the first eye; 21 the inner.
            const float w = (operation == 20) == (side == 0) ? 0.65f : 0.35f;
            mask = side == 0
                       ? mFaceMask.CalcEllipseRectMaskLeft(mWidth, box, unused, 1.0f, 1.0f, w)
                       : mFaceMask.CalcEllipseRectMaskRight(mWidth, box, unused, 1.0f, 1.0f, w);
            const float a = side == 0 ? (operation == 20 ? 0.35f : 0.65f)
                                      : (operation == 20 ? 0.35f : 0.65f);
            // For operation 20 the centre lies nearer to p5: with p0 at 100 and p5 at 200 it is
            // 0.35 x 100 + 0.65 x 200 = 165. For 21 it is 135.
            centre = FacePoint(a * dense[p0].x + (1 - a) * dense[p5].x,
                               a * dense[p0].y + (1 - a) * dense[p5].y);
        }
        // An eye without a mask is skipped and the loop goes on, so the other eye can still be
        // drawn.
        if (!mask || box.width <= 0 || box.height <= 0) continue;
        const float cx = std::trunc(centre.x), cy = std::trunc(centre.y);
        const float radius = side == 0 ? mFaceMask.EyeRadius1(mFaceMask.CurrentFace())
                                       : mFaceMask.EyeRadius2(mFaceMask.CurrentFace());
        const int base = static_cast<int>(radius * k);
        // Subtracting the reference tilt leaves the turn of this face alone, so an eye tilted like
        // the reference gets an upright square.
        const float angle = LineAngle(dense[p0], dense[p5]) - LineAngle(RefPoint(p0), RefPoint(p5));
        // Half the side of the square: a radius of 50 with k = 2 gives a base of 100 and s of
        // about 138, so the square is about 276 pixels wide.
        const float s = base * 1.38f;
        const float raw[8] = {std::trunc(cx - s), std::trunc(cy - s), std::trunc(cx + s),
                              std::trunc(cy - s), std::trunc(cx - s), std::trunc(cy + s),
                              std::trunc(cx + s), std::trunc(cy + s)};
        float pos[8], src[8], msk[8];
        const float ca = std::cos(angle), sa = std::sin(angle);
        for (int i = 0; i < 4; ++i) {
            const float dx = raw[2 * i] - cx, dy = raw[2 * i + 1] - cy;
            pos[2 * i] = cx + dx * ca - dy * sa;
            pos[2 * i + 1] = cy + dx * sa + dy * ca;
            src[2 * i] = pos[2 * i] / mWidth;
            src[2 * i + 1] = pos[2 * i + 1] / mHeight;
            // The mask was made for the photo width, so its box needs no scaling here. The box is
            // not turned with the square, so corners may fall outside 0 to 1.
            msk[2 * i] = (pos[2 * i] - box.left) / box.width;
            msk[2 * i + 1] = (pos[2 * i + 1] - box.top) / box.height;
        }
        static const float kPlain[8] = {0, 0, 1, 0, 0, 1, 1, 1};
        static const float kMirror[8] = {1, 0, 0, 0, 1, 1, 0, 1};
        if (part.MaterialTexture()) filter->SetExtraTexture(part.MaterialTexture(), 0);
        if (part.AdditionalTexture()) filter->SetExtraTexture(part.AdditionalTexture(), 1);
        LoadCutOutMask(filter, mask.get(), box.width, box.height);
        mMesh.SetQuad(pos, src, mirror && side == 0 ? kMirror : kPlain, msk, 4, kQuadIndices, 6);
        DrawMesh(filter);
    }
}

// Draws one eyebrow in one of two ways. Normally the part mesh is drawn through a blurred cut-out
// of the skin mask; when the wiped flag of this face is set, the material goes on a quad built
// from the part's rectangle.
void MultiFaceMakeupRenderer::EyebrowRoutine(MakeupStaticPart& part) {
    mCurrentMaskWidth = mBeautifier ? mBeautifier->WorkWidth() : 0;
    mCurrentMaskHeight = mBeautifier ? mBeautifier->WorkHeight() : 0;
    const uint8_t* skin = mBeautifier ? mBeautifier->SkinMask() : nullptr;
    const bool wiped = mCurrentFace >= 0 && mCurrentFace < kMakeupFaceCount &&
                       mEyebrowWipedFlags[mCurrentFace] != 0;
    if (!wiped) RefreshMaskCopies(mCurrentFace);
    MaskBox box;
    MaskBytes mask;
    if (skin && mCurrentMaskWidth > 0 && mCurrentMaskHeight > 0) {
        // Operation 0 takes the right-hand mask here, the reverse of CheekRoutine, where 0 is the
        // left.
        mask = part.Operation() == 0
                   ? mFaceMask.CalcBezierMaskRight(skin, mCurrentMaskWidth, mCurrentMaskHeight, box)
                   : mFaceMask.CalcBezierMaskLeft(skin, mCurrentMaskWidth, mCurrentMaskHeight, box);
    }
    const bool haveMask = mask && box.width > 0 && box.height > 0;
    if (haveMask) {
        // Blurred before the upload, so that the material fades out at the edge of the cut-out
        // instead of ending sharply.
        nuvik::SFDSP::BlurOneChannel(mask.get(), box.width, box.height, 20);
        LoadCutOutMask(part.MainPass(), mask.get(), box.width, box.height);
    }
    PreparePartMesh(part);
    // Without a mask the box is the whole photo, so the mask coordinates below become plain photo
    // fractions and the divisors stay above zero.
    const PhotoBox b = haveMask ? ToPhoto(box, float(mWidth) / mCurrentMaskWidth,
                                          float(mHeight) / mCurrentMaskHeight)
                                : PhotoBox{0.0f, 0.0f, float(mWidth), float(mHeight)};
    if (wiped) {
        // The natural brows are gone: the material goes on its template beside the eye.
        const float* r = part.Rectangle();
        float corners[8];
        if (!BuildTemplateRegionMask(mFaceMask, corners, static_cast<int>(r[0]),
                                     static_cast<int>(r[1]), static_cast<int>(r[2]),
                                     static_cast<int>(r[3]), part.Operation()))
            return;
        float src[8], msk[8];
        for (int i = 0; i < 4; ++i) {
            src[2 * i] = corners[2 * i] / mWidth;
            src[2 * i + 1] = corners[2 * i + 1] / mHeight;
            msk[2 * i] = (corners[2 * i] - b.x0) / b.w;
            msk[2 * i + 1] = (corners[2 * i + 1] - b.y0) / b.h;
        }
        // Corners run top-left, top-right, bottom-right, bottom-left.
        static const float kMaterial[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        // The corners go round the shape, so the triangles 0-1-2 and 0-2-3 share the diagonal from
        // 0 to 2. EyeRoutine lists its corners row by row, so its indices do not fit here.
        static const uint16_t kFan[6] = {0, 1, 2, 0, 2, 3};
        mMesh.SetQuad(corners, src, kMaterial, msk, 4, kFan, 6);
        DrawMesh(part.MainPass());
        return;
    }
    mMesh.mask.resize(mMesh.vertexCount);
    for (int i = 0; i < mMesh.vertexCount; ++i)
        mMesh.mask[i] = FacePoint((mMesh.positions[i].x - b.x0) / b.w,
                                  (mMesh.positions[i].y - b.y0) / b.h);
    DrawMesh(part.MainPass());
}

// Draws the hair material through the current face's part of the hair mask. Operation 0 covers the
// photo with a plain quad; the others use a grid of nine points whose middle sits on the hair
// centre.
void MultiFaceMakeupRenderer::HairRoutine(MakeupStaticPart& part, int operation) {
    if (mHairMask.empty() || mHairMaskWidth < 1 || mHairMaskHeight < 1) return;
    SVFilterBase* filter = part.MainPass();
    // The mask is uploaded while the filter has none, and the same flag limits the search for the
    // centre to that first draw.
    const bool first = !FilterHasMask(filter);
    const int face = mCurrentFace < 0 ? 0 : mCurrentFace;
    const std::vector<uint8_t> hairMask = FaceHairMask(face);  // this face's hair only
    if (first) LoadMask(filter, hairMask.data(), mHairMaskWidth, mHairMaskHeight);
    if (part.MaterialTexture()) filter->SetExtraTexture(part.MaterialTexture(), 0);
    if (part.AdditionalTexture()) filter->SetExtraTexture(part.AdditionalTexture(), 1);
    const float W = float(mWidth), H = float(mHeight);
    if (operation == 0) {
        FullFrameQuad quad(mWidth, mHeight);
        mMesh.SetQuad(quad.positions, quad.texcoords, quad.texcoords, quad.texcoords, 4,
                      kQuadIndices, 6);
        DrawMesh(filter);
        return;
    }
    float* centre = mHairCentre[face];
    // A centre of -1, -1 means not found yet. The result is kept per face, so later draws skip the
    // scan of the mask.
    if (first && centre[0] == -1.0f && centre[1] == -1.0f) {
        const FacePoint* dense = mDenseFace->GetFacePoints(face);
        if (dense) {
            // Dense point 40 gives x; its y stands as the fallback when no mask pixel reaches 200.
            centre[0] = dense[40].x;
            centre[1] = dense[40].y;
        }
        int top = -1, bottom = -1;
        for (int y = 0; y < mHairMaskHeight; ++y) {
            const uint8_t* row = &hairMask[static_cast<size_t>(y) * mHairMaskWidth];
            for (int x = 0; x < mHairMaskWidth; ++x) {
                if (row[x] >= 200) {
                    if (top < 0) top = y;
                    bottom = y;
                    break;
                }
            }
        }
        // The middle of the hair rows, scaled to the photo: rows 100 to 300 of a mask 500 high, in
        // a photo 2000 high, give 200 x 4 = 800.
        if (top >= 0) centre[1] = (top + bottom) * 0.5f * (H / mHairMaskHeight);
    }
    // Eight triangles, two for each quarter around the middle. The numbers follow the order of v
    // below: 0 to 3 are the photo corners, 4 the middle, 5 to 8 the points on the edges, so both
    // must change together.
    static const uint16_t kNine[24] = {0, 6, 7, 7, 6, 4, 4, 6, 1, 4, 1, 8,
                                       7, 4, 2, 2, 4, 5, 5, 4, 8, 5, 8, 3};
    auto nine = [&](float cx, float cy, float* pos, float* tex) {
        const float v[18] = {0, H, W, H, 0, 0, W, 0, cx, cy, cx, 0, cx, H, 0, cy, W, cy};
        for (int i = 0; i < 9; ++i) {
            pos[2 * i] = v[2 * i];
            pos[2 * i + 1] = v[2 * i + 1];
            tex[2 * i] = v[2 * i] / W;
            tex[2 * i + 1] = v[2 * i + 1] / H;
        }
    };
    float pos[18], tex[18], copyPos[18], copyTex[18];
    nine(centre[0], centre[1], pos, tex);
    // The second grid has its middle at the photo centre. Its texture coordinates are its
    // positions over the photo size, so the DrawElements call covers the full frame without
    // shifting anything.
    nine(W * 0.5f, H * 0.5f, copyPos, copyTex);
    mMesh.SetQuad(pos, tex, tex, tex, 9, kNine, 24);
    filter->FilterToFBOMesh(&mMesh.positions[0].x, &mMesh.normalised[0].x, &mMesh.material[0].x,
                            &mMesh.mask[0].x, 24, kNine);
    mTarget->Buffer().DrawElements(copyPos, copyTex, 24, kNine);
}

}  // namespace Orvix
