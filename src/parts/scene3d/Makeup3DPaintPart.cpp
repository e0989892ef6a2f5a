/*
 * Draws a paintable model at the tracked head's pose and passes brush strokes on to it. Prepare
 * builds the mesh, UpdateFace stores the latest pose, and Render turns that pose into matrices and
 * draws from the target's front texture to its back texture. Strokes take a separate path, through
 * ReadyInterpolator to the mesh's interpolator. The mesh does not exist before Prepare, so each
 * later use tests the pointer first.
 */
#include "parts/scene3d/Makeup3DPaintPart.h"

#include <algorithm>
#include <string_view>

#include "config/OVPugiDict.h"
#include "engine/FaceRecordAdapter.h"
#include "engine/SuitFace.h"
#include "engine/SuitRenderTarget.h"
#include "face/Face.h"
#include "nuvik/Matrix4.h"
#include "nuvik/PoseSolver.h"
#include "platform/Log.h"

namespace Orvix {

Makeup3DPaintPart::Makeup3DPaintPart() { mTypeCode = kPartType3DPaint; }

Makeup3DPaintPart::~Makeup3DPaintPart() = default;

bool Makeup3DPaintPart::ReadConfig(const OVPugiDict& dict) {
    MakeupPart::ReadConfig(dict);
    for (auto it = dict.Begin(); it != dict.End(); ++it)
        if (std::string_view(it->first) == "BasicPath") mBasicPath = it->second.ToPath();
    return true;
}

void Makeup3DPaintPart::Prepare() {
    // The base Prepare is not run: the trigger counter keeps its constructed value.
    mMesh.ptr = std::make_unique<MGLPaintingMesh>();
    mMesh.ptr->Initialize();
    mMesh.ptr->LoadModel(mBasicPath);
    // A failed load is logged and the mesh object stays; ReadyInterpolator then refuses strokes.
    if (!mMesh.ptr->Ready()) OV_LOGE("PaintMeshRender is not Ready! (%s:%d, %s)", __FILE__, __LINE__, mBasicPath.c_str());
}

void Makeup3DPaintPart::UpdateFace(SuitFace* face) {
    if (face == nullptr) return;
    // A hidden part keeps its last pose, as does a visible one whose face has no record, but the
    // quad is rebuilt in either case.
    if (IsVisible()) {
        auto* adapter = dynamic_cast<FaceRecordAdapter*>(face);
        if (adapter && adapter->Record()) adapter->Record()->GetPose(mHeadTranslation, mHeadRotation, 1);
    }
    const float rect[4] = {0.0f, 0.0f, float(face->FrameWidth()), float(face->FrameHeight())};
    BuildQuad(face, rect);
}

void Makeup3DPaintPart::BuildMatrices(const float rotation[3], const float translation[3], int width, int height,
                                      float model[16], float view[16], float projection[16]) {
    const double rv[3] = {rotation[0], rotation[1], rotation[2]};
    double R[9];
    nuvik::RodriguesV2M(rv, R);
    const float m[16] = {float(R[0]), float(R[1]), float(R[2]), translation[0],
                         float(R[3]), float(R[4]), float(R[5]), translation[1],
                         float(R[6]), float(R[7]), float(R[8]), translation[2],
                         0.0f, 0.0f, 0.0f, 1.0f};
    // The sizes are raised to at least 1 because both are divisors below. For 1280 x 720, f is
    // 2560 and the two scale terms are 2 and about 3.56.
    const float W = static_cast<float>(std::max(width, 1));
    const float H = static_cast<float>(std::max(height, 1));
    const float f = 2.0f * std::max(W, H);
    const float tz = translation[2];
    // A tz of 2000 gives the range 500..3500; a tz of 1000 would put the near plane at -500, so it
    // becomes 1.
    const float nearZ = tz - 1500.0f <= 1.0f ? 1.0f : tz - 1500.0f;
    float farZ = tz + 1500.0f;
    if (!(farZ > nearZ)) farZ = nearZ + 1.0f;  // a head far behind the camera: no division by 0
    const float p[16] = {f / W, 0.0f, 0.0f, 0.0f,
                         0.0f, f / H, 0.0f, 0.0f,
                         0.0f, 0.0f, -(farZ + nearZ) / (farZ - nearZ), -2.0f * farZ * nearZ / (farZ - nearZ),
                         0.0f, 0.0f, -1.0f, 0.0f};
    nuvik::Matrix4 M(m), P(p), F;
    F.identity().scale(1.0f, 1.0f, -1.0f);
    nuvik::Matrix4 FM = F * M;
    // The arrays above are written row by row with the translation in the last column, so both
    // matrices are transposed into column-major order before they are copied out.
    FM.transpose();
    P.transpose();
    // The view stays identity because F * M already takes model points into camera space.
    nuvik::Matrix4 I;
    I.identity();
    std::copy(FM.get(), FM.get() + 16, model);
    std::copy(I.get(), I.get() + 16, view);
    std::copy(P.get(), P.get() + 16, projection);
}

void Makeup3DPaintPart::Render(SuitRenderTarget* target, SuitFace* /*face*/) {
    if (!IsVisible() || !mMesh.ptr || target == nullptr) return;
    const int W = target->Width(), H = target->Height();
    if (W <= 0 || H <= 0 || target->FrontTexture() == 0) return;
    float model[16], view[16], projection[16];
    BuildMatrices(mHeadRotation, mHeadTranslation, W, H, model, view, projection);
    MGLPaintingMesh& mesh = *mMesh.ptr;
    mesh.BindSource(target->FrontTexture(), W, H, 0);
    mesh.SetTargetFrameBuffer(target->FrameBuffer());
    mesh.SetTargetTexture(target->BackTexture());
    mesh.Render(model, view, projection);
}

MGLInterPaintingPoints* Makeup3DPaintPart::ReadyInterpolator() const {
    return mMesh.ptr && mMesh.ptr->Ready() ? mMesh.ptr->Interpolator() : nullptr;
}

bool Makeup3DPaintPart::BeginStroke(float x, float y) {
    MGLInterPaintingPoints* i = ReadyInterpolator();
    return i != nullptr && i->Begin({x, y});
}

bool Makeup3DPaintPart::MoveStroke(float x, float y) {
    MGLInterPaintingPoints* i = ReadyInterpolator();
    return i != nullptr && i->Move({x, y});
}

bool Makeup3DPaintPart::EndStroke(float x, float y) {
    MGLInterPaintingPoints* i = ReadyInterpolator();
    return i != nullptr && i->End({x, y});
}

bool Makeup3DPaintPart::ClearStroke() {
    // Unlike the stroke calls, clearing does not ask whether the model is ready; an existing mesh
    // with an interpolator is enough.
    MGLInterPaintingPoints* i = mMesh.ptr ? mMesh.ptr->Interpolator() : nullptr;
    return i != nullptr && i->Clear();
}

void Makeup3DPaintPart::SetEraseMode(int mode) {
    if (mMesh.ptr) mMesh.ptr->SetEraseMode(mode);
}

void Makeup3DPaintPart::SetPaintRadius(float radius) {
    // The radius is kept in the mesh alone, so a value set before Prepare is lost, and a later
    // Prepare starts with a new mesh that has not received it. The colour and erase mode behave
    // the same way.
    if (mMesh.ptr) mMesh.ptr->SetBrushRadius(radius);
}

void Makeup3DPaintPart::SetPaintColor(float r, float g, float b) {
    if (mMesh.ptr) mMesh.ptr->SetPaintColor(r, g, b);
}

}  // namespace Orvix
