// Part dispatch, part meshes, the simple mesh routines and the lip routine.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/DoubleBufferTarget.h"
#include "face/InterFacePoint.h"
#include "nuvik/SFDSP.h"
#include "photo/render/MultiFaceMakeupRenderer.h"
#include "photo/render/MultiFaceMakeupRendererInternal.h"
#include "platform/Log.h"
#include "render/SVFilterBase.h"

namespace Orvix {

// Turns the parts stored for one face and position into GPU draws on the double buffer.
// DispatchPosition selects the face, walks the record's parts by kind and loads colour, strength
// and brightness into a static part's pass; DispatchStatic then picks a routine by makeup type and
// operation. The mesh routines share mMesh: it is built from the current face's landmarks, its
// mask coordinates are filled in, and only then is it drawn. Each build overwrites the last one,
// so a mesh must be drawn before the next part is handled.
float MultiFaceMakeupRenderer::PartStrength(const MakeupStaticPart& part, int makeupAlpha) {
    const int32_t* range = part.AlphaRange();
    const int product = (range[1] - range[0]) * makeupAlpha;
    // Truncation comes before the opacity, so the result can still have a fraction. With range 10
    // to 75, alpha 50 and opacity 80: 65 x 50 = 3250, 10 + 32.5 = 42.5, cut to 42, then 42 x 0.8 =
    // 33.6. The alpha is not clamped here; a value outside 0 to 100 leaves the range.
    const float value = std::trunc(static_cast<float>(range[0]) +
                                   static_cast<float>(product) * 0.01f);
    return value * part.Opacity() * 0.01f;
}

void MultiFaceMakeupRenderer::DispatchPosition(int face, int position, GLuint photoTexture) {
    // With a single face nothing is switched, so that face must already be selected. With several,
    // the dense face, the mask maker and mCurrentFace move together, because the mesh and mask
    // code read the selected face instead of taking it as an argument.
    if (mFaceCount > 1) {
        mDenseFace->SetCurrentFace(face);
        mCurrentFace = face;
        mFaceMask.SetCurrentFace(face);
    }
    // The record of the face being drawn. The photo's one hair colour is drawn with the face
    // it was chosen for, through that face's part of the hair mask (FaceHairMask).
    if (position == kPositionHairColor && face != mHairFace) return;
    auto& record = mRecords[MakeupRecordIndex(face, position)];
    // Keeps the picture as it is before the first hair part draws on it. An empty hair record
    // leaves the earlier copy in place.
    if (position == kPositionHairColor && !record.parts.empty())
        mTarget->Buffer().CopyTo(&mHairTexture);
    for (size_t i = 0; i < record.parts.size(); ++i) {
        MakeupPart* part = record.parts[i].get();
        if (!part) continue;
        const int index = static_cast<int>(i);
        switch (part->TypeCode()) {
        case kPartTypeFacelift:
            Probe(position, index, "face lift");
            ApplyFaceLift(*part);
            break;
        case kPartType3D:
        case kPartType3DA:
            Probe(position, index, "3D part");
            Render3DPart(part);
            break;
        case kPartTypeLipstick:
            Probe(position, index, "lipstick part");
            RenderLipstickPart(part, photoTexture);
            break;
        case kPartTypeStatic: {
            auto& sp = static_cast<MakeupStaticPart&>(*part);
            mCurrentAlpha = record.defaultAlpha;
            // These eyebrow operations draw nothing in the dispatch, so they are passed over
            // before Prepare is called for them.
            if (sp.MUType() == 2 && (sp.Operation() == 2 || sp.Operation() == 3)) break;
            if (!sp.IsPrepared()) sp.Prepare();
            SVFilterBase* filter = sp.MainPass();
            if (!filter) break;
            // Binding and the settings below are repeated for each part, as every static part
            // brings its own pass, colour and strength. The routines reached through
            // DispatchStatic rely on them and add only textures, masks and the mesh.
            BindToBuffer(filter);
            const float* c = sp.Colour();
            filter->SetColor(c[0], c[1], c[2], c[3]);
            filter->SetOpacity(PartStrength(sp, record.defaultAlpha));
            filter->SetBrightness(sp.Brightness());
            DispatchStatic(sp, index, photoTexture);
            break;
        }
        default:
            break;
        }
    }
}

void MultiFaceMakeupRenderer::DispatchStatic(MakeupStaticPart& part, int index,
                                             GLuint photoTexture) {
    const int mu = part.MUType(), op = part.Operation();
    // Read from the member, not from DispatchPosition's argument; the caller has to set
    // mCurrentPosition to the same position first.
    const int position = mCurrentPosition;
    switch (mu) {
    case 1:
        if (op == 4) {
            Probe(position, index, "simple mesh 1/4");
            SimpleMesh(part, mu, op);
        } else {
            Probe(position, index, "lip");
            LipRoutine(part, photoTexture);
        }
        return;
    case 2:
        if (op == 0 || op == 1) {
            Probe(position, index, "eyebrow");
            EyebrowRoutine(part);
        }
        return;
    case 3:
        // Type 3 is split by operation into cheeks, eyes and eye patches; operation 3 is the
        // mirrored eye. Operations outside the three groups, such as 4 or 16, draw nothing.
        if (op == 0 || op == 1 || (op >= 8 && op <= 15)) {
            Probe(position, index, "cheek");
            CheekRoutine(part);
        } else if (op == 2 || op == 3 || op == 20 || op == 21) {
            Probe(position, index, "eye");
            EyeRoutine(part, op == 3, op);
        } else if (op >= 5 && op <= 7) {
            Probe(position, index, "eye patches");
            DrawEyeRegionPatches(part);
        }
        return;
    case 4:
        Probe(position, index, op == 2 ? "simple mesh 4/2" : "simple mesh 4");
        SimpleMesh(part, mu, op);
        return;
    case 5:
        if (op >= 0 && op <= 2) {
            Probe(position, index, op == 2 ? "simple mesh 5/2" : "simple mesh 5");
            SimpleMesh(part, mu, op);
        }
        return;
    case 6:
        if (op == 0 || op == 1) {
            Probe(position, index, op == 0 ? "hair quad" : "hair mesh");
            HairRoutine(part, op);
        } else if (op == 2) {
            Probe(position, index, "hair dye");
            DyeHairPass(part);
        }
        return;
    case 8:
        if (op == 0) {
            // The probe call sits inside this routine, since it may return without drawing.
            DrawFullFrameMaterial(part, index);
        } else if (op == 1 || op == 2) {
            Probe(position, index, "fitted 3D face");
            DrawFitted3DFace(part);
        }
        return;
    case 9:
        // A static part is no face-lift part: nothing to do.
        return;
    case 10:
    case 11:
        // Only the per-face flag is set here, so several overlay parts of one face can all be
        // drawn; once mOverlayDrawn is set, later ones are skipped.
        if (!mOverlayDrawn) {
            Probe(position, index, "placed overlay");
            DrawPlacedOverlay(part);
            mOverlayDrawnThisFace = true;
        }
        return;
    case 12:
        // Returns so that a watermark part does not fall into the generic mesh draw; it has its
        // own step at the end of a render.
        return;
    default:
        break;
    }
    // 0, 7, negative and above 12: the generic mesh draw.
    Probe(position, index, "generic mesh");
    PreparePartMesh(part);
    mMesh.mask = mMesh.material;
    DrawMesh(part.MainPass());
}

void MultiFaceMakeupRenderer::BuildPartMesh(MakeupStaticPart& part) {
    // GetTriangleMesh writes through raw pointers, so the arrays get their full capacity first.
    // Positions and material keep that size afterwards: loop to vertexCount, not to size().
    mMesh.positions.assign(kMaxMeshVertices, FacePoint());
    mMesh.material.assign(kMaxMeshVertices, FacePoint());
    mMesh.indices.assign(kMaxMeshIndices, 0);
    TriangleMeshRequest request;
    request.indices = mMesh.indices.data();
    request.positions = mMesh.positions.data();
    request.texCoords = mMesh.material.data();
    const float* r = part.Rectangle();
    request.left = r[0];
    request.top = r[1];
    // The rectangle is stored as x, y, width, height: 10, 20, 100, 50 gives right 110 and bottom
    // 70.
    request.right = r[0] + r[2];
    request.bottom = r[1] + r[3];
    request.width = r[2];
    request.height = r[3];
    if (!part.AlignIndexList().empty()) {
        request.alignIndices = part.AlignIndexList().data();
        request.alignCount = static_cast<int>(part.AlignIndexList().size());
    }
    if (!part.AlignCenterList().empty()) {
        request.centreIndices = part.AlignCenterList().data();
        request.centreCount = static_cast<int>(part.AlignCenterList().size());
    }
    request.regionType = part.LocateMethod();
    mMesh.indexCount = mDenseFace->GetTriangleMesh(request);
    // A build without indices also counts as having no vertices, which makes the later draw a
    // no-op.
    mMesh.vertexCount = mMesh.indexCount > 0 ? request.vertexCount : 0;
    mMesh.normalised.assign(mMesh.vertexCount, FacePoint());
    // The mask coordinates start as zeros; each routine must fill them before DrawMesh.
    mMesh.mask.assign(mMesh.vertexCount, FacePoint());
    for (int i = 0; i < mMesh.vertexCount; ++i)
        mMesh.normalised[i] = FacePoint(mMesh.positions[i].x / mWidth,
                                        mMesh.positions[i].y / mHeight);
    const int m = part.LocateMethod();
    const bool corners = m == 6 || m == 7 || m == 8 || m == 9 || m == 12 || m == 13;
    // For these locate methods the mesh's last four vertices are kept as its corners, e.g. 16 to
    // 19 of 20. Otherwise they are zeroed, so no corners of an earlier part remain.
    for (int k = 0; k < 4; ++k)
        mMeshCorners[k] = corners && mMesh.vertexCount >= 4
                              ? mMesh.positions[mMesh.vertexCount - 4 + k]
                              : FacePoint();
}

void MultiFaceMakeupRenderer::PreparePartMesh(MakeupStaticPart& part) {
    SVFilterBase* filter = part.MainPass();
    if (filter && part.MaterialTexture()) filter->SetExtraTexture(part.MaterialTexture(), 0);
    if (filter && part.AdditionalTexture()) filter->SetExtraTexture(part.AdditionalTexture(), 1);
    BuildPartMesh(part);
}

void MultiFaceMakeupRenderer::DrawMesh(SVFilterBase* filter) {
    DrawMeshWithMask(filter, mMesh.mask.data());
}

void MultiFaceMakeupRenderer::DrawMeshWithMask(SVFilterBase* filter, const FacePoint* maskCoords) {
    // The guard also protects the element access below, which needs non-empty arrays. maskCoords
    // must hold an entry for every mesh vertex.
    if (!filter || mMesh.indexCount <= 0 || mMesh.vertexCount <= 0) return;
    filter->FilterToFBOMesh(&mMesh.positions[0].x, &mMesh.normalised[0].x,
                            &mMesh.material[0].x, &maskCoords[0].x, mMesh.indexCount,
                            mMesh.indices.data());
    mTarget->Buffer().DrawElements(&mMesh.positions[0].x, &mMesh.normalised[0].x,
                                   mMesh.indexCount, mMesh.indices.data());
}

void MultiFaceMakeupRenderer::CutOutCoords(int x0, int y0, int w, int h) {
    mMesh.mask.resize(mMesh.vertexCount);
    // Maps photo pixels to 0..1 within the box: with x0 = 200 and w = 100, x = 250 gives 0.5 and x
    // = 180 gives -0.2, outside the mask. Call it after BuildPartMesh, which resets these
    // coordinates; w and h must not be zero.
    for (int i = 0; i < mMesh.vertexCount; ++i)
        mMesh.mask[i] = FacePoint((mMesh.positions[i].x - x0) / w, (mMesh.positions[i].y - y0) / h);
}

void MultiFaceMakeupRenderer::SimpleMesh(MakeupStaticPart& part, int mu, int op) {
    SVFilterBase* filter = part.MainPass();
    PreparePartMesh(part);
    if (mu == 1) {
        mMesh.mask = mMesh.material;
    } else if (mu == 5 && (op == 1 || op == 2)) {
        mMesh.mask = mMesh.material;  // the mesh's own mask coordinates, as built
    } else {
        const bool skin = (mu == 4 && op != 2) || (mu == 5 && op == 0);
        // The skin mask is loaded once per pass and then reused. Without a mask the part is still
        // drawn, and loading is tried again next time.
        if (skin && !FilterHasMask(filter) && mBeautifier && mBeautifier->BlurredSkinMask()) {
            LoadMask(filter, mBeautifier->BlurredSkinMask(), mBeautifier->WorkWidth(),
                     mBeautifier->WorkHeight());
        }
        // Normalised photo coordinates fit a mask of the whole photo at any resolution, so the
        // work size need not match the photo size.
        mMesh.mask = mMesh.normalised;
    }
    DrawMesh(filter);
}

void MultiFaceMakeupRenderer::DrawFullFrameMaterial(MakeupStaticPart& part, int index) {
    // The quad covers the whole photo, so repeating it for another face would apply the material
    // again. At these two positions the first such part wins until its flag is cleared; other
    // positions have no limit.
    if (mCurrentPosition == kPositionBeforeMakeup) {
        if (mFullFrameDone13) return;
        mFullFrameDone13 = true;
    } else if (mCurrentPosition == kPositionAfterMakeup) {
        if (mFullFrameDone14) return;
        mFullFrameDone14 = true;
    }
    Probe(mCurrentPosition, index, "full frame");
    SVFilterBase* filter = part.MainPass();
    if (part.MaterialTexture()) filter->SetExtraTexture(part.MaterialTexture(), 0);
    if (part.AdditionalTexture()) filter->SetExtraTexture(part.AdditionalTexture(), 1);
    const float W = static_cast<float>(mWidth), H = static_cast<float>(mHeight);
    // Position y = 0 is paired with texture y = 0, so rows are not flipped. The quad replaces the
    // face mesh in mMesh and needs no landmarks.
    const float pos[8] = {0, H, W, H, 0, 0, W, 0};
    const float tex[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    mMesh.SetQuad(pos, tex, tex, tex, 4, kQuadIndices, 6);
    DrawMesh(filter);
}

}  // namespace Orvix
